// Controls: the one interface through which the core reaches the window.
//
// The Qt main window implements it on its widgets, the command-line converter on stdout and
// stderr, and the tests with a recording fake. The core sets control properties only through
// these calls, and where the window would run a control's handler at once (checking a mesh
// entry, choosing a list entry), the core calls that handler itself, right after the call
// here; implementations must not run core handlers from inside these calls.
//
// Texts are UTF-8; line breaks inside label texts are a single carriage return ("\r").
#pragma once

#include <cstddef>
#include <string>

namespace polyknit {

enum class LineColour { Black, Grey };  // rgb 0,0,0 and 128,128,128

// A line on the drawing surface, in the surface's user coordinates.
struct Segment {
    float x1, y1, x2, y2;
};

// The groups of controls whose enabled state follows the commands.
enum class ControlGroup {
    OutputButton,   // tbrOpen position 3
    ProcessButton,  // tbrOpen position 5
    View,           // picP, Pic, pV, pH
    Meshes,         // Vis, MNam, sMesh 0..2, lblTxt, lstTxture
    OutputOptions,  // defS, lblON, obNam
};

class Controls {
public:
    virtual ~Controls() = default;

    // Panel 2 of the status bar, where every status message goes.
    virtual void SetMessage(const std::string& text) = 0;
    // The progress bar PBar, 0 to 100.
    virtual void SetProgress(float value) = 0;
    // The summary labels iFile and oFile.
    virtual void SetInputSummary(const std::string& text) = 0;
    virtual void SetOutputSummary(const std::string& text) = 0;

    // The mesh list MNam: entries are added checked. The core then runs its own check
    // handling for the new entry.
    virtual void ClearMeshList() {}
    virtual void AddMeshEntry(const std::string& text) { (void)text; }
    // Makes entry `row` current (the core then runs the choice handling itself).
    virtual void SetCurrentMesh(int row) { (void)row; }

    // The texture box lstTxture.
    virtual void ClearTextureBox() {}
    virtual void AddTextureEntry(const std::string& text) { (void)text; }
    virtual void SetCurrentTexture(int row) { (void)row; }
    virtual void SetTextureBoxEnabled(bool enabled) { (void)enabled; }
    // Selects the whole text of the box's edit line, so that typing replaces it.
    virtual void SelectTextureText() {}
    // Keeps the input focus in the texture box (after an invalid name).
    virtual void FocusTextureBox() {}

    // The object-name box obNam: focus on it with its whole text selected.
    virtual void FocusObjectName() {}

    // The drawing surface Pic. A redraw is ClearSurface, any number of DrawSegments batches,
    // then ShowSurface; the surface shows the new picture only then.
    virtual void ClearSurface() {}
    virtual void SetSurfaceScale(float left, float top, float width, float height) {
        (void)left, (void)top, (void)width, (void)height;
    }
    virtual void DrawSegments(const Segment* segments, std::size_t count, LineColour colour) {
        (void)segments, (void)count, (void)colour;
    }
    virtual void ShowSurface() {}
    virtual void SetSurfaceToolTip(const std::string& text) { (void)text; }

    // The scroll bars pH and pV (the core runs their change handling itself).
    virtual void SetScrollPositions(int horizontal, int vertical) { (void)horizontal, (void)vertical; }

    virtual void SetEnabled(ControlGroup group, bool enabled) { (void)group, (void)enabled; }
};

}  // namespace polyknit
