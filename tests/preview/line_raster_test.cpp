#include "preview/line_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "guarded_image.h"

namespace polyknit {
namespace {

using test::kPaper;
using test::Pixel;
using test::PixelSet;

constexpr std::uint32_t kInk = 0xff000000;
constexpr std::uint32_t kGrey = 0xff808080;

// A guarded image the line rasterizers draw into.
class Canvas : public test::GuardedImage {
  public:
    using GuardedImage::GuardedImage;

    void Draw(const std::vector<Segment>& segments, const PixelMapping& mapping,
              std::uint32_t colour = kInk) {
        DrawSegments(memory_.data(), width_, height_, stride_, segments.data(), segments.size(),
                     colour, mapping);
    }
    // Pixel coordinates as user coordinates: one user unit per pixel, y downward.
    void DrawInPixels(const std::vector<Segment>& segments, std::uint32_t colour = kInk) {
        Draw(segments, MapUserToPixels(0, 0, width_, height_, width_, height_), colour);
    }
    // The same, anti-aliased.
    void DrawSmoothInPixels(const std::vector<Segment>& segments, std::uint32_t colour = kInk) {
        DrawSmoothSegments(memory_.data(), width_, height_, stride_, segments.data(),
                           segments.size(), colour,
                           MapUserToPixels(0, 0, width_, height_, width_, height_));
    }
    // Runs of smooth lines on `threads` threads.
    void DrawSmoothRunsInPixels(const std::vector<SegmentRun>& runs, int threads) {
        DrawSmoothRuns(memory_.data(), width_, height_, stride_, runs.data(), runs.size(),
                       MapUserToPixels(0, 0, width_, height_, width_, height_), threads);
    }
};

// Segment ends anywhere: mostly near a 20 x 13 image, now and then far off (up to 1e35) on
// either side.
class AnyCoordinate {
  public:
    explicit AnyCoordinate(unsigned seed) : random_(seed) {}
    float operator()() {
        if (!far_(random_)) return near_(random_);
        const float v = std::pow(10.0f, exponent_(random_));
        return random_() % 2 ? v : -v;
    }

