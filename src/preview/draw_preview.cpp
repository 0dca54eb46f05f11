#include "preview/draw_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "preview/view_transform.h"

namespace polyknit {

namespace {

// Segments handed to the surface in one call.
constexpr std::size_t kBatchSize = 4096;

// Collects segments of one colour and hands them to the surface when full or when the colour
// changes.
class SegmentBatch {
  public:
    explicit SegmentBatch(Controls& controls) : controls_(controls), segments_(kBatchSize) {}

    void SetColour(LineColour colour) {
        if (colour != colour_) Flush();
        colour_ = colour;
    }
    void Add(const Segment& s) {
        segments_[count_++] = s;
        if (count_ == kBatchSize) Flush();
    }
    void Flush() {
        if (count_ > 0) controls_.DrawSegments(segments_.data(), count_, colour_);
        count_ = 0;
    }

  private:
    Controls& controls_;
    std::vector<Segment> segments_;
    std::size_t count_ = 0;
    LineColour colour_ = LineColour::Black;
};

struct ScreenPoint {
    float x;
    float y;
};

// The surface points of the pool's vertices for one redraw, each worked out the first time a
// drawn face needs it. Points that are not finite (an overflowing model) cannot be drawn;
// lines that end at one are left out.
class PointCache {
  public:
    PointCache(const AppState& state)
        : pool_(state.pool),
          view_(PrepareView(state)),
          points_(new ScreenPoint[state.pool.Size()]),
          status_(state.pool.Size(), kUnknown) {}

    // The point of pool id `id`; false when it is not finite.
    bool Get(std::uint32_t id, ScreenPoint& out) {
        std::uint8_t& status = status_[id];
        if (status == kUnknown) {
            const Vec3& v = pool_.Values(id);
            const SurfacePoint p = ApplyView(view_, v.x, v.y, v.z);
            points_[id] = {static_cast<float>(p.x), static_cast<float>(p.y)};
            status =
                std::isfinite(points_[id].x) && std::isfinite(points_[id].y) ? kFinite : kNotFinite;
        }
        out = points_[id];
        return status == kFinite;
    }

  private:
    static constexpr std::uint8_t kUnknown = 0, kFinite = 1, kNotFinite = 2;

    const VectorPool& pool_;
    ViewSetup view_;
    std::unique_ptr<ScreenPoint[]> points_;  // valid where status_ is known
    std::vector<std::uint8_t> status_;
};

void DrawFaces(const AppState& state, std::int64_t first, std::int64_t end, PointCache& cache,
               SegmentBatch& batch) {
    const CornerRow* corners = state.corners.data();
    for (std::int64_t r = first; r + 3 <= end; r += 3) {
        ScreenPoint p[3];
        const bool f0 = cache.Get(corners[r].vertex, p[0]);
        const bool f1 = cache.Get(corners[r + 1].vertex, p[1]);
        const bool f2 = cache.Get(corners[r + 2].vertex, p[2]);
        if (f0 && f1 && f2) {
            batch.Add({p[0].x, p[0].y, p[1].x, p[1].y});
            batch.Add({p[1].x, p[1].y, p[2].x, p[2].y});
            batch.Add({p[2].x, p[2].y, p[0].x, p[0].y});
            continue;
        }
        const bool finite[3] = {f0, f1, f2};
        for (int j = 0; j < 3; ++j) {
            const int k = (j + 1) % 3;
            if (finite[j] && finite[k]) batch.Add({p[j].x, p[j].y, p[k].x, p[k].y});
        }
    }
}

}  // namespace

void DrawPreview(const AppState& state, Controls& controls) {
    controls.ClearSurface();
    const std::int64_t cornerCount =
        std::min<std::int64_t>(state.cornerCount, static_cast<std::int64_t>(state.corners.size()));
    const auto meshCount =
        std::min<std::int64_t>(state.meshCount, static_cast<std::int64_t>(state.meshes.size()));
    if (cornerCount > 0 && meshCount > 0) {
        PointCache cache(state);
        SegmentBatch batch(controls);
        // The rows of a mesh are contiguous and the meshes follow each other in table order,
        // so walking mesh by mesh draws the faces in table order, and a mesh left out costs
        // nothing.
        for (std::int64_t m = 0; m < meshCount; ++m) {
            const MeshRow& mesh = state.meshes[static_cast<std::size_t>(m)];
            if (!mesh.included) continue;
            const bool selected = m == state.selMesh;
            if (state.showMode == 2 && !selected) continue;
            batch.SetColour(state.showMode == 1 && !selected ? LineColour::Grey
                                                             : LineColour::Black);
            const std::int64_t first = std::max<std::int64_t>(mesh.firstCorner, 0);
            const std::int64_t end = std::min(first + 3 * mesh.faceCount, cornerCount);
            DrawFaces(state, first, end, cache, batch);
        }
        batch.Flush();
    }
    controls.ShowSurface();
}

}  // namespace polyknit
