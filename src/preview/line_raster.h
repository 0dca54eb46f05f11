// The line rasterizers of the wireframe preview: 1-pixel lines, plain or anti-aliased, drawn
// straight into a 32-bit image and clipped to it.
//
// Pixel (i, j) covers [i, i+1) x [j, j+1) of the image's pixel coordinates, so a point lands
// on the pixel its coordinates round down to. The image is a closed square: its right and
// bottom edges (x = width, y = height) belong to the last column and row, so the whole visible
// range of the user coordinate system, edges included, can be drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state/controls.h"

namespace polyknit {

// From the surface's user coordinates to the image's pixel coordinates:
// pixel x = (user x - left) * scaleX, pixel y = (user y - top) * scaleY.
struct PixelMapping {
    double left = 0;    // user x of the image's left edge
    double top = 0;     // user y of the image's top edge
    double scaleX = 1;  // pixels per user unit, left to right
    double scaleY = 1;  // pixels per user unit, top to bottom; negative when y grows upward
};

// The mapping of a user coordinate system (left and top edge, width and height, a negative
// height meaning y grows upward) onto an image of imageWidth x imageHeight pixels. A width or
// height that is 0 or not finite counts as 1, as the drawing surface takes it.
PixelMapping MapUserToPixels(double left, double top, double width, double height, int imageWidth,
                             int imageHeight);

// Draws each segment, mapped by `mapping`, as a 1-pixel line of `colour` into the image of
// width x height pixels whose rows lie stridePixels apart, in the order given (later lines
// cover earlier ones). Both end pixels are drawn; a zero-length segment draws its one pixel; a
// segment with an end point that is not finite is left out; whatever lies outside the image is
// clipped. A line and its reverse give the same pixels. No allocation.
void DrawSegments(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stridePixels,
                  const Segment* segments, std::size_t count, std::uint32_t colour,
                  const PixelMapping& mapping);

// DrawSegments with anti-aliasing: each line one pixel wide, blended over the picture. Along
// the longer axis it steps over the same pixels as the plain line; at each step a whole pixel of
// coverage is shared between the two pixels across the line whose centres the line passes
// between, by its distance from each (Xiaolin Wu's weighting), so a line through pixel centres
// along a row or column gives exactly the plain line. Channels (alpha too) are blended as
// colour x coverage + picture x (1 - coverage), coverage in 255ths. Same mapping, clipping and
// leaving out as DrawSegments; a line and its reverse give the same pixels. No allocation.
void DrawSmoothSegments(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stridePixels,
                        const Segment* segments, std::size_t count, std::uint32_t colour,
                        const PixelMapping& mapping);

// Lines of one colour, drawn in turn.
struct SegmentRun {
    const Segment* segments = nullptr;
    std::size_t count = 0;
    std::uint32_t colour = 0;
};

// DrawSmoothSegments for each run in order, `threads` threads (0 or less: one per hardware
// thread) each drawing every run into its own band of rows: the pixels are those of the runs
// drawn one after the other on one thread, whatever the number of threads.
void DrawSmoothRuns(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stridePixels,
                    const SegmentRun* runs, std::size_t runCount, const PixelMapping& mapping,
                    int threads);

}  // namespace polyknit
