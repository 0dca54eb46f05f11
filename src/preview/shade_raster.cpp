#include "preview/shade_raster.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <latch>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "preview/scratch_memory.h"
#include "state/thread_count.h"
#include "state/worker_threads.h"

namespace polyknit {

namespace {

// Corners are placed on a grid of 1/256 pixel, so the edge functions are exact integers: a
// pixel centre on an edge is on it for both faces that share the edge, and the top-left rule
// gives it to exactly one of them.
constexpr int kSubpixelBits = 8;
constexpr std::int64_t kSubpixels = std::int64_t{1} << kSubpixelBits;
constexpr std::int64_t kHalfPixel = kSubpixels / 2;
// Corners within this many pixels of the image's origin go onto the grid as they are; the
// products of the edge functions then stay below 2^60. A face reaching further is first
// clipped to the image grown by kClipMargin pixels on every side.
constexpr double kFixedLimit = 1 << 20;
constexpr double kClipMargin = 1 << 16;
static_assert(kShadeMaxSide + kClipMargin < kFixedLimit);

constexpr int kFaceColours = 2;
constexpr int kLevels = 256;  // steps of light between edge-on and facing the eye

struct Rgb {
    double r, g, b;
};
// A light blue-grey for the shown meshes, a paler neutral grey for the greyed ones.
constexpr Rgb kBase[kFaceColours] = {{172, 188, 212}, {216, 216, 216}};

struct Palette {
    std::uint32_t shades[kFaceColours][kLevels];
};

struct FixedPoint {
    std::int64_t x, y;
};

struct PixelPoint {
    double x, y;
};

// The pixel centres a face may cover: columns minX..maxX and rows minY..maxY of the image.
struct CentreBox {
    int minX, maxX, minY, maxY;
};

// Rows top .. bottom - 1 of the image, which one thread fills at a time.
struct Rows {
    int top, bottom;
};

// A point's place on the grid and its nearness, worked out once per point for all the faces
// about it, in a table smaller than the points'; x is kOffGrid where the point lies too far off
// to go onto the grid as it is, or where any of its numbers is not finite.
struct GridPoint {
    std::int32_t x, y;
    float nearness;
};
constexpr std::int32_t kOffGrid = std::numeric_limits<std::int32_t>::min();

struct Job {
    std::uint32_t* pixels;
    std::ptrdiff_t stride;
    float* depth;  // width floats per row
    const GridPoint* grid;
    int width, height;
    PixelMapping mapping;
    const ShadedFaces* faces;
    const Palette* palette;
};

enum class Reach {
    None,     // covers no pixel centre of the image, or has a point that is not finite
    Grid,     // every corner goes onto the grid as it is; the box is exact
    Clipped,  // a corner lies far off; the box is a bound, the face is clipped before filling
};

struct LocatedFace {
    const ShadedPoint* points[3];
    FixedPoint fixed[3];  // Grid only
    float nearness[3];    // Grid only
    PixelPoint pixel[3];  // Clipped only
    CentreBox box;
};

// The grid point of a pixel coordinate within kFixedLimit, to the nearest 1/256 (halves up);
// the offset keeps the truncation on positive numbers, where it rounds down.
inline std::int64_t ToGrid(double v) {
    constexpr double kOffset = kFixedLimit * kSubpixels;
    return static_cast<std::int64_t>(v * kSubpixels + (kOffset + 0.5)) -
           static_cast<std::int64_t>(kOffset);
}

// The first and last pixel whose centre lies at or after / at or before a grid coordinate.
inline std::int64_t FirstCentreFrom(std::int64_t v) {
    return (v - kHalfPixel + kSubpixels - 1) >> kSubpixelBits;
}
inline std::int64_t LastCentreUpTo(std::int64_t v) { return (v - kHalfPixel) >> kSubpixelBits; }

inline bool WithinGrid(const PixelPoint& p) {
    return p.x >= -kFixedLimit && p.x <= kFixedLimit && p.y >= -kFixedLimit && p.y <= kFixedLimit;
}

inline PixelPoint ToPixels(const PixelMapping& m, const ShadedPoint& p) {
    return {(static_cast<double>(p.x) - m.left) * m.scaleX,
            (static_cast<double>(p.y) - m.top) * m.scaleY};
}

bool PointFinite(const ShadedPoint& p) {
    return std::isfinite(p.nearness) && std::isfinite(p.eyeX) && std::isfinite(p.eyeY) &&
           std::isfinite(p.eyeZ);
}

// The grid points of points[begin .. end).
void PlaceOnGrid(const Job& job, std::size_t begin, std::size_t end, GridPoint* grid) {
    for (std::size_t i = begin; i < end; ++i) {
        const ShadedPoint& point = job.faces->points[i];
        const PixelPoint p = ToPixels(job.mapping, point);
        // False for a coordinate that is not a number, too.
        if (WithinGrid(p) && PointFinite(point)) {
            grid[i] = {static_cast<std::int32_t>(ToGrid(p.x)),
                       static_cast<std::int32_t>(ToGrid(p.y)), point.nearness};
        } else {
            grid[i] = {kOffGrid, 0, 0};
        }
    }
}

// Where the face of corner row `row` lies on the image. The same answer for every band, so a
// face is filled the same way whichever thread fills it.
Reach LocateFace(const Job& job, std::int64_t row, LocatedFace& face) {
    const CornerRow* corners = job.faces->corners + row;
    const std::uint32_t v0 = corners[0].vertex, v1 = corners[1].vertex, v2 = corners[2].vertex;
    const GridPoint g0 = job.grid[v0], g1 = job.grid[v1], g2 = job.grid[v2];
    face.points[0] = job.faces->points + v0;
    face.points[1] = job.faces->points + v1;
    face.points[2] = job.faces->points + v2;
    if (g0.x != kOffGrid && g1.x != kOffGrid && g2.x != kOffGrid) {
        const std::int64_t minX = std::min({g0.x, g1.x, g2.x}), maxX = std::max({g0.x, g1.x, g2.x});
        const std::int64_t minY = std::min({g0.y, g1.y, g2.y}), maxY = std::max({g0.y, g1.y, g2.y});
        const std::int64_t firstX = std::max<std::int64_t>(FirstCentreFrom(minX), 0);
        const std::int64_t lastX = std::min<std::int64_t>(LastCentreUpTo(maxX), job.width - 1);
        const std::int64_t firstY = std::max<std::int64_t>(FirstCentreFrom(minY), 0);
        const std::int64_t lastY = std::min<std::int64_t>(LastCentreUpTo(maxY), job.height - 1);
        if (firstX > lastX || firstY > lastY) return Reach::None;
        face.fixed[0] = {g0.x, g0.y};
        face.fixed[1] = {g1.x, g1.y};
        face.fixed[2] = {g2.x, g2.y};
        face.nearness[0] = g0.nearness;
        face.nearness[1] = g1.nearness;
        face.nearness[2] = g2.nearness;
        face.box = {static_cast<int>(firstX), static_cast<int>(lastX), static_cast<int>(firstY),
                    static_cast<int>(lastY)};
        return Reach::Grid;
    }
    for (int i = 0; i < 3; ++i) face.pixel[i] = ToPixels(job.mapping, *face.points[i]);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 3; ++i) {
        const PixelPoint& p = face.pixel[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Reach::None;
        minX = i == 0 ? p.x : std::min(minX, p.x);
        maxX = i == 0 ? p.x : std::max(maxX, p.x);
        minY = i == 0 ? p.y : std::min(minY, p.y);
        maxY = i == 0 ? p.y : std::max(maxY, p.y);
    }
    const double w = job.width, h = job.height;
    if (maxX < 0 || minX > w || maxY < 0 || minY > h) return Reach::None;
    // A pixel wider than the corners' bounds, for the rounding of the clipped corners.
    face.box = {static_cast<int>(std::max(0.0, std::floor(minX) - 1)),
                static_cast<int>(std::min(w - 1, std::ceil(maxX))),
                static_cast<int>(std::max(0.0, std::floor(minY) - 1)),
                static_cast<int>(std::min(h - 1, std::ceil(maxY)))};
    return Reach::Clipped;
}

// The face's colour in its light: its geometric normal, either side, against the direction
// to the eye (along +z, or in perspective from the face's middle to the eye).
std::uint32_t FaceShade(const Job& job, const LocatedFace& face, int colour) {
    const ShadedPoint& a = *face.points[0];
    const ShadedPoint& b = *face.points[1];
    const ShadedPoint& c = *face.points[2];
    const double ux = static_cast<double>(b.eyeX) - a.eyeX;
    const double uy = static_cast<double>(b.eyeY) - a.eyeY;
    const double uz = static_cast<double>(b.eyeZ) - a.eyeZ;
    const double vx = static_cast<double>(c.eyeX) - a.eyeX;
    const double vy = static_cast<double>(c.eyeY) - a.eyeY;
    const double vz = static_cast<double>(c.eyeZ) - a.eyeZ;
    const double nx = uy * vz - uz * vy;
    const double ny = uz * vx - ux * vz;
    const double nz = ux * vy - uy * vx;
    const double normal = std::sqrt(nx * nx + ny * ny + nz * nz);
    double facing;
    if (job.faces->perspective) {
        const double lx = -(static_cast<double>(a.eyeX) + b.eyeX + c.eyeX) / 3;
        const double ly = -(static_cast<double>(a.eyeY) + b.eyeY + c.eyeY) / 3;
        const double lz =
            job.faces->eyeDistance - (static_cast<double>(a.eyeZ) + b.eyeZ + c.eyeZ) / 3;
        facing = std::abs(nx * lx + ny * ly + nz * lz) /
                 (normal * std::sqrt(lx * lx + ly * ly + lz * lz));
    } else {
        facing = std::abs(nz) / normal;
    }
    // A normal too small to measure (or an undefined one) leaves the face in the ambient light.
    int level = 0;
    if (facing >= 1) {
        level = kLevels - 1;
    } else if (facing > 0) {
        level = static_cast<int>(facing * (kLevels - 1) + 0.5);
    }
    return job.palette->shades[colour][level];
}

// The face's colour, worked out when its first pixel is written: most faces of a large model
// cover no pixel centre, or only pixels a nearer face holds.
class LazyShade {
  public:
    LazyShade(const Job& job, const LocatedFace& face, int colour)
        : job_(job), face_(face), colour_(colour) {}
    std::uint32_t Get() {
        if (!done_) {
            value_ = FaceShade(job_, face_, colour_);
            done_ = true;
        }
        return value_;
    }

