/*
 * Changes the angles, zoom and middle of the shown part held in state.view, then has the preview
 * drawn from them. Where zoom or pan may change, ShowViewScale runs between the change and the
 * drawing, because it reads the new values. The pointer mapping and the scale both take their size
 * from ShownSize, so a pointer position and the drawn part agree at each magnification.
 * SetViewAngles takes its angles as given and leaves the scroll positions alone, while TurnViewTo
 * wraps them and moves the positions too.
 */
#include "preview/view_controls.h"

#include <algorithm>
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
    // 2.5 gives 2 and 3.5 gives 4; for -2.5 the floor is -3, which is odd, so the result is -2.
    return std::fmod(lower, 2) == 0 ? lower : lower + 1;
}

// 5 × the rounded fifth of `degrees`, kept within -180..180 (a pointer dragged beyond the
// surface reports points outside it).
int FiveDegreeStep(double degrees) {
    // NaN would pass both comparisons below and reach the cast to int, which is undefined for it.
    if (std::isnan(degrees)) return 0;
    // 13 degrees give 2.6, rounded to 3, so 15. The limits are applied before the cast, so a huge
    // value cannot overflow the int.
    const double a = 5 * RoundHalfEven(degrees / 5);
    if (a < -180) return -180;
    if (a > 180) return 180;
    return static_cast<int>(a);
}

// The side of the shown part in surface units.
double ShownSize(const AppState& state) { return PreviewViewSize(state) / state.view.zoom; }

// An angle brought into -180..180 as a full turn wraps.
int WrapAngle(int degrees) {
    // The remainder keeps the sign of `degrees`, so one correction is enough: -190 becomes 170,
    // and 540 becomes 180. Both -180 and 180 stay as they are.
    int a = degrees % 360;
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return a;
}

}  // namespace

ViewAngles PointerAngles(const AppState& state, float x, float y) {
    const double size = ShownSize(state);
    const double left = state.view.panX - size / 2;
    const double top = state.view.panY + size / 2;
    // With a size of 200 and no pan, the point (50, 50) has h = 150 and v = -50, which gives 90
    // degrees horizontally and -90 vertically: y grows upwards, the vertical angle downwards.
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
    ShowWholeSurface(state.view);
    controls.SetScrollPositions(0, 0);
    ShowViewScale(state, controls);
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

void SetShaded(AppState& state, Controls& controls, bool on) {
    state.view.shaded = on;
    DrawPreview(state, controls);
}

void TurnViewTo(AppState& state, Controls& controls, ViewAngles angles) {
    angles = {WrapAngle(angles.horizontal), WrapAngle(angles.vertical)};
    // Compared after wrapping, so a drag that comes to the present angles costs no redraw.
    if (angles == state.view.angles) return;
    state.view.angles = angles;
    controls.SetScrollPositions(angles.horizontal, angles.vertical);
    DrawPreview(state, controls);
}

void ZoomView(AppState& state, Controls& controls, double factor, float x, float y) {
    // Written as a negated comparison so that NaN is turned away too.
    if (!(factor > 0) || !std::isfinite(factor)) return;
    const double zoom = std::clamp(state.view.zoom * factor, kMinZoom, kMaxZoom);
    // The ratio really reached after the limits: from 800, a factor of 2 stops at 1000 and gives
    // 1.25. Moving the middle by `factor` instead would shift the point under the pointer.
    const double applied = zoom / state.view.zoom;
    if (applied == 1) return;
    // The point under the pointer keeps its place: the middle moves toward it.
    state.view.panX = x - (x - state.view.panX) / applied;
    // With panY 0, y 10 and a ratio of 2 the middle moves to 5: its distance to the pointer halves
    // just as the shown side does.
    state.view.panY = y - (y - state.view.panY) / applied;
    state.view.zoom = zoom;
    ShowViewScale(state, controls);
    DrawPreview(state, controls);
}

void PanView(AppState& state, Controls& controls, double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) return;
    // The middle moves against the drag, which makes the content follow it. A NaN let through here
    // would stay in the pan.
    state.view.panX -= dx;
    state.view.panY -= dy;
    ShowViewScale(state, controls);
    DrawPreview(state, controls);
}

void FitView(AppState& state, Controls& controls) {
    ShowWholeSurface(state.view);
    ShowViewScale(state, controls);
    DrawPreview(state, controls);
}

void ShowViewScale(const AppState& state, Controls& controls) {
    const double size = ShownSize(state);
    controls.SetSurfaceScale(static_cast<float>(state.view.panX - size / 2),
                             static_cast<float>(state.view.panY + size / 2),
                             static_cast<float>(size), static_cast<float>(-size));
}

}  // namespace polyknit
