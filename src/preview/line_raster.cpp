#include "preview/line_raster.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

#include "state/thread_count.h"
#include "state/worker_threads.h"

namespace polyknit {

namespace {

struct Target {
    std::uint32_t* pixels;
    std::ptrdiff_t stride;
    std::uint32_t colour;
};

// The pixels from (x0, y0) to (x1, y1), both inside the image, by Bresenham's stepping: one
// pixel per step along the major axis, the minor offset at step i being the nearest integer
// to i * minor / major (halves rounded up). The walk always goes up the major axis, so a line
// and its reverse give the same pixels and an edge shared by two faces is covered exactly.
inline void DrawPixelLine(const Target& t, int x0, int y0, int x1, int y1) {
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const int adx = dx < 0 ? -dx : dx;
    const int ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const bool reverse = xMajor ? dx < 0 : dy < 0;
    const int startX = reverse ? x1 : x0;
    const int startY = reverse ? y1 : y0;
    // The minor direction as seen walking up the major axis.
    const bool minorDown = xMajor ? ((dy < 0) != reverse) : ((dx < 0) != reverse);
    const std::int64_t major = xMajor ? adx : ady;
    const std::int64_t minor = xMajor ? ady : adx;
    const std::ptrdiff_t majorStep = xMajor ? 1 : t.stride;
    const std::ptrdiff_t minorUnit = xMajor ? t.stride : 1;
    const std::ptrdiff_t minorStep = minorDown ? -minorUnit : minorUnit;

    std::uint32_t* p = t.pixels + static_cast<std::ptrdiff_t>(startY) * t.stride + startX;
    *p = t.colour;
    // e = 2 * minor * i + major - 2 * major * offset, kept in [0, 2 * major).
    std::int64_t e = major;
    const std::int64_t twoMinor = 2 * minor;
    const std::int64_t twoMajor = 2 * major;
    for (std::int64_t n = major; n > 0; --n) {
        p += majorStep;
        e += twoMinor;
        if (e >= twoMajor) {
            e -= twoMajor;
            p += minorStep;
        }
        *p = t.colour;
    }
}

// The pixel index of a clipped coordinate in [0, limit]: the far edge belongs to the last
// pixel, and anything below 0 (rounding of the clip) or not a number to the first.
inline int PixelIndex(double v, int limit) {
    if (v >= limit) return limit - 1;
    if (v > 0) return static_cast<int>(v);
    return 0;
}

// The part of the segment from (x0, y0) along (dx, dy) that lies in [0, w] x [0, h], as the
// parameters t0 <= t1 in [0, 1] of its ends (Liang-Barsky). False when nothing lies inside.
bool ClipParameters(double x0, double y0, double dx, double dy, double w, double h, double& t0,
                    double& t1) {
    t0 = 0;
    t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0, w - x0, y0, h - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
    }
    return true;
}

inline bool InBox(double x, double y, double w, double h) {
    return x >= 0 && x <= w && y >= 0 && y <= h;
}

inline double Clamp(double v, double limit) { return v < 0 ? 0 : (v > limit ? limit : v); }

// Clips the segment (x0,y0)-(x1,y1) to [0, w] x [0, h] in place; false when nothing of it lies
// inside or an end point is not finite. Done in double before any conversion to integers, so
// far-off points cost no more than near ones and nothing overflows. The clipping starts from the
// end nearer the image and takes the far end's crossing from the clipped near end, so a far-off
// end does not drown the image's small numbers; which end is nearer does not depend on the
// segment's direction, so a line and its reverse keep the same ends.
bool ClipToImage(int width, int height, double& x0, double& y0, double& x1, double& y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
        return false;
    }
    const double w = width;
    const double h = height;
    const double d0 = std::max(std::abs(x0 - w / 2), std::abs(y0 - h / 2));
    const double d1 = std::max(std::abs(x1 - w / 2), std::abs(y1 - h / 2));
    if (d1 < d0 || (d1 == d0 && (x1 < x0 || (x1 == x0 && y1 < y0)))) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    double t0, t1;
    if (!InBox(x0, y0, w, h)) {
        if (!ClipParameters(x0, y0, x1 - x0, y1 - y0, w, h, t0, t1)) return false;
        const double ex = x0 + t0 * (x1 - x0);
        const double ey = y0 + t0 * (y1 - y0);
        x0 = Clamp(ex, w);
        y0 = Clamp(ey, h);
    }
    if (!InBox(x1, y1, w, h)) {
        // From a start inside the box this cannot fail; should rounding say otherwise, the
        // start alone is drawn.
        if (!ClipParameters(x0, y0, x1 - x0, y1 - y0, w, h, t0, t1)) t1 = 0;
        const double ex = x0 + t1 * (x1 - x0);
        const double ey = y0 + t1 * (y1 - y0);
        x1 = Clamp(ex, w);
        y1 = Clamp(ey, h);
    }
    return true;
}

