// The shaded picture as the core hands it to the drawing surface: the turned points of the pool
// vertices the faces use and the runs of corner rows that make the faces, so that the surface
// fills them straight from the core's tables without a copy per face.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state/app_state.h"

namespace polyknit {

// The colour a face is filled in, before its light: the meaning of the wireframe's black and
// grey lines.
enum class FaceColour : std::uint8_t {
    Plain,  // a shown mesh (the wireframe's black)
    Grey,   // a mesh shown greyed beside the selected one (the wireframe's grey)
};

// A pool vertex after the view transform.
struct ShadedPoint {
    float x, y;      // on the surface, in its user coordinates (as the wireframe's line ends)
    float nearness;  // larger is nearer the eye; affine across a face on the surface:
                     // the turned z, or in perspective 1 / (eyeDistance - z)
    float eyeX, eyeY, eyeZ;  // centred and turned, before any projection (the eye looks down -z)
};

// A stretch of corner rows filled in one colour: the faces of one shown mesh.
struct ShadedRun {
    std::int64_t first;  // its first corner row
    std::int64_t end;    // one past its last (first + 3 x its faces)
    FaceColour colour;
};

// Each face is three consecutive corner rows of a run; a corner's vertex id indexes `points`.
// Every point is set, those of vertices no face uses to anything (they are turned to pixels with
// the rest and then never read). A face with a point that is not finite is left out.
struct ShadedFaces {
    const ShadedPoint* points = nullptr;
    std::size_t pointCount = 0;
    const CornerRow* corners = nullptr;
    const ShadedRun* runs = nullptr;
    std::size_t runCount = 0;
    // The head light comes from the eye: along +z in the orthographic view, from the point
    // (0, 0, eyeDistance) in perspective.
    bool perspective = false;
    double eyeDistance = 0;
};

}  // namespace polyknit
