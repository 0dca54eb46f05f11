// The main window: its start state, the enabled states the commands leave, the Input, Output
// and Process commands with their messages, the object-name box, defS, drag and drop and the
// About panel.
#include <QFontInfo>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>

#include "ui_support.h"

using namespace polyknit;
using namespace polyknit::ui;
using namespace polyknit::ui::test;

namespace {

// The enabled state of the five groups, e.g. "output=1 process=0 view=1 meshes=1 options=0";
// a group whose controls disagree shows "?". lstTxture follows the current mesh's check mark
// and is compared on its own.
QString GroupStates(const Harness& h) {
    // Folds one group into a digit by counting its enabled controls: none gives "0", all give "1",
    // anything between gives "?". With six names and only textureLabel on, the count is 1 and the
    // result "?". isEnabled() also reports false for a child of a disabled parent.
    const auto all = [&](const QStringList& names) -> QString {
        int on = 0;
        for (const QString& n : names) on += h.Find<QWidget>(n)->isEnabled() ? 1 : 0;
        return on == 0              ? QStringLiteral("0")
               : on == names.size() ? QStringLiteral("1")
                                    : QStringLiteral("?");
    };
    // Output and Process are actions and not widgets, so they are looked up apart from the groups
    // above.
    const auto action = [&](const char* key) {
        return h.Action(QString::fromLatin1(key))->isEnabled() ? QStringLiteral("1")
                                                               : QStringLiteral("0");
    };
    return QStringLiteral("output=%1 process=%2 view=%3 meshes=%4 options=%5")
        .arg(action("Output"), action("Process"),
             all({"perspective", "preview", "pitchBar", "yawBar"}),
             all({"meshFrame", "meshList", "showMode_0", "showMode_1", "showMode_2",
                  "textureLabel"}),
             all({"includeScene", "objectNameLabel", "objectName"}));
}

// The three states the commands lead to: no meshes, meshes loaded, and meshes loaded with an
// output file chosen. Choosing the output turns on Process and the options together; the other
// groups depend on the load alone.
const QString kAllOff = QStringLiteral("output=0 process=0 view=0 meshes=0 options=0");
const QString kLoaded = QStringLiteral("output=1 process=0 view=1 meshes=1 options=0");
const QString kReady = QStringLiteral("output=1 process=1 view=1 meshes=1 options=1");

}  // namespace

