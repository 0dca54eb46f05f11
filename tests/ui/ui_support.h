// Helpers for the window tests: dialogs answered by the test, a window with its state, scene
// fixtures, and a settings store in a temporary folder.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "state/app_state.h"
#include "ui/dialogs.h"
#include "ui/entry_list.h"
#include "ui/main_window.h"
#include "ui/preview_surface.h"
#include "ui/texture_box.h"

namespace polyknit::ui::test {

// Dialogs whose answers the test queues; an empty queue answers Cancel (or No).
class FakeDialogs : public Dialogs {
  public:
    QStringList openAnswers;
    QStringList saveAnswers;
    QList<bool> overwriteAnswers;
    int openCalls = 0;
    int saveCalls = 0;
    int overwriteCalls = 0;
    int aboutCalls = 0;
    QWidget* aboutOwner = nullptr;
    QString openFolder;     // the folder the last open dialog started in
    QString savedProposal;  // the file the last save dialog proposed
    QString overwriteName;  // the file the last overwrite question named

    QString ChooseInputFile(QWidget*, const QString& folder) override {
        ++openCalls;
        openFolder = folder;
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString ChooseOutputFile(QWidget*, const QString& proposed) override {
        ++saveCalls;
        savedProposal = proposed;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    bool ConfirmOverwriteOf(QWidget*, const QString& fileName) override {
        ++overwriteCalls;
        overwriteName = fileName;
        return !overwriteAnswers.isEmpty() && overwriteAnswers.takeFirst();
    }
    void ShowAbout(QWidget* owner) override {
        ++aboutCalls;
        aboutOwner = owner;
    }
};

// Two meshes: Mesh000 with two faces sharing an edge, Mesh001 with one face. The vertex bounds
// run from (0,0,0) to (6,8,0), so viewSize is 12 and the centre (3,4,0).
inline const char* kTwoMeshes =
    "// two meshes\n"
    "#declare Wing = mesh {\n"
    "  smooth_triangle { <0,0,0>, <0,0,1>, <6,0,0>, <0,0,1>, <0,8,0>, <0,0,1> }\n"
    "  smooth_triangle { <6,0,0>, <0,0,1>, <6,8,0>, <0,0,1>, <0,8,0>, <0,0,1> }\n"
    "}\n"
    "#declare Tail = mesh {\n"
    "  smooth_triangle { <1,1,0>, <0,0,1>, <2,1,0>, <0,0,1>, <1,2,0>, <0,0,1> }\n"
    "}\n"
    "object { Wing }\n";

inline const char* kNoMeshes =
    "// only a sphere\n"
    "#declare Ball = sphere { <0,0,0>, 1 }\n"
    "object { Ball }\n";

// Writes `content` to `name` in `dir` and gives the full path.
inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write fixture");
    file.write(content);
    return path;
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return file.readAll();
}

// Keeps the settings store in a temporary folder for the whole test program.
inline void UseTestSettings(const QTemporaryDir& dir) {
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

inline void ClearSettings() {
    QSettings settings(QStringLiteral("Polyknit"), QStringLiteral("Polyknit"));
    settings.clear();
    settings.sync();
}

// The main window, counting the pictures its surface is asked to show (one per redraw).
class CountingWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    int redraws = 0;
    void ShowSurface() override {
        ++redraws;
        MainWindow::ShowSurface();
    }
};

// A main window with its own state and dialogs, shown on the offscreen platform.
struct Harness {
    AppState state;
    FakeDialogs dialogs;
    std::unique_ptr<CountingWindow> window;

    Harness() : window(std::make_unique<CountingWindow>(state, dialogs)) {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) qWarning("window not exposed");
    }

    template <typename T>
    T* Find(const QString& name) const {
        T* child = window->findChild<T*>(name);
        if (!child) qWarning("no control named %s", qPrintable(name));
        return child;
    }
    QAction* Action(const QString& key) const { return Find<QAction>(key); }
    EntryList* MeshList() const { return Find<EntryList>(QStringLiteral("meshList")); }
    TextureBox* Textures() const { return Find<TextureBox>(QStringLiteral("textureBox")); }
    PreviewSurface* Preview() const { return Find<PreviewSurface>(QStringLiteral("preview")); }
    QLineEdit* ObjectNameBox() const { return Find<QLineEdit>(QStringLiteral("objectName")); }
    QString Label(const QString& name) const { return Find<QLabel>(name)->text(); }
    QString Message() const { return window->Message(); }
    // The window's area below its menu bar: the designed client area at the default size.
    QSize ClientSize() const { return window->size() - QSize(0, window->menuBar()->height()); }

    // Waits for a load or a conversion running on the worker thread to end, its results shown.
    void Settle() const {
        for (int waited = 0; window->Busy() && waited < 60000; waited += 2) QTest::qWait(2);
        QCoreApplication::processEvents();
    }
    void Input(const QString& path) {
        dialogs.openAnswers << path;
        Action(QStringLiteral("Input"))->trigger();
        Settle();
    }
    void Output(const QString& path, bool overwrite = true) {
        dialogs.saveAnswers << path;
        dialogs.overwriteAnswers << overwrite;
        Action(QStringLiteral("Output"))->trigger();
    }
    void Process() {
        Action(QStringLiteral("Process"))->trigger();
        Settle();
    }

    // Clicks the text of mesh-list entry `row`, or its check box.
    void ClickMesh(int row) {
        EntryList* list = MeshList();
        const QRect r = list->visualItemRect(list->item(row));
        const QRect box = list->CheckBoxRect(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(box.right() + (r.right() - box.right()) / 2, r.center().y()));
    }
    void ClickMeshCheckBox(int row) {
        EntryList* list = MeshList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->CheckBoxRect(row).center());
    }
    // Types `text` into the texture box's edit line (replacing what it holds) and presses Enter.
    void TypeTexture(const QString& text) {
        QLineEdit* edit = Textures()->Edit();
        edit->clear();
        // QTest types Latin-1 keys only; other letters are put into the line as typed.
        bool latin = true;
        for (QChar c : text) latin = latin && c.unicode() < 128;
        if (latin) {
            QTest::keyClicks(edit, text);
        } else {
            edit->setText(text);
        }
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void ChooseTexture(int row) {
        EntryList* list = Textures()->List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    QStringList Entries(QListWidget* list) const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
};

}  // namespace polyknit::ui::test
