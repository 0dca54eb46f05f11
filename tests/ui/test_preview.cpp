// The preview and mesh-selection controls of the window: the mesh list, the texture box, the
// display-mode buttons, presses and moves on Pic, the scroll bars and picP.
#include <QRadioButton>
#include <QScrollBar>
#include <set>

#include "ui_support.h"

using namespace polyknit;
using namespace polyknit::ui;
using namespace polyknit::ui::test;

namespace {

// The colours found in a picture.
std::set<QRgb> Colours(const QImage& image) {
    std::set<QRgb> out;
    for (int y = 0; y < image.height(); ++y) {
        // The cast holds only for an image with 32 bits per pixel.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Alpha is forced to 255 so that pixels compare equal to the qRgb constants below, which
        // are opaque, whatever the image keeps in its alpha byte.
        for (int x = 0; x < image.width(); ++x) out.insert(line[x] | 0xff000000u);
    }
    return out;
}

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kGrey = qRgb(128, 128, 128);

// One digit per list row, in row order: "10" means the first mesh is checked and the second is
// not.
QString Checks(const Harness& h) {
    QString out;
    for (int i = 0; i < h.MeshList()->count(); ++i) out += h.MeshList()->IsChecked(i) ? '1' : '0';
    return out;
}

// One count per texture row, row 0 being "(no texture)". Each mesh counts in exactly one row, so
// with the two-mesh file the counts add up to 2 in every expectation here.
QList<qint64> UseCounts(const AppState& state) {
    QList<qint64> out;
    for (const TextureRow& row : state.textures) out << row.useCount;
    return out;
}

// Takes a point in the picture's own units, as the expected angles do, and maps it to widget
// pixels. No button is held, so this is a plain hover; sendEvent delivers it at once, and the
// effect can be checked on return.
void MoveOver(PreviewSurface* pic, QPointF userPoint) {
    const QPointF local = pic->ToWidget(userPoint);
    QMouseEvent move(QEvent::MouseMove, local, pic->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(pic, &move);
}

}  // namespace

// Each test loads the same two-mesh file into a new Harness, so it starts with mesh 0 current,
// both meshes included and no texture assigned. A slot ending in _data supplies rows for the slot
// of the same name, which runs once per row. Most checks compare a widget with the AppState behind
// it, since the two must not drift apart, and window->redraws shows that a step draws no more
// often than needed.
class PreviewTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
    QString two_;

  private slots:
    void initTestCase() {
        UseTestSettings(settingsDir_);
        two_ = WriteFile(dir_, "two.inc", kTwoMeshes);
    }

    // The clicks column is a small command language read by meshListClicks; the number after
    // "text" or "box" is a list row counted from 0. The other columns describe the state after the
    // last command.
    void meshListClicks_data() {
        QTest::addColumn<QStringList>("clicks");  // "text N", "box N", "space", "down"
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("checks");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("texturesOn");
        QTest::newRow("after the load")
            << QStringList{} << 0 << "11"
            << "two.inc loaded, 2 meshes found. Time to load: 0h 0m 0s." << true;
        QTest::newRow("text of the second entry") << QStringList{"text 1"} << 1 << "11"
                                                  << "No texture assigned to Mesh001." << true;
        // Excluding a mesh also makes it current, and the texture box goes off because the current
        // mesh is excluded.
        QTest::newRow("check box of the second entry") << QStringList{"box 1"} << 1 << "10"
                                                       << "Mesh001 excluded." << false;
        QTest::newRow("check box twice") << QStringList{"box 1", "box 1"} << 1 << "11"
                                         << "No texture assigned to Mesh001." << true;
        // Excludes mesh 0, moves to mesh 1 and comes back by the text. The mark must stay off,
        // giving "01", and the message must report the exclusion instead of a texture.
        QTest::newRow("excluded entry chosen again")
            << QStringList{"box 0", "text 1", "text 0"} << 0 << "01"
            << "Mesh000 excluded." << false;
        QTest::newRow("space toggles the current entry") << QStringList{"space"} << 0 << "01"
                                                         << "Mesh000 excluded." << false;
        QTest::newRow("arrow key moves to the next entry")
            << QStringList{"down"} << 1 << "11"
            << "No texture assigned to Mesh001." << true;
    }

