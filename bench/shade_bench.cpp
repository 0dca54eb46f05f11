// shade_bench: the preview's full redraw of a large model, shaded and as a wireframe.
//
//   shade_bench [FACES]    (FACES: the model's faces, about 1,000,000 unless given)
//
// Builds a closed torus of FACES triangles in memory, its vertices shared as a real mesh shares
// them (each vertex text once in the pool, six faces about each), and times DrawPreview with a
// surface that draws as the window's does: the shaded view filled by RasterizeShaded, the
// wireframe's lines drawn by DrawSegments, or anti-aliased by DrawSmoothSegments. Each figure is
// the best of 5 redraws; "fill" is the part spent inside the surface's call, the rest is the view
// transform and the hand-over. Standard library and the core only.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "preview/draw_preview.h"
#include "preview/line_raster.h"
#include "preview/shade_raster.h"
#include "state/app_state.h"
#include "torus_model.h"

namespace {

using Clock = std::chrono::steady_clock;
using polyknit::AppState;

constexpr double kTarget = 0.100;  // seconds: a redraw at interactive speed

using polyknit::bench::Torus;

// A surface of size x size pixels that draws as the window's does, timing its own part.
class BenchSurface : public polyknit::Controls {
  public:
    BenchSurface(int size, double viewSize, int threads, bool smooth)
        : size_(size),
          threads_(threads),
          smooth_(smooth),
          mapping_(polyknit::MapUserToPixels(-viewSize / 2, viewSize / 2, viewSize, -viewSize, size,
                                             size)),
          image_(static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) {}

    double fill = 0;  // seconds inside the drawing calls since the last clear
    std::size_t Inked() const {
        return static_cast<std::size_t>(std::count_if(image_.begin(), image_.end(),
                                                      [](std::uint32_t p) { return p != kPaper; }));
    }

    void SetMessage(const std::string&) override {}
    void SetProgress(float) override {}
    void SetInputSummary(const std::string&) override {}
    void SetOutputSummary(const std::string&) override {}
    void ClearSurface() override {
        const auto start = Clock::now();
        std::fill(image_.begin(), image_.end(), kPaper);
        fill = std::chrono::duration<double>(Clock::now() - start).count();
    }
    void DrawSegments(const polyknit::Segment* segments, std::size_t count,
                      polyknit::LineColour colour) override {
        const auto start = Clock::now();
        const std::uint32_t rgb = colour == polyknit::LineColour::Grey ? 0xff808080u : 0xff000000u;
        if (smooth_) {
            polyknit::DrawSmoothSegments(image_.data(), size_, size_, size_, segments, count, rgb,
                                         mapping_);
        } else {
            polyknit::DrawSegments(image_.data(), size_, size_, size_, segments, count, rgb,
                                   mapping_);
        }
        fill += std::chrono::duration<double>(Clock::now() - start).count();
    }
    void DrawShadedFaces(const polyknit::ShadedFaces& faces) override {
        const auto start = Clock::now();
        polyknit::RasterizeShaded(image_.data(), size_, size_, size_, mapping_, faces, threads_);
        fill += std::chrono::duration<double>(Clock::now() - start).count();
    }

  private:
    static constexpr std::uint32_t kPaper = 0xffffffff;
    int size_;
    int threads_;
    bool smooth_;
    polyknit::PixelMapping mapping_;
    std::vector<std::uint32_t> image_;
};

struct Timing {
    double total;
    double fill;
    std::size_t inked;
};

Timing BestOf5(const AppState& state, int size, int threads, bool smooth) {
    BenchSurface surface(size, polyknit::PreviewViewSize(state), threads, smooth);
    Timing best{1e300, 0, 0};
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        polyknit::DrawPreview(state, surface);
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        if (took < best.total) best = {took, surface.fill, 0};
    }
    best.inked = surface.Inked();
    return best;
}

// Prints the figure and gives the redraw's time in seconds.
double Report(const char* what, const AppState& state, int size, int threads, bool smooth = false) {
    const Timing t = BestOf5(state, size, threads, smooth);
    std::printf("%-26s %5d px %3d thr %9.2f ms  (fill %8.2f ms)  %8zu px inked  %s\n", what, size,
                threads, t.total * 1e3, t.fill * 1e3, t.inked,
                t.total < kTarget ? "under 100 ms" : "OVER 100 ms");
    return t.total;
}

}  // namespace

int main(int argc, char** argv) {
    const long faces = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (faces < 8 || faces > 100000000) {
        std::fprintf(stderr, "shade_bench: FACES must be 8 to 100,000,000\n");
        return 2;
    }
    // A ring of quads twice as long around as across: around x across x 2 = faces.
    const int across =
        std::max(2, static_cast<int>(std::lround(std::sqrt(static_cast<double>(faces) / 4))));
    const int around = std::max(2, static_cast<int>(faces / (2L * across)));
    const auto built = Clock::now();
    AppState state = Torus(around, across);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf(
        "torus of %lld faces, %zu vertices (built in %.0f ms); %u hardware threads\n",
        static_cast<long long>(state.scan.MeshCount() > 0 ? state.scan.meshes[0].faceCount : 0),
        state.scan.pool.Size() - 1,
        std::chrono::duration<double>(Clock::now() - built).count() * 1e3, cores);
    const int all = static_cast<int>(cores);
    double slowest = 0;  // of the shaded redraws on every hardware thread
    for (const bool perspective : {false, true}) {
        state.view.perspective = perspective;
        state.view.shaded = true;
        for (const int size : {1000, 1600}) {
            for (const int threads : {1, all}) {
                const double took =
                    Report(perspective ? "shaded, perspective" : "shaded", state, size, threads);
                if (threads == all) slowest = std::max(slowest, took);
            }
        }
    }
    state.view.perspective = false;
    state.view.shaded = false;
    for (const int size : {1000, 1600}) {
        Report("wireframe", state, size, 1);
        Report("wireframe, anti-aliased", state, size, 1, true);
    }
    std::printf("shaded redraw on %d threads: at most %.1f ms, the 100 ms target %s\n", all,
                slowest * 1e3, slowest < kTarget ? "holds" : "is missed");
    return 0;
}
