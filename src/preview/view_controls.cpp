#include "preview/view_controls.h"

#include <cmath>
#include <string>

#include "preview/draw_preview.h"
#include "text/format.h"

namespace polyknit {

namespace {

// The multiplication sign U+00D7 and the degree sign U+00B0 in UTF-8.
constexpr const char* kTimes = "\xC3\x97";
constexpr const char* kDegree = "\xC2\xB0";

// Both pointer mappings divide by viewSize; a model without extent has none to map by.
bool HasViewSize(const AppState& state) {
    return state.scan.viewSize != 0 && std::isfinite(state.scan.viewSize);
}

// The nearest whole number, an exact half going to the even neighbour.
double RoundHalfEven(double v) {
    const double lower = std::floor(v);
    const double rest = v - lower;
    if (rest > 0.5) return lower + 1;
    if (rest < 0.5) return lower;
    return std::fmod(lower, 2) == 0 ? lower : lower + 1;
}

// 5 × the rounded fifth of `degrees`, kept within -180..180 (a pointer dragged beyond the
// surface reports points outside it).
int FiveDegreeStep(double degrees) {
    if (std::isnan(degrees)) return 0;
    const double a = 5 * RoundHalfEven(degrees / 5);
    if (a < -180) return -180;
    if (a > 180) return 180;
    return static_cast<int>(a);
}

}  // namespace

ViewAngles PointerAngles(const AppState& state, float x, float y) {
    const double size = PreviewViewSize(state);
    const double left = -size / 2;
    const double top = size / 2;
    const double h = static_cast<double>(x) - left;
    const double v = static_cast<double>(y) - top;
    return {FiveDegreeStep((h - size / 2) * 360 / size),
            FiveDegreeStep((v + size / 2) * (-360) / size)};
}

void SetViewAngles(AppState& state, Controls& controls, ViewAngles angles) {
    state.view.angles = angles;
    DrawPreview(state, controls);
}

bool TurnViewToward(AppState& state, Controls& controls, float x, float y) {
    if (!HasViewSize(state)) return false;
    const ViewAngles angles = PointerAngles(state, x, y);
    state.view.angles = angles;
    controls.SetScrollPositions(angles.horizontal, angles.vertical);
    DrawPreview(state, controls);
    return true;
}

void ResetView(AppState& state, Controls& controls) {
    state.view.angles = {};
    controls.SetScrollPositions(0, 0);
    DrawPreview(state, controls);
}

void ShowPointerAngles(const AppState& state, Controls& controls, float x, float y) {
    if (!HasViewSize(state)) return;
    const ViewAngles a = PointerAngles(state, x, y);
    std::string tip = "Rotate to: Y ";
    tip.append(kTimes).append(" ").append(PlainNumber(a.horizontal)).append(kDegree);
    tip.append(", X ").append(kTimes).append(" ").append(PlainNumber(a.vertical)).append(kDegree);
    controls.SetSurfaceToolTip(tip);
}

void SetPerspective(AppState& state, Controls& controls, bool on) {
    state.view.perspective = on;
    DrawPreview(state, controls);
}

}  // namespace polyknit
