// The mesh selection, inclusion, display mode and texture assignment.
#pragma once

#include <string>

#include "state/app_state.h"
#include "state/controls.h"

namespace polyknit {

// Makes mesh `row` the selected one (the one texture choices act on): the texture box shows
// its texture, the message tells its texture or that it is excluded, and a view that marks
// the selection is drawn again. Rows out of range change nothing.
void SelectMesh(AppState& state, Controls& controls, int row);

// Includes mesh `row` in the preview and the conversion, or leaves it out; the count of
// included meshes follows.
void SetMeshIncluded(AppState& state, Controls& controls, int row, bool included);

// Includes every mesh or leaves every one out, as SetMeshIncluded on each row would, drawing
// the preview once; the texture box follows the selected mesh's new check mark.
void SetAllMeshesIncluded(AppState& state, Controls& controls, bool included);

// Chooses what the preview shows and draws it again.
void SetShowMode(AppState& state, Controls& controls, ShowMode mode);

// Gives texture row `row` (0: no texture) to the selected mesh and says so.
void AssignTexture(AppState& state, Controls& controls, int row);

// Takes `text` as a texture name for the selected mesh: a name already entered (in any case)
// is chosen again, a new one is added to the texture box. Gives the texture row assigned, or
// -1 for a name that breaks the name rule ("Invalid texture name!", focus kept in the box).
int EnterTextureName(AppState& state, Controls& controls, const std::string& text);

}  // namespace polyknit
