/*
 * Checks the way from a model point to a surface point: centre it, turn it about y, then about x,
 * and map it orthographically or in perspective. One worked example is followed through the whole
 * chain and through its single steps, so a wrong result can be traced to the step that caused it.
 * Other tests cover rotation signs, the edges of the perspective map and sizes that give no scale.
 * The last one holds PrepareView with ApplyView to exactly the results of ViewTransform.
 */
#include "preview/view_transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace polyknit {
namespace {

// The point (4, 6, 3) used with this state lies at (3, 4, 0) from the centre, which is where
// WorkedExampleSteps starts.
AppState ExampleState(bool perspective) {
    AppState s;
    s.scan.viewSize = 12;
    s.scan.center = {1, 2, 3};
    s.view.angles = {30, -45};
    s.view.perspective = perspective;
    return s;
}

TEST(ViewTransform, WorkedExampleOrthographic) {
    const SurfacePoint p = ViewTransform(ExampleState(false), 4, 6, 3);
    // The expected figures have six decimals, so the tolerance is half a unit of the last one.
    EXPECT_NEAR(p.x, 2.598076, 5e-7);
    EXPECT_NEAR(p.y, 1.767767, 5e-7);
}

TEST(ViewTransform, WorkedExamplePerspective) {
    const SurfacePoint p = ViewTransform(ExampleState(true), 4, 6, 3);
    // x and y shrink by different factors, about 0.826 and 0.829, so this is no plain division by
    // depth. The figures agree with a scale by viewing angle: an eye at 6 / tan(22.5°) = 14.485
    // sees the turned point at depth -3.889 under atan(2.598 / 18.374) = 8.048 degrees, and 8.048
    // * 6 / 22.5 = 2.146.
    EXPECT_NEAR(p.x, 2.146156, 5e-7);
    EXPECT_NEAR(p.y, 1.465444, 5e-7);
}

TEST(ViewTransform, WorkedExampleSteps) {
    double x = 3, y = 4, z = 0;
    // The order matters: the turn about y makes z = -3 * sin 30° = -1.5, and the turn about x then
    // mixes that z into y, giving 4 * 0.7071 - 1.5 * 0.7071 = 1.767767.
    RotatePoint(x, y, z, 30, "y");
    EXPECT_NEAR(x, 2.598076, 5e-7);
    EXPECT_EQ(y, 4);
    EXPECT_NEAR(z, -1.5, 5e-7);
    RotatePoint(x, y, z, -45, "x");
    EXPECT_NEAR(x, 2.598076, 5e-7);
    EXPECT_NEAR(y, 1.767767, 5e-7);
    EXPECT_NEAR(z, -3.889087, 5e-7);
}

struct RotateCase {
    const char* name;
    double angle;
    const char* axis;
    Vec3 in, out;
};

void PrintTo(const RotateCase& c, std::ostream* os) { *os << c.name; }

class RotatePointCases : public testing::TestWithParam<RotateCase> {};

TEST_P(RotatePointCases, TurnsAndKeepsTheDistance) {
    const RotateCase& c = GetParam();
    // RotatePoint changes its arguments in place, so it works on copies and c.in stays for the
    // distance check.
    double x = c.in.x, y = c.in.y, z = c.in.z;
    RotatePoint(x, y, z, c.angle, c.axis);
    EXPECT_NEAR(x, c.out.x, 1e-12);
    EXPECT_NEAR(y, c.out.y, 1e-12);
    EXPECT_NEAR(z, c.out.z, 1e-12);
    // A wrong sign or a mixed-up sine and cosine would usually stretch or shrink the vector.
    EXPECT_NEAR(std::hypot(x, y, z), std::hypot(c.in.x, c.in.y, c.in.z), 1e-12);
}

// These fix the direction of positive turns, with larger z nearer to the viewer. 450 degrees acts
// as 90, and the axis name is case-sensitive: anything but a known lower-case letter leaves the
// point alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, RotatePointCases,
    testing::Values(RotateCase{"Y90PutsRightPointBehindCentre", 90, "y", {1, 0, 0}, {0, 0, -1}},
                    RotateCase{"Y90MovesFrontPointRight", 90, "y", {0, 0, 1}, {1, 0, 0}},
                    RotateCase{"X90MovesFrontPointDown", 90, "x", {0, 0, 1}, {0, -1, 0}},
                    RotateCase{"X180ShowsUpsideDown", 180, "x", {1, 2, 3}, {1, -2, -3}},
                    RotateCase{"XMinus180SameAs180", -180, "x", {1, 2, 3}, {1, -2, -3}},
                    RotateCase{"Z90", 90, "z", {1, 0, 0}, {0, 1, 0}},
                    RotateCase{"AngleBeyond180", 450, "y", {1, 0, 0}, {0, 0, -1}},
                    RotateCase{"CapitalAxisLeavesPoint", 90, "Y", {1, 2, 3}, {1, 2, 3}},
                    RotateCase{"UnknownAxisLeavesPoint", 90, "w", {1, 2, 3}, {1, 2, 3}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ViewTransform, Minus180And180GiveTheSamePoint) {
    AppState a, b;
    a.scan.viewSize = b.scan.viewSize = 10;
    a.scan.center = b.scan.center = {0.5, -1, 2};
    a.view.angles = {180, -180};
    b.view.angles = {-180, 180};
    for (bool perspective : {false, true}) {
        a.view.perspective = b.view.perspective = perspective;
        const SurfacePoint p = ViewTransform(a, 3, 1, -2);
        const SurfacePoint q = ViewTransform(b, 3, 1, -2);
        // Not compared exactly, since the sine of 180 degrees in doubles is a tiny non-zero number
        // whose sign differs between the two states.
        EXPECT_NEAR(p.x, q.x, 1e-12);
        EXPECT_NEAR(p.y, q.y, 1e-12);
    }
}

TEST(ViewTransform, UnturnedOrthographicIsTheCentredPoint) {
    AppState s;
    s.scan.viewSize = 5;
    s.scan.center = {1, 2, 3};
    // The depth of 100 must not matter without perspective; x and y are 4 - 1 and -1 - 2.
    const SurfacePoint p = ViewTransform(s, 4, -1, 100);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, -3);
}

TEST(PerspectiveMap, CentreAndEdgePoint) {
    AppState s;
    s.scan.viewSize = 12;
    const SurfacePoint centre = PerspectiveMap(s, 0, 0, 0);
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(centre.y, 0);
    // Seen exactly 22.5 degrees off the axis: the right edge of the surface.
    const SurfacePoint edge = PerspectiveMap(s, 6, 0, 0);
    EXPECT_NEAR(edge.x, 6, 1e-12);
    EXPECT_EQ(edge.y, 0);
    const SurfacePoint top = PerspectiveMap(s, 0, -6, 0);
    EXPECT_NEAR(top.y, -6, 1e-12);
    // Nearer to the eye spreads further out.
    EXPECT_GT(PerspectiveMap(s, 3, 0, 2).x, PerspectiveMap(s, 3, 0, 0).x);
}

TEST(PerspectiveMap, ModelWithoutExtentUsesUnitViewSize) {
    for (double size : {0.0, std::nan(""), HUGE_VAL}) {
        AppState s;
        s.scan.viewSize = size;
        // With view size 1 in place of the unusable one, 0.5 is the edge of the surface and so
        // maps to itself.
        const SurfacePoint p = PerspectiveMap(s, 0.5, 0, 0);
        EXPECT_NEAR(p.x, 0.5, 1e-12) << size;
        EXPECT_EQ(PerspectiveMap(s, 0, 0, 0).x, 0) << size;
    }
}

// The redraw's prepared form must give the very numbers of the step-by-step chain.
TEST(ApplyView, BitForBitTheViewTransform) {
    AppState s;
    s.scan.viewSize = 7.3;
    s.scan.center = {0.25, -3, 1.5};
    // The last point mixes very large and very small components, where a different order of
    // operations would show in the rounding.
    const Vec3 points[] = {{0, 0, 0}, {1.1, -2.7, 3.3}, {-4, 5e-3, 2}, {1e6, -1e-6, 7}};
    for (bool perspective : {false, true}) {
        for (int h = -180; h <= 180; h += 15) {
            for (int v : {-180, -95, -45, 0, 10, 90, 180}) {
                s.view.perspective = perspective;
                s.view.angles = {h, v};
                // Must follow the setting of angles and perspective, as the prepared view is built
                // from the state at this moment.
                const ViewSetup view = PrepareView(s);
                for (const Vec3& p : points) {
                    const SurfacePoint a = ViewTransform(s, p.x, p.y, p.z);
                    const SurfacePoint b = ApplyView(view, p.x, p.y, p.z);
                    // Exact equality with no tolerance; ASSERT stops at the first mismatch instead
                    // of reporting up to 1400 points.
                    ASSERT_EQ(a.x, b.x) << h << " " << v << " " << perspective;
                    ASSERT_EQ(a.y, b.y) << h << " " << v << " " << perspective;
                }
            }
        }
    }
}

}  // namespace
}  // namespace polyknit
