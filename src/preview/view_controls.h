// Turning the view: the two angles, the pointer's choice of angles, the reset and the
// perspective switch.
#pragma once

#include "state/app_state.h"
#include "state/controls.h"

namespace polyknit {

// The angles a pointer at surface point (x, y) stands for: the shown part of the surface
// spans -180..180 degrees each way, in steps of 5.
ViewAngles PointerAngles(const AppState& state, float x, float y);

// Turns the view to `angles` and draws it again.
void SetViewAngles(AppState& state, Controls& controls, ViewAngles angles);

// Turns the view to the angles of the surface point (x, y), moves the angle bars there and
// draws it once. False, with nothing changed, for a model without extent.
bool TurnViewToward(AppState& state, Controls& controls, float x, float y);

// Turns the view back to 0, 0, shows the whole view size and draws it again.
void ResetView(AppState& state, Controls& controls);

// Shows the angles a press at (x, y) would turn to in the surface's tool tip:
// "Rotate to: Y × a°, X × b°".
void ShowPointerAngles(const AppState& state, Controls& controls, float x, float y);

// Switches the perspective view on or off and draws it again.
void SetPerspective(AppState& state, Controls& controls, bool on);

// Shows the faces filled and lit (on) or as lines (off), and draws the view again.
void SetShaded(AppState& state, Controls& controls, bool on);

// Turns the view to `angles`, each brought into -180..180 the way a full turn wraps (190 is
// -170), moves the angle bars there and draws it once: the pointer's drag.
void TurnViewTo(AppState& state, Controls& controls, ViewAngles angles);

// The magnification limits of ZoomView: from a quarter of the whole view to 1000 times.
inline constexpr double kMinZoom = 0.25;
inline constexpr double kMaxZoom = 1000;

// Magnifies the shown part by `factor` (2: twice as large) about the surface point (x, y),
// which stays where it is on the surface; within kMinZoom..kMaxZoom. Draws it again.
void ZoomView(AppState& state, Controls& controls, double factor, float x, float y);
// Moves the shown part by (dx, dy) surface units: what stood at (x, y) stands at (x + dx,
// y + dy). Draws it again.
void PanView(AppState& state, Controls& controls, double dx, double dy);
// Sets the shown part back to the whole view size: no magnification, no move.
inline void ShowWholeSurface(ViewState& view) {
    view.zoom = 1;
    view.panX = view.panY = 0;
}
// Shows the whole view size again (no magnification, no move) and draws it.
void FitView(AppState& state, Controls& controls);
// The surface scale for the shown part (SetSurfaceScale): the view size around the middle,
// divided by the magnification; y upwards.
void ShowViewScale(const AppState& state, Controls& controls);

}  // namespace polyknit
