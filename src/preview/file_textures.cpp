#include "preview/file_textures.h"

#include <string>

#include "text/names.h"

namespace polyknit {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// One line of a texture's text for the texture box: its blanks and line ends each one space.
std::string OneLine(std::string_view text) {
    std::string line;
    for (char c : text) {
        if (IsSpace(c)) {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The row of the file's texture `texture` (as FileTextureRow takes it), added when new: an
// identifier as a name, any other texture by its text, shown on one line.
int FindOrAddRow(AppState& state, Controls& controls, std::string_view texture) {
    if (const int row = FileTextureRow(state, texture); row > 0) return row;
    const std::string_view identifier = TextureName(texture);
    const std::string name = identifier.empty() ? OneLine(texture) : std::string(identifier);
    const std::string text = identifier.empty() ? std::string(texture) : std::string();
    controls.AddTextureEntry(name);
    state.textures.push_back(TextureRow{name, 0, 0, text});
    return state.LastTextureRow();
}

}  // namespace

void AdoptFileTextures(AppState& state, Controls& controls) {
    ScanResult& scan = state.scan;
    for (const std::string& name : scan.textureNames) {
        const int row = FindOrAddRow(state, controls, name);
        state.textures[static_cast<std::size_t>(row)].useCount = 1;  // the triangles' use
    }
    for (MeshRow& mesh : scan.meshes) {
        const int item = OwnTextureItem(mesh);
        if (item < 0) continue;
        const int row =
            FindOrAddRow(state, controls, mesh.tail[static_cast<std::size_t>(item)].text);
        state.textures[static_cast<std::size_t>(mesh.textureRow)].useCount -= 1;
        mesh.textureRow = row;
        state.textures[static_cast<std::size_t>(row)].useCount += 1;
    }
}

}  // namespace polyknit
