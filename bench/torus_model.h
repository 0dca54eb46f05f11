// The model the preview benchmarks draw: a torus about the z axis (radii 1 and 0.4) of
// `around` x `across` quads, two faces each, its vertices shared as a real mesh shares them,
// loaded into an AppState as a scan leaves it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "state/app_state.h"
#include "text/number_codec.h"

namespace polyknit::bench {

inline AppState Torus(int around, int across) {
    constexpr double kPi = 3.14159265358979323846;
    AppState s;
    ResetToStartDefaults(s);
    ResetTextures(s);
    const std::uint32_t normal = s.scan.pool.Intern("<0.0, 0.0, 1.0>");
    std::vector<std::uint32_t> ids;
    ids.reserve(static_cast<std::size_t>(around) * static_cast<std::size_t>(across));
    for (int i = 0; i < around; ++i) {
        const double u = 2 * kPi * i / around;
        for (int j = 0; j < across; ++j) {
            const double w = 2 * kPi * j / across;
            const double ring = 1 + 0.4 * std::cos(w);
            ids.push_back(s.scan.pool.Intern(
                CanonicalVector(ring * std::cos(u), ring * std::sin(u), 0.4 * std::sin(w))));
        }
    }
    const auto id = [&](int i, int j) {
        return ids[static_cast<std::size_t>((i % around) * across + (j % across))];
    };
    MeshRow mesh;
    mesh.name = "Mesh000";
    mesh.faceCount = 2LL * around * across;
    s.scan.meshes.push_back(mesh);
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < across; ++j) {
            const std::uint32_t a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1),
                                d = id(i, j + 1);
            for (const std::uint32_t v : {a, b, c, a, c, d}) s.scan.corners.push_back({v, normal});
        }
    }
    s.scan.vertices = {{-1.4, -1.4, -0.4}, {1.4, 1.4, 0.4}};
    DeriveViewValues(s.scan);
    s.view.selectedMesh = 0;
    s.view.includedCount = 1;
    s.view.angles = {30, -35};
    s.textures[0].useCount = 1;
    s.loaded = true;
    return s;
}

}  // namespace polyknit::bench
