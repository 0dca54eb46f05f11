/*
 * Turns model vertices about the model's centre and maps them to surface coordinates, either flat
 * or in perspective. ViewTransform works out the sines, cosines and perspective constants at each
 * call, while PrepareView gathers them once in a ViewSetup. Both rest on Radians and
 * PerspectiveConstants, so a change there reaches both.
 */
#include "preview/view_transform.h"

namespace polyknit {

namespace {

// The circle constant (4 × arctan 1).
constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) { return degrees * kPi / 180; }

struct Perspective {
    double eyeDistance;
    double angleScale;
};

// The eye distance and angle scale of the 45-degree view for the preview's view size: the
// eye sees the half width viewSize / 2 at 22.5 degrees off the axis.
Perspective PerspectiveConstants(const AppState& state) {
    const double half = (45 * kPi / 180) / 2;
    const double halfSize = PreviewViewSize(state) / 2;
    const double d = halfSize / std::tan(half);
    // The scale maps a point at z = 0 on the edge of the view back onto that edge: for a half size
    // of 100, d is about 241.4 and the scale 100 / 0.3927, about 254.6.
    return {d, halfSize / std::atan(halfSize / d)};
}

}  // namespace

void RotatePoint(double& x, double& y, double& z, double angle, std::string_view axis) {
    const double theta = Radians(angle);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Each new coordinate needs both old ones, so the old values are kept before the first is
    // overwritten.
    const double ox = x, oy = y, oz = z;
    if (axis == "x") {
        y = oy * c - oz * s;
        z = oy * s + oz * c;
    } else if (axis == "y") {
        x = ox * c + oz * s;
        z = oz * c - ox * s;
    } else if (axis == "z") {
        x = ox * c - oy * s;
        y = ox * s + oy * c;
    }
}

SurfacePoint PerspectiveMap(const AppState& state, double x, double y, double z) {
    const Perspective p = PerspectiveConstants(state);
    // A larger z is nearer the eye: the depth shrinks and the point lands further from the middle.
    const double depth = p.eyeDistance - z;
    return {p.angleScale * std::atan(x / depth), p.angleScale * std::atan(y / depth)};
}

ViewSetup PrepareView(const AppState& state) {
    ViewSetup view;
    view.center = state.scan.center;
    const double yTurn = Radians(state.view.angles.horizontal);
    const double xTurn = Radians(state.view.angles.vertical);
    view.cosY = std::cos(yTurn);
    view.sinY = std::sin(yTurn);
    view.cosX = std::cos(xTurn);
    view.sinX = std::sin(xTurn);
    view.perspective = state.view.perspective;
    if (view.perspective) {
        const Perspective p = PerspectiveConstants(state);
        view.eyeDistance = p.eyeDistance;
        view.angleScale = p.angleScale;
    }
    return view;
}

SurfacePoint ViewTransform(const AppState& state, double vx, double vy, double vz) {
    double x = vx - state.scan.center.x;
    double y = vy - state.scan.center.y;
    double z = vz - state.scan.center.z;
    // Turns do not commute: y must come before x here, as in TurnView, or the two paths would
    // differ.
    RotatePoint(x, y, z, state.view.angles.horizontal, "y");
    RotatePoint(x, y, z, state.view.angles.vertical, "x");
    if (state.view.perspective) return PerspectiveMap(state, x, y, z);
    return {x, y};
}

}  // namespace polyknit
