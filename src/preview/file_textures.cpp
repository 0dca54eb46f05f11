#include "preview/file_textures.h"

#include <string>

#include "text/names.h"

namespace polyknit {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The row of the texture `name` written as `text` ("" for a name), added when new. A file's
// names are POV-Ray identifiers, so they are matched case and all.
int FindOrAddRow(AppState& state, Controls& controls, const std::string& name,
                 const std::string& text) {
    for (int t = 1; t <= state.LastTextureRow(); ++t) {
        const TextureRow& row = state.textures[static_cast<std::size_t>(t)];
        if (row.name == name && row.text == text) return t;
    }
    controls.AddTextureEntry(name);
    state.textures.push_back(TextureRow{name, 0, 0, text});
    return state.LastTextureRow();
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

}  // namespace

void AdoptFileTextures(AppState& state, Controls& controls) {
    ScanResult& scan = state.scan;
    for (const std::string& name : scan.textureNames) {
        const int row = IsTextureText(name) ? FindOrAddRow(state, controls, OneLine(name), name)
                                            : FindOrAddRow(state, controls, name, "");
        state.textures[static_cast<std::size_t>(row)].useCount = 1;  // the triangles' use
    }
    for (MeshRow& mesh : scan.meshes) {
        const int item = OwnTextureItem(mesh);
        if (item < 0) continue;
        const std::string& text = mesh.tail[static_cast<std::size_t>(item)].text;
        const std::string_view identifier = TextureIdentifier(text);
        const int row = identifier.empty()
                            ? FindOrAddRow(state, controls, OneLine(text), text)
                            : FindOrAddRow(state, controls, std::string(identifier), "");
        state.textures[static_cast<std::size_t>(mesh.textureRow)].useCount -= 1;
        mesh.textureRow = row;
        state.textures[static_cast<std::size_t>(row)].useCount += 1;
    }
}

}  // namespace polyknit
