// raster_bench: the preview's line rasterizers on their own, in nanoseconds per line.
//
//   raster_bench [SIZE]    (SIZE: the square image's side in pixels, 300 unless given)
//
// Draws prepared arrays of segments into a SIZE x SIZE image with the preview's user
// coordinate system (-1 .. 1 on both axes, y upward):
//   - the faces of a dense model: 1,000,000 and 100,000 small triangles as three lines each,
//     their corners within about two pixels of each other, as a model of that size gives on a
//     picture of this size;
//   - longer lines, tens of pixels;
//   - lines with one or both ends far off the picture, which take the clipping path.
// each plain (DrawSegments) and anti-aliased (DrawSmoothSegments). Each figure is the best of 5
// runs. Standard library and the core only.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "preview/line_raster.h"

namespace {

using polyknit::Segment;

std::vector<Segment> Triangles(std::size_t faces, double pixel, std::mt19937& random) {
    std::uniform_real_distribution<float> place(-0.9f, 0.9f);
    std::uniform_real_distribution<float> corner(static_cast<float>(-2 * pixel),
                                                 static_cast<float>(2 * pixel));
    std::vector<Segment> out;
    out.reserve(3 * faces);
    for (std::size_t f = 0; f < faces; ++f) {
        const float x = place(random), y = place(random);
        const float ax = x + corner(random), ay = y + corner(random);
        const float bx = x + corner(random), by = y + corner(random);
        out.push_back({x, y, ax, ay});
        out.push_back({ax, ay, bx, by});
        out.push_back({bx, by, x, y});
    }
    return out;
}

std::vector<Segment> Lines(std::size_t count, float from, float to, float length,
                           std::mt19937& random) {
    std::uniform_real_distribution<float> place(from, to);
    std::uniform_real_distribution<float> step(-length, length);
    std::vector<Segment> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float x = place(random), y = place(random);
        out.push_back({x, y, x + step(random), y + step(random)});
    }
    return out;
}

using Rasterizer = void (*)(std::uint32_t*, int, int, std::ptrdiff_t, const Segment*, std::size_t,
                            std::uint32_t, const polyknit::PixelMapping&);

void RunOne(const char* name, const std::vector<Segment>& segments, int size, Rasterizer draw) {
    std::vector<std::uint32_t> image(
        static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0xffffffff);
    const polyknit::PixelMapping mapping = polyknit::MapUserToPixels(-1, 1, 2, -2, size, size);
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        std::fill(image.begin(), image.end(), 0xffffffff);
        const auto start = std::chrono::steady_clock::now();
        draw(image.data(), size, size, size, segments.data(), segments.size(), 0xff000000, mapping);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::size_t inked = 0;
    for (std::uint32_t p : image) inked += p != 0xffffffff;
    std::printf("%-48s %9zu lines %9.2f ms %7.1f ns/line %8zu pixels inked\n", name,
                segments.size(), best * 1e3, best * 1e9 / static_cast<double>(segments.size()),
                inked);
}

void Run(const char* name, const std::vector<Segment>& segments, int size) {
    RunOne(name, segments, size, polyknit::DrawSegments);
    const std::string smooth = std::string(name) + ", anti-aliased";
    RunOne(smooth.c_str(), segments, size, polyknit::DrawSmoothSegments);
}

}  // namespace

int main(int argc, char** argv) {
    const int size = argc > 1 ? std::atoi(argv[1]) : 300;
    if (size <= 0 || size > 20000) {
        std::fprintf(stderr, "raster_bench: the image size must be 1 to 20000 pixels\n");
        return 2;
    }
    const double pixel = 2.0 / size;  // one pixel in user units
    std::mt19937 random(1);
    std::printf("image %d x %d\n", size, size);
    Run("1,000,000 faces (short lines)", Triangles(1000000, pixel, random), size);
    Run("100,000 faces (short lines)", Triangles(100000, pixel, random), size);
    Run("longer lines (up to 30 px)", Lines(1000000, -1, 1, static_cast<float>(30 * pixel), random),
        size);
    Run("one end or both far off", Lines(1000000, -1, 1, 1e6f, random), size);
    Run("wholly outside", Lines(1000000, 2, 50, 1, random), size);
    return 0;
}