    // A click on an entry's check box changes the mark and makes the entry current; a click on
    // its text only makes it current.
    void meshListClicks() {
        QFETCH(QStringList, clicks);
        QFETCH(int, current);
        QFETCH(QString, checks);
        QFETCH(QString, message);
        QFETCH(bool, texturesOn);
        Harness h;
        h.Input(two_);
        // The load message contains the time taken, so the expected "0h 0m 0s" fits only a load of
        // under a second. Only the row without clicks is affected, as in the others a later
        // message replaces this one.
        if (clicks.isEmpty() && h.Message() != message) QSKIP("the load took a second or more");
        for (const QString& c : clicks) {
            // mid(5) skips "text " and mid(4) skips "box ", leaving the row number.
            if (c.startsWith("text ")) h.ClickMesh(c.mid(5).toInt());
            if (c.startsWith("box ")) h.ClickMeshCheckBox(c.mid(4).toInt());
            // Keys act on the current entry, which is row 0 after the load.
            if (c == "space") QTest::keyClick(h.MeshList(), Qt::Key_Space);
            if (c == "down") QTest::keyClick(h.MeshList(), Qt::Key_Down);
        }
        QCOMPARE(h.MeshList()->currentRow(), current);
        QCOMPARE(h.state.view.selectedMesh, current);
        QCOMPARE(Checks(h), checks);
        QCOMPARE(h.Message(), message);
        QCOMPARE(h.Textures()->isEnabled(), texturesOn);
        // The expected count comes from the marks: "01" gives 1. The cast is there because
        // QCOMPARE wants both sides to have the same type.
        QCOMPARE(h.state.view.includedCount, static_cast<std::int64_t>(checks.count('1')));
        for (int i = 0; i < checks.size(); ++i) {
            QCOMPARE(h.state.scan.meshes[static_cast<std::size_t>(i)].included, checks[i] == '1');
        }
    }

    // An excluded mesh disappears from the picture.
    void uncheckedMeshLeavesThePicture() {
        Harness h;
        h.Input(two_);
        const QImage both = h.Preview()->Picture();
        h.ClickMeshCheckBox(1);
        const QImage first = h.Preview()->Picture();
        // Makes sure mesh 1 has visible lines; without this the later comparisons could pass on a
        // picture that never changes.
        QVERIFY(first != both);
        h.ClickMeshCheckBox(0);
        // With both meshes excluded only the white background is left.
        QCOMPARE(Colours(h.Preview()->Picture()), std::set<QRgb>{kWhite});
        h.ClickMeshCheckBox(1);
        h.ClickMeshCheckBox(0);
        // The meshes were included again in the order 1, 0, and the picture must still match the
        // first one pixel for pixel.
        QCOMPARE(h.Preview()->Picture(), both);
    }

