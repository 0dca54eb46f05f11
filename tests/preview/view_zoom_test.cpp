// Zooming, moving and fitting the shown part of the surface, and the drag's turn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "preview/view_controls.h"
#include "preview_fixture.h"
#include "support/recording_controls.h"

namespace polyknit {
namespace {

using test::Face;
using test::LoadedState;
using test::RecordingControls;

// viewSize 12 around the centre: the surface spans -6..6 each way at zoom 1.
AppState Model() {
    AppState s = LoadedState({{Face{{{0, 0, 0}, {1, 0, 0}, {0, 1, 3}}}}});
    s.scan.viewSize = 12;
    return s;
}

// Where the surface point (x, y) stands on the surface, as a share of its width and height.
struct Share {
    double x, y;
};
Share ShareOf(const RecordingControls& c, double x, double y) {
    return {(x - c.scale[0]) / c.scale[2], (y - c.scale[1]) / c.scale[3]};
}

TEST(ZoomView, ThePointUnderThePointerKeepsItsPlace) {
    AppState s = Model();
    RecordingControls c;
    ShowViewScale(s, c);
    EXPECT_EQ(c.scale[0], -6);
    EXPECT_EQ(c.scale[3], -12);
    const Share before = ShareOf(c, 2.5, -1.5);
    ZoomView(s, c, 2, 2.5f, -1.5f);
    EXPECT_EQ(s.view.zoom, 2);
    EXPECT_EQ(c.shows, 1);
    EXPECT_FLOAT_EQ(c.scale[2], 6);
    EXPECT_FLOAT_EQ(c.scale[3], -6);
    const Share after = ShareOf(c, 2.5, -1.5);
    EXPECT_NEAR(after.x, before.x, 1e-6);
    EXPECT_NEAR(after.y, before.y, 1e-6);
    // Zooming out about the same point undoes it.
    ZoomView(s, c, 0.5, 2.5f, -1.5f);
    EXPECT_EQ(s.view.zoom, 1);
    EXPECT_NEAR(s.view.panX, 0, 1e-9);
    EXPECT_NEAR(s.view.panY, 0, 1e-9);
}

TEST(ZoomView, StaysWithinItsLimitsAndTakesNoBadFactor) {
    AppState s = Model();
    RecordingControls c;
    ZoomView(s, c, 1e9, 0, 0);
    EXPECT_EQ(s.view.zoom, kMaxZoom);
    ZoomView(s, c, 1e-9, 0, 0);
    EXPECT_EQ(s.view.zoom, kMinZoom);
    const int shows = c.shows;
    for (const double bad : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()})
        ZoomView(s, c, bad, 1, 1);
    ZoomView(s, c, 0.5, 1, 1);  // already at the limit
    EXPECT_EQ(s.view.zoom, kMinZoom);
    EXPECT_EQ(c.shows, shows);
}

TEST(PanView, MovesTheShownPartAndFitShowsTheWhole) {
    AppState s = Model();
    RecordingControls c;
    ZoomView(s, c, 4, 0, 0);
    const Share before = ShareOf(c, 0, 0);
    PanView(s, c, 1.5, -0.5);  // what stood at (0, 0) stands where (1.5, -0.5) stood
    const Share after = ShareOf(c, -1.5, 0.5);
    EXPECT_NEAR(after.x, before.x, 1e-6);
    EXPECT_NEAR(after.y, before.y, 1e-6);
    RecordingControls moved;
    ShowViewScale(s, moved);
    EXPECT_FLOAT_EQ(moved.scale[0], -1.5f - 1.5f);
    EXPECT_FLOAT_EQ(moved.scale[1], 0.5f + 1.5f);
    FitView(s, c);
    EXPECT_EQ(s.view.zoom, 1);
    EXPECT_EQ(s.view.panX, 0);
    EXPECT_FLOAT_EQ(c.scale[0], -6);
    EXPECT_FLOAT_EQ(c.scale[1], 6);
    // A reset fits too, besides turning back.
    ZoomView(s, c, 3, 1, 1);
    s.view.angles = {30, 40};
    ResetView(s, c);
    EXPECT_EQ(s.view.zoom, 1);
    EXPECT_EQ(s.view.panY, 0);
    EXPECT_EQ(s.view.angles, (ViewAngles{0, 0}));
}

// The click's angles are those of the point within the part shown.
TEST(PointerAngles, SpanTheShownPart) {
    AppState s = Model();
    RecordingControls c;
    ZoomView(s, c, 2, 0, 0);  // -3..3 shown
    EXPECT_EQ(PointerAngles(s, 3, -3).horizontal, 180);
    EXPECT_EQ(PointerAngles(s, 1.5f, 0).horizontal, 90);
    PanView(s, c, -1, 0);  // 1 more to the right shown
    EXPECT_EQ(PointerAngles(s, 1, 0).horizontal, 0);
}

TEST(TurnViewTo, WrapsAFullTurnAndMovesTheBars) {
    struct Case {
        ViewAngles asked, turned;
    };
    for (const Case& k : {Case{{190, -190}, {-170, 170}}, Case{{540, -540}, {180, -180}},
                          Case{{-45, 90}, {-45, 90}}, Case{{360, 0}, {0, 0}}}) {
        AppState s = Model();
        s.view.angles = {1, 1};
        RecordingControls c;
        TurnViewTo(s, c, k.asked);
        EXPECT_EQ(s.view.angles, k.turned);
        EXPECT_EQ(c.scrollH, k.turned.horizontal);
        EXPECT_EQ(c.scrollV, k.turned.vertical);
        EXPECT_EQ(c.shows, 1);
        TurnViewTo(s, c, k.turned);  // no change: no redraw
        EXPECT_EQ(c.shows, 1);
    }
}

}  // namespace
}  // namespace polyknit
