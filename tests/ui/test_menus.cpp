// The menu bar: its commands are the toolbar's, reached by the standard shortcuts and by
// mnemonics; the view choices follow the controls they stand for; the toolbar is in the tab
// order.
#include <QMenu>
#include <QRadioButton>
#include <QToolBar>

#include "ui_support.h"

using namespace polyknit::ui;
using namespace polyknit::ui::test;

// Builds a new Harness in each test, works the window through menu actions, keys and clicks, and
// reads the outcome from the harness's dialog counters, the AppState, the message panel and the
// widgets. initTestCase writes one two-mesh file, which the shortcut and view tests load. Tests
// that send keys to the window call Activate first, because Qt delivers window shortcuts only in
// the active window.
class MenusTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
    QString two_;

    // A failed QVERIFY returns from this helper alone: the failure is recorded, but the calling
    // test goes on.
    static void Activate(Harness& h) {
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    }

  private slots:
    void initTestCase() {
        UseTestSettings(settingsDir_);
        ClearSettings();
        two_ = WriteFile(dir_, "two.inc", kTwoMeshes);
    }

    void menusHoldTheCommands() {
        Harness h;
        QStringList titles;
        // The titles are compared in order and with their ampersands, so moving a menu or its
        // mnemonic fails the test.
        for (QAction* menu : h.window->menuBar()->actions()) titles << menu->text();
        QCOMPARE(titles, QStringList({"&File", "&Meshes", "&View", "&Help"}));
        QStringList file;
        for (QAction* a : h.Find<QMenu>("fileMenu")->actions()) {
            if (!a->isSeparator()) file << a->text();
        }
        QCOMPARE(file, QStringList({"&Open...", "Choose Out&put...", "&Convert", "&Recent Files",
                                    "&Quit"}));
    }

    // Each standard shortcut runs its command, and only while the command is enabled.
    void shortcutsRunTheirCommands() {
        Harness h;
        Activate(h);
        // No answer is queued yet, so the dialog is counted but nothing gets loaded, which the
        // next check needs.
        QTest::keySequence(h.window.get(), QKeySequence::Open);
        QCOMPARE(h.dialogs.openCalls, 1);
        QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        QCOMPARE(h.dialogs.saveCalls, 0);  // no file loaded: Output is off

        // The answer must be queued before the key press that opens the dialog, and Settle must
        // run before the loaded state is read.
        h.dialogs.openAnswers << two_;
        QTest::keySequence(h.window.get(), QKeySequence::Open);
        h.Settle();
        QVERIFY(h.state.loaded);
        const QString out = dir_.filePath("keys.inc");
        h.dialogs.saveAnswers << out;
        QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        QCOMPARE(h.dialogs.saveCalls, 1);
        // Save stands for the conversion itself and writes to the output chosen just before.
        QTest::keySequence(h.window.get(), QKeySequence::Save);
        h.Settle();
        QVERIFY2(h.Message().startsWith("keys.inc written."), qPrintable(h.Message()));
        QVERIFY(QFile::exists(out));

        // Comes last because it closes the window.
        QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QVERIFY(!h.window->isVisible());
    }

    // The view menu's modes click the mode buttons and show which is on, both ways.
    void viewMenuFollowsTheControls() {
        Harness h;
        QVERIFY(!h.Action("showModeAction_2")->isEnabled());
        h.Input(two_);
        h.Action("showModeAction_2")->trigger();
        QVERIFY(h.Find<QRadioButton>("showMode_2")->isChecked());
        QCOMPARE(h.state.view.showMode, polyknit::ShowMode::OnlySelected);
        // The other direction: clicking the button must move the check mark from one menu action
        // to the other.
        QTest::mouseClick(h.Find<QRadioButton>("showMode_1"), Qt::LeftButton);
        QVERIFY(h.Action("showModeAction_1")->isChecked());
        QVERIFY(!h.Action("showModeAction_2")->isChecked());

        h.Action("perspectiveAction")->trigger();
        QVERIFY(h.state.view.perspective);
        QVERIFY(h.Find<QCheckBox>("perspective")->isChecked());
        QTest::mouseClick(h.Find<QCheckBox>("perspective"), Qt::LeftButton);
        QVERIFY(!h.Action("perspectiveAction")->isChecked());
        QVERIFY(!h.state.view.perspective);

        h.Action("aboutAction")->trigger();
        QCOMPARE(h.dialogs.aboutCalls, 1);
    }

    // Alt and the mnemonic open the menu.
    void mnemonicOpensTheFileMenu() {
        Harness h;
        Activate(h);
        QTest::keyClick(h.window.get(), Qt::Key_F, Qt::AltModifier);
        // Retries, since the menu may appear only after further events; the O then goes to the
        // menu, not the window.
        QTRY_VERIFY(h.Find<QMenu>("fileMenu")->isVisible());
        QTest::keyClick(h.Find<QMenu>("fileMenu"), Qt::Key_O);
        QTRY_COMPARE(h.dialogs.openCalls, 1);
    }

    // Tab reaches the toolbar's buttons.
    void toolbarIsInTheTabOrder() {
        Harness h;
        for (const char* bar : {"commandBar", "quitBar"}) {
            auto* toolbar = h.Find<QToolBar>(bar);
            QWidget* button = toolbar->widgetForAction(toolbar->actions().first());
            QVERIFY(button->focusPolicy() & Qt::TabFocus);
            bool reached = false;
            // The focus chain is a ring that leads back to the window, which ends the loop.
            // Widgets without tab focus are in it too, hence the separate policy check.
            for (QWidget* w = h.window->nextInFocusChain(); w != h.window.get();
                 w = w->nextInFocusChain())
                reached = reached || w == button;
            QVERIFY(reached);
        }
    }
};

QTEST_MAIN(MenusTest)
#include "test_menus.moc"
