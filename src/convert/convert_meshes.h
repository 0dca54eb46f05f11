// The conversion driver: numbers the distinct vertex and normal texts of the included meshes,
// has the mesh2 file written and shows the input and output statistics.
#pragma once

#include <string>

#include "state/app_state.h"
#include "state/controls.h"
#include "text/status.h"

namespace polyknit {

// Converts and writes state.outFile, showing the statistics and the time taken. Fails, with
// the reason, when the file could not be written (its previous content is then kept); the
// message panel then still shows the last progress message, for the caller to replace.
Status ConvertMeshes(AppState& state, Controls& controls);

}  // namespace polyknit
