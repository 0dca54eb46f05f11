// A 32-bit image for the rasterizer tests, with guard pixels around it: every row is followed
// by kPad guard pixels and the last row by kPad more, so a write past the right edge or below
// the last row shows up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace polyknit::test {

using Pixel = std::pair<int, int>;  // (x, y)
using PixelSet = std::set<Pixel>;

inline constexpr std::uint32_t kPaper = 0xffffffff;
inline constexpr std::uint32_t kGuard = 0xdeadbeef;
inline constexpr int kPad = 3;

class GuardedImage {
  public:
    GuardedImage(int width, int height)
        : width_(width),
          height_(height),
          stride_(width + kPad),
          memory_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height) + kPad,
                  kGuard) {
        Clear();
    }

    std::uint32_t& At(int x, int y) { return memory_[static_cast<std::size_t>(y * stride_ + x)]; }
    const std::vector<std::uint32_t>& Memory() const { return memory_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The pixels that are not paper.
    PixelSet Lit() {
        PixelSet lit;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (At(x, y) != kPaper) lit.insert({x, y});
            }
        }
        return lit;
    }

    // True while nothing outside the image was written.
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < memory_.size(); ++i) {
            const bool guard =
                static_cast<int>(i % static_cast<std::size_t>(stride_)) >= width_ ||
                i >= static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_);
            if (guard && memory_[i] != kGuard) return false;
        }
        return true;
    }

    // Paper again, the guards as they are.
    void Clear() {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) At(x, y) = kPaper;
        }
    }

  protected:
    int width_, height_, stride_;
    std::vector<std::uint32_t> memory_;
};

}  // namespace polyknit::test
