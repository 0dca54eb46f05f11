// The preview: every face of every shown mesh as three lines (the wireframe), or filled and lit
// from the eye (the shaded view, ViewState::shaded).
#pragma once

#include "state/app_state.h"
#include "state/controls.h"

namespace polyknit {

// Clears the surface and draws the current picture from the state (a full redraw): the
// wireframe as DrawSegments batches, the shaded view as one DrawShadedFaces. Nothing at all
// where the front end has no surface (Controls::HasSurface).
void DrawPreview(const AppState& state, Controls& controls);

}  // namespace polyknit