  private:
    std::mt19937 random_;
    std::uniform_real_distribution<float> near_{-30, 50};
    std::uniform_real_distribution<float> exponent_{-3, 35};
    std::bernoulli_distribution far_{0.2};
};

PixelSet Row(int y, int fromX, int toX) {
    PixelSet s;
    for (int x = fromX; x <= toX; ++x) s.insert({x, y});
    return s;
}

PixelSet Column(int x, int fromY, int toY) {
    PixelSet s;
    for (int y = fromY; y <= toY; ++y) s.insert({x, y});
    return s;
}

// ---- exact pixel sets, on a 10 x 8 image in pixel coordinates --------------------------------

struct PixelCase {
    const char* name;
    Segment segment;
    PixelSet expected;
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class ExactPixels : public testing::TestWithParam<PixelCase> {};

TEST_P(ExactPixels, LineAndItsReverseLightExactlyTheseTen) {
    const PixelCase& c = GetParam();
    const Segment& s = c.segment;
    Canvas forward(10, 8);
    forward.DrawInPixels({s});
    EXPECT_EQ(forward.Lit(), c.expected);
    EXPECT_TRUE(forward.GuardsIntact());
    Canvas backward(10, 8);
    backward.DrawInPixels({{s.x2, s.y2, s.x1, s.y1}});
    EXPECT_EQ(backward.Lit(), c.expected);
    EXPECT_TRUE(backward.GuardsIntact());
}

const float kBig = 1e30f;
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kMax = std::numeric_limits<float>::max();
// From the top-left to the bottom-right corner of the 10 x 8 image.
const PixelSet kCornerToCorner = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3},
                                  {5, 4}, {6, 5}, {7, 5}, {8, 6}, {9, 7}};

INSTANTIATE_TEST_SUITE_P(
    Lines, ExactPixels,
    testing::Values(
        PixelCase{"Horizontal", {1.5f, 2.5f, 6.5f, 2.5f}, Row(2, 1, 6)},
        PixelCase{"Vertical", {3.5f, 1.5f, 3.5f, 5.5f}, Column(3, 1, 5)},
        PixelCase{"Diagonal", {0.5f, 0.5f, 4.5f, 4.5f}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        PixelCase{
            "AntiDiagonal", {4.5f, 0.5f, 0.5f, 4.5f}, {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}},
        // Slope 1/2: the half-way rows go to the next pixel.
        PixelCase{"Shallow", {0.5f, 0.5f, 4.5f, 2.5f}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        PixelCase{
            "ShallowUpward", {0.5f, 4.5f, 4.5f, 2.5f}, {{0, 4}, {1, 3}, {2, 3}, {3, 2}, {4, 2}}},
        PixelCase{
            "Steep", {1.5f, 0.5f, 2.5f, 5.5f}, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}}},
        PixelCase{"SteepLeftward",
                  {6.5f, 1.5f, 4.5f, 7.5f},
                  {{6, 1}, {6, 2}, {5, 3}, {5, 4}, {5, 5}, {4, 6}, {4, 7}}},
        // A point lands on the pixel its coordinates round down to.
        PixelCase{"EndsRoundDown", {2.99f, 1.01f, 7.01f, 1.99f}, Row(1, 2, 7)},
        PixelCase{"WithinOnePixel", {1.9f, 1.1f, 1.2f, 1.8f}, {{1, 1}}},
        PixelCase{"ZeroLength", {3.25f, 4.75f, 3.25f, 4.75f}, {{3, 4}}},
        PixelCase{"TopLeftCorner", {0, 0, 0, 0}, {{0, 0}}},
        // The far edges belong to the last column and row.
        PixelCase{"BottomRightCorner", {10, 8, 10, 8}, {{9, 7}}},
        PixelCase{"OnTheRightEdge", {10, 0, 10, 8}, Column(9, 0, 7)},
        PixelCase{"OnTheBottomEdge", {0, 8, 10, 8}, Row(7, 0, 9)},
        // Clipped at each edge, ending on the pixel where the line leaves the image.
        PixelCase{"CrossesLeftEdge", {-4.5f, 2.5f, 3.5f, 2.5f}, Row(2, 0, 3)},
        PixelCase{"CrossesRightEdge", {6.5f, 5.5f, 40, 5.5f}, Row(5, 6, 9)},
        PixelCase{"CrossesTopEdge", {4.5f, -3, 4.5f, 2.5f}, Column(4, 0, 2)},
        PixelCase{"CrossesBottomEdge", {4.5f, 6.5f, 4.5f, 100}, Column(4, 6, 7)},
        // Slope 1/2 entering at x = 0, y = 2.25 and leaving at x = 10, y = 7.25.
        PixelCase{"SlopedThroughLeftAndRight",
                  {-3.5f, 0.5f, 16.5f, 10.5f},
                  {{0, 2}, {1, 3}, {2, 3}, {3, 4}, {4, 4}, {5, 5}, {6, 5}, {7, 6}, {8, 6}, {9, 7}}},
        PixelCase{
            "SlopedOutThroughRight", {6.5f, 0.5f, 16.5f, 5.5f}, {{6, 0}, {7, 1}, {8, 1}, {9, 2}}},
        PixelCase{"SlopedInThroughTop", {2.1f, -1.5f, 4.1f, 2.5f}, {{2, 0}, {3, 1}, {4, 2}}},
        PixelCase{"AcrossTheWholeRow", {-5, 3.5f, 20, 3.5f}, Row(3, 0, 9)},
        // Huge and far-off coordinates: clipped in floating point, without overflow.
        PixelCase{"HugeHorizontal", {-kBig, 2.5f, kBig, 2.5f}, Row(2, 0, 9)},
        PixelCase{"HugeVertical", {4.5f, kBig, 4.5f, -kBig}, Column(4, 0, 7)},
        PixelCase{"CornerToCorner", {0, 0, 10, 8}, kCornerToCorner},
        PixelCase{
            "HugeThroughBothCorners", {-1.25f * kBig, -kBig, 1.25f * kBig, kBig}, kCornerToCorner},
        // From a point inside to a far-off one: the crossing is taken from the inside end.
        PixelCase{"FromInsideToFarAway",
                  {5.5f, 1.25f, kBig, kBig},
                  {{5, 1}, {6, 2}, {7, 3}, {8, 4}, {9, 5}}},
        PixelCase{"LargestFloats", {-kMax, 6.5f, kMax, 6.5f}, Row(6, 0, 9)},
        // Nothing of these lies inside.
        PixelCase{"LeftOfTheImage", {-5, 1, -0.01f, 6}, {}},
        PixelCase{"RightOfTheImage", {10.01f, 0, 10.5f, 8}, {}},
        PixelCase{"AboveTheImage", {0, -2, 10, -0.5f}, {}},
        PixelCase{"BelowTheImage", {0, 8.5f, 10, 9}, {}},
        PixelCase{"PastTheCorner", {-5, 3, 3, -5}, {}},
        PixelCase{"FarAway", {kBig, kBig, 2 * kBig, 2 * kBig}, {}},
        PixelCase{"FarAwayNegative", {-kBig, -kBig, -kMax, -kMax}, {}},
        // A segment with an end point that is not finite is left out as a whole.
        PixelCase{"InfiniteEnd", {kInf, 2.5f, 3.5f, 2.5f}, {}},
        PixelCase{"NegativeInfiniteEnd", {1.5f, 2.5f, 3.5f, -kInf}, {}},
        PixelCase{"NaNEnd", {1.5f, 2.5f, kNaN, 2.5f}, {}},
        PixelCase{"AllNaN", {kNaN, kNaN, kNaN, kNaN}, {}}),
    [](const testing::TestParamInfo<PixelCase>& p) { return std::string(p.param.name); });

// ---- properties over many lines ---------------------------------------------------------------

// Lines with both ends inside light one pixel per step of the longer axis, from end pixel to end
// pixel, each within half a pixel of the straight line between the end pixels.
TEST(LineRaster, InsideLinesFollowTheLineBetweenTheirEndPixels) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coord(0, 40);
    Canvas canvas(40, 40);
    for (int n = 0; n < 2000; ++n) {
        const Segment s{coord(random), coord(random), coord(random), coord(random)};
        canvas.Clear();
        canvas.DrawInPixels({s});
        const int x0 = static_cast<int>(s.x1), y0 = static_cast<int>(s.y1);
        const int x1 = static_cast<int>(s.x2), y1 = static_cast<int>(s.y2);
        const bool xMajor = std::abs(x1 - x0) >= std::abs(y1 - y0);
        const int major = xMajor ? std::abs(x1 - x0) : std::abs(y1 - y0);
        const PixelSet lit = canvas.Lit();
        ASSERT_EQ(lit.size(), static_cast<std::size_t>(major + 1)) << n;
        ASSERT_TRUE(lit.count({x0, y0}) && lit.count({x1, y1})) << n;
        std::set<int> majors;
        for (const auto& [x, y] : lit) {
            // Along the longer axis a from a0 to a1, the other coordinate b must satisfy
            // |b - b0 - (a - a0) * (b1 - b0) / (a1 - a0)| <= 1/2, in integers.
            const int a = xMajor ? x : y, a0 = xMajor ? x0 : y0, a1 = xMajor ? x1 : y1;
            const int b = xMajor ? y : x, b0 = xMajor ? y0 : x0, b1 = xMajor ? y1 : x1;
            majors.insert(a);
            if (a1 == a0) continue;
            const long long off = 2LL * (b - b0) * (a1 - a0) - 2LL * (a - a0) * (b1 - b0);
            ASSERT_LE(std::llabs(off), std::llabs(a1 - a0)) << n;
        }
        ASSERT_EQ(majors.size(), lit.size()) << n;
    }
}

