// Placeholder: the mesh-list and texture-box handlers (being written).
#include "preview/mesh_list.h"

namespace polyknit {

void MNamClick(AppState&, Controls&, int) {}
void MNamItemCheck(AppState& state, Controls&, int row, bool checked) {
    if (state.loaded) state.meshes[static_cast<std::size_t>(row)].included = checked;
    std::int64_t n = 0;
    for (const auto& m : state.meshes) n += m.included ? 1 : 0;
    state.selCount = n;
}
void SMeshClick(AppState&, Controls&, int) {}
void LstTxtureClick(AppState&, Controls&, int) {}
void LstTxtureKeyUp(AppState&, Controls&, int, const std::string&) {}

}  // namespace polyknit
