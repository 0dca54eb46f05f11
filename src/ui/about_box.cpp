/*
 * Lays out a fixed-size modal box over a background image: a centred description with an OK button
 * beside it, a thin line, the notice, and a checkbox for showing the box at start. The constructor
 * does all the work once, turning design units into pixels through one Units value. Painting then
 * only copies the stored image under the child widgets, which Qt deletes with the dialog.
 */
#include "ui/about_box.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "ui/icons.h"
#include "ui/units.h"
#include "ui/user_settings.h"

namespace polyknit::ui {

QString AboutBox::DescriptionText() {
    return QStringLiteral(
        "polyknit version 1.2 (beta)\n"
        "\n"
        "2026 The Polyknit authors\n"
        "polyknit@users.invalid");
}

QString AboutBox::NoticeText() {
    // Three pieces joined without line breaks; the label wraps the text to its width.
    return QStringLiteral("This program is provided as is, without warranty of any kind. ") +
           QStringLiteral("You use it at your own risk. ") +
           QStringLiteral("Check every file it writes before you rely on it.");
}

AboutBox::AboutBox(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About polyknit"));
    // A fixed dialog frame: a title and a close box, no minimize, maximize or help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(WindowIcon());
    // Closing must only hide the box: QtDialogs::ShowAbout keeps it on the stack, where a deletion
    // by Qt would be fatal.
    setAttribute(Qt::WA_DeleteOnClose, false);

    const Units u = ScreenUnits();
    // The designed box, and a row below it for the choice of showing it at start.
    setFixedSize(u.Size(3615, 4935));
    // Needs the final size, so it comes after setFixedSize; the image is made once here and reused
    // by each paint.
    background_ = AboutBackground(size());

    QFont small(QStringLiteral("Liberation Sans"));
    small.setPointSizeF(8);

    auto* desc = new QLabel(DescriptionText(), this);
    desc->setObjectName(QStringLiteral("description"));
    desc->setTextFormat(Qt::PlainText);
    desc->setAlignment(Qt::AlignCenter);
    desc->setFont(small);
    // The label ends at 120 + 2715 = 2835, leaving 45 units before the button at 2880.
    desc->setGeometry(u.Rect(120, 2820, 2715, 765));
    desc->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    QFont okFont(QStringLiteral("Liberation Sans"));
    okFont.setPointSizeF(9.75);
    ok->setFont(okFont);
    ok->setGeometry(u.Rect(2880, 2880, 630, 585));
    // Default button for Enter; Escape closes the dialog through reject() as the cancel button.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    // Lies between the description, which ends at 2820 + 765 = 3585, and the notice, which starts
    // at 3780.
    line->setGeometry(0, u.Px(3660), width(), 1);
    // Without the fill, the Window colour set below would not be painted and the line would stay
    // invisible.
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, Qt::black);
    line->setPalette(linePalette);

    auto* warn = new QLabel(NoticeText(), this);
    warn->setObjectName(QStringLiteral("warn"));
    warn->setTextFormat(Qt::PlainText);
    warn->setWordWrap(true);
    warn->setAlignment(Qt::AlignCenter);
    warn->setFont(small);
    warn->setGeometry(u.Rect(120, 3780, 3375, 795));
    warn->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

    auto* atStart = new QCheckBox(QStringLiteral("Show at start"), this);
    atStart->setObjectName(QStringLiteral("showAtStart"));
    atStart->setFont(small);
    // Ends at 4635 + 270 = 4905, inside the box height of 4935.
    atStart->setGeometry(u.Rect(120, 4635, 3375, 270));
    atStart->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    // Set before the connection is made, so that showing the stored choice does not store it
    // again.
    atStart->setChecked(ShowAboutAtStart());
    // The choice is passed on at each toggle, so it holds however the box is closed.
    connect(atStart, &QCheckBox::toggled, this, [](bool on) { SetShowAboutAtStart(on); });
}

// The image goes down first; the child widgets paint later, and their transparent backgrounds let
// it show through.
void AboutBox::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.drawImage(0, 0, background_);
    QDialog::paintEvent(event);
}

}  // namespace polyknit::ui