// Clips the segment (x0,y0)-(x1,y1) to [0, w] x [0, h] and draws what is left.
void DrawClipped(const Target& t, int width, int height, double x0, double y0, double x1,
                 double y1) {
    if (!ClipToImage(width, height, x0, y0, x1, y1)) return;
    DrawPixelLine(t, PixelIndex(x0, width), PixelIndex(y0, height), PixelIndex(x1, width),
                  PixelIndex(y1, height));
}

// `colour` over `under` by a coverage of alpha / 255, each channel rounded to the nearest: two
// channels at a time, each in 16 bits of a 32-bit word.
inline std::uint32_t Blend(std::uint32_t under, std::uint32_t colour, std::uint32_t alpha) {
    const std::uint32_t rest = 255 - alpha;
    const auto mix = [&](std::uint32_t a, std::uint32_t b) {
        std::uint32_t v = a * alpha + b * rest + 0x00800080u;
        return ((v + ((v >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    };
    return mix(colour & 0x00ff00ffu, under & 0x00ff00ffu) |
           mix((colour >> 8) & 0x00ff00ffu, (under >> 8) & 0x00ff00ffu) << 8;
}

// The smooth line between two points inside [0, w] x [0, h]: one step per pixel along the major
// axis, over the pixels the plain line's ends lie on; at each step the line's minor coordinate
// at the pixel's centre line shares a whole pixel's coverage between the two pixels whose
// centres it falls between (Xiaolin Wu's weighting, without shortening the ends). The walk
// always goes up the major axis from the lower end, so a line and its reverse give the same
// pixels. The minor coordinate steps in fixed point with 32 fractional bits: exact on a row or
// column of centres, and within 2^-20 pixel of the line over the longest image.
// Only the rows rowBegin .. rowEnd - 1 are written; the line's pixels there are the same
// whatever the rows, so bands of rows drawn apart give the whole picture.
void DrawSmoothLine(const Target& t, int width, int height, double x0, double y0, double x1,
                    double y1, int rowBegin, int rowEnd) {
    // Written as selections rather than swaps: the compiler can make them without branches,
    // whose outcome is a coin toss for a model's many small lines.
    const bool xMajor = std::abs(x1 - x0) >= std::abs(y1 - y0);
    const double a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;  // major, minor
    const double a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
    const bool reverse = a1 < a0;
    const double lowA = reverse ? a1 : a0, lowB = reverse ? b1 : b0;
    const double highA = reverse ? a0 : a1, highB = reverse ? b0 : b1;
    const int majorLimit = xMajor ? width : height;
    const int minorLimit = xMajor ? height : width;
    const std::ptrdiff_t majorStep = xMajor ? 1 : t.stride;
    const std::ptrdiff_t minorStep = xMajor ? t.stride : 1;
    // The ends lie in [0, limit]: the far edge belongs to the last pixel.
    const int first = std::min(static_cast<int>(lowA), majorLimit - 1);
    const int last = std::min(static_cast<int>(highA), majorLimit - 1);
    const double run = highA - lowA;
    const double slope = (highB - lowB) / (run > 0 ? run : 1);  // -1 .. 1
    // Centres lie at k + 0.5: the coverage goes to k and k + 1 for a minor coordinate in
    // [k + 0.5, k + 1.5). m is that coordinate less 0.5, at least -1 and at most the limit
    // (the first centre line lies within half a pixel of the line's end): offset by 2 to round
    // a positive number.
    constexpr double kOne = 4294967296.0;  // 2^32
    const double m0 = lowB + (first + 0.5 - lowA) * slope - 0.5;
    std::int64_t m = static_cast<std::int64_t>((m0 + 2) * kOne + 0.5) - 2 * (std::int64_t{1} << 32);
    const std::int64_t step =
        static_cast<std::int64_t>((slope + 2) * kOne + 0.5) - 2 * (std::int64_t{1} << 32);
    // The rows written: along a column the steps themselves, across them the pixels' rows.
    int from = first;
    int to = last;
    int minorBegin = 0;
    int minorEnd = minorLimit;
    if (xMajor) {
        minorBegin = std::max(0, rowBegin);
        minorEnd = std::min(minorLimit, rowEnd);
    } else {
        from = std::max(first, rowBegin);
        to = std::min(last, rowEnd - 1);
        m += static_cast<std::int64_t>(from - first) * step;
    }
    std::uint32_t* column = t.pixels + static_cast<std::ptrdiff_t>(from) * majorStep;
    for (int i = from; i <= to; ++i, column += majorStep, m += step) {
        const auto k = static_cast<int>(m >> 32);
        const auto upper = static_cast<std::uint32_t>(
            ((static_cast<std::uint64_t>(m) & 0xffffffffu) * 255 + 0x80000000u) >> 32);
        std::uint32_t* p = column + static_cast<std::ptrdiff_t>(k) * minorStep;
        if (k >= minorBegin && k < minorEnd) *p = Blend(*p, t.colour, 255 - upper);
        if (k + 1 >= minorBegin && k + 1 < minorEnd) {
            p[minorStep] = Blend(p[minorStep], t.colour, upper);
        }
    }
}

// The smooth lines of `segments` that reach the rows rowBegin .. rowEnd - 1, drawn there only.
void DrawSmoothRows(const Target& target, int width, int height, const Segment* segments,
                    std::size_t count, const PixelMapping& mapping, int rowBegin, int rowEnd) {
    const double w = width;
    const double h = height;
    // A line's pixels lie within a pixel of its ends' rows: lines wholly above or below the
    // band are passed over before any stepping.
    const double bandTop = rowBegin - 1;
    const double bandBottom = rowEnd + 1;
    const bool whole = rowBegin <= 0 && rowEnd >= height;
    for (std::size_t i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        double x0 = (static_cast<double>(s.x1) - mapping.left) * mapping.scaleX;
        double y0 = (static_cast<double>(s.y1) - mapping.top) * mapping.scaleY;
        double x1 = (static_cast<double>(s.x2) - mapping.left) * mapping.scaleX;
        double y1 = (static_cast<double>(s.y2) - mapping.top) * mapping.scaleY;
        if (!whole && ((y0 < bandTop && y1 < bandTop) || (y0 > bandBottom && y1 > bandBottom)))
            continue;
        if (x0 >= 0 && x0 < w && y0 >= 0 && y0 < h && x1 >= 0 && x1 < w && y1 >= 0 && y1 < h) {
            DrawSmoothLine(target, width, height, x0, y0, x1, y1, rowBegin, rowEnd);
        } else if (ClipToImage(width, height, x0, y0, x1, y1)) {
            DrawSmoothLine(target, width, height, x0, y0, x1, y1, rowBegin, rowEnd);
        }
    }
}

}  // namespace

PixelMapping MapUserToPixels(double left, double top, double width, double height, int imageWidth,
                             int imageHeight) {
    if (width == 0 || !std::isfinite(width)) width = 1;
    if (height == 0 || !std::isfinite(height)) height = 1;
    PixelMapping m;
    m.left = left;
    m.top = top;
    m.scaleX = imageWidth / width;
    m.scaleY = imageHeight / height;
    return m;
}

void DrawSegments(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stridePixels,
                  const Segment* segments, std::size_t count, std::uint32_t colour,
                  const PixelMapping& mapping) {
    if (pixels == nullptr || segments == nullptr || width <= 0 || height <= 0) return;
    const Target target{pixels, stridePixels, colour};
    const double w = width;
    const double h = height;
    const double left = mapping.left;
    const double top = mapping.top;
    const double sx = mapping.scaleX;
    const double sy = mapping.scaleY;
    for (std::size_t i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        const double x0 = (static_cast<double>(s.x1) - left) * sx;
        const double y0 = (static_cast<double>(s.y1) - top) * sy;
        const double x1 = (static_cast<double>(s.x2) - left) * sx;
        const double y1 = (static_cast<double>(s.y2) - top) * sy;
        // The common case: both ends inside (a comparison with a NaN is false, so such a
        // segment goes the careful way).
        if (x0 >= 0 && x0 < w && y0 >= 0 && y0 < h && x1 >= 0 && x1 < w && y1 >= 0 && y1 < h) {
            DrawPixelLine(target, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                          static_cast<int>(y1));
        } else {
            DrawClipped(target, width, height, x0, y0, x1, y1);
        }
    }
}

void DrawSmoothSegments(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stridePixels,
                        const Segment* segments, std::size_t count, std::uint32_t colour,
                        const PixelMapping& mapping) {
    if (pixels == nullptr || segments == nullptr || width <= 0 || height <= 0) return;
    DrawSmoothRows(Target{pixels, stridePixels, colour}, width, height, segments, count, mapping, 0,
                   height);
}

void DrawSmoothRuns(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stridePixels,
                    const SegmentRun* runs, std::size_t runCount, const PixelMapping& mapping,
                    int threads) {
    if (pixels == nullptr || runs == nullptr || width <= 0 || height <= 0) return;
    threads = ThreadsToUse(threads);
    std::size_t total = 0;
    for (std::size_t r = 0; r < runCount; ++r) total += runs[r].count;
    // Bands of rows, one per thread, each drawn by its thread with every run in order; a
    // thread is worth starting only for some thousands of lines.
    const int bands = std::clamp(static_cast<int>(total / 4096), 1, std::min(threads, height));
    const auto drawBand = [&](int band) {
        const int rowBegin = static_cast<int>(static_cast<std::int64_t>(height) * band / bands);
        const int rowEnd = static_cast<int>(static_cast<std::int64_t>(height) * (band + 1) / bands);
        for (std::size_t r = 0; r < runCount; ++r) {
            if (runs[r].segments == nullptr) continue;
            DrawSmoothRows(Target{pixels, stridePixels, runs[r].colour}, width, height,
                           runs[r].segments, runs[r].count, mapping, rowBegin, rowEnd);
        }
    };
    ThreadGroup workers;
    for (int band = 1; band < bands; ++band) {
        try {
            workers.Start([&drawBand, band] { drawBand(band); });
        } catch (const std::system_error&) {
            drawBand(band);  // no thread to be had: drawn here
        }
    }
    drawBand(0);
    workers.Wait();
}

}  // namespace polyknit