// Segments anywhere, near or far, crossing or not, never write outside the image, and a line and
// its reverse give the same pixels.
TEST(LineRaster, AnySegmentStaysInsideAndIsSymmetric) {
    AnyCoordinate coordinate(11);
    Canvas forward(20, 13), backward(20, 13);
    for (int n = 0; n < 5000; ++n) {
        const Segment s{coordinate(), coordinate(), coordinate(), coordinate()};
        forward.Clear();
        backward.Clear();
        forward.DrawInPixels({s});
        backward.DrawInPixels({{s.x2, s.y2, s.x1, s.y1}});
        ASSERT_TRUE(forward.GuardsIntact()) << n;
        ASSERT_TRUE(backward.GuardsIntact()) << n;
        ASSERT_EQ(forward.Lit(), backward.Lit()) << n;
    }
}

// Later lines cover earlier ones, with the colour exactly as given; an edge that two faces
// share, walked in opposite directions, shows only the later colour.
TEST(LineRaster, LaterLinesCoverEarlierOnes) {
    Canvas canvas(30, 30);
    canvas.DrawInPixels({{1.5f, 2.5f, 27.5f, 19.5f}, {27.5f, 19.5f, 3.5f, 28.5f}}, kInk);
    canvas.DrawInPixels({{27.5f, 19.5f, 1.5f, 2.5f}}, kGrey);
    const PixelSet shared = [&] {
        Canvas alone(30, 30);
        alone.DrawInPixels({{1.5f, 2.5f, 27.5f, 19.5f}});
        return alone.Lit();
    }();
    for (const auto& [x, y] : shared) EXPECT_EQ(canvas.At(x, y), kGrey) << x << "," << y;
    EXPECT_EQ(canvas.At(3, 28), kInk);
}

