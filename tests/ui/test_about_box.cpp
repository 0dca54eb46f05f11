// frmAbout: caption, frame, label texts, the OK button and the rule.
#include <QCheckBox>
#include <QPushButton>

#include "ui/about_box.h"
#include "ui/units.h"
#include "ui/user_settings.h"
#include "ui_support.h"

using namespace polyknit::ui;
using polyknit::ui::test::ClearSettings;
using polyknit::ui::test::UseTestSettings;

// QtTest runs the slots in the order declared, and the settings are cleared once, not before each
// test. A test that changes a setting therefore has to put it back.
class AboutBoxTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;

  private slots:
    void initTestCase() {
        // The switch to the temporary folder comes first, so that the clearing acts on the test's
        // settings.
        UseTestSettings(settingsDir_);
        ClearSettings();
    }

    // "Show at start" shows the setting and keeps what the user chooses.
    void showAtStartKeepsTheChoice() {
        // With nothing stored, the setting counts as on.
        QVERIFY(ShowAboutAtStart());
        {
            // The inner scope destroys this box before the setting is read and a second box is
            // built, so the choice must outlive the dialog.
            AboutBox box;
            auto* atStart = box.findChild<QCheckBox*>("showAtStart");
            QVERIFY(atStart);
            QVERIFY(atStart->isChecked());
            atStart->click();
        }
        QVERIFY(!ShowAboutAtStart());
        AboutBox again;
        QVERIFY(!again.findChild<QCheckBox*>("showAtStart")->isChecked());
        // Puts the setting back to on. The next check reads it while the box still exists, so the
        // click itself has to store it.
        again.findChild<QCheckBox*>("showAtStart")->click();
        QVERIFY(ShowAboutAtStart());
    }

    void textsAndControls() {
        AboutBox box;
        QCOMPARE(box.objectName(), QStringLiteral("aboutBox"));
        QCOMPARE(box.windowTitle(), QStringLiteral("About polyknit"));
        QVERIFY(!(box.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(box.windowFlags() & Qt::WindowMaximizeButtonHint));
        const Units u = ScreenUnits();
        // Equal lower and upper limits give the dialog a fixed size.
        QCOMPARE(box.minimumSize(), u.Size(3615, 4935));
        QCOMPARE(box.maximumSize(), u.Size(3615, 4935));

        auto* desc = box.findChild<QLabel*>("description");
        QVERIFY(desc);
        QCOMPARE(desc->text(), QStringLiteral("polyknit version 1.2 (beta)\n\n"
                                              "2026 The Polyknit authors\n"
                                              "polyknit@users.invalid"));
        auto* warn = box.findChild<QLabel*>("warn");
        QVERIFY(warn);
        QVERIFY(!warn->text().isEmpty());
        // The text holds no line breaks of its own; word wrap alone breaks it to the label's
        // width.
        QVERIFY(!warn->text().contains('\n'));
        QVERIFY(warn->wordWrap());
        QVERIFY(box.findChild<QWidget*>("line"));
        QCOMPARE(box.findChild<QWidget*>("line")->width(), box.width());

        auto* ok = box.findChild<QPushButton*>("ok");
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QVERIFY(ok->isDefault());
    }

    void closes_data() {
        QTest::addColumn<int>("how");  // 0 click OK, 1 Enter, 2 Escape
        QTest::newRow("OK clicked") << 0;
        QTest::newRow("Enter") << 1;
        QTest::newRow("Escape") << 2;
    }

    // OK is both the default and the cancel button.
    void closes() {
        QFETCH(int, how);
        AboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto* ok = box.findChild<QPushButton*>("ok");
        if (how == 0) QTest::mouseClick(ok, Qt::LeftButton);
        // The keys go to the dialog and not to the button, so Enter has to find OK as the default
        // button.
        if (how == 1) QTest::keyClick(&box, Qt::Key_Return);
        if (how == 2) QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    }
};

QTEST_MAIN(AboutBoxTest)
#include "test_about_box.moc"
