// Loading and converting on the worker thread: the window answers meanwhile, the controls
// that would conflict are off, and Cancel, Esc or closing the window stops the command with
// nothing lost and nothing written.
#include <QDir>
#include <QPushButton>

#include "ui/user_settings.h"
#include "ui_support.h"

using namespace polyknit;
using namespace polyknit::ui;
using namespace polyknit::ui::test;

namespace {

// A scene of `faces` distinct smooth triangles in meshes of 1000: big enough that its scan
// and its conversion run for a good while after the command returns.
QByteArray BigScene(int faces) {
    QByteArray text;
    text.reserve(faces * 120);
    for (int f = 0; f < faces; ++f) {
        if (f % 1000 == 0) text += f == 0 ? "mesh {\n" : "}\nmesh {\n";
        const QByteArray a = QByteArray::number(f * 0.001, 'f', 4);
        const QByteArray b = QByteArray::number(f * 0.002 + 1, 'f', 4);
        text += "  smooth_triangle { <" + a + ", 0, " + b + ">, <0, 1, 0>, <" + b + ", 1, " + a +
                ">, <0, 1, 0>, <" + a + ", " + b + ", 2>, <0, 0.7071, 0.7071> }\n";
    }
    return text + "}\n";
}

// Which of the commands and the mesh list are on: "input=1 output=1 process=0 meshes=1".
QString Enabled(const Harness& h) {
    const auto on = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringLiteral("input=%1 output=%2 process=%3 meshes=%4")
        .arg(on(h.Action("Input")->isEnabled()), on(h.Action("Output")->isEnabled()),
             on(h.Action("Process")->isEnabled()), on(h.MeshList()->isEnabled()));
}

QStringList FilesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

class BackgroundTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
    QString two_, big_;

  private slots:
    void initTestCase() {
        UseTestSettings(settingsDir_);
        ClearSettings();
        two_ = WriteFile(dir_, "two.inc", kTwoMeshes);
        big_ = WriteFile(dir_, "big.inc", BigScene(150000));
    }

    // The load returns at once; the window keeps answering, with the conflicting controls
    // off and Cancel shown, and afterwards shows the file.
    void loadRunsWhileTheWindowAnswers() {
        Harness h;
        h.Input(two_);
        h.dialogs.openAnswers << big_;
        h.Action("Input")->trigger();
        QVERIFY(h.window->Busy());
        QCOMPARE(Enabled(h), QStringLiteral("input=0 output=0 process=0 meshes=0"));
        QVERIFY(h.Find<QPushButton>("cancel")->isVisible());
        // The event loop runs: a timer set now fires before the load has ended.
        bool fired = false;
        QTimer::singleShot(0, h.window.get(), [&] { fired = true; });
        QTRY_VERIFY(fired);
        h.Settle();
        QVERIFY2(h.Message().startsWith("big.inc loaded, 150 meshes found."),
                 qPrintable(h.Message()));
        QCOMPARE(h.MeshList()->count(), 150);
        QCOMPARE(Enabled(h), QStringLiteral("input=1 output=1 process=0 meshes=1"));
        QVERIFY(!h.Find<QPushButton>("cancel")->isVisible());
        QCOMPARE(h.window->windowTitle(), QStringLiteral("big.inc - Polyknit"));
    }

    // Cancel, Esc and closing the window each stop a load; the file loaded before stays
    // whole, lists, title and controls.
    void aStoppedLoadKeepsTheLoadedFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("closing the window") << "close";
    }
    void aStoppedLoadKeepsTheLoadedFile() {
        QFETCH(QString, how);
        ClearSettings();
        Harness h;
        h.Input(two_);
        const QString before = Enabled(h);
        h.dialogs.openAnswers << big_;
        h.Action("Input")->trigger();
        QVERIFY(h.window->Busy());
        if (how == "button") QTest::mouseClick(h.Find<QPushButton>("cancel"), Qt::LeftButton);
        if (how == "esc") QTest::keyClick(h.window.get(), Qt::Key_Escape);
        if (how == "close") h.window->close();
        h.Settle();
        QVERIFY(!h.window->Busy());
        QCOMPARE(h.Message(), QStringLiteral("Loading big.inc cancelled."));
        QCOMPARE(h.Entries(h.MeshList()),
                 QStringList({"Mesh000 Wing (2 faces)", "Mesh001 Tail (1 faces)"}));
        QCOMPARE(QString::fromStdString(h.state.inFile.Name()), QStringLiteral("two.inc"));
        QCOMPARE(h.window->windowTitle(), QStringLiteral("two.inc - Polyknit"));
        QCOMPARE(Enabled(h), before);
        QVERIFY(!RecentFiles().contains(big_));
    }

    // A stopped conversion writes nothing: the existing file stays byte for byte and no
    // temporary is left; the controls are as before and a second Process writes it.
    void aStoppedConversionWritesNothing() {
        Harness h;
        h.Input(big_);
        QTemporaryDir out;
        const QString target = WriteFile(out, "out.inc", "old content\n");
        h.Output(target);
        const QString before = Enabled(h);
        h.Action("Process")->trigger();
        QVERIFY(h.window->Busy());
        QCOMPARE(Enabled(h), QStringLiteral("input=0 output=0 process=0 meshes=0"));
        QVERIFY(!h.Preview()->isEnabled());  // the conversion adds to the texts it draws
        QTest::keyClick(h.window.get(), Qt::Key_Escape);
        h.Settle();
        QCOMPARE(h.Message(), QStringLiteral("Conversion cancelled. File not processed."));
        QCOMPARE(ReadFile(target), QByteArray("old content\n"));
        QCOMPARE(FilesIn(out), QStringList({"out.inc"}));
        QCOMPARE(Enabled(h), before);
        QVERIFY(h.Preview()->isEnabled());
        h.Process();
        QVERIFY2(h.Message().startsWith("out.inc written."), qPrintable(h.Message()));
        QVERIFY(ReadFile(target).contains("#declare MeshObject="));
    }
};

QTEST_MAIN(BackgroundTest)
#include "test_background.moc"
