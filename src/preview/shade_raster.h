// The rasterizer of the shaded preview: every face filled in one flat colour, lit from the eye,
// the nearest face winning each pixel through a z-buffer; drawn straight into a 32-bit image.
//
// A pixel is covered by a face when its centre (i + 0.5, j + 0.5) lies inside the face, with
// the top-left rule for centres on an edge: of two faces on either side of a shared edge
// exactly one takes such a pixel, so a closed mesh shows no crack and no pixel is filled twice
// by faces of one surface. Pixel coordinates are those of the line rasterizer (PixelMapping).
#pragma once

#include <cstddef>
#include <cstdint>

#include "preview/line_raster.h"
#include "state/shaded_faces.h"

namespace polyknit {

// The light of a face: kShadeAmbient for a face seen edge-on, rising with the cosine of the
// angle between the face's normal (either side) and the direction to the eye to 1 for a face
// that faces the eye.
constexpr double kShadeAmbient = 0.3;

// The pixel (0xffRRGGBB) of a face of `colour` whose normal makes an angle of cosine
// `facing` (0 .. 1, clamped) with the direction to the eye.
std::uint32_t ShadedPixel(FaceColour colour, double facing);

// Fills the faces into the image of width x height pixels whose rows lie stridePixels apart,
// over what it holds. Nearer wins (larger nearness); of faces equally near, the first in run
// order. A face with a point that is not finite is left out; a face of no area on the image
// fills nothing; whatever lies outside the image is clipped. `threads` threads share the work
// (0 or less: one per hardware thread), each filling its own bands of rows; the pixels do not
// depend on their number. Allocates the z-buffer and the bands' face lists per call, nothing
// per face. Images wider or higher than kShadeMaxSide pixels are left as they are.
constexpr int kShadeMaxSide = 1 << 18;
void RasterizeShaded(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stridePixels,
                     const PixelMapping& mapping, const ShadedFaces& faces, int threads);

}  // namespace polyknit
