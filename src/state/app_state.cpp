/*
 * Resets the program's state, derives view values from a scan's bounds, and answers the questions
 * other code asks about textures and output faces. A scan's tables are emptied together, because
 * corner rows hold ids into the pool and the texture and uv columns run parallel to them. The view
 * values depend on the vertex bounds, so they are derived once those are final. The lookups only
 * read the state.
 */
#include "state/app_state.h"

#include <cmath>

#include "text/names.h"
#include "text/number_codec.h"
#include "text/text_file.h"

namespace polyknit {

std::string FileRef::Name() const { return FileName(path); }

void ResetToStartDefaults(AppState& state) {
    state.view.perspective = false;
    state.output.withScene = false;
    state.view.showMode = ShowMode::All;
    state.view.angles = {};
    state.output.objectName = "MeshObject";
    ResetTextures(state);
}

void ResetTextures(AppState& state) { state.textures.assign(1, TextureRow{}); }

void ClearScan(ScanResult& scan) {
    scan.meshes.clear();
    scan.corners.release();
    scan.pool.Clear();
    scan.leftOut = LeftOutTriangles{};
    // Bounds and derived values start at 0: a file without vectors has none of an earlier one.
    scan.vertices = scan.normals = Bounds{};
    scan.center = Vec3{};
    scan.viewSize = 0;
    scan.textureNames.clear();
    scan.cornerTextures.release();
    scan.uvTexts.clear();
    scan.cornerUvs.release();
    scan.zeroArea = LeftOutTriangles{};
}

void DeriveViewValues(ScanResult& s) {
    const Vec3& lo = s.vertices.min;
    const Vec3& hi = s.vertices.max;
    const double dx = hi.x - lo.x;
    const double dy = hi.y - lo.y;
    const double dz = hi.z - lo.z;
    s.viewSize = 1.2 * std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!std::isfinite(s.viewSize)) {
        // Bounds near the largest double: the same diagonal from halved spans, without
        // squares that overflow.
        const double diagonal =
            std::hypot(hi.x / 2 - lo.x / 2, hi.y / 2 - lo.y / 2, hi.z / 2 - lo.z / 2);
        // The spans were halved, so the factor doubles from 1.2 to 2.4.
        s.viewSize = Saturated(2.4 * diagonal);
    }
    const auto middle = [](double a, double b) {
        const double m = (a + b) / 2;
        // With a = b = 1.6e308 the sum overflows to infinity, while the halves still add up to
        // 1.6e308.
        return std::isfinite(m) ? m : a / 2 + b / 2;
    };
    s.center = {middle(lo.x, hi.x), middle(lo.y, hi.y), middle(lo.z, hi.z)};
}

double PreviewViewSize(const AppState& state) {
    const double v = state.scan.viewSize;
    // NaN fails v > 0; infinity passes it and needs the second test.
    return (v > 0 && std::isfinite(v)) ? v : 1.0;
}

int FileTextureRow(const AppState& state, std::string_view texture) {
    const std::string_view identifier = TextureName(texture);
    // Starts at 1 because row 0 stands for no texture, which lets 0 also mean not found.
    for (int t = 1; t <= state.LastTextureRow(); ++t) {
        const TextureRow& row = state.textures[static_cast<std::size_t>(t)];
        if (identifier.empty() ? row.text == texture : row.text.empty() && row.name == identifier)
            return t;
    }
    return 0;
}

bool IsModifier(BodyItemKind kind) {
    return kind == BodyItemKind::Translate || kind == BodyItemKind::Rotate ||
           kind == BodyItemKind::Scale || kind == BodyItemKind::Matrix ||
           kind == BodyItemKind::Transform;
}

std::vector<OutputRun> OutputRuns(const AppState& state) {
    std::vector<OutputRun> runs;
    std::int64_t face = 0;
    for (std::size_t m = 0; m < state.scan.meshes.size(); ++m) {
        const MeshRow& mesh = state.scan.meshes[m];
        if (!mesh.included || mesh.faceCount == 0) continue;
        // The run points straight into the corner tables, so it is valid only until they change.
        // Included meshes of 2, 0 and 3 faces give two runs, with first faces 0 and 2.
        runs.push_back({OutputCorners(state, m), m, mesh.firstCorner, face, mesh.faceCount});
        face += mesh.faceCount;
    }
    return runs;
}

int OwnTextureItem(const MeshRow& mesh) {
    int found = -1;
    for (std::size_t i = 0; i < mesh.tail.size(); ++i) {
        const BodyItemKind kind = mesh.tail[i].kind;
        if (IsModifier(kind)) break;
        if (kind != BodyItemKind::Texture) continue;
        // A second texture before any modifier means a layered one: texture, texture, translate
        // gives -1, but texture, translate, texture gives 0.
        if (found >= 0) return -1;
        found = static_cast<int>(i);
    }
    return found;
}

}  // namespace polyknit
