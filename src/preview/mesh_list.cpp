#include "preview/mesh_list.h"

#include "preview/draw_preview.h"
#include "text/format.h"
#include "text/names.h"

namespace polyknit {

namespace {

bool IsMeshRow(const AppState& state, int row) { return row >= 0 && row < state.scan.MeshCount(); }

bool IsTextureRow(const AppState& state, int row) {
    return row >= 0 && row <= state.LastTextureRow();
}

MeshRow& Mesh(AppState& state, int row) { return state.scan.meshes[static_cast<std::size_t>(row)]; }
TextureRow& Texture(AppState& state, int row) {
    return state.textures[static_cast<std::size_t>(row)];
}

// "Texture Chrome assigned to Mesh003." or, for row 0, "No texture assigned to Mesh003."
std::string AssignmentMessage(AppState& state, int textureRow, const std::string& meshName) {
    if (textureRow == 0) return "No texture assigned to " + meshName + ".";
    return "Texture " + Texture(state, textureRow).name + " assigned to " + meshName + ".";
}

// Makes texture entry `row` current, which runs the texture box's choice handling.
void PickTexture(AppState& state, Controls& controls, int row) {
    controls.SetCurrentTexture(row);
    AssignTexture(state, controls, row);
}

}  // namespace

void SelectMesh(AppState& state, Controls& controls, int row) {
    if (!IsMeshRow(state, row)) return;
    state.view.selectedMesh = row;
    // The check marks of loaded meshes are their included flags; while a load runs every
    // entry is checked and every mesh included.
    const bool checked = Mesh(state, row).included;
    controls.SetTextureBoxEnabled(checked);
    PickTexture(state, controls, Mesh(state, row).textureRow);
    if (state.loaded) {
        const MeshRow& mesh = Mesh(state, row);
        controls.SetMessage(checked ? AssignmentMessage(state, mesh.textureRow, mesh.name)
                                    : mesh.name + " excluded.");
        if (state.view.showMode != ShowMode::All) DrawPreview(state, controls);
    }
    controls.SelectTextureText();
}

void SetMeshIncluded(AppState& state, Controls& controls, int row, bool checked) {
    if (!IsMeshRow(state, row)) return;
    // The count of checked entries follows the change of this one, so that checking is
    // independent of the number of meshes.
    const bool before = Mesh(state, row).included;
    if (state.loaded) {
        Mesh(state, row).included = checked;
        DrawPreview(state, controls);
    }
    state.view.includedCount += (checked ? 1 : 0) - (before ? 1 : 0);
}

void SetAllMeshesIncluded(AppState& state, Controls& controls, bool included) {
    if (state.scan.MeshCount() == 0) return;
    for (MeshRow& mesh : state.scan.meshes) {
        const bool before = mesh.included;
        if (state.loaded) mesh.included = included;
        state.view.includedCount += (included ? 1 : 0) - (before ? 1 : 0);
    }
    if (!state.loaded) return;
    if (IsMeshRow(state, state.view.selectedMesh)) controls.SetTextureBoxEnabled(included);
    DrawPreview(state, controls);
}

void SetShowMode(AppState& state, Controls& controls, ShowMode mode) {
    state.view.showMode = mode;
    DrawPreview(state, controls);
}

void AssignTexture(AppState& state, Controls& controls, int row) {
    const int m = state.view.selectedMesh;
    if (!IsMeshRow(state, m) || !IsTextureRow(state, row)) return;
    MeshRow& mesh = Mesh(state, m);
    const int old = IsTextureRow(state, mesh.textureRow) ? mesh.textureRow : 0;
    Texture(state, row).useCount += 1;
    Texture(state, old).useCount -= 1;
    mesh.textureRow = row;
    if (!state.loaded) return;
    controls.SetMessage(AssignmentMessage(state, row, mesh.name));
}

int EnterTextureName(AppState& state, Controls& controls, const std::string& text) {
    if (!IsValidName(text)) {
        controls.SetMessage("Invalid texture name!");
        controls.FocusTextureBox();
        return -1;
    }
    // Names are one texture whatever their case: the first spelling entered stays.
    const std::string wanted = UpperCase(text);
    int found = 0;
    for (int t = 1; t <= state.LastTextureRow(); ++t) {
        if (UpperCase(Texture(state, t).name) == wanted) {
            found = t;
            break;
        }
    }
    if (found == 0) {
        controls.AddTextureEntry(text);
        state.textures.push_back(TextureRow{text, 0, 0});
        found = state.LastTextureRow();
    }
    PickTexture(state, controls, found);
    return found;
}

}  // namespace polyknit
