// The wireframe preview: every face of every shown mesh as three lines.
#pragma once

#include "state/app_state.h"
#include "state/controls.h"

namespace polyknit {

// Clears the surface and draws the current picture from the state (a full redraw).
void DrawPreview(const AppState& state, Controls& controls);

}  // namespace polyknit
