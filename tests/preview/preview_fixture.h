// Builds loaded states from faces given as coordinates, for the preview tests.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <vector>

#include "state/app_state.h"
#include "support/recording_controls.h"
#include "text/format.h"

namespace polyknit {

// Exact comparison without tolerance, and direction counts: a segment with its ends swapped is a
// different one.
inline bool operator==(const Segment& a, const Segment& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// Lets googletest print readable coordinates when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const Segment& s) {
    return os << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
}

}  // namespace polyknit

namespace polyknit::test {

inline bool operator==(const RecordedSegment& a, const RecordedSegment& b) {
    return a.segment == b.segment && a.colour == b.colour;
}

inline std::ostream& operator<<(std::ostream& os, const RecordedSegment& s) {
    return os << s.segment << (s.colour == LineColour::Grey ? " grey" : " black");
}

using Face = std::array<Vec3, 3>;
using MeshFaces = std::vector<Face>;

// A state as a load leaves it: one mesh row per entry of `meshes`, every mesh included with
// no texture, the bounds, centre and view size of all vertices, selMesh -1.
inline AppState LoadedState(const std::vector<MeshFaces>& meshes) {
    AppState s;
    ResetToStartDefaults(s);
    ResetTextures(s);
    // All corners share this one normal, so tests built on this state vary only in their vertices.
    const std::uint32_t normal = s.scan.pool.Intern("<0.0, 0.0, 1.0>");
    bool first = true;
    for (const MeshFaces& faces : meshes) {
        const auto row = static_cast<int>(s.scan.meshes.size());
        // The last value is the mesh's first corner row, so the row must be added before its
        // faces: after a first mesh of two faces, the second starts at 6.
        s.scan.meshes.push_back(MeshRow{"Mesh" + FormatValue(row, "000"),
                                        static_cast<std::int64_t>(faces.size()), 0, true,
                                        static_cast<std::int64_t>(s.scan.corners.size())});
        for (const Face& f : faces) {
            for (const Vec3& v : f) {
                const std::uint32_t id = s.scan.pool.Intern(CanonicalVector(v.x, v.y, v.z));
                s.scan.corners.push_back({id, normal});
                // The bounds use the value the pool holds for the canonical text, not v itself, so
                // they agree with the corners even where the text rounds.
                const Vec3& read = s.scan.pool.Values(id);
                // The first vertex sets both bounds; starting from zero would stretch them to the
                // origin. The flag spans all meshes, so an empty first mesh does no harm.
                if (first) s.scan.vertices.min = s.scan.vertices.max = read;
                first = false;
                s.scan.vertices.min = {std::min(s.scan.vertices.min.x, read.x),
                                       std::min(s.scan.vertices.min.y, read.y),
                                       std::min(s.scan.vertices.min.z, read.z)};
                s.scan.vertices.max = {std::max(s.scan.vertices.max.x, read.x),
                                       std::max(s.scan.vertices.max.y, read.y),
                                       std::max(s.scan.vertices.max.z, read.z)};
            }
        }
    }
    // The middle of the bounds, not the mean of the vertices.
    s.scan.center = {(s.scan.vertices.min.x + s.scan.vertices.max.x) / 2,
                     (s.scan.vertices.min.y + s.scan.vertices.max.y) / 2,
                     (s.scan.vertices.min.z + s.scan.vertices.max.z) / 2};
    const double dx = s.scan.vertices.max.x - s.scan.vertices.min.x,
                 dy = s.scan.vertices.max.y - s.scan.vertices.min.y,
                 dz = s.scan.vertices.max.z - s.scan.vertices.min.z;
    // The diagonal of the bounds plus a fifth: extents 3, 4 and 0 give 1.2 * 5 = 6.
    s.scan.viewSize = 1.2 * std::sqrt(dx * dx + dy * dy + dz * dz);
    s.view.selectedMesh = -1;
    s.view.includedCount = s.scan.MeshCount();
    // Must match the texture row 0 given to each mesh above.
    s.textures[0].useCount = s.scan.MeshCount();
    s.loaded = true;
    return s;
}

}  // namespace polyknit::test
