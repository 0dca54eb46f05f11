// The main window. Its widgets only draw and map their events onto the core's operations:
// every decision is made there, and the core reaches the window through Controls.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <array>
#include <memory>

#include "commands/commands.h"
#include "state/app_state.h"
#include "state/controls.h"
#include "ui/units.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QShortcut;
class QRadioButton;
class QScrollBar;
class QToolBar;

namespace polyknit::ui {

class BackgroundCommand;
class Dialogs;
class EntryList;
class PreviewSurface;
class TextureBox;

// The designed client area, in window units.
inline constexpr double kClientWidth = 10830;
inline constexpr double kClientHeight = 7335;

// The output file the Output command proposes for `inputFile`: INPUT_mesh2.inc beside it
// (scene.inc gives scene_mesh2.inc); empty without an input file.
QString ProposedOutputFile(const QString& inputFile);

class MainWindow : public QMainWindow, public Controls {
    Q_OBJECT
  public:
    // The load sequence: the stored place, the state's defaults, the summary labels and the
    // texture box's entry "(no texture)".
    MainWindow(AppState& state, Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The toolbar commands, as if their buttons were clicked.
    void RunInput();
    void RunOutput();
    void RunProcess();
    // The Input command for a file chosen elsewhere (dropped, named on the command line, or
    // one of the recent files); a file that was read becomes the first recent file.
    void OpenFile(const QString& path);
    // Sets the view as a user would with the controls: "size=WxH,max=1,mesh=N,mode=N,h=N,v=N,
    // persp=1,shaded=1,smooth=1,zoom=F,out=PATH,process=1" (any subset, applied in that
    // order). For screenshots.
    void ApplyViewOptions(const QString& options);

    // Controls
    void SetMessage(const std::string& text) override;
    void SetProgress(float value) override;
    void SetInputSummary(const std::string& text) override;
    void SetOutputSummary(const std::string& text) override;
    void ClearMeshList() override;
    void AddMeshEntry(const std::string& text) override;
    void SetCurrentMesh(int row) override;
    void ClearTextureBox() override;
    void AddTextureEntry(const std::string& text) override;
    void SetCurrentTexture(int row) override;
    void SetTextureBoxEnabled(bool enabled) override;
    void SelectTextureText() override;
    void FocusTextureBox() override;
    void FocusObjectName() override;
    void ClearSurface() override;
    void SetSurfaceScale(float left, float top, float width, float height) override;
    void DrawSegments(const Segment* segments, std::size_t count, LineColour colour) override;
    void DrawShadedFaces(const ShadedFaces& faces) override;
    void ShowSurface() override;
    void SetSurfaceToolTip(const std::string& text) override;
    void SetScrollPositions(int horizontal, int vertical) override;
    void SetEnabled(ControlGroup group, bool enabled) override;

    // The text of the message panel.
    QString Message() const;

    // True while a load or a conversion runs on the worker thread.
    bool Busy() const;
    // Stops the load or conversion running (the Cancel button, Esc); nothing it would have
    // changed changes.
    void CancelCommand();

  signals:
    // A load or a conversion has ended, its results shown.
    void CommandFinished();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildToolbars(QWidget* client);
    void BuildSummaries(QWidget* client);
    void BuildMeshFrame(QWidget* client);
    void BuildView(QWidget* client);
    void BuildOutputOptions(QWidget* client);
    void BuildStatusBar();
    void BuildMenus();
    void Connect();
    void PlaceOnScreen();
    // Places the controls for the client area's size: the designed places at the designed
    // size; extra width and height go to the (square) preview, the mesh list grows taller.
    void LayOut();
    void UpdateClock();
    // The view label: "Y 30°  X -20°", with "  ×2.5" when magnified.
    void ShowViewLabel();
    void ShowRecentFiles();
    void OpenRecentFile(const QString& path);
    void ShowLoadedFile();
    // Marks `field` as the one a refused action concerns, with the reason as its tool tip,
    // until MarkFieldValid.
    void MarkFieldInvalid(QWidget* field, const QString& reason);
    void MarkFieldValid(QWidget* field);
    void IncludeAllMeshes(bool included);
    // What follows a load of `path` that ended with `outcome`: the recent files and the title.
    void ShowOpened(const QString& path, LoadOutcome outcome);
    // While a command runs on the worker thread, the controls that would change what it reads
    // are off (and the view too while converting, which adds to the vector texts) and Cancel
    // shows; afterwards each group is as it was before, for the command's results to change.
    void SetBusy(bool busy, bool viewToo);
    // The texture box's entry for mesh `row`'s texture, empty for none.
    QString MeshTexture(int row) const;

    AppState& state_;
    Dialogs& dialogs_;
    Units units_;

    QToolBar* commandBar_ = nullptr;
    QToolBar* quitBar_ = nullptr;
    QAction* input_ = nullptr;
    QAction* output_ = nullptr;
    QAction* process_ = nullptr;
    QAction* quit_ = nullptr;
    std::array<QAction*, 3> showModeActions_{};
    QAction* perspectiveAction_ = nullptr;
    QAction* fitAction_ = nullptr;
    QAction* shadedAction_ = nullptr;
    QAction* smoothLinesAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QWidget* client_ = nullptr;
    QSize designedClient_;                   // the client area below the menu bar, in pixels
    QHash<QWidget*, QRect> designedPlaces_;  // every control's place at that size
    QAction* includeAll_ = nullptr;
    QAction* includeNone_ = nullptr;
    QLabel* inputSummary_ = nullptr;
    QLabel* outputSummary_ = nullptr;
    QGroupBox* meshFrame_ = nullptr;
    EntryList* meshList_ = nullptr;
    std::array<QRadioButton*, 3> showModeButtons_{};
    QLabel* textureLabel_ = nullptr;
    TextureBox* textureBox_ = nullptr;
    PreviewSurface* preview_ = nullptr;
    QCheckBox* perspectiveBox_ = nullptr;
    QLabel* viewLabel_ = nullptr;  // the angles and the magnification, over the picture
    ViewAngles orbitFrom_;         // the angles where the left drag began
    QScrollBar* pitchBar_ = nullptr;
    QScrollBar* yawBar_ = nullptr;
    QLabel* objectNameLabel_ = nullptr;
    QLineEdit* objectNameBox_ = nullptr;
    QCheckBox* sceneBox_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* about_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QShortcut* cancelKey_ = nullptr;
    std::array<bool, 5> groupEnabled_{};  // each ControlGroup's state, as last set
    std::array<bool, 5> groupsBeforeBusy_{};
    bool redrawAfterBusy_ = false;  // the preview changed size while the view was off
    std::unique_ptr<BackgroundCommand> command_;
};

}  // namespace polyknit::ui
