// Controls: the one interface through which the core reaches what the user sees.
//
// The Qt main window implements it on its widgets, the command-line converter on stdout and
// stderr, and the tests with a recording fake. The core shows its results only through these
// calls. Where a call changes what a control shows (the current mesh, the current texture,
// the angle bars), the core has already done what follows from it; implementations change
// the control quietly and never call back into the core from inside these calls.
//
// Texts are UTF-8; line breaks inside label texts are a single carriage return ("\r").
#pragma once

#include <cstddef>
#include <string>

#include "state/shaded_faces.h"

namespace polyknit {

enum class LineColour { Black, Grey };  // rgb 0,0,0 and 128,128,128

// A line on the drawing surface, in the surface's user coordinates.
struct Segment {
    float x1, y1, x2, y2;
};

// The groups of controls whose enabled state follows the commands.
enum class ControlGroup {
    OutputButton,   // the command that chooses the output file
    ProcessButton,  // the command that converts
    View,           // the preview, its perspective switch and the two angle bars
    Meshes,         // the mesh list, the display modes and the texture box
    OutputOptions,  // the default-scene switch and the object name
};

class Controls {
  public:
    virtual ~Controls() = default;

    // The message panel, where every status message goes.
    virtual void SetMessage(const std::string& text) = 0;
    // The progress bar, 0 to 100.
    virtual void SetProgress(float value) = 0;
    // The input and output summaries.
    virtual void SetInputSummary(const std::string& text) = 0;
    virtual void SetOutputSummary(const std::string& text) = 0;

    // The mesh list: entries are added checked.
    virtual void ClearMeshList() {}
    virtual void AddMeshEntry(const std::string& text) { (void)text; }
    // Makes entry `row` current.
    virtual void SetCurrentMesh(int row) { (void)row; }

    // The texture box: its entries, the current one, its edit line.
    virtual void ClearTextureBox() {}
    virtual void AddTextureEntry(const std::string& text) { (void)text; }
    virtual void SetCurrentTexture(int row) { (void)row; }
    virtual void SetTextureBoxEnabled(bool enabled) { (void)enabled; }
    // Selects the whole text of the box's edit line, so that typing replaces it.
    virtual void SelectTextureText() {}
    // Keeps the input focus in the texture box (after an invalid name).
    virtual void FocusTextureBox() {}

    // The object-name box: focus on it with its whole text selected.
    virtual void FocusObjectName() {}

    // The preview's drawing surface. A redraw is ClearSurface, any number of DrawSegments batches
    // (the wireframe) or one DrawShadedFaces (the shaded view), then ShowSurface; the surface
    // shows the new picture only then.
    virtual void ClearSurface() {}
    virtual void SetSurfaceScale(float left, float top, float width, float height) {
        (void)left, (void)top, (void)width, (void)height;
    }
    virtual void DrawSegments(const Segment* segments, std::size_t count, LineColour colour) {
        (void)segments, (void)count, (void)colour;
    }
    // The faces filled, z-buffered and lit from the eye. The tables `faces` points into are
    // the core's and hold only during the call.
    virtual void DrawShadedFaces(const ShadedFaces& faces) { (void)faces; }
    virtual void ShowSurface() {}
    // False for a front end without a drawing surface (the command-line converter): the
    // picture is then not drawn at all.
    virtual bool HasSurface() const { return true; }
    virtual void SetSurfaceToolTip(const std::string& text) { (void)text; }

    // The two angle bars (turn about y, turn about x).
    virtual void SetScrollPositions(int horizontal, int vertical) {
        (void)horizontal, (void)vertical;
    }

    virtual void SetEnabled(ControlGroup group, bool enabled) { (void)group, (void)enabled; }

    // Whether the user asked to stop the command running (a load or a conversion). Long
    // operations ask at their progress points, from the thread that called them, and then
    // return Status::Cancelled() having changed nothing the user keeps.
    virtual bool CancelRequested() { return false; }
};

}  // namespace polyknit