// Each test builds its own Harness and so starts with a new window. The temporary folder and the
// settings are shared and last for the whole run, so a test that needs a file to be absent or to
// hold certain bytes removes or writes it itself.
class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
    QString two_, none_, empty_, oneByte_;

  private slots:
    void initTestCase() {
        UseTestSettings(settingsDir_);
        ClearSettings();
        two_ = WriteFile(dir_, "two.inc", kTwoMeshes);
        none_ = WriteFile(dir_, "none.inc", kNoMeshes);
        empty_ = WriteFile(dir_, "empty.inc", "");
        // One byte is the edge case beside the empty file: a load reports it as empty too.
        oneByte_ = WriteFile(dir_, "one.inc", "x");
    }

    // One row per control. The expected text is the caption, the title or the joined list entries,
    // depending on the kind of control; an empty text also stands for controls that have none,
    // such as the scroll bars.
    void startState_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<bool>("enabled");
        // The name serves both as the row's label and as the object name by which the control is
        // found.
        const auto row = [](const char* name, const char* text, const char* tip, bool on) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text)
                                << QString::fromUtf8(tip) << on;
        };
        row("Input", "Input File", "Open file to scan for meshes.", true);
        row("Output", "Output File", "Set output file to save mesh2 to.", false);
        row("Process", "Process", "Convert to mesh2 and save output file.", false);
        row("Quit", "    Quit    ", "Quit polyknit", true);
        row("inputSummary", "INPUT FILE\n(No file loaded)", "Input file statistics.", true);
        row("outputSummary", "OUTPUT FILE\n(No file loaded)", "Output file statistics.", true);
        row("meshFrame", "Meshes", "", false);
        // The text is empty because the list has no entries before a load.
        row("meshList", "",
            "Declared meshes found in input file. Unchecked meshes won't be displayed or "
            "included in mesh2 object.",
            false);
        row("showMode_0", "Show all included meshes", "Show all meshes to be processed.", false);
        row("showMode_1", "Highlight selected mesh", "Show all meshes and highlight selected mesh.",
            false);
        row("showMode_2", "Show only selected mesh", "Show only selected mesh.", false);
        row("textureLabel", "Textures:", "", false);
        // The texture list is never without its first entry here: "(no texture)" is present before
        // any file is loaded.
        row("textureBox", "(no texture)", "Select or add textures to associate with each mesh",
            false);
        row("preview", "", "", false);
        row("perspective", "Perspective", "Set perspective view on/off.", false);
        row("pitchBar", "", "", false);
        row("yawBar", "", "", false);
        row("objectNameLabel", "Object Name:", "", false);
        row("objectName", "MeshObject", "Object name for mesh2 in output file.", false);
        row("includeScene", "Include default scene",
            "Include default POV-Ray scene in output file.", false);
        row("progressBar", "", "", true);
        row("panelStatus", "Status", "", true);
        row("panelMessage", "", "", true);
        row("About", "About...", "", true);
    }

    // Every control's text, tool tip and enabled state right after the window has loaded.
    void startState() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QFETCH(bool, enabled);
        Harness h;
        // Actions are not widgets, so they are tried first and compared by their own properties. A
        // name that matches no action falls through to the widget lookup.
        if (auto* action = h.window->findChild<QAction*>(name)) {
            QCOMPARE(action->iconText(), text);
            QCOMPARE(action->toolTip(), toolTip);
            QCOMPARE(action->isEnabled(), enabled);
            return;
        }
        QWidget* w = h.Find<QWidget>(name);
        QVERIFY(w);
        QString shown;
        // A cast to another kind of control gives null, so only the matching line sets the text.
        // If none matches, the string stays null, which compares equal to the empty text of the
        // table.
        if (auto* label = qobject_cast<QLabel*>(w)) shown = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) shown = button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) shown = edit->text();
        if (auto* box = qobject_cast<QGroupBox*>(w)) shown = box->title();
        // Joining with a bar makes extra entries visible: no entry gives "", one entry gives its
        // own text, and two would show the bar between them.
        if (auto* list = qobject_cast<EntryList*>(w)) shown = h.Entries(list).join('|');
        if (auto* box = qobject_cast<TextureBox*>(w)) shown = h.Entries(box->List()).join('|');
        QCOMPARE(shown, text);
        QCOMPARE(w->toolTip(), toolTip);
        QCOMPARE(w->isEnabled(), enabled);
    }

    // The rest of the start: values, ranges, fonts, the frame and the state's defaults.
    void startValuesAndLayout() {
        Harness h;
        QCOMPARE(h.window->windowTitle(), QStringLiteral("Polyknit"));
        QCOMPARE(h.window->objectName(), QStringLiteral("mainWindow"));
        const Qt::WindowFlags flags = h.window->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        const Units u = ScreenUnits();
        // The designed client area at the default size, which is also the smallest.
        QCOMPARE(h.ClientSize(), u.Size(kClientWidth, kClientHeight));
        // The window may grow but not shrink below the size it starts with.
        QCOMPARE(h.window->minimumSize(), h.window->size());
        QCOMPARE(h.Find<QWidget>("preview")->size(), u.Size(5715, 5715));
        QVERIFY(h.Find<QToolBar>("commandBar"));
        QVERIFY(h.Find<QToolBar>("quitBar"));
        QVERIFY(h.Find<QStatusBar>("statusBar"));

        for (const char* name : {"yawBar", "pitchBar"}) {
            auto* bar = h.Find<QScrollBar>(name);
            QCOMPARE(bar->minimum(), -180);
            QCOMPARE(bar->maximum(), 180);
            QCOMPARE(bar->singleStep(), 1);
            QCOMPARE(bar->pageStep(), 10);
            QCOMPARE(bar->value(), 0);
            QVERIFY(bar->hasTracking());  // a dragged thumb turns the view as it goes
        }
        auto* bar = h.Find<QProgressBar>("progressBar");
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        QVERIFY(h.Find<QRadioButton>("showMode_0")->isChecked());
        QVERIFY(!h.Find<QCheckBox>("perspective")->isChecked());
        QVERIFY(!h.Find<QCheckBox>("includeScene")->isChecked());
        // Date and time depend on the clock, so the test asks only that both panels are filled
        // from the start.
        QVERIFY(!h.Find<QLabel>("panelDate")->text().isEmpty());
        QVERIFY(!h.Find<QLabel>("panelTime")->text().isEmpty());

        // The summaries stand in a fixed-pitch font, so their values line up in a column.
        const QFontInfo summary(h.Find<QLabel>("inputSummary")->font());
        // QFontInfo describes the font actually matched, not the one requested. The check fails if
        // the family is not available where the test runs and another one takes its place.
        QCOMPARE(summary.family(), QStringLiteral("Liberation Mono"));
        QVERIFY(summary.fixedPitch());
        QCOMPARE(QFontInfo(h.Find<QWidget>("meshList")->font()).family(),
                 QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(h.Find<QWidget>("objectName")->font()).family(),
                 QStringLiteral("Liberation Sans"));

        // The state behind the controls must agree with what they show: the same object name, the
        // single "(no texture)" entry at row 0, and both check boxes off.
        QCOMPARE(h.state.output.objectName, std::string("MeshObject"));
        QCOMPARE(h.state.LastTextureRow(), 0);
        QVERIFY(!h.state.output.withScene);
        QVERIFY(!h.state.view.perspective);
    }

    // Each row is a short script of commands, the group states expected after the last one, and
    // the message left then. enabledStates() interprets the command words.
    void enabledStates_data() {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("message");  // a pattern for the whole message panel
        const auto row = [](const char* name, QStringList actions, QString groups,
                            const char* message) {
            QTest::newRow(name) << actions << groups << QString::fromLatin1(message);
        };
        // The pattern has to match the whole message, so an empty pattern demands an empty panel.
        row("at start", {}, kAllOff, "");
        // The seconds may read 0 or 1, which leaves room for a load that takes about a second on a
        // slow machine.
        row("input that found meshes", {"input two"}, kLoaded,
            R"(two\.inc loaded, 2 meshes found\. Time to load: 0h 0m [01]s\.)");
        // A file without meshes counts as loaded in the message, yet it enables nothing, as there
        // is nothing to show or convert.
        row("input that found no meshes", {"input none"}, kAllOff,
            R"(none\.inc loaded, no meshes found\.)");
        row("input of an empty file", {"input empty"}, kAllOff,
            R"(empty\.inc empty! File not loaded\.)");
        row("input cancelled at start", {"input cancel"}, kAllOff, "");
        // Cancelling changes neither the controls nor the panel, which still shows the message of
        // the load before.
        row("input cancelled after a load", {"input two", "input cancel"}, kLoaded,
            R"(two\.inc loaded.*)");
        // The earlier meshes and the chosen output do not survive a load that finds no meshes, so
        // every group goes off again.
        row("input without meshes after a load", {"input two", "output new", "input none"}, kAllOff,
            R"(none\.inc loaded, no meshes found\.)");
        // A new load drops the output chosen for the previous one. The state falls back from
        // kReady to kLoaded, even though the same file is read again.
        row("input after an output", {"input two", "output new", "input two"}, kLoaded,
            R"(two\.inc loaded, 2 meshes found\. Time to load: 0h 0m [01]s\.)");
        row("output to a new file", {"input two", "output new"}, kReady, R"(two\.inc loaded.*)");
        row("output to an existing file, Yes", {"input two", "output existing yes"}, kReady,
            R"(two\.inc loaded.*)");
        // Answering No leaves the output unset, so Process and the options stay off.
        row("output to an existing file, No", {"input two", "output existing no"}, kLoaded,
            R"(two\.inc loaded.*)");
        row("output cancelled", {"input two", "output cancel"}, kLoaded, R"(two\.inc loaded.*)");
        row("process with a valid name", {"input two", "output new", "process"}, kReady,
            R"(new\.inc written\. Time to process: 0h 0m [01]s\.)");
        // After a refused name everything stays enabled, so the user can correct the name and
        // process again.
        row("process with an invalid name", {"input two", "output new", "name my-mesh", "process"},
            kReady, R"(Invalid object name!  File not processed\.)");
        // The trailing blank matters: the command is recognised by "name " and what follows it,
        // here nothing, becomes the object name.
        row("process with an empty name", {"input two", "output new", "name ", "process"}, kReady,
            R"(Invalid object name!  File not processed\.)");
        // The sample has two meshes, at rows 0 and 1. With both unchecked Process is still
        // enabled, and the refusal comes only when it runs.
        row("process with nothing selected",
            {"input two", "output new", "uncheck 0", "uncheck 1", "process"}, kReady,
            R"(No meshes selected!  File not processed\.)");
    }

    // The enabled-state table across the commands, and the message each leaves.
    void enabledStates() {
        QFETCH(QStringList, actions);
        QFETCH(QString, groups);
        QFETCH(QString, message);
        Harness h;
        // Written anew for each row, so that every script starts with the same bytes on disk.
        const QString existing = WriteFile(dir_, "existing.inc", "keep me\n");
        const QString fresh = dir_.filePath("new.inc");
        // The row that processes successfully writes new.inc into the shared folder; without the
        // removal, later rows would be asked about overwriting it.
        QFile::remove(fresh);
        // A word that matches none of the branches is passed over silently, so a new command in
        // the table needs its branch here.
        for (const QString& a : actions) {
            if (a == "input two") h.Input(two_);
            if (a == "input none") h.Input(none_);
            if (a == "input empty") h.Input(empty_);
            // A null path plays the part of a dialog that was cancelled.
            if (a == "input cancel") h.Input(QString());
            if (a == "output new") h.Output(fresh);
            if (a == "output existing yes") h.Output(existing, true);
            if (a == "output existing no") h.Output(existing, false);
            if (a == "output cancel") h.Output(QString());
            if (a == "process") h.Process();
            if (a.startsWith("name ")) h.ObjectNameBox()->setText(a.mid(5));
            // The digits after the eight characters of "uncheck " give the row: "uncheck 1" clicks
            // the check box of row 1.
            if (a.startsWith("uncheck ")) h.ClickMeshCheckBox(a.mid(8).toInt());
        }
        QCOMPARE(GroupStates(h), groups);
        // Anchoring makes the pattern cover the whole message. Without it, the empty pattern would
        // match any text.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(message))
                     .match(h.Message())
                     .hasMatch(),
                 qPrintable(h.Message()));
        // Where meshes are loaded, the texture box follows the current mesh's check mark.
        if (h.state.loaded && h.MeshList()->currentRow() >= 0) {
            QCOMPARE(h.Textures()->isEnabled(),
                     h.MeshList()->IsChecked(h.MeshList()->currentRow()));
        }
        // Choosing a file changes nothing on disk: only a Process that succeeds writes.
        if (!h.Message().contains(QStringLiteral(" written. "))) {
            // This includes the row that answered Yes to overwriting: agreeing only selects the
            // file, and its old bytes stay until a conversion succeeds.
            QCOMPARE(ReadFile(existing), QByteArray("keep me\n"));
            QVERIFY(!QFile::exists(fresh));
        }
    }

    // The file is a name within the shared folder, the message a pattern, and the summary and
    // entries are compared exactly.
    void inputOutcomes_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("entries");
        const auto row = [](const char* name, const char* file, const char* message,
                            const QString& summary, const QStringList& entries) {
            QTest::newRow(name) << QString::fromLatin1(file) << QString::fromLatin1(message)
                                << summary << entries;
        };
        // The sizes are computed from the sample texts, so the expected summaries follow when a
        // sample changes in length.
        const QString twoSize = QString::number(qstrlen(kTwoMeshes));
        const QString noneSize = QString::number(qstrlen(kNoMeshes));
        // Wing has 2 faces and Tail 1, which makes 3 faces; at three corners each they give 9
        // vertices and 9 normals.
        row("meshes found", "two.inc",
            R"(two\.inc loaded, 2 meshes found\. Time to load: 0h 0m [01]s\.)",
            "INPUT FILE\nFile name:  two.inc\nFile size:  " + twoSize +
                " bytes\n# meshes:   2\n# faces:    3\n# vertices: 9\n# normals:  9",
            {"Mesh000 Wing (2 faces)", "Mesh001 Tail (1 faces)"});
        row("no meshes", "none.inc", R"(none\.inc loaded, no meshes found\.)",
            "INPUT FILE\nFile name:  none.inc\nFile size:  " + noneSize +
                " bytes\n# meshes:   0\n# faces:    0\n# vertices: 0\n# normals:  0",
            {});
        // A file refused as empty gets no "File name" line in the summary, but its size and zero
        // counts are shown.
        row("empty file", "empty.inc", R"(empty\.inc empty! File not loaded\.)",
            "INPUT FILE\nFile size:  0 bytes\n# meshes:   0\n# faces:    0\n# vertices: 0\n"
            "# normals:  0",
            {});
        // The message calls the file empty while the summary still gives its true size of 1 byte.
        row("one byte", "one.inc", R"(one\.inc empty! File not loaded\.)",
            "INPUT FILE\nFile size:  1 bytes\n# meshes:   0\n# faces:    0\n# vertices: 0\n"
            "# normals:  0",
            {});
    }

    // The message, the input summary and the mesh list each outcome of a load leaves, after an
    // earlier load whose traces must all be gone.
    void inputOutcomes() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(QString, summary);
        QFETCH(QStringList, entries);
        Harness h;
        h.Input(two_);
        // The texture and the output give the second load something to clear; on a new window the
        // checks below would pass without any clearing.
        h.TypeTexture("Gold");
        h.Output(dir_.filePath("first-out.inc"));
        h.Input(dir_.filePath(file));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(message))
                     .match(h.Message())
                     .hasMatch(),
                 qPrintable(h.Message()));
        QCOMPARE(h.Label("inputSummary"), summary);
        // Every outcome in the table resets the output, including the files refused as empty.
        QCOMPARE(h.Label("outputSummary"), QStringLiteral("OUTPUT FILE\n(No file loaded)"));
        QCOMPARE(h.Entries(h.MeshList()), entries);
        QCOMPARE(h.Entries(h.Textures()->List()), QStringList{"(no texture)"});
        // After a load with meshes the first one is selected, in the view's state and in the list
        // alike; -1 means no selection in both.
        QCOMPARE(h.state.view.selectedMesh, entries.isEmpty() ? -1 : 0);
        QCOMPARE(h.MeshList()->currentRow(), entries.isEmpty() ? -1 : 0);
        // The bar returns to 0 once the load is over and does not stay at its end value.
        QCOMPARE(h.Find<QProgressBar>("progressBar")->value(), 0);
    }

    // A file that cannot be read is reported, and the loaded file stays as it was.
    void unreadableInputKeepsTheLoadedFile() {
        Harness h;
        h.Input(two_);
        const QString before = h.Label("inputSummary");
        h.Input(dir_.filePath("missing.inc"));
        // Only the start is compared, since the reason after the colon can differ between systems.
        QVERIFY2(h.Message().startsWith("Could not open missing.inc: "), qPrintable(h.Message()));
        QCOMPARE(h.Label("inputSummary"), before);
        QCOMPARE(h.MeshList()->count(), 2);
        QCOMPARE(GroupStates(h), kLoaded);
    }

    void outputSummaryAndOverwriteQuestion() {
        Harness h;
        h.Input(two_);
        const QString existing = WriteFile(dir_, "taken.inc", "old\n");
        h.Output(existing, false);
        // The question was asked once, and its answer No must leave the output summary as it was
        // at the start.
        QCOMPARE(h.dialogs.overwriteCalls, 1);
        QCOMPARE(h.Label("outputSummary"), QStringLiteral("OUTPUT FILE\n(No file loaded)"));
        const QString fresh = dir_.filePath("fresh.inc");
        QFile::remove(fresh);
        h.Output(fresh);
        QCOMPARE(h.dialogs.overwriteCalls, 1);  // asked only for a file that exists
        QVERIFY(!QFile::exists(fresh));         // written by Process, not before
        // Before a conversion the summary holds the name alone, set off by three spaces. After
        // one, the label is followed by two, as processNameCheck() expects.
        QCOMPARE(h.Label("outputSummary"), QStringLiteral("OUTPUT FILE\nFile name:   fresh.inc"));
    }

    // A user picks the input file and then an existing file as the output, answers Yes, and
    // quits without processing: both files are as they were.
    void choosingOutputsLosesNothing() {
        const QString input = WriteFile(dir_, "mine.inc", kTwoMeshes);
        const QString existing = WriteFile(dir_, "precious.inc", "precious\n");
        {
            // The scope ends the window's life before the files are read, so a write made on
            // closing or in a destructor would be noticed as well.
            Harness h;
            h.Input(input);
            // The answer Yes is ready, yet it must not be used: the input file is refused as
            // output before anyone is asked.
            h.Output(input, true);
            QCOMPARE(h.dialogs.overwriteCalls, 0);  // refused before the question
            QCOMPARE(h.Message(),
                     QStringLiteral("mine.inc is the input file!  Output file not set."));
            QCOMPARE(h.Label("outputSummary"), QStringLiteral("OUTPUT FILE\n(No file loaded)"));
            h.Output(existing, true);
            // An invalid name makes Process refuse, so the file approved for overwriting must keep
            // its content.
            h.ObjectNameBox()->setText("not valid");
            h.Process();
            h.window->close();
        }
        QCOMPARE(ReadFile(input), QByteArray(kTwoMeshes));
        QCOMPARE(ReadFile(existing), QByteArray("precious\n"));
    }

    // Process writes the file with the name of obNam; an invalid name puts the focus on obNam
    // with its text selected and keeps objName.
    void processNameCheck() {
        Harness h;
        // QApplication::focusWidget() is null unless a window of the application is active, so the
        // focus check below needs this wait.
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.Input(two_);
        const QString out = dir_.filePath("named.inc");
        h.Output(out);
        h.ObjectNameBox()->setText("ab-c-d");
        h.Process();
        QCOMPARE(h.Message(), QStringLiteral("Invalid object name!  File not processed."));
        // QCOMPARE needs both sides to have the same type, hence the cast to QWidget*.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.ObjectNameBox()));
        QCOMPARE(h.ObjectNameBox()->selectedText(), QStringLiteral("ab-c-d"));
        // A refused name stays in the edit box only; the state keeps the last accepted one.
        QCOMPARE(h.state.output.objectName, std::string("MeshObject"));
        QVERIFY(!QFile::exists(out));

        h.ObjectNameBox()->setText("Mesh_01");
        h.Process();
        QCOMPARE(h.state.output.objectName, std::string("Mesh_01"));
        // The output has CR LF line ends, so the comparison includes both bytes.
        QVERIFY(ReadFile(out).contains("#declare Mesh_01=\r\n"));
        QVERIFY(h.Label("outputSummary").startsWith("OUTPUT FILE\nFile name:  named.inc\n"));
        // The number of meshes used is added to the input summary by the conversion; after a load
        // alone the line ends with the count.
        QVERIFY(h.Label("inputSummary").contains("# meshes:   2 (2 used)"));
    }

    // Typing in obNam clears the message panel with every keystroke and changes no objName.
    void typingInObjectNameClearsTheMessage() {
        Harness h;
        h.Input(two_);
        h.Output(dir_.filePath("typed.inc"));
        h.ObjectNameBox()->setText("1abc");
        h.Process();
        QVERIFY(!h.Message().isEmpty());
        // Without this key the X would replace the selected text and leave "x" in place of
        // "1abcx".
        QTest::keyClick(h.ObjectNameBox(), Qt::Key_End);  // the refused name stands selected
        QTest::keyClick(h.ObjectNameBox(), Qt::Key_X);
        QCOMPARE(h.Message(), QString());
        QCOMPARE(h.ObjectNameBox()->text(), QStringLiteral("1abcx"));
        // The name is taken over by Process and not while typing.
        QCOMPARE(h.state.output.objectName, std::string("MeshObject"));
    }

    void defaultSceneToggles() {
        Harness h;
        h.Input(two_);
        // The check box is disabled until an output is chosen, and a mouse click on a disabled box
        // has no effect.
        h.Output(dir_.filePath("scene.inc"));
        auto* defS = h.Find<QCheckBox>("includeScene");
        QTest::mouseClick(defS, Qt::LeftButton);
        QVERIFY(h.state.output.withScene);
        QVERIFY(defS->isChecked());
        QTest::mouseClick(defS, Qt::LeftButton);
        QVERIFY(!h.state.output.withScene);
        QVERIFY(!defS->isChecked());
    }

    // The number says how many file URLs are dropped; 0 stands for a single URL that names the
    // folder.
    void dragAndDrop_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("loads");
        QTest::newRow("one file loads") << 1 << true;
        QTest::newRow("two files are refused") << 2 << false;
        QTest::newRow("a folder is refused") << 0 << false;
    }

    void dragAndDrop() {
        QFETCH(int, files);
        QFETCH(bool, loads);
        Harness h;
        QList<QUrl> urls;
        if (files == 0) urls << QUrl::fromLocalFile(dir_.path());
        // Two URLs of the same readable file show that the number of files causes the refusal, not
        // their content.
        for (int i = 0; i < files; ++i) urls << QUrl::fromLocalFile(two_);
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = h.window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h.window.get(), &enter);
        QCOMPARE(enter.isAccepted(), loads);
        // The drop is sent even when the drag was refused on entering, so the drop handler has to
        // refuse such data by itself.
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h.window.get(), &drop);
        // The load runs in the background, so its result can be compared only after it has
        // settled.
        h.Settle();
        QCOMPARE(h.state.loaded, loads);
        QCOMPARE(h.MeshList()->count(), loads ? 2 : 0);
        // A dropped file is loaded directly, without the open dialog.
        QCOMPARE(h.dialogs.openCalls, 0);
    }

    // Only the "About..." panel opens the about box, with the main window as its owner.
    void aboutPanel() {
        Harness h;
        // These panels are clicked first and must leave the counter at 0, so the single call
        // counted later comes from "About".
        for (const char* panel : {"panelStatus", "panelMessage", "panelDate", "panelTime"}) {
            QTest::mouseClick(h.Find<QWidget>(panel), Qt::LeftButton);
        }
        QCOMPARE(h.dialogs.aboutCalls, 0);
        QTest::mouseClick(h.Find<QWidget>("About"), Qt::LeftButton);
        QCOMPARE(h.dialogs.aboutCalls, 1);
        QCOMPARE(h.dialogs.aboutOwner, static_cast<QWidget*>(h.window.get()));
    }

    void quitClosesTheWindow() {
        Harness h;
        // Shows that the window was open before, so that its closing is the work of Quit.
        QVERIFY(h.window->isVisible());
        h.Action("Quit")->trigger();
        QVERIFY(!h.window->isVisible());
    }
};

// Supplies main() with a QApplication and runs the slots. The moc output is included after it
// because a class with Q_OBJECT defined in a source file needs its generated code in the same
// translation unit.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
