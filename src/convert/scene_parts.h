// The texture declarations and the default scene written ahead of the mesh2 object.
#pragma once

#include "state/app_state.h"
#include "text/text_file.h"

namespace polyknit {

// Writes the scene set-up and one declaration per used texture row 1..lastRow.
void WriteSceneParts(const AppState& state, TextWriter& stream, int lastRow);

}  // namespace polyknit
