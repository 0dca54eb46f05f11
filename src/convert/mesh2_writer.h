// The mesh2 file writer.
#pragma once

#include <string>

#include "state/app_state.h"
#include "state/controls.h"
#include "text/status.h"

namespace polyknit {

// The processed-by line's author and contact.
inline constexpr const char* kAuthorName = "The Polyknit authors";
inline constexpr const char* kAuthorContact = "polyknit@users.invalid";

// Writes state.outFile from the conversion index (atomically). Fails, with the reason, when
// the file could not be written; the target then keeps its previous content.
Status WriteMesh2File(AppState& state, Controls& controls);

}  // namespace polyknit
