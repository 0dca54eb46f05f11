#include "preview/draw_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "preview/scratch_memory.h"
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
    // Room for three more segments, written straight into the batch (then Added).
    Segment* Room() {
        if (count_ + 3 > kBatchSize) Flush();
        return segments_.data() + count_;
    }
    void Added(std::size_t count) { count_ += count; }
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

bool IsFinite(const ScreenPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A stretch of corner rows drawn in one colour: the faces of one shown mesh.
struct FaceRun {
    std::int64_t first;
    std::int64_t end;
    LineColour colour;
};

// Calls visit(id) for each pool vertex the drawn faces use and skip(id) for the other texts, in
// pool order, so the transform runs over the pool's numbers front to back instead of jumping
// about with the faces. Where the drawn faces hold more corners than the pool has texts, every
// text is visited (a few normals among them, never read); otherwise the vertices the faces use
// are marked first.
template <class Visit, class Skip>
void VisitUsedVertices(const AppState& state, const std::vector<FaceRun>& runs, Visit&& visit,
                       Skip&& skip) {
    const std::size_t size = state.scan.pool.Size();
    std::int64_t drawn = 0;
    for (const FaceRun& run : runs) drawn += run.end - run.first;
    std::vector<std::uint8_t> used;
    if (static_cast<std::size_t>(drawn) <= size) {
        used.assign(size, 0);
        const CornerRow* corners = state.scan.corners.data();
        for (const FaceRun& run : runs) {
            for (std::int64_t r = run.first; r < run.end; ++r) used[corners[r].vertex] = 1;
        }
    }
    for (std::uint32_t id = 0; id < size; ++id) {
        if (used.empty() || used[id]) {
            visit(id);
        } else {
            skip(id);
        }
    }
}

// The surface points of the pool vertices the drawn faces use, each transformed once.
// `allFinite` tells whether every point transformed can be drawn. The points stay valid until
// the next redraw on this thread.
const ScreenPoint* TransformUsedVertices(const AppState& state, const std::vector<FaceRun>& runs,
                                         bool& allFinite) {
    thread_local ScratchArray<ScreenPoint> scratch;
    ScreenPoint* points = scratch.Get(state.scan.pool.Size());
    const ViewSetup view = PrepareView(state);
    bool finite = true;
    const auto transform = [&](std::uint32_t id) {
        const Vec3& v = state.scan.pool.Values(id);
        const SurfacePoint p = ApplyView(view, v.x, v.y, v.z);
        points[id] = {static_cast<float>(p.x), static_cast<float>(p.y)};
        finite = finite && IsFinite(points[id]);
    };
    VisitUsedVertices(state, runs, transform, [](std::uint32_t) {});
    allFinite = finite;
    return points;
}

// The same for the shaded view, with what the fill needs besides: the nearness (the turned z,
// or in perspective the reciprocal of the distance before the eye, which is affine across a
// face on the surface) and the turned point for the face's normal. The points of texts no face
// uses are zero.
const ShadedPoint* TransformUsedVerticesShaded(const AppState& state,
                                               const std::vector<FaceRun>& runs,
                                               const ViewSetup& view) {
    thread_local ScratchArray<ShadedPoint> scratch;
    ShadedPoint* points = scratch.Get(state.scan.pool.Size());
    const auto transform = [&](std::uint32_t id) {
        const Vec3& v = state.scan.pool.Values(id);
        const TurnedPoint t = TurnView(view, v.x, v.y, v.z);
        const SurfacePoint p = ProjectTurned(view, t);
        const double nearness = view.perspective ? 1 / (view.eyeDistance - t.z) : t.z;
        points[id] = {static_cast<float>(p.x),      static_cast<float>(p.y),
                      static_cast<float>(nearness), static_cast<float>(t.x),
                      static_cast<float>(t.y),      static_cast<float>(t.z)};
    };
    VisitUsedVertices(state, runs, transform, [&](std::uint32_t id) { points[id] = {}; });
    return points;
}

// Each face as its three lines C0-C1, C1-C2, C2-C0. A point that is not finite (a model
// whose numbers overflow once centred and turned) cannot be drawn: lines that end at one are
// left out; when every point is finite, none is tested.
void DrawRun(const AppState& state, const FaceRun& run, const ScreenPoint* points, bool allFinite,
             SegmentBatch& batch) {
    batch.SetColour(run.colour);
    const CornerRow* corners = state.scan.corners.data();
    for (std::int64_t r = run.first; r < run.end; r += 3) {
        const ScreenPoint a = points[corners[r].vertex];
        const ScreenPoint b = points[corners[r + 1].vertex];
        const ScreenPoint c = points[corners[r + 2].vertex];
        Segment* out = batch.Room();
        if (allFinite) {
            out[0] = {a.x, a.y, b.x, b.y};
            out[1] = {b.x, b.y, c.x, c.y};
            out[2] = {c.x, c.y, a.x, a.y};
            batch.Added(3);
            continue;
        }
        const ScreenPoint p[3] = {a, b, c};
        const bool finite[3] = {IsFinite(a), IsFinite(b), IsFinite(c)};
        std::size_t count = 0;
        for (int j = 0; j < 3; ++j) {
            const int k = j == 2 ? 0 : j + 1;
            if (finite[j] && finite[k]) out[count++] = {p[j].x, p[j].y, p[k].x, p[k].y};
        }
        batch.Added(count);
    }
}

void DrawWireframe(const AppState& state, const std::vector<FaceRun>& runs, Controls& controls) {
    bool allFinite = true;
    const auto points = TransformUsedVertices(state, runs, allFinite);
    SegmentBatch batch(controls);
    for (const FaceRun& run : runs) DrawRun(state, run, points, allFinite, batch);
    batch.Flush();
}

// The shaded view hands the surface the turned points and the runs as they are; the faces'
// corner rows are the scan's own.
void DrawShaded(const AppState& state, const std::vector<FaceRun>& runs, Controls& controls) {
    const ViewSetup view = PrepareView(state);
    const auto points = TransformUsedVerticesShaded(state, runs, view);
    std::vector<ShadedRun> shadedRuns;
    shadedRuns.reserve(runs.size());
    for (const FaceRun& run : runs) {
        shadedRuns.push_back(
            {run.first, run.end,
             run.colour == LineColour::Grey ? FaceColour::Grey : FaceColour::Plain});
    }
    ShadedFaces faces;
    faces.points = points;
    faces.pointCount = state.scan.pool.Size();
    faces.corners = state.scan.corners.data();
    faces.runs = shadedRuns.data();
    faces.runCount = shadedRuns.size();
    faces.perspective = view.perspective;
    faces.eyeDistance = view.eyeDistance;
    controls.DrawShadedFaces(faces);
}

}  // namespace

