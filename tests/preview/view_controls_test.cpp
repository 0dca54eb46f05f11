/*
 * Turns pointer positions into view angles and checks what the view functions then send to the
 * window. Each test sets up a state, mostly through scan.viewSize, and hands it over with a
 * RecordingControls that logs the calls in order and holds the latest picture. Two tables cover
 * the angle arithmetic and the turning and resetting of the view; single tests cover the tool tip,
 * setting the angles directly and switching perspective.
 */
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

// One corner lies at z = 3 and the others at 0, so turns and perspective both shift the drawn
// edges.
AppState OneFace() { return LoadedState({{Face{{{0, 0, 0}, {1, 0, 0}, {0, 1, 3}}}}}); }

int Redraws(const RecordingControls& c) { return c.shows; }

// a0 is the expected horizontal angle and a1 the vertical one, in degrees. The surface's y runs
// upward, so a point below the centre gives a positive a1.
struct AnglesCase {
    double viewSize;
    float x, y;
    int a0, a1;
};

// gtest prints this for a failing case; without it the struct would appear as raw bytes.
void PrintTo(const AnglesCase& c, std::ostream* os) {
    *os << "viewSize " << c.viewSize << " at (" << c.x << ", " << c.y << ")";
}

class PointerAnglesCases : public testing::TestWithParam<AnglesCase> {};

TEST_P(PointerAnglesCases, MapsThePointer) {
    const AnglesCase& c = GetParam();
    AppState s;
    s.scan.viewSize = c.viewSize;
    const ViewAngles a = PointerAngles(s, c.x, c.y);
    EXPECT_EQ(a.horizontal, c.a0) << c.x << "," << c.y;
    EXPECT_EQ(a.vertical, c.a1) << c.x << "," << c.y;
}

// The whole width stands for 360 degrees, and the angle is rounded to steps of 5 with ties going
// to the even step. At viewSize 9, x = 0.3125 gives 12.5 degrees or 2.5 steps, hence 10; x =
// 0.4375 gives 17.5 degrees or 3.5 steps, hence 20. Both inputs are exact in binary, so they
// really hit the tie. Beyond the edge the angle stops at 180 or -180.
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

TEST(ShowPointerAngles, ShowsTheAnglesInTheToolTip) {
    AppState s;
    s.scan.viewSize = 12;
    RecordingControls c;
    ShowPointerAngles(s, c, 2.0f, -1.3f);
    // The figure after Y is the horizontal angle, a turn about the y axis; the one after X is the
    // vertical angle.
    EXPECT_EQ(c.toolTip, "Rotate to: Y \xC3\x97 60\xC2\xB0, X \xC3\x97 40\xC2\xB0");
    ShowPointerAngles(s, c, -6, 6);
    EXPECT_EQ(c.toolTip, "Rotate to: Y \xC3\x97 -180\xC2\xB0, X \xC3\x97 -180\xC2\xB0");
    EXPECT_EQ(c.calls.size(), 2u);  // nothing but the tool tip
    // The tool tip only announces a turn, so the view keeps its angles.
    EXPECT_EQ(s.view.angles, (ViewAngles{0, 0}));
}

TEST(ShowPointerAngles, ModelWithoutExtentLeavesTheToolTip) {
    // Zero, NaN and infinity give no scale from points to angles, so no call at all may reach the
    // controls.
    for (double size : {0.0, std::nan(""), HUGE_VAL}) {
        AppState s;
        s.scan.viewSize = size;
        RecordingControls c;
        ShowPointerAngles(s, c, 0.1f, 0.1f);
        EXPECT_TRUE(c.calls.empty()) << size;
    }
}

