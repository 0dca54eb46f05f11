// The view transform: a model vertex moved to the model's centre, turned by the two view
// angles and, in perspective, mapped through a fixed 45-degree angular projection.
#pragma once

#include <string_view>

#include "state/app_state.h"

namespace polyknit {

struct SurfacePoint {
    double x = 0;
    double y = 0;
};

// Turns (x, y, z) in place by `angle` degrees about `axis` ("x", "y" or "z"; any other text
// leaves the point as it is).
void RotatePoint(double& x, double& y, double& z, double angle, std::string_view axis);

// Maps a centred, turned point to surface coordinates (reads viewSize and pi).
SurfacePoint PerspectiveMap(const AppState& state, double x, double y, double z);

// The whole chain for one model vertex.
SurfacePoint ViewTransform(const AppState& state, double vx, double vy, double vz);

}  // namespace polyknit
