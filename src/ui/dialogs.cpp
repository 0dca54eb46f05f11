#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "ui/about_box.h"

namespace polyknit::ui {

QString PovRayFilter() { return QStringLiteral("POV-Ray Files (*.inc *.pov)"); }
QString AllFilesFilter() { return QStringLiteral("All Files (*)"); }

namespace {

QString Filters() { return PovRayFilter() + QStringLiteral(";;") + AllFilesFilter(); }

}  // namespace

QString QtDialogs::OpenFileName(QWidget* parent) {
    QString selected = PovRayFilter();
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), QString(), Filters(),
                                        &selected);
}

QString QtDialogs::SaveFileName(QWidget* parent) {
    // The question about an existing file is the program's own (ConfirmOverwrite).
    QString selected = PovRayFilter();
    return QFileDialog::getSaveFileName(parent, QString(), QString(), Filters(), &selected,
                                        QFileDialog::DontConfirmOverwrite);
}

bool QtDialogs::ConfirmOverwrite(QWidget* parent) {
    const auto answer = QMessageBox::warning(parent, QStringLiteral("File exists"),
                                             QStringLiteral("File exists. Overwrite?"),
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

void QtDialogs::ShowAbout(QWidget* owner) {
    // Loaded anew every time it is shown.
    AboutBox box(owner);
    box.exec();
}

}  // namespace polyknit::ui