TEST(LineRaster, NothingToDrawInto) {
    const Segment s{0, 0, 5, 5};
    const PixelMapping m = MapUserToPixels(0, 0, 10, 10, 10, 10);
    DrawSegments(nullptr, 10, 10, 10, &s, 1, kInk, m);
    std::uint32_t pixel = kPaper;
    DrawSegments(&pixel, 0, 1, 1, &s, 1, kInk, m);
    DrawSegments(&pixel, 1, -1, 1, &s, 1, kInk, m);
    DrawSegments(&pixel, 1, 1, 1, nullptr, 1, kInk, m);
    EXPECT_EQ(pixel, kPaper);
    DrawSegments(&pixel, 1, 1, 1, &s, 1, kInk, m);  // a 1 x 1 image takes the lot
    EXPECT_EQ(pixel, kInk);
}

// ---- the user coordinate system of the preview ----------------------------------------------

// The surface's system for a view size v: left -v/2, top v/2, width v, height -v.
Pixel WhereAPointLands(float v, float x, float y, int width, int height) {
    Canvas canvas(width, height);
    canvas.Draw({{x, y, x, y}}, MapUserToPixels(-v / 2, v / 2, v, -v, width, height));
    const PixelSet lit = canvas.Lit();
    EXPECT_EQ(lit.size(), 1u);
    return lit.empty() ? Pixel{-1, -1} : *lit.begin();
}

