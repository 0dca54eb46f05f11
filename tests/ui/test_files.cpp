// The file commands around their dialogs: the folder they start in, the proposed output file
// and its default suffix, the overwrite question naming the file, the recent files, the
// window title, and a refused object name shown at its field.
#include <QMenu>

#include "ui/user_settings.h"
#include "ui_support.h"

using namespace polyknit::ui;
using namespace polyknit::ui::test;

namespace {

QStringList RecentMenuFiles(const Harness& h) {
    QStringList files;
    for (QAction* a : h.Find<QMenu>("recentMenu")->actions()) files << a->data().toString();
    return files;
}

}  // namespace

class FilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
    QString two_;

  private slots:
    void initTestCase() {
        UseTestSettings(settingsDir_);
        two_ = WriteFile(dir_, "two.inc", kTwoMeshes);
    }
    void init() { ClearSettings(); }

    // Both dialogs keep the folder of the file chosen last, also for the next window.
    void dialogsStartInTheFolderLastUsed() {
        QTemporaryDir other;
        const QString there = WriteFile(other, "there.inc", kTwoMeshes);
        {
            Harness h;
            h.Input(QString());
            QCOMPARE(h.dialogs.openFolder, QString());  // nothing chosen yet
            h.Input(two_);
            h.Input(QString());
            QCOMPARE(h.dialogs.openFolder, QFileInfo(two_).absolutePath());
            h.Output(other.filePath("out.inc"));
        }
        Harness next;
        next.Input(there);
        QCOMPARE(next.dialogs.openFolder, QFileInfo(there).absolutePath());
    }

    void proposedOutputFile_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("include file") << "/scenes/chess.inc"
                                      << "/scenes/chess_mesh2.inc";
        QTest::newRow("scene file") << "/scenes/room.pov"
                                    << "/scenes/room_mesh2.inc";
        QTest::newRow("two dots: the last suffix goes") << "/s/a.b.inc"
                                                        << "/s/a.b_mesh2.inc";
        QTest::newRow("no suffix") << "/s/plain"
                                   << "/s/plain_mesh2.inc";
        QTest::newRow("no input") << ""
                                  << "";
    }

    void proposedOutputFile() {
        QFETCH(QString, input);
        QFETCH(QString, proposed);
        QCOMPARE(ProposedOutputFile(input), proposed);
    }

    // The save dialog proposes INPUT_mesh2.inc beside the input, then the output chosen; a
    // name without a suffix gets ".inc"; the overwrite question names the file.
    void outputDialogProposesAndNames() {
        Harness h;
        h.Input(two_);
        const QString bare = dir_.filePath("bare");
        QFile::remove(bare + ".inc");
        h.Output(bare);
        QCOMPARE(h.dialogs.savedProposal, dir_.filePath("two_mesh2.inc"));
        QCOMPARE(QString::fromStdString(h.state.outFile.Name()), QStringLiteral("bare.inc"));

        const QString taken = WriteFile(dir_, "taken.inc", "old\n");
        h.dialogs.overwriteAnswers.clear();
        h.Output(taken, false);
        QCOMPARE(h.dialogs.savedProposal, bare + ".inc");
        QCOMPARE(h.dialogs.overwriteName, QStringLiteral("taken.inc"));
        QCOMPARE(QString::fromStdString(h.state.outFile.Name()), QStringLiteral("bare.inc"));
    }

    // The title names the file loaded, and keeps it when a later file cannot be read.
    void titleNamesTheLoadedFile() {
        Harness h;
        QCOMPARE(h.window->windowTitle(), QStringLiteral("Polyknit"));
        h.Input(two_);
        QCOMPARE(h.window->windowTitle(), QStringLiteral("two.inc - Polyknit"));
        h.Input(dir_.filePath("missing.inc"));
        QCOMPARE(h.window->windowTitle(), QStringLiteral("two.inc - Polyknit"));
    }

    // Files read go first, each once, at most eight; a file that could not be read is not
    // added; the menu and the next window show the same list.
    void recentFilesAddedOrderedCapped() {
        QStringList files;
        for (int i = 0; i < 10; ++i)
            files << WriteFile(dir_, QStringLiteral("r%1.inc").arg(i), kTwoMeshes);
        Harness h;
        QVERIFY(!h.Find<QMenu>("recentMenu")->isEnabled());
        h.Input(files[0]);
        h.Input(files[1]);
        h.Input(files[0]);
        h.Input(dir_.filePath("missing.inc"));
        QCOMPARE(RecentMenuFiles(h), QStringList({files[0], files[1]}));
        QVERIFY(h.Find<QMenu>("recentMenu")->isEnabled());
        for (const QString& f : files) h.Input(f);
        QStringList latest;
        for (int i = 9; i >= 2; --i) latest << files[i];
        QCOMPARE(RecentMenuFiles(h), latest);
        Harness next;
        QCOMPARE(RecentMenuFiles(next), latest);
        QCOMPARE(next.Find<QMenu>("recentMenu")->actions().first()->text(),
                 QStringLiteral("&1 r9.inc"));
    }

    // Choosing a recent file opens it; one gone since is removed, with a message, and the
    // loaded file stays.
    void recentFileChosen() {
        const QString gone = WriteFile(dir_, "gone.inc", kTwoMeshes);
        Harness h;
        h.Input(gone);
        h.Input(two_);
        QFile::remove(gone);
        QMenu* menu = h.Find<QMenu>("recentMenu");
        menu->actions().at(1)->trigger();
        QCOMPARE(h.Message(),
                 QStringLiteral("gone.inc no longer exists; removed from the recent files."));
        QCOMPARE(RecentMenuFiles(h), QStringList({two_}));
        QCOMPARE(RecentFiles(), QStringList({two_}));
        QCOMPARE(h.window->windowTitle(), QStringLiteral("two.inc - Polyknit"));

        const QString again = WriteFile(dir_, "again.inc", kTwoMeshes);
        AddRecentFile(again);
        Harness next;
        next.Find<QMenu>("recentMenu")->actions().first()->trigger();
        next.Settle();
        QVERIFY(next.state.loaded);
        QCOMPARE(next.window->windowTitle(), QStringLiteral("again.inc - Polyknit"));
        QCOMPARE(next.dialogs.openCalls, 0);
    }

    // A refused object name or texture name is shown at its field until the field is edited.
    void refusedNameShownAtItsField() {
        Harness h;
        h.Input(two_);
        h.Output(dir_.filePath("named.inc"));
        QLineEdit* box = h.ObjectNameBox();
        const QString tip = box->toolTip();
        const QColor normal = box->palette().color(QPalette::Base);
        box->setText("9lives");
        h.Process();
        QVERIFY2(box->toolTip().startsWith("Invalid object name"), qPrintable(box->toolTip()));
        QVERIFY(box->palette().color(QPalette::Base) != normal);
        box->setText("Lives9");
        QCOMPARE(box->toolTip(), tip);
        QCOMPARE(box->palette().color(QPalette::Base), normal);
        h.Process();
        QCOMPARE(box->toolTip(), tip);

        QLineEdit* edit = h.Textures()->Edit();
        const QString textureTip = edit->toolTip();
        h.TypeTexture("no good");
        QVERIFY(edit->toolTip().startsWith("Invalid texture name"));
        h.TypeTexture("Good");
        QCOMPARE(edit->toolTip(), textureTip);
    }
};

QTEST_MAIN(FilesTest)
#include "test_files.moc"
