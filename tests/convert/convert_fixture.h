// Small hand-built conversion states for the conversion tests: meshes of smooth triangles
// given as canonical texts, texture names, and an input and output file in a TempDir.
#pragma once

#include <string>
#include <vector>

#include "state/app_state.h"
#include "support/recording_controls.h"

namespace polyknit::test {

// One corner: its canonical vertex and normal texts.
struct Corner {
    std::string vertex;
    std::string normal;
};

class ConvertFixture {
  public:
    ConvertFixture() {
        ResetToStartDefaults(state);
        ResetTextures(state);
        state.inFile.path = dir.Write("scene.inc", std::string(1000, 'x'));
        state.outFile.path = dir.Write("out.inc", "");
    }

    // Appends a mesh whose corners are `corners` (three per face); gives its row.
    int AddMesh(const std::vector<Corner>& corners, int textureRow = 0, bool included = true) {
        MeshRow mesh;
        mesh.name = "Mesh" + std::to_string(state.scan.MeshCount());
        mesh.faceCount = static_cast<std::int64_t>(corners.size() / 3);
        mesh.textureRow = textureRow;
        mesh.included = included;
        mesh.firstCorner = state.scan.CornerCount();
        for (const Corner& c : corners)
            state.scan.corners.push_back(
                {state.scan.pool.Intern(c.vertex), state.scan.pool.Intern(c.normal)});
        state.scan.meshes.push_back(mesh);
        CountTextureUse();
        return static_cast<int>(state.scan.MeshCount() - 1);
    }

    // Enters texture names as rows 1.. of the texture table.
    void SetTextures(const std::vector<std::string>& names) {
        ResetTextures(state);
        for (const std::string& name : names) state.textures.push_back({name, 0, 0});
        CountTextureUse();
    }

    void Assign(int mesh, int textureRow) {
        state.scan.meshes[static_cast<std::size_t>(mesh)].textureRow = textureRow;
        CountTextureUse();
    }

    std::string Output() const { return ReadWholeFile(state.outFile.path); }

    TempDir dir;
    AppState state;
    RecordingControls controls;

  private:
    void CountTextureUse() {
        for (TextureRow& t : state.textures) t.useCount = 0;
        for (const MeshRow& m : state.scan.meshes) {
            if (m.textureRow >= 0 && m.textureRow < static_cast<int>(state.textures.size()))
                ++state.textures[static_cast<std::size_t>(m.textureRow)].useCount;
        }
    }
};

// `n` faces with distinct vertices and one shared normal.
inline std::vector<Corner> DistinctFaces(int n, int offset = 0) {
    std::vector<Corner> corners;
    for (int i = 0; i < 3 * n; ++i)
        corners.push_back({"<" + std::to_string(i + offset) + ".0, 0.0, 0.0>", "<0.0, 0.0, 1.0>"});
    return corners;
}

// The lines of a file whose lines end in CR LF (the last line's end included).
inline std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace polyknit::test
