// The view transform: a model vertex moved to the model's centre, turned by the two view
// angles and, in perspective, mapped through a fixed 45-degree angular projection.
#pragma once

#include <cmath>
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

// Maps a centred, turned point to surface coordinates (reads the view size).
SurfacePoint PerspectiveMap(const AppState& state, double x, double y, double z);

// The whole chain for one model vertex.
SurfacePoint ViewTransform(const AppState& state, double vx, double vy, double vz);

// The constants of the view transform for the present view state, worked out once so that a
// redraw applies the chain to many vertices without repeating them. ApplyView gives to the
// last bit what ViewTransform gives for the same state.
struct ViewSetup {
    Vec3 center;
    double cosY = 1, sinY = 0;  // turn about y by viewAngle[0]
    double cosX = 1, sinX = 0;  // turn about x by viewAngle[1]
    bool perspective = false;
    double eyeDistance = 0;  // d
    double angleScale = 0;   // k
};

ViewSetup PrepareView(const AppState& state);

// A vertex centred and turned, before the projection: the eye looks down -z (in perspective
// it stands at (0, 0, eyeDistance)).
struct TurnedPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

inline TurnedPoint TurnView(const ViewSetup& view, double vx, double vy, double vz) {
    double x = vx - view.center.x;
    double y = vy - view.center.y;
    double z = vz - view.center.z;
    // About y, then about x: the same expressions as RotatePoint.
    const double x1 = x * view.cosY + z * view.sinY;
    const double z1 = z * view.cosY - x * view.sinY;
    x = x1;
    z = z1;
    const double y2 = y * view.cosX - z * view.sinX;
    const double z2 = y * view.sinX + z * view.cosX;
    return {x, y2, z2};
}

inline SurfacePoint ProjectTurned(const ViewSetup& view, const TurnedPoint& p) {
    if (!view.perspective) return {p.x, p.y};
    const double depth = view.eyeDistance - p.z;
    return {view.angleScale * std::atan(p.x / depth), view.angleScale * std::atan(p.y / depth)};
}

inline SurfacePoint ApplyView(const ViewSetup& view, double vx, double vy, double vz) {
    return ProjectTurned(view, TurnView(view, vx, vy, vz));
}

}  // namespace polyknit