    // Each row types its names one after another for mesh 0. The expectations are the box's list,
    // its current row, its edit text and the use counts, all taken after the last name.
    void textureNames_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QList<qint64>>("counts");
        const QString none = QStringLiteral("(no texture)");
        // The new name becomes row 1 and takes mesh 0 with it, so the counts go from {2} to {1,
        // 1}.
        QTest::newRow("valid name is added and assigned")
            << QStringList{"Chrome_2"} << "Texture Chrome_2 assigned to Mesh000."
            << QStringList{none, "Chrome_2"} << 1 << "Chrome_2" << QList<qint64>{1, 1};
        QTest::newRow("underscore first")
            << QStringList{"_glass"} << "Texture _glass assigned to Mesh000."
            << QStringList{none, "_glass"} << 1 << "_glass" << QList<qint64>{1, 1};
        // A refused name adds no row and leaves the mesh on row 0, so the count stays {2}. The
        // typed text stays in the box, where it can be corrected.
        QTest::newRow("digit first") << QStringList{"2Chrome"} << "Invalid texture name!"
                                     << QStringList{none} << 0 << "2Chrome" << QList<qint64>{2};
        QTest::newRow("blank inside") << QStringList{"my texture"} << "Invalid texture name!"
                                      << QStringList{none} << 0 << "my texture" << QList<qint64>{2};
        QTest::newRow("punctuation") << QStringList{"Gold!"} << "Invalid texture name!"
                                     << QStringList{none} << 0 << "Gold!" << QList<qint64>{2};
        // A letter outside ASCII is refused, so a general Unicode letter test would be too wide
        // for the name check.
        QTest::newRow("accented letter")
            << QStringList{QString::fromUtf8("Gr\u00fcn")} << "Invalid texture name!"
            << QStringList{none} << 0 << QString::fromUtf8("Gr\u00fcn") << QList<qint64>{2};
        QTest::newRow("empty name") << QStringList{""} << "Invalid texture name!"
                                    << QStringList{none} << 0 << "" << QList<qint64>{2};
        // Chrome gives {1, 1}, Gold gives {1, 0, 1}, and CHROME finds row 1 again, giving {1, 1,
        // 0}. The spelling typed first is kept, and Gold stays in the list although no mesh uses
        // it.
        QTest::newRow("existing name in other case")
            << QStringList{"Chrome", "Gold", "CHROME"} << "Texture Chrome assigned to Mesh000."
            << QStringList{none, "Chrome", "Gold"} << 1 << "Chrome" << QList<qint64>{1, 1, 0};
    }

    // Typing a name into the texture box and pressing Enter.
    void textureNames() {
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, entries);
        QFETCH(int, current);
        QFETCH(QString, edit);
        QFETCH(QList<qint64>, counts);
        Harness h;
        // The focus check at the end needs an active window, as QApplication::focusWidget follows
        // the active window.
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.Input(two_);
        for (const QString& name : typed) h.TypeTexture(name);
        QCOMPARE(h.Message(), message);
        QCOMPARE(h.Entries(h.Textures()->List()), entries);
        QCOMPARE(h.Textures()->CurrentRow(), current);
        QCOMPARE(h.Textures()->Edit()->text(), edit);
        QCOMPARE(UseCounts(h.state), counts);
        QCOMPARE(h.state.scan.meshes[0].textureRow, current);
        // After a refusal the focus must still be in the edit field. The cast gives both sides of
        // QCOMPARE the same pointer type.
        if (message == "Invalid texture name!") {
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.Textures()->Edit()));
        }
    }

    // Any key released in the texture box clears the message panel.
    void keysClearTheMessage() {
        Harness h;
        h.Input(two_);
        h.TypeTexture("9lives");
        // The message has to outlast the typing and Enter that caused it; only the next key, the
        // Backspace below, clears it.
        QCOMPARE(h.Message(), QStringLiteral("Invalid texture name!"));
        QTest::keyClick(h.Textures()->Edit(), Qt::Key_Backspace);
        QCOMPARE(h.Message(), QString());
    }

    // Choosing "(no texture)" takes the texture off the mesh; choosing another mesh shows its
    // own texture in the box.
    void choosingTextures() {
        Harness h;
        h.Input(two_);
        h.TypeTexture("Chrome");
        // The parentheses around the list keep the macro from splitting it at its commas.
        QCOMPARE(UseCounts(h.state), (QList<qint64>{1, 1}));
        h.ChooseTexture(0);
        QCOMPARE(h.Message(), QStringLiteral("No texture assigned to Mesh000."));
        // Taking the texture off moves the use back to row 0 but keeps the Chrome row, now with no
        // uses.
        QCOMPARE(UseCounts(h.state), (QList<qint64>{2, 0}));
        QCOMPARE(h.Textures()->Edit()->text(), QStringLiteral("(no texture)"));

        h.ClickMesh(1);
        h.ChooseTexture(1);
        QCOMPARE(h.Message(), QStringLiteral("Texture Chrome assigned to Mesh001."));
        h.ChooseTexture(1);  // the texture it has already: counts stay
        QCOMPARE(UseCounts(h.state), (QList<qint64>{1, 1}));
        h.ClickMesh(0);
        QCOMPARE(h.Textures()->CurrentRow(), 0);
        // The text is selected as a whole, so typing a new name replaces it.
        QCOMPARE(h.Textures()->Edit()->selectedText(), QStringLiteral("(no texture)"));
        h.ClickMesh(1);
        QCOMPARE(h.Textures()->CurrentRow(), 1);
        QCOMPARE(h.Message(), QStringLiteral("Texture Chrome assigned to Mesh001."));
        QCOMPARE(h.state.scan.meshes[1].textureRow, 1);
    }

    // In mode 0 the picture does not depend on the current mesh, so choosing another one must cost
    // no redraw; modes 1 and 2 need exactly one.
    void displayModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("redrawsOnChoice");
        QTest::newRow("all included meshes") << 0 << 0;
        QTest::newRow("highlight selected mesh") << 1 << 1;
        QTest::newRow("only selected mesh") << 2 << 1;
    }

    // Choosing another mesh redraws only in the modes that show the selection.
    void displayModes() {
        QFETCH(int, mode);
        QFETCH(int, redrawsOnChoice);
        Harness h;
        h.Input(two_);
        int before = h.window->redraws;
        // The mode number is part of the button's object name and equals the ShowMode value, which
        // the next check relies on.
        QTest::mouseClick(h.Find<QRadioButton>(QStringLiteral("showMode_%1").arg(mode)),
                          Qt::LeftButton);
        QCOMPARE(static_cast<int>(h.state.view.showMode), mode);
        QCOMPARE(h.window->redraws, before + 1);
        const QImage first = h.Preview()->Picture();

        before = h.window->redraws;
        h.ClickMesh(1);
        QCOMPARE(h.window->redraws, before + redrawsOnChoice);
        // The picture may stay the same only in mode 0. In the other two modes it has to change
        // with the selection.
        QCOMPARE(h.Preview()->Picture() == first, mode == 0);

        // Lines are black and grey only, without antialiasing.
        const std::set<QRgb> expected =
            mode == 1 ? std::set<QRgb>{kWhite, kBlack, kGrey} : std::set<QRgb>{kWhite, kBlack};
        QCOMPARE(Colours(h.Preview()->Picture()), expected);
    }

    // For the first row, x = 2.0 gives 72 * 2 / 12 = 12, so 60 degrees, and y = -1.3 gives 7.8,
    // rounded to 8, so 40 degrees.
    void picPress_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<bool>("redraws");
        // viewSize 12: a0 = 5 * round(72 * x / 12), a1 = 5 * round(-72 * y / 12).
        QTest::newRow("left press sets both angles")
            << int(Qt::LeftButton) << QPointF(2.0, -1.3) << 60 << 40 << true;
        // Both products are -35.94 and round to -36, giving -180, the far end of the turn.
        QTest::newRow("left press near the left edge")
            << int(Qt::LeftButton) << QPointF(-5.99, 5.99) << -180 << -180 << true;
        // A right press ignores the position and sets both angles to 0.
        QTest::newRow("right press resets")
            << int(Qt::RightButton) << QPointF(2.0, -1.3) << 0 << 0 << true;
        // The expected 30 and -20 are the values the test sets on the bars before pressing.
        QTest::newRow("middle press does nothing")
            << int(Qt::MiddleButton) << QPointF(2.0, -1.3) << 30 << -20 << false;
    }

    void picPress() {
        QFETCH(int, button);
        QFETCH(QPointF, at);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(bool, redraws);
        Harness h;
        h.Input(two_);
        auto* pH = h.Find<QScrollBar>("yawBar");
        auto* pV = h.Find<QScrollBar>("pitchBar");
        // Both bars start away from 0, so that a reset can be told from a press that does nothing.
        pH->setValue(30);
        pV->setValue(-20);
        QCOMPARE(h.state.view.angles, (ViewAngles{30, -20}));
        // Read after the bars are set, because those changes redraw as well.
        const int before = h.window->redraws;
        QTest::mousePress(h.Preview(), Qt::MouseButton(button), {},
                          h.Preview()->ToWidget(at).toPoint());
        // toPoint rounds to whole pixels, which the angles can absorb: one 5-degree step covers 12
        // / 72, a sixth of a unit. The release is sent too and must change nothing further.
        QTest::mouseRelease(h.Preview(), Qt::MouseButton(button), {},
                            h.Preview()->ToWidget(at).toPoint());
        QCOMPARE(pH->value(), horizontal);
        QCOMPARE(pV->value(), vertical);
        QCOMPARE(h.state.view.angles, (ViewAngles{horizontal, vertical}));
        QCOMPARE(h.window->redraws, before + (redraws ? 1 : 0));  // one picture per press
    }

    // A scroll bar step turns the view and redraws it.
    void scrollBarsTurnTheView() {
        Harness h;
        h.Input(two_);
        const QImage flat = h.Preview()->Picture();
        auto* pV = h.Find<QScrollBar>("pitchBar");
        // One page step is 10 degrees. Stepping back must restore the angle and the very same
        // picture.
        pV->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(h.state.view.angles.vertical, 10);
        QVERIFY(h.Preview()->Picture() != flat);
        pV->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(h.state.view.angles.vertical, 0);
        QCOMPARE(h.Preview()->Picture(), flat);
    }

    // The tip names the horizontal angle after Y and the vertical one after X, by the same
    // rounding as a press.
    void toolTip_data() {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("tip");
        QTest::newRow("inside") << QPointF(2.0, -1.3)
                                << QString::fromUtf8(
                                       "Rotate to: Y \u00d7 60\u00b0, X \u00d7 40\u00b0");
        // Both products are about 0.06 in size and round to 0; the slightly negative one must not
        // show as -0.
        QTest::newRow("centre") << QPointF(0.01, 0.01)
                                << QString::fromUtf8(
                                       "Rotate to: Y \u00d7 0\u00b0, X \u00d7 0\u00b0");
        // x = -4 gives -24 and so -120 degrees; y = 3 gives -18 and so -90.
        QTest::newRow("upper left")
            << QPointF(-4.0, 3.0)
            << QString::fromUtf8("Rotate to: Y \u00d7 -120\u00b0, X \u00d7 -90\u00b0");
    }

    // Every pointer movement shows the angles a left press there would set; nothing turns.
    void toolTip() {
        QFETCH(QPointF, at);
        QFETCH(QString, tip);
        Harness h;
        h.Input(two_);
        // Taken after the load, so any redraw counted later would come from the pointer movement.
        const int before = h.window->redraws;
        MoveOver(h.Preview(), at);
        QCOMPARE(h.Preview()->toolTip(), tip);
        QCOMPARE(h.window->redraws, before);
        QCOMPARE(h.state.view.angles, (ViewAngles{0, 0}));
    }

    // Perspective on and off again gives back the same picture.
    void perspectiveTwice() {
        Harness h;
        h.Input(two_);
        // Starts from a turned view, so the comparison also shows that switching perspective
        // leaves the angle alone.
        h.Find<QScrollBar>("yawBar")->setValue(35);
        const QImage before = h.Preview()->Picture();
        auto* picP = h.Find<QCheckBox>("perspective");
        QTest::mouseClick(picP, Qt::LeftButton);
        QVERIFY(h.state.view.perspective);
        QVERIFY(h.Preview()->Picture() != before);
        QTest::mouseClick(picP, Qt::LeftButton);
        QVERIFY(!h.state.view.perspective);
        QCOMPARE(h.Preview()->Picture(), before);
    }

    // Loading another file keeps the angles, the perspective and the display mode.
    void viewSettingsSurviveALoad() {
        Harness h;
        h.Input(two_);
        h.Find<QScrollBar>("yawBar")->setValue(45);
        QTest::mouseClick(h.Find<QCheckBox>("perspective"), Qt::LeftButton);
        QTest::mouseClick(h.Find<QRadioButton>("showMode_1"), Qt::LeftButton);
        // Loads the same file a second time, after the angle, perspective and mode have been set.
        // Each is then checked in the state and in its control, since a load that reset just one
        // of them would leave the window contradicting itself.
        h.Input(two_);
        QCOMPARE(h.state.view.angles.horizontal, 45);
        QCOMPARE(h.Find<QScrollBar>("yawBar")->value(), 45);
        QVERIFY(h.state.view.perspective);
        QVERIFY(h.Find<QCheckBox>("perspective")->isChecked());
        QCOMPARE(h.state.view.showMode, ShowMode::HighlightSelected);
        QVERIFY(h.Find<QRadioButton>("showMode_1")->isChecked());
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PreviewTest)
#include "test_preview.moc"