void DrawPreview(const AppState& state, Controls& controls) {
    if (!controls.HasSurface()) return;  // nobody would see it
    controls.ClearSurface();
    const std::int64_t cornerCount = std::min<std::int64_t>(
        state.scan.CornerCount(), static_cast<std::int64_t>(state.scan.corners.size()));
    const auto meshCount = std::min<std::int64_t>(
        state.scan.MeshCount(), static_cast<std::int64_t>(state.scan.meshes.size()));
    // The rows of a mesh are contiguous and the meshes follow each other in table order, so
    // walking mesh by mesh draws the faces in table order, and a mesh left out costs nothing.
    std::vector<FaceRun> runs;
    for (std::int64_t m = 0; m < meshCount; ++m) {
        const MeshRow& mesh = state.scan.meshes[static_cast<std::size_t>(m)];
        if (!mesh.included) continue;
        const bool selected = m == state.view.selectedMesh;
        if (state.view.showMode == ShowMode::OnlySelected && !selected) continue;
        const std::int64_t first = std::max<std::int64_t>(mesh.firstCorner, 0);
        const std::int64_t faces = (std::min(first + 3 * mesh.faceCount, cornerCount) - first) / 3;
        if (faces <= 0) continue;
        runs.push_back({first, first + 3 * faces,
                        state.view.showMode == ShowMode::HighlightSelected && !selected
                            ? LineColour::Grey
                            : LineColour::Black});
    }
    if (!runs.empty()) {
        if (state.view.shaded) {
            DrawShaded(state, runs, controls);
        } else {
            DrawWireframe(state, runs, controls);
        }
    }
    controls.ShowSurface();
}

}  // namespace polyknit