  private:
    const Job& job_;
    const LocatedFace& face_;
    int colour_;
    std::uint32_t value_ = 0;
    bool done_ = false;
};

// Whether a pixel centre on the edge from a to b (corners in the order where the edge
// functions are positive inside) belongs to the face: on a top edge (level, the face below it)
// or a left edge (the face to its right) it does.
inline bool TopLeft(std::int64_t dx, std::int64_t dy) { return dy < 0 || (dy == 0 && dx > 0); }

// Fills the pixels of rows `rows` whose centres lie inside the triangle of grid points f0, f1,
// f2 (nearness n0, n1, n2) where it is nearer than what they hold. The edge functions are exact
// integers; an edge's own centres count as inside by the top-left rule (the function is taken
// one lower on the other edges). The nearness at a centre is interpolated from the corners by
// the edge functions (each the weight of the corner facing its edge), so it depends on the
// centre alone.
inline void FillTriangle(const Job& job, Rows rows, FixedPoint f0, FixedPoint f1, FixedPoint f2,
                         double n0, double n1, double n2, LazyShade& shade) {
    std::int64_t area = (f1.x - f0.x) * (f2.y - f0.y) - (f1.y - f0.y) * (f2.x - f0.x);
    if (area == 0) return;
    if (area < 0) {
        std::swap(f1, f2);
        std::swap(n1, n2);
        area = -area;
    }
    const std::int64_t firstX =
        std::max<std::int64_t>(FirstCentreFrom(std::min({f0.x, f1.x, f2.x})), 0);
    const std::int64_t lastX =
        std::min<std::int64_t>(LastCentreUpTo(std::max({f0.x, f1.x, f2.x})), job.width - 1);
    const std::int64_t firstY =
        std::max<std::int64_t>(FirstCentreFrom(std::min({f0.y, f1.y, f2.y})), rows.top);
    const std::int64_t lastY =
        std::min<std::int64_t>(LastCentreUpTo(std::max({f0.y, f1.y, f2.y})), rows.bottom - 1);
    if (firstX > lastX || firstY > lastY) return;

    // Edge 0 runs from f0 to f1, edge 1 from f1 to f2, edge 2 from f2 to f0.
    const std::int64_t dx0 = f1.x - f0.x, dy0 = f1.y - f0.y;
    const std::int64_t dx1 = f2.x - f1.x, dy1 = f2.y - f1.y;
    const std::int64_t dx2 = f0.x - f2.x, dy2 = f0.y - f2.y;
    const std::int64_t bias0 = TopLeft(dx0, dy0) ? 0 : 1;
    const std::int64_t bias1 = TopLeft(dx1, dy1) ? 0 : 1;
    const std::int64_t bias2 = TopLeft(dx2, dy2) ? 0 : 1;
    const std::int64_t sx = firstX * kSubpixels + kHalfPixel;
    const std::int64_t sy = firstY * kSubpixels + kHalfPixel;
    std::int64_t row0 = dx0 * (sy - f0.y) - dy0 * (sx - f0.x) - bias0;
    std::int64_t row1 = dx1 * (sy - f1.y) - dy1 * (sx - f1.x) - bias1;
    std::int64_t row2 = dx2 * (sy - f2.y) - dy2 * (sx - f2.x) - bias2;
    const auto plot = [&](std::int64_t x, std::int64_t y, std::int64_t e0, std::int64_t e1,
                          std::int64_t e2, double scale) {
        const auto n = static_cast<float>((static_cast<double>(e0 + bias0) * n2 +
                                           static_cast<double>(e1 + bias1) * n0 +
                                           static_cast<double>(e2 + bias2) * n1) *
                                          scale);
        float& depth = job.depth[static_cast<std::size_t>(y) * static_cast<std::size_t>(job.width) +
                                 static_cast<std::size_t>(x)];
        if (n > depth) {
            depth = n;
            job.pixels[y * job.stride + x] = shade.Get();
        }
    };
    // Most faces of a large model are smaller than a pixel: one centre to try.
    if (firstX == lastX && firstY == lastY) {
        if ((row0 | row1 | row2) >= 0)
            plot(firstX, firstY, row0, row1, row2, 1 / static_cast<double>(area));
        return;
    }
    const double scale = 1 / static_cast<double>(area);
    for (std::int64_t y = firstY; y <= lastY; ++y) {
        std::int64_t e0 = row0, e1 = row1, e2 = row2;
        for (std::int64_t x = firstX; x <= lastX; ++x) {
            if ((e0 | e1 | e2) >= 0) plot(x, y, e0, e1, e2, scale);
            e0 -= dy0 * kSubpixels;
            e1 -= dy1 * kSubpixels;
            e2 -= dy2 * kSubpixels;
        }
        row0 += dx0 * kSubpixels;
        row1 += dx1 * kSubpixels;
        row2 += dx2 * kSubpixels;
    }
}

// The part of the polygon on the kept side of x = bound (axis 0) or y = bound (axis 1), by
// Sutherland-Hodgman. A crossing is worked out from the kept end, so an edge two faces share
// is cut at the same point in both.
int ClipPolygon(const PixelPoint* in, int count, PixelPoint* out, int axis, double bound,
                bool keepAbove) {
    const auto coord = [axis](const PixelPoint& p) { return axis == 0 ? p.x : p.y; };
    const auto kept = [&](const PixelPoint& p) {
        return keepAbove ? coord(p) >= bound : coord(p) <= bound;
    };
    const auto crossing = [&](const PixelPoint& keep, const PixelPoint& drop) {
        const double t = (bound - coord(keep)) / (coord(drop) - coord(keep));
        PixelPoint p{keep.x + t * (drop.x - keep.x), keep.y + t * (drop.y - keep.y)};
        (axis == 0 ? p.x : p.y) = bound;
        return p;
    };
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const PixelPoint& current = in[i];
        const PixelPoint& previous = in[i == 0 ? count - 1 : i - 1];
        if (kept(current)) {
            if (!kept(previous)) out[n++] = crossing(current, previous);
            out[n++] = current;
        } else if (kept(previous)) {
            out[n++] = crossing(previous, current);
        }
    }
    return n;
}

// The nearness of a face at a pixel point, from the plane through its corners; a plane that
// cannot be formed (no area, numbers out of range) gives the first corner's nearness.
double NearnessAt(const LocatedFace& face, const PixelPoint& at) {
    const PixelPoint* p = face.pixel;
    const double n0 = face.points[0]->nearness;
    const double d1x = p[1].x - p[0].x, d1y = p[1].y - p[0].y;
    const double d2x = p[2].x - p[0].x, d2y = p[2].y - p[0].y;
    const double dn1 = static_cast<double>(face.points[1]->nearness) - n0;
    const double dn2 = static_cast<double>(face.points[2]->nearness) - n0;
    const double det = d1x * d2y - d1y * d2x;
    const double a = (dn1 * d2y - dn2 * d1y) / det;
    const double b = (d1x * dn2 - d2x * dn1) / det;
    const double n = n0 + a * (at.x - p[0].x) + b * (at.y - p[0].y);
    return std::isfinite(n) ? n : n0;
}

// A face with a corner far off: the part inside the grown image, as a fan of triangles on the
// grid, lit as the whole face, its corners' nearness taken from the whole face's plane.
void FillClipped(const Job& job, Rows rows, const LocatedFace& face, LazyShade& shade) {
    PixelPoint a[7], b[7];
    int n = 3;
    std::copy(face.pixel, face.pixel + 3, a);
    n = ClipPolygon(a, n, b, 0, -kClipMargin, true);
    n = ClipPolygon(b, n, a, 0, job.width + kClipMargin, false);
    n = ClipPolygon(a, n, b, 1, -kClipMargin, true);
    n = ClipPolygon(b, n, a, 1, job.height + kClipMargin, false);
    if (n < 3) return;
    FixedPoint fixed[7];
    double nearness[7];
    for (int i = 0; i < n; ++i) {
        if (!WithinGrid(a[i])) return;  // rounding gone wrong on numbers near the largest
        fixed[i] = {ToGrid(a[i].x), ToGrid(a[i].y)};
        nearness[i] = NearnessAt(face, a[i]);
    }
    for (int i = 1; i + 1 < n; ++i) {
        FillTriangle(job, rows, fixed[0], fixed[i], fixed[i + 1], nearness[0], nearness[i],
                     nearness[i + 1], shade);
    }
}

// Fills the face of corner row `row` in the rows `rows`.
void FillFace(const Job& job, Rows rows, std::int64_t row, int colour) {
    LocatedFace face;
    const Reach reach = LocateFace(job, row, face);
    if (reach == Reach::None || face.box.maxY < rows.top || face.box.minY >= rows.bottom) return;
    LazyShade shade(job, face, colour);
    if (reach == Reach::Grid) {
        FillTriangle(job, rows, face.fixed[0], face.fixed[1], face.fixed[2], face.nearness[0],
                     face.nearness[1], face.nearness[2], shade);
        return;
    }
    for (const ShadedPoint* p : face.points) {
        if (!PointFinite(*p)) return;
    }
    FillClipped(job, rows, face, shade);
}

// Calls visit(row, colour) for the faces from the begin-th to before the end-th, counted over
// the runs in order.
template <class Visit>
void VisitFaces(const ShadedFaces& faces, std::int64_t begin, std::int64_t end, Visit&& visit) {
    std::int64_t passed = 0;
    for (std::size_t r = 0; r < faces.runCount && passed < end; ++r) {
        const ShadedRun& run = faces.runs[r];
        const std::int64_t count = std::max<std::int64_t>(run.end - run.first, 0) / 3;
        const std::int64_t from = std::max<std::int64_t>(begin - passed, 0);
        const std::int64_t to = std::min(count, end - passed);
        const int colour = static_cast<int>(run.colour);
        for (std::int64_t f = from; f < to; ++f) visit(run.first + 3 * f, colour);
        passed += count;
    }
}

// Runs work(index, count, sync) for index 0 .. count - 1 on threads of their own, the calling
// one among them, where sync() waits until all have reached it. count is `threads`, or fewer
// when the system gives no more threads.
template <class Work>
void RunTogether(int threads, const Work& work) {
    std::latch ready(1);
    std::optional<std::barrier<>> barrier;
    int count = 1;
    ThreadGroup pool;
    const auto sync = [&barrier] { barrier->arrive_and_wait(); };
    try {
        for (; count < threads; ++count) {
            pool.Start([&, index = count] {
                ready.wait();
                work(index, count, sync);
            });
        }
    } catch (const std::system_error&) {
    }
    barrier.emplace(count);
    ready.count_down();
    work(0, count, sync);
    pool.Wait();
}

Palette MakePalette() {
    Palette p{};
    for (int c = 0; c < kFaceColours; ++c) {
        for (int level = 0; level < kLevels; ++level) {
            p.shades[c][level] =
                ShadedPixel(static_cast<FaceColour>(c), static_cast<double>(level) / (kLevels - 1));
        }
    }
    return p;
}

}  // namespace

