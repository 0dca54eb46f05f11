// Turning the view: the two angles, the pointer's choice of angles, the reset and the
// perspective switch.
#pragma once

#include "state/app_state.h"
#include "state/controls.h"

namespace polyknit {

// The angles a pointer at surface point (x, y) stands for: the surface spans -180..180
// degrees each way, in steps of 5.
ViewAngles PointerAngles(const AppState& state, float x, float y);

// Turns the view to `angles` and draws it again.
void SetViewAngles(AppState& state, Controls& controls, ViewAngles angles);

// Turns the view to the angles of the surface point (x, y), moves the angle bars there and
// draws it once. False, with nothing changed, for a model without extent.
bool TurnViewToward(AppState& state, Controls& controls, float x, float y);

// Turns the view back to 0, 0 and draws it again.
void ResetView(AppState& state, Controls& controls);

// Shows the angles a press at (x, y) would turn to in the surface's tool tip:
// "Rotate to: Y × a°, X × b°".
void ShowPointerAngles(const AppState& state, Controls& controls, float x, float y);

// Switches the perspective view on or off and draws it again.
void SetPerspective(AppState& state, Controls& controls, bool on);

}  // namespace polyknit
