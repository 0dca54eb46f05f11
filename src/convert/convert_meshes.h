// The conversion driver: numbers the distinct vertex and normal texts of the included meshes,
// has the mesh2 file written and shows the input and output statistics.
#pragma once

#include <string>

#include "state/app_state.h"
#include "state/controls.h"

namespace polyknit {

// Converts and writes state.outFile. True when written; false, with the reason in the message
// panel, when the file could not be written (its previous content is then kept).
bool ConvertMeshes(AppState& state, Controls& controls);

}  // namespace polyknit
