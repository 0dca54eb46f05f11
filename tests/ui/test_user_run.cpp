// A run as a user makes it: load the sample scene, make choices, choose an output, Process; the
// file written is the one polyknit-convert writes for the same choices (apart from its date).
#include <sstream>
#include <vector>

#include "cli/convert_cli.h"
#include "ui_support.h"

using namespace polyknit;
using namespace polyknit::ui;
using namespace polyknit::ui::test;

namespace {

// Plays a list of user steps on a real window, runs the command line converter in this process
// with the matching options, and compares the two files line by line. Each data row pairs the
// steps with the options that must give the same result. The date line is left out of the
// comparison, as the two runs may write different ones. POLYKNIT_EXAMPLES has to be a string
// literal, because it is joined to the file name at compile time.
QString SampleScene() { return QStringLiteral(POLYKNIT_EXAMPLES "/sample.inc"); }

// The file's lines without the "// Date: " line.
QByteArrayList WithoutDate(const QByteArray& content) {
    // Splitting at the line feed alone keeps the carriage return on each line, so a difference in
    // line ends is found too.
    QByteArrayList lines = content.split('\n');
    // Content that ends in a line feed splits into one piece more than it has line feeds. Taking
    // out exactly one date line makes the two counts equal, which the last check of the test
    // relies on.
    lines.removeIf([](const QByteArray& line) { return line.startsWith("// Date: "); });
    return lines;
}

int RunCli(const QStringList& arguments, std::string& out, std::string& err) {
    std::vector<QByteArray> bytes;
    bytes.push_back("polyknit-convert");
    for (const QString& a : arguments) bytes.push_back(QFile::encodeName(a));
    // These pointers lead into the buffers held by bytes, which therefore must stay alive and
    // unchanged until RunConvert returns.
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    std::ostringstream o, e;
    const int status = cli::RunConvert(static_cast<int>(argv.size()), argv.data(), o, e, false);
    out = o.str();
    err = e.str();
    return status;
}

}  // namespace

class UserRunTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;

  private slots:
    void initTestCase() {
        UseTestSettings(settingsDir_);
        // A failure here makes Qt Test skip the test functions, so a missing sample is reported
        // once and by its path.
        QVERIFY2(QFile::exists(SampleScene()), qPrintable(SampleScene()));
    }

    void sameFileAsTheConverter_data() {
        QTest::addColumn<QStringList>("steps");  // what the user does before Process
        QTest::addColumn<QStringList>("cli");    // the converter's options for the same choices
        QTest::newRow("as loaded") << QStringList{} << QStringList{};
        // A texture goes to the mesh clicked just before it, so the order of steps matters: "mesh
        // 1", "texture Gold" matches Mesh001=Gold. The step "mode 1" has no option beside it, so
        // it must leave the file unchanged.
        QTest::newRow("textures, an excluded mesh, a name and the default scene")
            << QStringList{"mesh 1",       "texture Gold", "mesh 2",    "texture Glass", "mesh 0",
                           "texture gold", "uncheck 2",    "name Knit", "scene",         "mode 1"}
            << QStringList{"-t", "Mesh001=Gold", "-t", "Mesh002=Glass", "-t", "Mesh000=gold",
                           "-x", "Mesh002",      "-n", "Knit",          "-s"};
    }

    void sameFileAsTheConverter() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, cli);
        // Two directories let both files have the same name, which is written into their first
        // line.
        QTemporaryDir windowDir, cliDir;
        const QString windowOut = windowDir.filePath("sample_mesh2.inc");
        const QString cliOut = cliDir.filePath("sample_mesh2.inc");

        Harness h;
        h.Input(SampleScene());
        QCOMPARE(h.MeshList()->count(), 3);
        h.Output(windowOut);
        for (const QString& step : steps) {
            // Takes all after the first space: "name Knit" gives "Knit", and "scene" gives an
            // empty string.
            const QString arg = step.section(' ', 1);
            if (step.startsWith("mesh ")) h.ClickMesh(arg.toInt());
            if (step.startsWith("texture ")) h.TypeTexture(arg);
            if (step.startsWith("uncheck ")) h.ClickMeshCheckBox(arg.toInt());
            if (step.startsWith("name ")) h.ObjectNameBox()->setText(arg);
            if (step == "scene")
                QTest::mouseClick(h.Find<QCheckBox>("includeScene"), Qt::LeftButton);
            if (step.startsWith("mode ")) {
                QTest::mouseClick(h.Find<QWidget>("showMode_" + arg), Qt::LeftButton);
            }
        }
        h.Process();
        // The time differs from run to run, so only the start of the message is compared.
        QVERIFY2(h.Message().startsWith("sample_mesh2.inc written. Time to process: "),
                 qPrintable(h.Message()));

        std::string out, err;
        // The input and output paths come last, after the options of the row.
        QCOMPARE(RunCli(QStringList{"-q"} + cli + QStringList{SampleScene(), cliOut}, out, err),
                 cli::kExitDone);
        const QByteArray written = ReadFile(windowOut);
        QVERIFY(written.startsWith("// File: sample_mesh2.inc\r\n"));
        QCOMPARE(WithoutDate(written), WithoutDate(ReadFile(cliOut)));
        // Only the date line was left out.
        QCOMPARE(WithoutDate(written).size(), written.count('\n'));
    }
};

QTEST_MAIN(UserRunTest)
#include "test_user_run.moc"
