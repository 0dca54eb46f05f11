// The textures of a scene file in the texture table, as if their names had been typed.
#pragma once

#include "state/app_state.h"
#include "state/controls.h"

namespace polyknit {

// After a whole reading's scan: the triangles' own texture names become rows of the texture
// table (and entries of the texture box), and so does each mesh's own texture (OwnTextureItem),
// which is then assigned to the mesh. A texture the user assigns later replaces a mesh's own
// texture but not its triangles' textures.
void AdoptFileTextures(AppState& state, Controls& controls);

}  // namespace polyknit
