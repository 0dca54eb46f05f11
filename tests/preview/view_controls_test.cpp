#include "preview/view_controls.h"

#include <gtest/gtest.h>

#include <cmath>

#include "preview_fixture.h"
#include "support/recording_controls.h"

namespace polyknit {
namespace {

using test::Face;
using test::LoadedState;
using test::RecordingControls;

AppState OneFace() { return LoadedState({{Face{{{0, 0, 0}, {1, 0, 0}, {0, 1, 3}}}}}); }

int Redraws(const RecordingControls& c) { return c.shows; }

struct AnglesCase {
    double viewSize;
    float x, y;
    int a0, a1;
};

void PrintTo(const AnglesCase& c, std::ostream* os) {
    *os << "viewSize " << c.viewSize << " at (" << c.x << ", " << c.y << ")";
}

class PointerAnglesCases : public testing::TestWithParam<AnglesCase> {};

TEST_P(PointerAnglesCases, MapsThePointer) {
    const AnglesCase& c = GetParam();
    AppState s;
    s.viewSize = c.viewSize;
    const ViewAngles a = PointerAngles(s, c.x, c.y);
    EXPECT_EQ(a.horizontal, c.a0) << c.x << "," << c.y;
    EXPECT_EQ(a.vertical, c.a1) << c.x << "," << c.y;
}

INSTANTIATE_TEST_SUITE_P(Table, PointerAnglesCases,
                         testing::Values(AnglesCase{12, 2.0f, -1.3f, 60, 40},
                                         AnglesCase{9, 0.3125f, 0, 10, 0},    // 2.5 -> 2
                                         AnglesCase{9, 0.4375f, 0, 20, 0},    // 3.5 -> 4
                                         AnglesCase{9, -0.3125f, 0, -10, 0},  // -2.5 -> -2
                                         AnglesCase{9, 0, -0.3125f, 0, 10},   // vertical: 2.5 -> 2
                                         AnglesCase{9, 0, 0.4375f, 0, -20},  // vertical: -3.5 -> -4
                                         AnglesCase{12, 0, 0, 0, 0},         // centre
                                         AnglesCase{12, -6, 6, -180, -180},  // top-left corner
                                         AnglesCase{12, 6, -6, 180, 180},    // bottom-right corner
                                         AnglesCase{12, 40, -40, 180,
                                                    180},  // dragged beyond the surface
                                         AnglesCase{12, -40, 40, -180, -180}));

TEST(PicMouseMove, ShowsTheAnglesInTheToolTip) {
    AppState s;
    s.viewSize = 12;
    RecordingControls c;
    PicMouseMove(s, c, 2.0f, -1.3f);
    EXPECT_EQ(c.toolTip, "Rotate to: Y \xC3\x97 60\xC2\xB0, X \xC3\x97 40\xC2\xB0");
    PicMouseMove(s, c, -6, 6);
    EXPECT_EQ(c.toolTip, "Rotate to: Y \xC3\x97 -180\xC2\xB0, X \xC3\x97 -180\xC2\xB0");
    EXPECT_EQ(c.calls.size(), 2u);  // nothing but the tool tip
    EXPECT_EQ(s.viewAngle, (std::array<int, 2>{0, 0}));
}

TEST(PicMouseMove, ModelWithoutExtentLeavesTheToolTip) {
    for (double size : {0.0, std::nan(""), HUGE_VAL}) {
        AppState s;
        s.viewSize = size;
        RecordingControls c;
        PicMouseMove(s, c, 0.1f, 0.1f);
        EXPECT_TRUE(c.calls.empty()) << size;
    }
}

struct PressCase {
    const char* name;
    int buttons;
    double viewSize;
    std::array<int, 2> before;
    float x, y;
    std::array<int, 2> after;
    const char* scroll;  // the SetScrollPositions call, "" for none
    int redraws;
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class PicMouseDownCases : public testing::TestWithParam<PressCase> {};

TEST_P(PicMouseDownCases, SetsAnglesScrollBarsAndRedraws) {
    const PressCase& c = GetParam();
    AppState s = OneFace();
    s.viewSize = c.viewSize;
    s.viewAngle = c.before;
    RecordingControls rc;
    PicMouseDown(s, rc, c.buttons, c.x, c.y);
    EXPECT_EQ(s.viewAngle, c.after);
    EXPECT_EQ(Redraws(rc), c.redraws);
    if (*c.scroll == '\0') {
        EXPECT_TRUE(rc.calls.empty());
    } else {
        ASSERT_FALSE(rc.calls.empty());
        EXPECT_EQ(rc.calls.front(), c.scroll);
        EXPECT_EQ(rc.calls.back(), "ShowSurface");
    }
}

// A redraw for each bar whose position really changes, then the press's own.
INSTANTIATE_TEST_SUITE_P(
    Cases, PicMouseDownCases,
    testing::Values(
        PressCase{
            "LeftTurnsBoth", 1, 12, {0, 0}, 2.0f, -1.3f, {60, 40}, "SetScrollPositions(60,40)", 3},
        PressCase{
            "LeftTurnsOne", 1, 12, {60, 0}, 2.0f, -1.3f, {60, 40}, "SetScrollPositions(60,40)", 2},
        PressCase{"LeftSamePlace",
                  1,
                  12,
                  {60, 40},
                  2.0f,
                  -1.3f,
                  {60, 40},
                  "SetScrollPositions(60,40)",
                  1},
        PressCase{"RightResets", 2, 12, {-35, 170}, 4, 4, {0, 0}, "SetScrollPositions(0,0)", 3},
        PressCase{"RightWhenUnturned", 2, 12, {0, 0}, 4, 4, {0, 0}, "SetScrollPositions(0,0)", 1},
        PressCase{"RightWithoutExtent", 2, 0, {10, 10}, 0, 0, {0, 0}, "SetScrollPositions(0,0)", 3},
        PressCase{"LeftWithoutExtentNothing", 1, 0, {10, 10}, 0.2f, 0.2f, {10, 10}, "", 0},
        PressCase{"LeftNotFiniteNothing", 1, INFINITY, {10, 10}, 0.2f, 0.2f, {10, 10}, "", 0},
        PressCase{"MiddleNothing", 4, 12, {10, 10}, 2, 2, {10, 10}, "", 0},
        PressCase{"LeftAndRightNothing", 3, 12, {10, 10}, 2, 2, {10, 10}, "", 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ScrollBars, SetTheirAngleAndRedraw) {
    AppState s = OneFace();
    RecordingControls c;
    PHChange(s, c, -170);
    PVChange(s, c, 25);
    EXPECT_EQ(s.viewAngle, (std::array<int, 2>{-170, 25}));
    EXPECT_EQ(Redraws(c), 2);
}

TEST(PicPClick, TogglesPerspectiveAndTwiceGivesTheSamePicture) {
    AppState s = OneFace();
    s.viewAngle = {30, -20};
    RecordingControls c;
    PHChange(s, c, 30);
    const auto before = c.shown;
    PicPClick(s, c);
    EXPECT_TRUE(s.perspective);
    const auto turned = c.shown;
    PicPClick(s, c);
    EXPECT_FALSE(s.perspective);
    ASSERT_EQ(c.shown.size(), before.size());
    bool changed = false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(c.shown[i].segment.x1, before[i].segment.x1);
        EXPECT_EQ(c.shown[i].segment.y2, before[i].segment.y2);
        changed = changed || turned[i].segment.x1 != before[i].segment.x1;
    }
    EXPECT_TRUE(changed);
}

}  // namespace
}  // namespace polyknit