struct PressCase {
    const char* name;
    bool reset;  // ResetView, else TurnViewToward (x, y)
    double viewSize;
    ViewAngles before;
    float x, y;
    ViewAngles after;
    const char* scroll;  // the SetScrollPositions call, "" for none
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class TurnCases : public testing::TestWithParam<PressCase> {};

// The angles, the bars and one picture at the new angles; a model without extent has no
// point to turn toward.
TEST_P(TurnCases, SetAnglesBarsAndDrawOnce) {
    const PressCase& c = GetParam();
    AppState s = OneFace();
    s.scan.viewSize = c.viewSize;
    s.view.angles = c.before;
    RecordingControls rc;
    if (c.reset) {
        ResetView(s, rc);
    } else {
        // The result says whether the view was turned, which a case expresses by a non-empty
        // scroll.
        EXPECT_EQ(TurnViewToward(s, rc, c.x, c.y), *c.scroll != '\0');
    }
    EXPECT_EQ(s.view.angles, c.after);
    if (*c.scroll == '\0') {
        EXPECT_TRUE(rc.calls.empty());
    } else {
        EXPECT_EQ(Redraws(rc), 1);
        ASSERT_FALSE(rc.calls.empty());
        EXPECT_EQ(rc.calls.front(), c.scroll);
        EXPECT_EQ(rc.calls.back(), "ShowSurface");
        // The reference picture: s already stands at c.after, so this relies on SetViewAngles
        // drawing even when the angles do not change.
        RecordingControls direct;
        SetViewAngles(s, direct, c.after);
        EXPECT_EQ(rc.shown, direct.shown);
    }
}

// Turning toward the angles already shown still moves the bars and draws. A reset needs no extent,
// so it works at viewSize 0, where turning toward a point does nothing; x and y are not used by
// the reset cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurnCases,
    testing::Values(
        PressCase{"TowardTurnsBoth",
                  false,
                  12,
                  {0, 0},
                  2.0f,
                  -1.3f,
                  {60, 40},
                  "SetScrollPositions(60,40)"},
        PressCase{"TowardTurnsOne",
                  false,
                  12,
                  {60, 0},
                  2.0f,
                  -1.3f,
                  {60, 40},
                  "SetScrollPositions(60,40)"},
        PressCase{"TowardSamePlace",
                  false,
                  12,
                  {60, 40},
                  2.0f,
                  -1.3f,
                  {60, 40},
                  "SetScrollPositions(60,40)"},
        PressCase{"ResetTurnsBack", true, 12, {-35, 170}, 4, 4, {0, 0}, "SetScrollPositions(0,0)"},
        PressCase{"ResetWhenUnturned", true, 12, {0, 0}, 4, 4, {0, 0}, "SetScrollPositions(0,0)"},
        PressCase{"ResetWithoutExtent", true, 0, {10, 10}, 0, 0, {0, 0}, "SetScrollPositions(0,0)"},
        PressCase{"TowardWithoutExtentNothing", false, 0, {10, 10}, 0.2f, 0.2f, {10, 10}, ""},
        PressCase{"TowardNotFiniteNothing", false, INFINITY, {10, 10}, 0.2f, 0.2f, {10, 10}, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SetViewAngles, SetsBothAnglesAndRedraws) {
    AppState s = OneFace();
    RecordingControls c;
    SetViewAngles(s, c, {-170, 25});
    EXPECT_EQ(s.view.angles, (ViewAngles{-170, 25}));
    EXPECT_EQ(Redraws(c), 1);
}

TEST(SetPerspective, SwitchesPerspectiveAndBackGivesTheSamePicture) {
    AppState s = OneFace();
    RecordingControls c;
    SetViewAngles(s, c, {30, -20});
    // A copy, because each redraw replaces c.shown.
    const auto before = c.shown;
    SetPerspective(s, c, true);
    EXPECT_TRUE(s.view.perspective);
    const auto turned = c.shown;
    SetPerspective(s, c, false);
    EXPECT_FALSE(s.view.perspective);
    ASSERT_EQ(c.shown.size(), before.size());
    bool changed = false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Compared exactly: switching back must leave no rounding drift from the perspective
        // picture.
        EXPECT_EQ(c.shown[i].segment.x1, before[i].segment.x1);
        EXPECT_EQ(c.shown[i].segment.y2, before[i].segment.y2);
        changed = changed || turned[i].segment.x1 != before[i].segment.x1;
    }
    EXPECT_TRUE(changed);
}

}  // namespace
}  // namespace polyknit