struct MappingCase {
    const char* name;
    float v;
    float x, y;
    int width, height;
    Pixel expected;
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class UserMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(UserMapping, PutsThePointOnThisPixel) {
    const MappingCase& c = GetParam();
    EXPECT_EQ(WhereAPointLands(c.v, c.x, c.y, c.width, c.height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Surface, UserMapping,
    testing::Values(MappingCase{"TopLeft", 3.7f, -1.85f, 1.85f, 300, 300, {0, 0}},
                    MappingCase{"BottomRight", 3.7f, 1.85f, -1.85f, 300, 300, {299, 299}},
                    MappingCase{"TopRight", 3.7f, 1.85f, 1.85f, 300, 300, {299, 0}},
                    MappingCase{"BottomLeft", 3.7f, -1.85f, -1.85f, 300, 300, {0, 299}},
                    MappingCase{"Origin", 4, 0, 0, 300, 300, {150, 150}},
                    MappingCase{"UpIsUp", 4, 0, 1, 300, 300, {150, 75}},
                    MappingCase{"RightIsRight", 4, 1, 0, 300, 300, {225, 150}},
                    MappingCase{"WideImageTopLeft", 10, -5, 5, 200, 100, {0, 0}},
                    MappingCase{"WideImageBottomRight", 10, 5, -5, 200, 100, {199, 99}},
                    MappingCase{"WideImageQuarter", 10, 2.5f, 2.5f, 200, 100, {150, 25}}),
    [](const testing::TestParamInfo<MappingCase>& p) { return std::string(p.param.name); });

TEST(LineRaster, MappingTakesAZeroOrNonFiniteExtentAsOne) {
    const PixelMapping m =
        MapUserToPixels(2, 3, 0, std::numeric_limits<double>::quiet_NaN(), 10, 20);
    EXPECT_EQ(m.left, 2);
    EXPECT_EQ(m.top, 3);
    EXPECT_EQ(m.scaleX, 10);
    EXPECT_EQ(m.scaleY, 20);
    const PixelMapping up = MapUserToPixels(-2, 2, 4, -4, 300, 300);
    EXPECT_EQ(up.scaleX, 75);
    EXPECT_EQ(up.scaleY, -75);
}

// ---- anti-aliased lines -----------------------------------------------------------------------

// Where a line runs along a row or column of pixel centres, the smooth line is the plain one:
// the same pixels, in the colour itself, clipped alike; what the plain one leaves out, so does
// the smooth one.
class SmoothOnCentres : public testing::TestWithParam<PixelCase> {};

TEST_P(SmoothOnCentres, GivesExactlyThePlainLine) {
    const Segment& s = GetParam().segment;
    for (const Segment& t : {s, Segment{s.x2, s.y2, s.x1, s.y1}}) {
        Canvas plain(10, 8), smooth(10, 8);
        plain.DrawInPixels({t}, kGrey);
        smooth.DrawSmoothInPixels({t}, kGrey);
        EXPECT_EQ(smooth.Lit(), GetParam().expected);
        EXPECT_TRUE(smooth.Memory() == plain.Memory());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SmoothOnCentres,
    testing::Values(PixelCase{"Horizontal", {1.5f, 2.5f, 6.5f, 2.5f}, Row(2, 1, 6)},
                    PixelCase{"Vertical", {3.5f, 1.5f, 3.5f, 5.5f}, Column(3, 1, 5)},
                    PixelCase{"Point", {3.5f, 4.5f, 3.5f, 4.5f}, {{3, 4}}},
                    PixelCase{"CrossesLeftEdge", {-4.5f, 2.5f, 3.5f, 2.5f}, Row(2, 0, 3)},
                    PixelCase{"CrossesRightEdge", {6.5f, 5.5f, 40, 5.5f}, Row(5, 6, 9)},
                    PixelCase{"CrossesTopEdge", {4.5f, -3, 4.5f, 2.5f}, Column(4, 0, 2)},
                    PixelCase{"CrossesBottomEdge", {4.5f, 6.5f, 4.5f, 100}, Column(4, 6, 7)},
                    PixelCase{"HugeHorizontal", {-kBig, 2.5f, kBig, 2.5f}, Row(2, 0, 9)},
                    PixelCase{"HugeVertical", {4.5f, kBig, 4.5f, -kBig}, Column(4, 0, 7)},
                    PixelCase{"LargestFloats", {-kMax, 6.5f, kMax, 6.5f}, Row(6, 0, 9)},
                    PixelCase{"LeftOfTheImage", {-5, 1, -0.01f, 6}, {}},
                    PixelCase{"PastTheCorner", {-5, 3, 3, -5}, {}},
                    PixelCase{"FarAway", {kBig, kBig, 2 * kBig, 2 * kBig}, {}},
                    PixelCase{"InfiniteEnd", {kInf, 2.5f, 3.5f, 2.5f}, {}},
                    PixelCase{"NaNEnd", {1.5f, 2.5f, kNaN, 2.5f}, {}},
                    PixelCase{"AllNaN", {kNaN, kNaN, kNaN, kNaN}, {}}),
    [](const testing::TestParamInfo<PixelCase>& p) { return std::string(p.param.name); });

// The darkness a black line leaves on white: 255 less the channel.
int Darkness(std::uint32_t p) { return 255 - static_cast<int>(p & 0xff); }

// Black lines on white, away from the edges: each step along the longer axis spreads exactly one
// pixel of coverage (255) over the two pixels across the line nearest to it, over the steps of
// the plain line's end pixels; a line and its reverse give the same pixels.
TEST(SmoothLines, EachStepCoversOnePixelBetweenTheTwoNearest) {
    std::mt19937 random(13);
    std::uniform_real_distribution<float> coord(2, 38);
    Canvas canvas(40, 40), reverse(40, 40);
    for (int n = 0; n < 2000; ++n) {
        const Segment s{coord(random), coord(random), coord(random), coord(random)};
        canvas.Clear();
        reverse.Clear();
        canvas.DrawSmoothInPixels({s});
        reverse.DrawSmoothInPixels({{s.x2, s.y2, s.x1, s.y1}});
        ASSERT_TRUE(canvas.Memory() == reverse.Memory()) << n;
        const bool xMajor = std::abs(s.x2 - s.x1) >= std::abs(s.y2 - s.y1);
        const auto major = [&](float x, float y) { return static_cast<int>(xMajor ? x : y); };
        const int first = std::min(major(s.x1, s.y1), major(s.x2, s.y2));
        const int last = std::max(major(s.x1, s.y1), major(s.x2, s.y2));
        for (int a = 0; a < 40; ++a) {
            int sum = 0;
            for (int b = 0; b < 40; ++b) {
                const int x = xMajor ? a : b, y = xMajor ? b : a;
                const int dark = Darkness(canvas.At(x, y));
                ASSERT_GE(dark, 0) << n;
                sum += dark;
                if (dark == 0) continue;
                // The line's minor coordinate at this pixel's centre line lies within a pixel
                // of the pixel's centre.
                const double t =
                    (a + 0.5 - (xMajor ? s.x1 : s.y1)) / (xMajor ? s.x2 - s.x1 : s.y2 - s.y1);
                const double m = (xMajor ? s.y1 : s.x1) + t * (xMajor ? s.y2 - s.y1 : s.x2 - s.x1);
                if (std::isfinite(m)) {
                    ASSERT_LT(std::abs(m - (b + 0.5)), 1.0) << n;
                }
            }
            ASSERT_EQ(sum, a >= first && a <= last ? 255 : 0) << n << " at " << a;
        }
    }
}

// The coverage blends the line's colour over the picture, channel by channel, rounded.
TEST(SmoothLines, BlendOverThePicture) {
    // Along y = 3, halfway between the centres of rows 2 and 3: 127 and 128 of 255.
    Canvas white(10, 8);
    white.DrawSmoothInPixels({{0.5f, 3, 8.5f, 3}});
    EXPECT_EQ(white.At(4, 2), 0xff808080u);
    EXPECT_EQ(white.At(4, 3), 0xff7f7f7fu);
    EXPECT_EQ(white.At(4, 1), kPaper);
    EXPECT_EQ(white.At(4, 4), kPaper);
    // A red line over blue: each channel mixed on its own; alpha stays whole.
    Canvas blue(10, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) blue.At(x, y) = 0xff0000ff;
    }
    blue.DrawSmoothInPixels({{0.5f, 3, 8.5f, 3}}, 0xffff0000);
    EXPECT_EQ(blue.At(4, 2), 0xff7f0080u);  // 127/255 red, 128/255 of the blue left
    EXPECT_EQ(blue.At(4, 3), 0xff80007fu);
    // A quarter of the way from row 2's centre to row 3's: 191 and 64.
    Canvas quarter(10, 8);
    quarter.DrawSmoothInPixels({{0.5f, 2.75f, 8.5f, 2.75f}});
    EXPECT_EQ(Darkness(quarter.At(4, 2)), 191);
    EXPECT_EQ(Darkness(quarter.At(4, 3)), 64);
}

// Anywhere, near or far, crossing or not: nothing outside the image is written, a line and its
// reverse give the same pixels, and the pixels lit are those of the plain line or beside them.
TEST(SmoothLines, AnySegmentStaysInsideAndNearThePlainLine) {
    AnyCoordinate coordinate(17);
    Canvas forward(20, 13), backward(20, 13), plain(20, 13);
    for (int n = 0; n < 5000; ++n) {
        const Segment s{coordinate(), coordinate(), coordinate(), coordinate()};
        forward.Clear();
        backward.Clear();
        plain.Clear();
        forward.DrawSmoothInPixels({s});
        backward.DrawSmoothInPixels({{s.x2, s.y2, s.x1, s.y1}});
        plain.DrawInPixels({s});
        ASSERT_TRUE(forward.GuardsIntact()) << n;
        ASSERT_TRUE(backward.GuardsIntact()) << n;
        ASSERT_TRUE(forward.Memory() == backward.Memory()) << n;
        const PixelSet lines = plain.Lit();
        for (const auto& [x, y] : forward.Lit()) {
            bool beside = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) beside = beside || lines.count({x + dx, y + dy});
            }
            ASSERT_TRUE(beside) << n << " at " << x << "," << y;
        }
    }
}

// Runs drawn on several threads, each its own band of rows, give the pixels of the same lines
// drawn one after the other on one thread: lines crossing the bands, steep and flat, far off
// and clipped, overlapping in two colours.
TEST(SmoothLines, RunsOnThreadsGiveThePixelsOfOneThread) {
    std::mt19937 random(23);
    std::uniform_real_distribution<float> near(-20, 220);
    std::uniform_real_distribution<float> shortStep(-3, 3);
    std::bernoulli_distribution far(0.05);
    std::vector<Segment> black, grey;
    for (int n = 0; n < 30000; ++n) {
        const float x = near(random), y = near(random);
        Segment s{x, y, x + shortStep(random), y + shortStep(random)};
        if (n % 7 == 0) s = {x, y, near(random), near(random)};  // long lines across the bands
        if (far(random)) s.x2 = random() % 2 ? 1e9f : -1e9f;
        (n % 3 == 0 ? grey : black).push_back(s);
    }
    Canvas one(200, 190);
    one.DrawSmoothInPixels(black);
    one.DrawSmoothInPixels(grey, kGrey);
    const std::vector<SegmentRun> runs = {{black.data(), black.size(), kInk},
                                          {grey.data(), grey.size(), kGrey}};
    for (const int threads : {1, 2, 3, 7, 16, 0}) {
        Canvas many(200, 190);
        many.DrawSmoothRunsInPixels(runs, threads);
        ASSERT_TRUE(many.GuardsIntact()) << threads;
        EXPECT_TRUE(many.Memory() == one.Memory()) << threads << " threads";
    }
}

TEST(SmoothLines, NothingToDrawInto) {
    const Segment s{0, 0, 5, 5};
    const PixelMapping m = MapUserToPixels(0, 0, 10, 10, 10, 10);
    DrawSmoothSegments(nullptr, 10, 10, 10, &s, 1, kInk, m);
    std::uint32_t pixel = kPaper;
    DrawSmoothSegments(&pixel, 0, 1, 1, &s, 1, kInk, m);
    DrawSmoothSegments(&pixel, 1, -1, 1, &s, 1, kInk, m);
    DrawSmoothSegments(&pixel, 1, 1, 1, nullptr, 1, kInk, m);
    EXPECT_EQ(pixel, kPaper);
}

}  // namespace
}  // namespace polyknit
