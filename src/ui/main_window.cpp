/*
 * Builds the main window, turns widget signals into calls of the core functions on state_, and
 * carries out what those functions ask of the window through the Controls methods near the end.
 * Loading and converting run through command_: OpenFile or RunProcess switches controls off with
 * SetBusy, starts the work, and a finishing function switches them back before handing the result
 * to the core. groupEnabled_ remembers the state of the control groups so that a busy period can
 * be undone. Values set by the core are shown with signals blocked where an echo would start the
 * same operation again.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "commands/commands.h"
#include "convert/convert_meshes.h"
#include "preview/draw_preview.h"
#include "preview/mesh_list.h"
#include "preview/view_controls.h"
#include "text/text_file.h"
#include "ui/background_command.h"
#include "ui/dialogs.h"
#include "ui/entry_list.h"
#include "ui/geometry_store.h"
#include "ui/icons.h"
#include "ui/preview_surface.h"
#include "ui/texture_box.h"
#include "ui/user_settings.h"

namespace polyknit::ui {

namespace {

// The summary texts break their lines with a lone carriage return; a label breaks at "\n".
QString LabelText(const std::string& text) {
    // "INPUT FILE\r(No file loaded)" becomes two lines. A "\r\n" pair would give an empty line
    // between them, as the carriage return is replaced on its own.
    QString s = QString::fromStdString(text);
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QFont ArialFont() {
    QFont f(QStringLiteral("Liberation Sans"));
    // The hint steers Qt to a similar font where the named family is not installed.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(9);
    return f;
}

QFont CourierFont() {
    QFont f(QStringLiteral("Liberation Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSizeF(9);
    return f;
}

// Gives the path in the encoding of the file system, which the core's file functions receive.
// QFile::decodeName is the way back, as in RunOutput; the UTF-8 conversions used for names and
// messages are not interchangeable with it.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QLabel* PanelLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text keeps Qt from reading a message or file name with angle brackets as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setContentsMargins(2, 0, 2, 0);
    return label;
}

}  // namespace

// The order of the build steps matters. BuildMenus reuses the toolbar actions, the mesh list and
// the preview, and Connect needs the widgets and actions of all the steps before it. The start
// state comes last, since it fills the summaries and the texture box and switches the control
// groups off.
MainWindow::MainWindow(AppState& state, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      dialogs_(dialogs),
      units_(ScreenUnits()),
      command_(std::make_unique<BackgroundCommand>(*this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Polyknit"));
    setWindowIcon(WindowIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);

    auto* client = client_ = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    BuildToolbars(client);
    BuildSummaries(client);
    BuildMeshFrame(client);
    BuildView(client);
    BuildOutputOptions(client);
    BuildStatusBar();
    BuildMenus();
    Connect();
    // The designed client area below the menu bar is the smallest size.
    designedClient_ = QSize(units_.Px(kClientWidth), units_.Px(kClientHeight) - units_.Px(390));
    // LayOut computes from these recorded places and not from the current ones, so repeated
    // resizing adds up no error. The search goes down through all levels; a widget inside the mesh
    // frame is recorded relative to that frame.
    for (QWidget* w : client->findChildren<QWidget*>()) designedPlaces_.insert(w, w->geometry());
    setMinimumSize(units_.Size(kClientWidth, kClientHeight) +
                   QSize(0, menuBar()->sizeHint().height()));
    resize(minimumSize());
    // Installed after designedPlaces_ is filled, because LayOut, run by this filter, would get an
    // empty rectangle for a widget not recorded there.
    client->installEventFilter(this);

    // The load sequence.
    PlaceOnScreen();
    ResetToStartDefaults(state_);
    SetInputSummary("INPUT FILE\r(No file loaded)");
    SetOutputSummary("OUTPUT FILE\r(No file loaded)");
    AddTextureEntry("(no texture)");
    for (ControlGroup group :
         {ControlGroup::OutputButton, ControlGroup::ProcessButton, ControlGroup::View,
          ControlGroup::Meshes, ControlGroup::OutputOptions}) {
        // SetEnabled also writes groupEnabled_, so this gives all five groups a defined state
        // before SetBusy first saves them. The Input action belongs to no group and stays
        // available for a first load.
        SetEnabled(group, false);
    }
}

// The worker goes first: nothing it queues reaches a window being taken apart.
MainWindow::~MainWindow() { command_.reset(); }

void MainWindow::BuildToolbars(QWidget* client) {
    const auto makeAction = [this](const QString& key, const QString& caption, const QString& tip,
                                   const QString& picture) {
        auto* action = new QAction(ToolbarIcon(picture), caption, this);
        action->setObjectName(key);
        // An icon text set explicitly survives the later setText calls in BuildMenus; otherwise
        // QAction would derive the toolbar caption from the menu text.
        action->setIconText(caption);  // kept as it is, blanks included
        action->setToolTip(tip);
        return action;
    };
    input_ = makeAction(QStringLiteral("Input"), QStringLiteral("Input File"),
                        QStringLiteral("Open file to scan for meshes."), QStringLiteral("Open"));
    output_ =
        makeAction(QStringLiteral("Output"), QStringLiteral("Output File"),
                   QStringLiteral("Set output file to save mesh2 to."), QStringLiteral("Open"));
    process_ = makeAction(QStringLiteral("Process"), QStringLiteral("Process"),
                          QStringLiteral("Convert to mesh2 and save output file."),
                          QStringLiteral("Save"));
    quit_ = makeAction(QStringLiteral("Quit"), QStringLiteral("    Quit    "),
                       QStringLiteral("Quit polyknit"), QStringLiteral("Delete"));

    const auto makeBar = [client](const QString& name) {
        auto* bar = new QToolBar(client);
        bar->setObjectName(name);
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(16, 16));
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        return bar;
    };
    commandBar_ = makeBar(QStringLiteral("commandBar"));
    commandBar_->addAction(input_);
    commandBar_->addSeparator();
    commandBar_->addAction(output_);
    commandBar_->addSeparator();
    commandBar_->addAction(process_);
    quitBar_ = makeBar(QStringLiteral("quitBar"));
    quitBar_->addAction(quit_);

    // The designed sizes, grown where the font needs more (picture and caption one under the
    // other), but never into the controls below the strip.
    const int height =
        std::min(units_.Px(660) - 2, std::max({units_.Px(540), commandBar_->sizeHint().height(),
                                               quitBar_->sizeHint().height()}));
    commandBar_->setGeometry(0, 0, std::max(units_.Px(2895), commandBar_->sizeHint().width()),
                             height);
    // The quit bar is anchored at its right edge: if its hint is wider than the design, it grows
    // to the left.
    const int quitWidth = std::max(units_.Px(795), quitBar_->sizeHint().width());
    quitBar_->setGeometry(units_.Px(kClientWidth) - quitWidth, 0, quitWidth, height);
}

void MainWindow::BuildSummaries(QWidget* client) {
    const auto makeSummary = [this, client](const QString& name, const QString& tip, double top) {
        auto* label = new QLabel(client);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setFont(CourierFont());
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(1);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setMargin(2);
        label->setToolTip(tip);
        label->setAutoFillBackground(true);
        // The two labels stack without a gap, the second one starting at 660 + 1695 = 2355. Their
        // right edge, 15 + 4815 = 4830, leaves 30 units before the preview at 4860.
        label->setGeometry(units_.Rect(15, top, 4815, 1695));
        return label;
    };
    inputSummary_ =
        makeSummary(QStringLiteral("inputSummary"), QStringLiteral("Input file statistics."), 660);
    outputSummary_ = makeSummary(QStringLiteral("outputSummary"),
                                 QStringLiteral("Output file statistics."), 2355);
}

// The widgets made here are children of the group box, so their coordinates count from its corner.
// The buttons' tops are 1410, 1650 and 1890, just below the list, which ends at 300 + 1080 = 1380.
void MainWindow::BuildMeshFrame(QWidget* client) {
    meshFrame_ = new QGroupBox(QStringLiteral("Meshes"), client);
    meshFrame_->setObjectName(QStringLiteral("meshFrame"));
    meshFrame_->setFont(ArialFont());
    meshFrame_->setGeometry(units_.Rect(15, 4050, 4815, 2175));

    meshList_ = new EntryList(true, meshFrame_);
    meshList_->setObjectName(QStringLiteral("meshList"));
    meshList_->setToolTip(QStringLiteral(
        "Declared meshes found in input file. Unchecked meshes won't be displayed or included "
        "in mesh2 object."));
    meshList_->setGeometry(units_.Rect(120, 300, 2715, 1080));

    const QString captions[3] = {QStringLiteral("Show all included meshes"),
                                 QStringLiteral("Highlight selected mesh"),
                                 QStringLiteral("Show only selected mesh")};
    const QString tips[3] = {QStringLiteral("Show all meshes to be processed."),
                             QStringLiteral("Show all meshes and highlight selected mesh."),
                             QStringLiteral("Show only selected mesh.")};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(captions[i], meshFrame_);
        button->setObjectName(QStringLiteral("showMode_%1").arg(i));
        button->setToolTip(tips[i]);
        button->setGeometry(units_.Rect(120, 1410 + 240 * i, 2715, 240));
        // The index is the mode: Connect casts it to ShowMode, and the menu's mode actions and the
        // "mode" view option use the same numbering. Reordering the captions would change what the
        // buttons do.
        showModeButtons_[static_cast<std::size_t>(i)] = button;
    }
    showModeButtons_[0]->setChecked(true);

    textureLabel_ = new QLabel(QStringLiteral("Textures:"), meshFrame_);
    textureLabel_->setObjectName(QStringLiteral("textureLabel"));
    textureLabel_->setGeometry(units_.Rect(2940, 300, 1755, 240));

    textureBox_ = new TextureBox(meshFrame_);
    textureBox_->setObjectName(QStringLiteral("textureBox"));
    const QString tip = QStringLiteral("Select or add textures to associate with each mesh");
    textureBox_->setToolTip(tip);
    textureBox_->Edit()->setToolTip(tip);
    textureBox_->List()->setToolTip(tip);
    textureBox_->setGeometry(units_.Rect(2940, 570, 1755, 1530));
}

// The perspective box and the view label are children of the preview, so they lie over the picture
// and move with it. LayOut therefore places the preview and the two bars, but neither of these.
void MainWindow::BuildView(QWidget* client) {
    preview_ = new PreviewSurface(client);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setGeometry(units_.Rect(4860, 660, 5715, 5715));

    perspectiveBox_ = new QCheckBox(QStringLiteral("Perspective"), preview_);
    perspectiveBox_->setObjectName(QStringLiteral("perspective"));
    perspectiveBox_->setFont(ArialFont());
    perspectiveBox_->setToolTip(QStringLiteral("Set perspective view on/off."));
    perspectiveBox_->setGeometry(QRect(QPoint(3, 3), units_.Size(1815, 195)).adjusted(0, 0, 0, 4));
    perspectiveBox_->setAutoFillBackground(true);

    viewLabel_ = new QLabel(preview_);
    viewLabel_->setObjectName(QStringLiteral("viewLabel"));
    viewLabel_->setFont(ArialFont());
    viewLabel_->setToolTip(QStringLiteral(
        "The view's turn about Y and X, and its magnification. Drag to turn, wheel to zoom, "
        "middle or Shift-drag to move, F to fit, right click to reset."));
    viewLabel_->setAutoFillBackground(true);
    viewLabel_->setContentsMargins(3, 1, 3, 1);
    viewLabel_->hide();

    const auto makeBar = [client](const QString& name, Qt::Orientation orientation) {
        auto* bar = new QScrollBar(orientation, client);
        bar->setObjectName(name);
        // One full turn in whole degrees, with 0 in the middle. Values set from code are held
        // within these limits too.
        bar->setRange(-180, 180);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        bar->setValue(0);
        // A dragged thumb turns the view as it goes.
        bar->setTracking(true);
        return bar;
    };
    pitchBar_ = makeBar(QStringLiteral("pitchBar"), Qt::Vertical);
    // The bars touch the preview's right and lower edges, at 4860 + 5715 = 10575 and 660 + 5715 =
    // 6375 units. LayOut moves and lengthens them by the preview's growth to keep it so.
    pitchBar_->setGeometry(units_.Rect(4860 + 5715, 660, 255, 5715));
    yawBar_ = makeBar(QStringLiteral("yawBar"), Qt::Horizontal);
    yawBar_->setGeometry(units_.Rect(4860, 660 + 5715, 5715, 255));
}

void MainWindow::BuildOutputOptions(QWidget* client) {
    objectNameLabel_ = new QLabel(QStringLiteral("Object Name:"), client);
    objectNameLabel_->setObjectName(QStringLiteral("objectNameLabel"));
    objectNameLabel_->setFont(ArialFont());
    objectNameLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    objectNameLabel_->setGeometry(units_.Rect(15, 6285, 1110, 330));

    objectNameBox_ = new QLineEdit(QStringLiteral("MeshObject"), client);
    objectNameBox_->setObjectName(QStringLiteral("objectName"));
    objectNameBox_->setFont(ArialFont());
    objectNameBox_->setToolTip(QStringLiteral("Object name for mesh2 in output file."));
    objectNameBox_->setGeometry(units_.Rect(1185, 6285, 1575, 330));

    sceneBox_ = new QCheckBox(QStringLiteral("Include default scene"), client);
    sceneBox_->setObjectName(QStringLiteral("includeScene"));
    // The designed space holds this caption only in a narrow font such as the window's own.
    sceneBox_->setFont(ArialFont());
    sceneBox_->setToolTip(QStringLiteral("Include default POV-Ray scene in output file."));
    // The width is written as a difference to show the right edge, 4845 units, which stays left of
    // the preview.
    sceneBox_->setGeometry(units_.Rect(2835, 6285, 4845 - 2835, 330));

    progressBar_ = new QProgressBar(client);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    progressBar_->setGeometry(units_.Rect(0, 6690, kClientWidth, 255));
}

void MainWindow::BuildStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setSizeGripEnabled(false);
    // The same 390 units are taken off the client height in the constructor; the two have to
    // change together.
    bar->setFixedHeight(units_.Px(390));
    setStatusBar(bar);

    auto* status = PanelLabel(QStringLiteral("panelStatus"), QStringLiteral("Status"), bar);
    message_ = PanelLabel(QStringLiteral("panelMessage"), QString(), bar);
    message_->setMinimumWidth(units_.Px(1440));
    date_ = PanelLabel(QStringLiteral("panelDate"), QString(), bar);
    date_->setFixedWidth(units_.Px(1200));
    date_->setAlignment(Qt::AlignCenter);
    time_ = PanelLabel(QStringLiteral("panelTime"), QString(), bar);
    time_->setFixedWidth(units_.Px(1200));
    time_->setAlignment(Qt::AlignCenter);
    about_ = PanelLabel(QStringLiteral("About"), QStringLiteral("About..."), bar);
    about_->setFixedWidth(units_.Px(700));
    about_->setAlignment(Qt::AlignCenter);
    about_->setCursor(Qt::PointingHandCursor);
    // A label has no clicked signal, so eventFilter watches for the release of the left button on
    // it.
    about_->installEventFilter(this);

    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), bar);
    cancelButton_->setObjectName(QStringLiteral("cancel"));
    cancelButton_->setToolTip(QStringLiteral("Stop loading or converting (Esc)."));
    cancelButton_->setFixedHeight(units_.Px(390) - 4);
    cancelButton_->hide();
    cancelKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Off until SetBusy switches it on, which leaves Esc alone while there is nothing to stop.
    cancelKey_->setEnabled(false);

    bar->addWidget(status);
    // The stretch of 1 gives the message the width the other panels leave over. The widgets added
    // as permanent ones stand at the right, in the order of the calls.
    bar->addWidget(message_, 1);
    bar->addPermanentWidget(cancelButton_);
    bar->addPermanentWidget(date_);
    bar->addPermanentWidget(time_);
    bar->addPermanentWidget(about_);

    // Fills the date and time at once; the timer's first tick comes a second later.
    UpdateClock();
    auto* clock = new QTimer(this);
    clock->setObjectName(QStringLiteral("clock"));
    connect(clock, &QTimer::timeout, this, &MainWindow::UpdateClock);
    clock->start(1000);
}

void MainWindow::BuildMenus() {
    // The toolbar's own commands, so that both enable together; the toolbar shows their icon
    // texts, the menus their texts.
    input_->setText(QStringLiteral("&Open..."));
    input_->setShortcut(QKeySequence::Open);
    output_->setText(QStringLiteral("Choose Out&put..."));
    output_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    process_->setText(QStringLiteral("&Convert"));
    process_->setShortcut(QKeySequence::Save);
    quit_->setText(QStringLiteral("&Quit"));
    // The platform's Quit key where it has one (a plain desktop has none), Ctrl+Q otherwise.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    // The list is empty where the platform defines no such key, and an action given no shortcut
    // could not be reached from the keyboard directly.
    if (quitKeys.isEmpty()) quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    quit_->setShortcuts(quitKeys);

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addAction(input_);
    file->addAction(output_);
    file->addAction(process_);
    file->addSeparator();
    recentMenu_ = file->addMenu(QStringLiteral("&Recent Files"));
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    ShowRecentFiles();
    file->addSeparator();
    file->addAction(quit_);

    QMenu* meshes = bar->addMenu(QStringLiteral("&Meshes"));
    meshes->setObjectName(QStringLiteral("meshesMenu"));
    includeAll_ = meshes->addAction(QStringLiteral("Include &All"));
    includeAll_->setObjectName(QStringLiteral("includeAll"));
    includeAll_->setToolTip(QStringLiteral("Include every mesh."));
    includeNone_ = meshes->addAction(QStringLiteral("Include &None"));
    includeNone_->setObjectName(QStringLiteral("includeNone"));
    includeNone_->setToolTip(QStringLiteral("Leave every mesh out."));
    // Also on the list's context menu.
    meshList_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The same action objects serve the menu bar and the context menu, so enabling or connecting
    // them once covers both places.
    meshList_->addAction(includeAll_);
    meshList_->addAction(includeNone_);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    auto* modes = new QActionGroup(this);
    const QString captions[3] = {QStringLiteral("Show &All Included Meshes"),
                                 QStringLiteral("&Highlight Selected Mesh"),
                                 QStringLiteral("Show &Only Selected Mesh")};
    for (std::size_t i = 0; i < 3; ++i) {
        QAction* mode = view->addAction(captions[i]);
        mode->setObjectName(QStringLiteral("showModeAction_%1").arg(i));
        mode->setCheckable(true);
        // Ctrl+1, Ctrl+2 and Ctrl+3, since the digit keys have consecutive codes. The group makes
        // the three actions exclusive.
        mode->setShortcut(
            QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))));
        modes->addAction(mode);
        showModeActions_[i] = mode;
    }
    showModeActions_[0]->setChecked(true);
    view->addSeparator();
    perspectiveAction_ = view->addAction(QStringLiteral("&Perspective"));
    perspectiveAction_->setObjectName(QStringLiteral("perspectiveAction"));
    perspectiveAction_->setCheckable(true);
    perspectiveAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    shadedAction_ = view->addAction(QStringLiteral("S&haded Faces"));
    shadedAction_->setObjectName(QStringLiteral("shadedAction"));
    shadedAction_->setCheckable(true);
    shadedAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    smoothLinesAction_ = view->addAction(QStringLiteral("Smooth &Lines"));
    smoothLinesAction_->setObjectName(QStringLiteral("smoothLinesAction"));
    smoothLinesAction_->setCheckable(true);
    // The connections are made later, in Connect, so this does not write the setting back. For the
    // same reason the preview has to be told directly on the next line.
    smoothLinesAction_->setChecked(SmoothLinesSetting());
    preview_->SetSmoothLines(smoothLinesAction_->isChecked());
    view->addSeparator();
    fitAction_ = view->addAction(QStringLiteral("&Fit"));
    fitAction_->setObjectName(QStringLiteral("fitAction"));
    fitAction_->setToolTip(QStringLiteral("Show the whole model again (F or Home)."));
    fitAction_->setShortcuts({QKeySequence(Qt::Key_F), QKeySequence(Qt::Key_Home)});

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    aboutAction_ = help->addAction(QStringLiteral("&About Polyknit..."));
    aboutAction_->setObjectName(QStringLiteral("aboutAction"));

    // The toolbar's buttons take part in the tab order.
    for (QToolBar* toolbar : {commandBar_, quitBar_}) {
        for (QAction* action : toolbar->actions()) {
            if (QWidget* button = toolbar->widgetForAction(action))
                button->setFocusPolicy(Qt::TabFocus);
        }
    }
}

// Rebuilds the whole menu from the stored list, so it has to be called after each change to that
// list. The first file "/data/dragon.inc" appears as "&1 dragon.inc", which makes 1 its key in the
// open menu; the full path goes into the tool tip.
void MainWindow::ShowRecentFiles() {
    recentMenu_->clear();
    const QStringList files = RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        QAction* action = recentMenu_->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        action->setData(path);
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
    }
    recentMenu_->setEnabled(!files.isEmpty());
}

void MainWindow::OpenRecentFile(const QString& path) {
    // A directory fails this test as well as a missing file.
    if (!QFileInfo(path).isFile()) {
        RemoveRecentFile(path);
        ShowRecentFiles();
        SetMessage((QFileInfo(path).fileName() +
                    QStringLiteral(" no longer exists; removed from the recent files."))
                       .toStdString());
        return;
    }
    OpenFile(path);
}

void MainWindow::ShowLoadedFile() {
    const QString name = QString::fromStdString(state_.inFile.Name());
    // Run after a load has ended, whatever its outcome, so the title follows the file that state_
    // now holds and not the one that was asked for.
    setWindowTitle(state_.inFile.IsSet() ? name + QStringLiteral(" - Polyknit")
                                         : QStringLiteral("Polyknit"));
}

// Shows the reason as the field's tool tip and colours the field. The first mark saves the
// original tip in a dynamic property; a second mark finds it and leaves it alone, since by then
// the current tip is already a reason. The property thus also tells whether the field is marked.
void MainWindow::MarkFieldInvalid(QWidget* field, const QString& reason) {
    if (!field->property("validToolTip").isValid())
        field->setProperty("validToolTip", field->toolTip());
    field->setToolTip(reason);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, QColor(255, 220, 220));
    palette.setColor(QPalette::Text, QColor(160, 0, 0));
    field->setPalette(palette);
}

void MainWindow::MarkFieldValid(QWidget* field) {
    const QVariant tip = field->property("validToolTip");
    if (!tip.isValid()) return;
    field->setToolTip(tip.toString());
    // Setting an invalid QVariant removes the dynamic property, so the next mark saves the tip
    // afresh. The default palette on the next line drops the own colours and lets the field
    // inherit again.
    field->setProperty("validToolTip", QVariant());
    field->setPalette(QPalette());
}

// Changes the core's state first and then the check marks. The marks are set quietly, so the list
// does not report a change per row, which would run SetMeshIncluded for meshes already dealt with.
void MainWindow::IncludeAllMeshes(bool included) {
    SetAllMeshesIncluded(state_, *this, included);
    meshList_->SetAllCheckedQuietly(included);
}

// Supplies the mesh list's side text and is called while rows are painted. Texture row 0 is the
// "(no texture)" entry, so rows of 0 and below give an empty text. The range and null tests cover
// moments when the list, the scan and the texture box do not hold matching rows.
QString MainWindow::MeshTexture(int row) const {
    if (row < 0 || row >= state_.scan.MeshCount()) return QString();
    const int texture = state_.scan.meshes[static_cast<std::size_t>(row)].textureRow;
    const QListWidgetItem* entry = texture > 0 ? textureBox_->List()->item(texture) : nullptr;
    return entry ? entry->text() : QString();
}

void MainWindow::UpdateClock() {
    const QLocale locale = QLocale::system();
    date_->setText(locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    time_->setText(locale.toString(QTime::currentTime(), QLocale::ShortFormat));
}

void MainWindow::Connect() {
    connect(input_, &QAction::triggered, this, &MainWindow::RunInput);
    connect(output_, &QAction::triggered, this, &MainWindow::RunOutput);
    connect(process_, &QAction::triggered, this, &MainWindow::RunProcess);
    connect(quit_, &QAction::triggered, this, &QWidget::close);
    connect(cancelButton_, &QPushButton::clicked, this, &MainWindow::CancelCommand);
    connect(cancelKey_, &QShortcut::activated, this, &MainWindow::CancelCommand);

    // A click on a check box arrives as EntryChecked followed by EntryChosen, so the core learns
    // of the inclusion before the selection.
    connect(meshList_, &EntryList::EntryChecked, this,
            [this](int row, bool checked) { SetMeshIncluded(state_, *this, row, checked); });
    connect(meshList_, &EntryList::EntryChosen, this,
            [this](int row) { SelectMesh(state_, *this, row); });
    for (int i = 0; i < 3; ++i) {
        QRadioButton* button = showModeButtons_[static_cast<std::size_t>(i)];
        // The clicked signal comes from the user or from click(), not from setChecked, so showing
        // a mode from code does not run SetShowMode.
        connect(button, &QRadioButton::clicked, this,
                [this, i] { SetShowMode(state_, *this, static_cast<ShowMode>(i)); });
        // The menu's mode acts as a click on its button, and shows the button's state.
        QAction* action = showModeActions_[static_cast<std::size_t>(i)];
        connect(action, &QAction::triggered, button, [button] { button->click(); });
        // This goes back from button to menu without a loop: setChecked on the action emits
        // toggled, while the connection above listens to triggered.
        connect(button, &QRadioButton::toggled, action, [action](bool on) {
            if (on) action->setChecked(true);
        });
    }
    // The action has already flipped its own mark when triggered is emitted; the click then flips
    // the box to the same state. That works because the connection below keeps the two in step.
    connect(perspectiveAction_, &QAction::triggered, perspectiveBox_,
            [this] { perspectiveBox_->click(); });
    connect(perspectiveBox_, &QCheckBox::toggled, perspectiveAction_, &QAction::setChecked);
    connect(shadedAction_, &QAction::toggled, this,
            [this](bool on) { SetShaded(state_, *this, on); });
    connect(smoothLinesAction_, &QAction::toggled, this, [this](bool on) {
        KeepSmoothLinesSetting(on);
        preview_->SetSmoothLines(on);
        // With no model loaded the new setting is kept and takes effect at the next drawing.
        if (state_.loaded) DrawPreview(state_, *this);
    });
    connect(fitAction_, &QAction::triggered, this, [this] {
        if (state_.loaded) FitView(state_, *this);
    });
    connect(aboutAction_, &QAction::triggered, this, [this] { dialogs_.ShowAbout(this); });
    connect(textureBox_, &TextureBox::EntryChosen, this, [this](int row) {
        AssignTexture(state_, *this, row);
        // The mesh list shows texture names fetched at paint time, so it has to be repainted after
        // the assignment.
        meshList_->viewport()->update();
    });
    connect(includeAll_, &QAction::triggered, this, [this] { IncludeAllMeshes(true); });
    connect(includeNone_, &QAction::triggered, this, [this] { IncludeAllMeshes(false); });
    meshList_->SetSideText([this](int row) { return MeshTexture(row); });
    // Every key released in the texture box clears the message; Enter takes the name typed.
    connect(textureBox_, &TextureBox::KeyReleased, this, [this](int key, const QString& text) {
        // The clearing comes before the name is tried; the other way round, a message set by
        // EnterTextureName would be wiped at once. A negative result marks the field, and the next
        // key released removes the mark again.
        SetMessage(std::string());
        MarkFieldValid(textureBox_->Edit());
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            EnterTextureName(state_, *this, text.toStdString()) < 0) {
            MarkFieldInvalid(textureBox_->Edit(),
                             QStringLiteral("Invalid texture name: letters, digits and _, no "
                                            "digit first."));
        }
    });

    const auto turn = [this] {
        // Both bars are read whichever one moved, as the view takes its two angles together: yaw
        // is the horizontal one, pitch the vertical one.
        SetViewAngles(state_, *this, {yawBar_->value(), pitchBar_->value()});
    };
    connect(yawBar_, &QScrollBar::valueChanged, this, turn);
    connect(pitchBar_, &QScrollBar::valueChanged, this, turn);
    // A left click turns the view toward the point, a left drag turns it with the pointer
    // (the picture's width a full turn, as the click's mapping has it), a right press resets
    // it; the wheel zooms about the pointer, a middle or Shift + left drag moves the picture.
    connect(preview_, &PreviewSurface::Pressed, this, [this](int buttons, float, float) {
        // The angles at the press are the base for the whole drag that follows.
        if (buttons == PreviewSurface::kLeftButton) orbitFrom_ = state_.view.angles;
        if (buttons == PreviewSurface::kRightButton) ResetView(state_, *this);
    });
    connect(preview_, &PreviewSurface::Clicked, this,
            [this](float x, float y) { TurnViewToward(state_, *this, x, y); });
    connect(preview_, &PreviewSurface::Orbited, this, [this](int dx, int dy, int w, int h) {
        // The distances are added to the angles saved at the press, so rounding to whole degrees
        // does not build up from one move to the next. A drag of 100 pixels across a picture 400
        // wide gives 360 * 100 / 400 = 90 degrees.
        TurnViewTo(state_, *this,
                   {orbitFrom_.horizontal + static_cast<int>(std::lround(360.0 * dx / w)),
                    orbitFrom_.vertical + static_cast<int>(std::lround(360.0 * dy / h))});
    });
    connect(preview_, &PreviewSurface::Panned, this,
            [this](double dx, double dy) { PanView(state_, *this, dx, dy); });
    connect(preview_, &PreviewSurface::Zoomed, this,
            [this](double factor, float x, float y) { ZoomView(state_, *this, factor, x, y); });
    connect(preview_, &PreviewSurface::Moved, this,
            [this](float x, float y) { ShowPointerAngles(state_, *this, x, y); });
    connect(perspectiveBox_, &QCheckBox::clicked, this,
            [this](bool on) { SetPerspective(state_, *this, on); });

    connect(sceneBox_, &QCheckBox::clicked, this,
            [this] { state_.output.withScene = !state_.output.withScene; });
    connect(objectNameBox_, &QLineEdit::textChanged, this, [this] {
        SetMessage(std::string());
        MarkFieldValid(objectNameBox_);
    });
}

// Moves and enlarges the widgets for the client area's present size, starting from their designed
// places. It runs from eventFilter on each resize of the client. Below the designed size dx and dy
// are held at 0, and the widgets keep their designed places instead of shrinking.
void MainWindow::LayOut() {
    const int dx = std::max(0, client_->width() - designedClient_.width());
    const int dy = std::max(0, client_->height() - designedClient_.height());
    // Adds an offset and a growth to the designed rectangle. The offset is relative to the
    // widget's parent, so the mesh list needs none although its frame may have widened.
    const auto place = [this](QWidget* w, int x, int y, int width, int height) {
        const QRect r = designedPlaces_.value(w);
        w->setGeometry(r.x() + x, r.y() + y, r.width() + width, r.height() + height);
    };
    // The preview stays square and takes what it can of the extra space; the width it cannot
    // use widens the left column (the summaries, the mesh list and the texture box), up to
    // twice its designed width, and the rest stands either side of the preview.
    const int grow = std::min(dx, dy);
    const int column = designedPlaces_.value(meshFrame_).width();
    // Say dx is 900, dy 200 and the column 320. The preview grows by 200; 700 are left, of which
    // the column takes its limit of 320. The remaining 380 are halved, so the preview shifts by
    // 320 + 190 = 510. The list gets 320 * 2 / 3 = 213 and the texture box the other 107.
    const int widen = std::min(dx - grow, column);
    const int shift = widen + (dx - grow - widen) / 2;
    const int listWiden = widen * 2 / 3;
    place(quitBar_, dx, 0, 0, 0);
    place(inputSummary_, 0, 0, widen, 0);
    place(outputSummary_, 0, 0, widen, 0);
    place(meshFrame_, 0, 0, widen, dy);
    place(meshList_, 0, 0, listWiden, dy);
    for (QRadioButton* button : showModeButtons_) place(button, 0, dy, listWiden, 0);
    place(textureLabel_, listWiden, 0, widen - listWiden, 0);
    place(textureBox_, listWiden, 0, widen - listWiden, dy);
    for (QWidget* w :
         {static_cast<QWidget*>(objectNameLabel_), static_cast<QWidget*>(objectNameBox_)}) {
        place(w, 0, dy, 0, 0);
    }
    place(sceneBox_, 0, dy, widen, 0);
    place(progressBar_, 0, dy, dx, 0);
    const QSize before = preview_->size();
    place(preview_, shift, 0, grow, grow);
    place(pitchBar_, shift + grow, 0, 0, grow);
    place(yawBar_, shift, grow, grow, 0);
    // A load leaves the View group on, so a running command together with that group off means a
    // conversion. The drawing is then put off until SetBusy(false, ...) makes up for it. Without
    // the size test each resize would redraw, even where the preview kept its size.
    if (preview_->size() != before && state_.loaded) {
        // A conversion may be adding to the vector texts the picture is drawn from.
        if (command_->Running() && !groupEnabled_[static_cast<std::size_t>(ControlGroup::View)])
            redrawAfterBusy_ = true;
        else
            DrawPreview(state_, *this);
    }
}

// Restores the stored place and size, then corrects them for the screens there are now. It needs
// the minimum size set beforehand, because both the stored and the fitted size are raised to it.
// Sizes called outer include the frame; resize takes the size without it.
void MainWindow::PlaceOnScreen() {
    const StoredGeometry stored = ReadGeometry();
    QPoint place(units_.Px(stored.left), units_.Px(stored.top));
    // The stored size is the outer one: the frame, where the platform knows it already (not
    // before a window manager has framed the window), is taken off.
    create();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize frameExtra(frame.left() + frame.right(), frame.top() + frame.bottom());
    // Half a stored size is not used: if either value is missing, the window keeps the size it
    // has.
    if (stored.width && stored.height) {
        resize((QSize(units_.Px(*stored.width), units_.Px(*stored.height)) - frameExtra)
                   .expandedTo(minimumSize()));
    }

    // A place that leaves the window off every screen (a screen since removed, say) is moved
    // onto the primary screen, so the user can reach the window.
    const QSize outer = size() + frameExtra;
    // The test looks at the top 30 pixels, the part by which a window is dragged. At least 100 by
    // 10 pixels of it must lie on one screen. With a window at x = 1850 on a single screen 1920
    // wide, 70 pixels show, and it counts as out of reach.
    const QRect titleStrip(place, QSize(outer.width(), std::min(outer.height(), 30)));
    bool visible = false;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(titleStrip);
        if (shown.width() >= std::min(100, outer.width()) && shown.height() >= 10) visible = true;
    }
    // A window that does not fit the screens it stands on (a smaller screen than the one it
    // was stored on, say) is moved and, where needed, shrunk onto the screen it is mostly on.
    const QRect wanted(place, outer);
    qint64 covered = 0;
    // If the title strip is out of reach, the primary screen is the target whatever the overlaps
    // are. Otherwise the loop below picks the screen with the largest overlap.
    const QScreen* mostly = visible ? nullptr : QGuiApplication::primaryScreen();
    qint64 most = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(wanted);
        const qint64 area = qint64(shown.width()) * shown.height();
        covered += area;
        if (visible && area > most) {
            most = area;
            mostly = screen;
        }
    }
    // The summed overlaps fall short of the window's own area when part of it lies outside the
    // screens. A window fully shown, even across two screens, is left as it is.
    if (covered < qint64(outer.width()) * outer.height() && mostly) {
        const QRect avail = mostly->availableGeometry();
        const QSize fitted = outer.boundedTo(avail.size()).expandedTo(minimumSize() + frameExtra);
        if (fitted != outer) resize(fitted - frameExtra);
        // QRect::right() is the last pixel inside, hence the + 1. A window 800 wide at x = 1500 on
        // a screen from 0 to 1919 moves to 1920 - 800 = 1120. If the minimum size exceeds the
        // screen, the inner max keeps the upper limit from falling below the lower one, as
        // std::clamp requires, and the left or top edge stays in view.
        place.setX(std::clamp(place.x(), avail.left(),
                              std::max(avail.left(), avail.right() + 1 - fitted.width())));
        place.setY(std::clamp(place.y(), avail.top(),
                              std::max(avail.top(), avail.bottom() + 1 - fitted.height())));
    }
    move(place);
}

// ---- commands ------------------------------------------------------------------------------

void MainWindow::RunInput() {
    // An empty path means that nothing was chosen. The folder is kept for the next dialog here and
    // in RunOutput; recent and dropped files do not change it.
    const QString path = dialogs_.ChooseInputFile(this, LastFolder());
    if (path.isEmpty()) return;
    KeepLastFolder(path);
    OpenFile(path);
}

void MainWindow::OpenFile(const QString& path) {
    // A dropped file can arrive while a command runs, although the Input action and the recent
    // menu are off then. It is ignored, since one command runs at a time.
    if (command_->Running()) return;
    const std::string local = LocalPath(path);
    std::int64_t size = 0;
    // BeginLoad returns an outcome when the load has already ended without a scan. Otherwise it
    // leaves the result empty, and the size it fills in is passed on to FinishLoad.
    if (const std::optional<LoadOutcome> ended = BeginLoad(state_, *this, local, size)) {
        ShowOpened(path, *ended);
        return;
    }
    // The scan fills a table of its own: the loaded file stays whole until it has ended.
    auto scan = std::make_shared<ScanResult>();
    // Copied so that the scan does not read state_ while it runs. The view stays on during a load,
    // and the user can go on turning the model loaded before.
    const Reading reading = state_.reading;
    SetBusy(true, false);
    command_->Start(
        [reading, local, scan](Controls& controls) {
            return ScanSceneFile(reading, local, *scan, controls);
        },
        [this, path, local, size, scan](const Status& scanned) {
            // The old control states come back first. In the other order, this call would
            // overwrite the states FinishLoad sets for the new file. CommandFinished goes out
            // last, when the window shows the result.
            SetBusy(false, false);
            const LoadOutcome outcome = FinishLoad(state_, *this, local, size, *scan, scanned);
            ShowOpened(path, outcome);
            emit CommandFinished();
        });
}

void MainWindow::ShowOpened(const QString& path, LoadOutcome outcome) {
    // An unreadable or cancelled file does not enter the recent list. The title is refreshed in
    // either case.
    if (outcome != LoadOutcome::Unreadable && outcome != LoadOutcome::Cancelled) {
        AddRecentFile(path);
        ShowRecentFiles();
    }
    ShowLoadedFile();
}

bool MainWindow::Busy() const { return command_->Running(); }

void MainWindow::CancelCommand() {
    if (!command_->Running()) return;
    command_->Cancel();
    // Blocks further clicks while the command winds down. SetBusy enables the button again, so the
    // next command finds it usable.
    cancelButton_->setEnabled(false);  // until the command has stopped
}

// Switches the window between idle and busy. Calls come in pairs: a second busy call in a row
// would save the switched-off states as the ones to restore. viewToo matters when busy begins; on
// the way back all five groups get their saved states, whatever its value.
void MainWindow::SetBusy(bool busy, bool viewToo) {
    constexpr ControlGroup kOff[] = {ControlGroup::OutputButton, ControlGroup::ProcessButton,
                                     ControlGroup::Meshes, ControlGroup::OutputOptions};
    if (busy) {
        // Saved before the loop, as SetEnabled overwrites groupEnabled_.
        groupsBeforeBusy_ = groupEnabled_;
        for (const ControlGroup group : kOff) SetEnabled(group, false);
        if (viewToo) SetEnabled(ControlGroup::View, false);
    } else {
        const std::array<bool, 5> before = groupsBeforeBusy_;
        for (std::size_t g = 0; g < before.size(); ++g)
            SetEnabled(static_cast<ControlGroup>(g), before[g]);
        // Makes up for a drawing that LayOut put off during a conversion. The flag is cleared even
        // when no model is loaded, so it cannot carry over to a later command.
        if (redrawAfterBusy_ && state_.loaded) DrawPreview(state_, *this);
        redrawAfterBusy_ = false;
    }
    // Input and the recent menu belong to no group and are handled apart. An empty recent menu
    // stays off after the command too.
    input_->setEnabled(!busy);
    recentMenu_->setEnabled(!busy && !recentMenu_->actions().isEmpty());
    cancelButton_->setEnabled(true);
    cancelButton_->setVisible(busy);
    cancelKey_->setEnabled(busy);
}

// "/data/dragon.v2.pov" gives "/data/dragon.v2_mesh2.inc": just the last suffix is dropped. With
// no input file the proposal is empty.
QString ProposedOutputFile(const QString& inputFile) {
    if (inputFile.isEmpty()) return QString();
    const QFileInfo input(inputFile);
    return input.absoluteDir().filePath(input.completeBaseName() + QStringLiteral("_mesh2.inc"));
}

void MainWindow::RunOutput() {
    const QString proposed =
        state_.outFile.IsSet() ? QFile::decodeName(state_.outFile.path.c_str())
                               : ProposedOutputFile(QFile::decodeName(state_.inFile.path.c_str()));
    QString path = dialogs_.ChooseOutputFile(this, proposed);
    if (path.isEmpty()) return;
    // "dragon" becomes "dragon.inc", but an existing file called "dragon" is taken as it is. This
    // happens before the overwrite question, so the question concerns the file that will be
    // written.
    if (QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).exists())
        path += QStringLiteral(".inc");
    KeepLastFolder(path);
    const std::string local = LocalPath(path);
    // The input file is refused before the overwrite question matters.
    if (!IsInputFile(state_, local) && FileExists(local) &&
        !dialogs_.ConfirmOverwriteOf(this, QFileInfo(path).fileName()))
        return;
    ChooseOutput(state_, *this, local);
}

void MainWindow::RunProcess() {
    // Needed besides the switched-off action, because ApplyViewOptions calls this directly.
    if (command_->Running()) return;
    const std::string name = objectNameBox_->text().toStdString();
    // The check can fail for other reasons than the name, so the name is tested again before its
    // field is marked.
    if (!CheckConversion(state_, *this, name)) {
        if (!IsValidName(name)) {
            MarkFieldInvalid(objectNameBox_,
                             QStringLiteral("Invalid object name: letters, digits and _, no "
                                            "digit first."));
        }
        return;
    }
    // The conversion reads the tables and the choices, and adds the texts of moved meshes to
    // the vector texts: everything that changes them is off until it has ended.
    SetBusy(true, true);
    // Unlike a load, the conversion works on state_ itself and not on a copy, which is why the
    // view goes off as well and LayOut holds back its drawing. As in OpenFile, the finishing
    // function restores the controls before the result is reported.
    command_->Start([this](Controls& controls) { return ConvertMeshes(state_, controls); },
                    [this](const Status& written) {
                        SetBusy(false, true);
                        ReportConversion(state_, *this, written);
                        emit CommandFinished();
                    });
}

// Applies a text such as "mesh=2,mode=1,h=30,zoom=2" as if the user had worked the controls,
// mostly by clicking or moving them, so the usual connections do the work. The order of the steps
// is fixed by the code and not by the text: the conversion comes last, after the mesh, the view
// and the output file are set.
void MainWindow::ApplyViewOptions(const QString& options) {
    QMap<QString, QString> values;
    for (const QString& pair : options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // Pairs without "=" or with nothing before it are dropped. If a key comes twice, the later
        // value replaces the earlier one.
        if (eq > 0) values.insert(pair.left(eq).trimmed(), pair.mid(eq + 1).trimmed());
    }
    // size=WxH: the window's outer size in pixels. max=1: the whole of its screen's free area,
    // as a window manager's maximize gives it (where none runs, under Xvfb, the window is
    // placed there itself).
    const QStringList size = values.value(QStringLiteral("size")).split(QLatin1Char('x'));
    // A part that is not a number reads as 0; the window's minimum size still holds then.
    if (size.size() == 2) resize(size[0].toInt(), size[1].toInt());
    if (values.value(QStringLiteral("max")) == QLatin1String("1")) {
        showMaximized();
        if (const QScreen* screen = this->screen()) setGeometry(screen->availableGeometry());
    }
    if (values.contains(QStringLiteral("mesh"))) {
        const int row = values.value(QStringLiteral("mesh")).toInt();
        if (row >= 0 && row < meshList_->count()) {
            // The quiet call marks the row in the list without a signal, so the core has to be
            // told separately. A mouse press leads to the same two steps.
            meshList_->SetCurrentQuietly(row);
            SelectMesh(state_, *this, row);
        }
    }
    if (values.contains(QStringLiteral("mode"))) {
        const int mode = values.value(QStringLiteral("mode")).toInt();
        if (mode >= 0 && mode < 3) showModeButtons_[static_cast<std::size_t>(mode)]->click();
    }
    // The bar's valueChanged signal turns the view. Values beyond 180 either way are cut to the
    // bar's range, and a value equal to the present one causes no signal.
    if (values.contains(QStringLiteral("h")))
        yawBar_->setValue(values.value(QStringLiteral("h")).toInt());
    if (values.contains(QStringLiteral("v")))
        pitchBar_->setValue(values.value(QStringLiteral("v")).toInt());
    // These switches can turn an option on but not off: "persp=0" leaves the box as it is. The
    // test of the present state keeps the click from switching off what is already on. A
    // "smooth=1" that changes the action is also kept as the user's setting.
    if (values.value(QStringLiteral("persp")) == QLatin1String("1") &&
        !perspectiveBox_->isChecked()) {
        perspectiveBox_->click();
    }
    if (values.value(QStringLiteral("shaded")) == QLatin1String("1") && !shadedAction_->isChecked())
        shadedAction_->trigger();
    if (values.value(QStringLiteral("smooth")) == QLatin1String("1") &&
        !smoothLinesAction_->isChecked())
        smoothLinesAction_->trigger();
    if (values.contains(QStringLiteral("zoom")) && state_.loaded) {
        // Passes the present pan position as the point to zoom about.
        ZoomView(state_, *this, values.value(QStringLiteral("zoom")).toDouble(),
                 static_cast<float>(state_.view.panX), static_cast<float>(state_.view.panY));
    }
    if (values.contains(QStringLiteral("out"))) {
        // Takes the path as given: the added ".inc" and the overwrite question belong to RunOutput
        // and do not happen here.
        ChooseOutput(state_, *this, LocalPath(values.value(QStringLiteral("out"))));
    }
    if (values.value(QStringLiteral("process")) == QLatin1String("1")) RunProcess();
}

// ---- Controls ------------------------------------------------------------------------------

void MainWindow::SetMessage(const std::string& text) {
    message_->setText(QString::fromStdString(text));
    // Long operations run on this thread: paint at once so the message is seen meanwhile.
    message_->repaint();
}

void MainWindow::SetProgress(float value) {
    // -5 gives 0, 250 gives 100 and 99.9 gives 99. The limits are tested before the cast, since
    // converting a float outside the range of int is undefined; a NaN fails both tests and gives
    // 0.
    const int v = value >= 100 ? 100 : (value > 0 ? static_cast<int>(value) : 0);
    progressBar_->setValue(v);
    progressBar_->repaint();
}

void MainWindow::SetInputSummary(const std::string& text) {
    inputSummary_->setText(LabelText(text));
}
void MainWindow::SetOutputSummary(const std::string& text) {
    outputSummary_->setText(LabelText(text));
}

void MainWindow::ClearMeshList() {
    const QSignalBlocker block(meshList_);
    meshList_->clear();
}

void MainWindow::AddMeshEntry(const std::string& text) {
    meshList_->AddEntry(QString::fromStdString(text));
}

void MainWindow::SetCurrentMesh(int row) { meshList_->SetCurrentQuietly(row); }

void MainWindow::ClearTextureBox() { textureBox_->Clear(); }

void MainWindow::AddTextureEntry(const std::string& text) {
    textureBox_->AddEntry(QString::fromStdString(text));
}

// Besides selecting the entry, this repaints the mesh list, whose side texts are looked up in the
// texture box.
void MainWindow::SetCurrentTexture(int row) {
    textureBox_->SetCurrentQuietly(row);
    meshList_->viewport()->update();  // the texture column
}
void MainWindow::SetTextureBoxEnabled(bool enabled) { textureBox_->setEnabled(enabled); }
void MainWindow::SelectTextureText() { textureBox_->SelectText(); }
void MainWindow::FocusTextureBox() { textureBox_->FocusEdit(); }

void MainWindow::FocusObjectName() {
    objectNameBox_->setFocus(Qt::OtherFocusReason);
    objectNameBox_->selectAll();
}

void MainWindow::ClearSurface() { preview_->Clear(); }

void MainWindow::SetSurfaceScale(float left, float top, float width, float height) {
    preview_->SetScale(left, top, width, height);
}

void MainWindow::DrawSegments(const Segment* segments, std::size_t count, LineColour colour) {
    preview_->Draw(segments, count, colour);
}

void MainWindow::DrawShadedFaces(const ShadedFaces& faces) { preview_->DrawShaded(faces); }

// The label is refreshed with each picture shown, so its angles and zoom match what is drawn.
void MainWindow::ShowSurface() {
    preview_->Show();
    ShowViewLabel();
}

void MainWindow::ShowViewLabel() {
    // Hidden while there is neither a loaded file nor a scanned mesh, when the angles would
    // describe nothing.
    if (!state_.loaded && state_.scan.meshes.empty()) {
        viewLabel_->hide();
        return;
    }
    const ViewState& view = state_.view;
    QString text = QStringLiteral("Y %1\u00b0  X %2\u00b0")
                       .arg(view.angles.horizontal)
                       .arg(view.angles.vertical);
    // A zoom of 1 is left out. Two significant digits are used below 10 and three from there on:
    // 2.46 shows as 2.5 and 12.34 as 12.3.
    if (view.zoom != 1)
        text += QStringLiteral("  \u00d7%1").arg(view.zoom, 0, 'g', view.zoom < 10 ? 2 : 3);
    viewLabel_->setText(text);
    // The size has to be adjusted before the move, because the label's height decides how far
    // above the lower edge it starts.
    viewLabel_->adjustSize();
    viewLabel_->move(3, preview_->height() - viewLabel_->height() - 3);
    viewLabel_->show();
}

void MainWindow::SetSurfaceToolTip(const std::string& text) {
    preview_->setToolTip(QString::fromStdString(text));
}

// Shows angles the core has already set. Without the blockers, moving the first bar would call
// SetViewAngles with the new yaw and the old pitch, and so overwrite the angles being shown.
void MainWindow::SetScrollPositions(int horizontal, int vertical) {
    const QSignalBlocker blockH(yawBar_);
    const QSignalBlocker blockV(pitchBar_);
    yawBar_->setValue(horizontal);
    pitchBar_->setValue(vertical);
}

// Records the state and then applies it to the widgets and actions of the group. Going through
// here keeps groupEnabled_ true to the window; SetBusy restores from it and LayOut decides by it.
// A new widget that belongs to a group has to be added to its case.
void MainWindow::SetEnabled(ControlGroup group, bool enabled) {
    groupEnabled_[static_cast<std::size_t>(group)] = enabled;
    switch (group) {
        case ControlGroup::OutputButton:
            output_->setEnabled(enabled);
            break;
        case ControlGroup::ProcessButton:
            process_->setEnabled(enabled);
            break;
        case ControlGroup::View:
            for (QWidget* w :
                 {static_cast<QWidget*>(perspectiveBox_), static_cast<QWidget*>(preview_),
                  static_cast<QWidget*>(pitchBar_), static_cast<QWidget*>(yawBar_)}) {
                w->setEnabled(enabled);
            }
            perspectiveAction_->setEnabled(enabled);
            shadedAction_->setEnabled(enabled);
            fitAction_->setEnabled(enabled);
            break;
        case ControlGroup::Meshes:
            // The children are listed besides the frame because a widget disabled on its own stays
            // so when its parent is enabled again.
            for (QWidget* w :
                 {static_cast<QWidget*>(meshFrame_), static_cast<QWidget*>(meshList_),
                  static_cast<QWidget*>(showModeButtons_[0]),
                  static_cast<QWidget*>(showModeButtons_[1]),
                  static_cast<QWidget*>(showModeButtons_[2]), static_cast<QWidget*>(textureLabel_),
                  static_cast<QWidget*>(textureBox_)}) {
                w->setEnabled(enabled);
            }
            for (QAction* mode : showModeActions_) mode->setEnabled(enabled);
            includeAll_->setEnabled(enabled);
            includeNone_->setEnabled(enabled);
            break;
        case ControlGroup::OutputOptions:
            for (QWidget* w :
                 {static_cast<QWidget*>(sceneBox_), static_cast<QWidget*>(objectNameLabel_),
                  static_cast<QWidget*>(objectNameBox_)}) {
                w->setEnabled(enabled);
            }
            break;
    }
}

QString MainWindow::Message() const { return message_->text(); }

// ---- window events -------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
    // A load or conversion running stops: a load keeps the loaded file, a conversion writes
    // nothing.
    if (command_->Running()) command_->CancelAndWait();
    // Every other window first (the about box, a dialog), the most recent first.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // Hidden windows are skipped, and this one is left out because it is already closing.
        if (*it != this && (*it)->isVisible()) (*it)->close();
    }
    // A minimized or maximized window keeps the geometry stored before, so the next start does not
    // take the screen-filling size for the normal one. The outer rectangle is stored to match
    // PlaceOnScreen, which takes the frame off again.
    if (!isMinimized() && !isMaximized()) {
        const QRect outer = frameGeometry();
        WriteGeometry(units_.ToUnits(outer.x()), units_.ToUnits(outer.y()),
                      units_.ToUnits(outer.width()), units_.ToUnits(outer.height()));
    }
    event->accept();
}

namespace {

// The one local file being dragged, or an empty text.
QString DroppedFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return QString();
    const QList<QUrl> urls = mime->urls();
    // Several files at once are refused as a whole, since one input file is loaded at a time.
    if (urls.size() != 1 || !urls.front().isLocalFile()) return QString();
    const QString path = urls.front().toLocalFile();
    return QFileInfo(path).isDir() ? QString() : path;
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is not accepted here shows as refused and leads to no drop on the window.
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Goes the same way as a recent file, so a drop while a command runs has no effect.
    OpenFile(path);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The client already has its new size when this event arrives. The event is not consumed and
    // goes on to the client's own handling, unlike the release on the About panel, which ends
    // here.
    if (watched == client_ && event->type() == QEvent::Resize) LayOut();
    if (watched == about_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        dialogs_.ShowAbout(this);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace polyknit::ui