std::uint32_t ShadedPixel(FaceColour colour, double facing) {
    if (!(facing > 0)) facing = 0;
    if (facing > 1) facing = 1;
    const double light = kShadeAmbient + (1 - kShadeAmbient) * facing;
    const Rgb& base = kBase[colour == FaceColour::Grey ? 1 : 0];
    const auto channel = [light](double v) { return static_cast<std::uint32_t>(v * light + 0.5); };
    return 0xff000000u | channel(base.r) << 16 | channel(base.g) << 8 | channel(base.b);
}

void RasterizeShaded(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stridePixels,
                     const PixelMapping& mapping, const ShadedFaces& faces, int threads) {
    if (pixels == nullptr || width <= 0 || height <= 0 || width > kShadeMaxSide ||
        height > kShadeMaxSide || faces.points == nullptr || faces.pointCount == 0 ||
        faces.corners == nullptr || faces.runs == nullptr) {
        return;
    }
    std::int64_t faceCount = 0;
    for (std::size_t r = 0; r < faces.runCount; ++r) {
        faceCount += std::max<std::int64_t>(faces.runs[r].end - faces.runs[r].first, 0) / 3;
    }
    if (faceCount == 0) return;

    static const Palette palette = MakePalette();
    thread_local ScratchArray<float> depthScratch;
    thread_local ScratchArray<GridPoint> gridScratch;
    const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    float* depth = depthScratch.Get(area);
    GridPoint* grid = gridScratch.Get(faces.pointCount);
    const Job job{pixels, stridePixels, depth, grid, width, height, mapping, &faces, &palette};
    constexpr float kFar = -std::numeric_limits<float>::infinity();

    threads = ThreadsToUse(threads);
    threads = std::min({threads, height, 256});
    if (threads == 1 || faceCount < 2) {
        PlaceOnGrid(job, 0, faces.pointCount, grid);
        std::fill(depth, depth + area, kFar);
        VisitFaces(faces, 0, faceCount, [&](std::int64_t row, int colour) {
            FillFace(job, {0, height}, row, colour);
        });
        return;
    }

    // The points go onto the grid, a share per thread. Then each thread sorts its share of the
    // faces, in order, into the bands of rows they reach; then each band is filled by one
    // thread from every share's list in share order, so a pixel sees its faces in run order
    // whatever the number of threads. Several bands per thread, taken as they come, keep the
    // threads busy where the model covers rows unevenly. The lists keep their memory for the
    // next redraw unless it has far fewer faces.
    const int bandRows = std::max(4, (height + 4 * threads - 1) / (4 * threads));
    const int bands = (height + bandRows - 1) / bandRows;
    const auto bandCount = static_cast<std::size_t>(bands);
    // The calling thread's; the workers reach them through this reference.
    thread_local std::vector<std::vector<std::uint64_t>> listScratch;
    thread_local std::int64_t listedFaces = 0;
    std::vector<std::vector<std::uint64_t>>& lists = listScratch;
    const std::size_t listCount = static_cast<std::size_t>(threads) * bandCount;
    if (lists.size() != listCount || faceCount < listedFaces / 4) {
        lists.clear();
        lists.resize(listCount);
    }
    listedFaces = faceCount;
    std::atomic<int> nextBand{0};
    RunTogether(threads, [&](int share, int shares, const auto& sync) {
        const auto s = static_cast<std::size_t>(share), n = static_cast<std::size_t>(shares);
        PlaceOnGrid(job, faces.pointCount * s / n, faces.pointCount * (s + 1) / n, grid);
        sync();

        const std::int64_t begin = faceCount * share / shares;
        const std::int64_t end = faceCount * (share + 1) / shares;
        std::vector<std::uint64_t>* own = lists.data() + s * bandCount;
        for (std::size_t b = 0; b < bandCount; ++b) own[b].clear();
        VisitFaces(faces, begin, end, [&](std::int64_t row, int colour) {
            LocatedFace face;
            if (LocateFace(job, row, face) == Reach::None) return;
            const std::uint64_t entry =
                static_cast<std::uint64_t>(row) * kFaceColours + static_cast<std::uint64_t>(colour);
            for (int b = face.box.minY / bandRows; b <= face.box.maxY / bandRows; ++b) {
                own[b].push_back(entry);
            }
        });
        sync();

        for (int b = nextBand++; b < bands; b = nextBand++) {
            const Rows rows{b * bandRows, std::min(height, (b + 1) * bandRows)};
            const auto w = static_cast<std::size_t>(width);
            std::fill(depth + static_cast<std::size_t>(rows.top) * w,
                      depth + static_cast<std::size_t>(rows.bottom) * w, kFar);
            for (std::size_t from = 0; from < n; ++from) {
                for (const std::uint64_t entry :
                     lists[from * bandCount + static_cast<std::size_t>(b)]) {
                    FillFace(job, rows, static_cast<std::int64_t>(entry / kFaceColours),
                             static_cast<int>(entry % kFaceColours));
                }
            }
        }
    });
}

}  // namespace polyknit
