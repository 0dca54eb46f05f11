#include "preview/shade_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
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

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A corner given in the user coordinates of the test's mapping, with its nearness; its turned
// point is (x, y, nearness) unless given, which makes a face in the picture's plane face the eye.
struct Corner {
    float x, y, nearness = 0;
};

struct Triangle {
    std::array<Corner, 3> corners;
    FaceColour colour = FaceColour::Plain;
    // The turned points for the light, where they differ from (x, y, nearness).
    std::array<std::array<float, 3>, 3> eye = {};
    bool ownEye = false;
};

// The tables of a set of triangles, one run per change of colour, each corner a point of its own
// (the rasterizer reads points by vertex id only).
class Scene {
  public:
    explicit Scene(const std::vector<Triangle>& triangles) {
        for (const Triangle& t : triangles) {
            if (runs_.empty() || runs_.back().colour != t.colour) {
                const auto row = static_cast<std::int64_t>(corners_.size());
                runs_.push_back({row, row, t.colour});
            }
            for (int j = 0; j < 3; ++j) {
                const Corner& c = t.corners[static_cast<std::size_t>(j)];
                const auto& e = t.eye[static_cast<std::size_t>(j)];
                corners_.push_back({static_cast<std::uint32_t>(points_.size()), 0});
                points_.push_back(t.ownEye
                                      ? ShadedPoint{c.x, c.y, c.nearness, e[0], e[1], e[2]}
                                      : ShadedPoint{c.x, c.y, c.nearness, c.x, c.y, c.nearness});
            }
            runs_.back().end += 3;
        }
    }
    ShadedFaces Faces(bool perspective = false, double eyeDistance = 0) const {
        ShadedFaces f;
        f.points = points_.data();
        f.pointCount = points_.size();
        f.corners = corners_.data();
        f.runs = runs_.data();
        f.runCount = runs_.size();
        f.perspective = perspective;
        f.eyeDistance = eyeDistance;
        return f;
    }

  private:
    std::vector<ShadedPoint> points_;
    std::vector<CornerRow> corners_;
    std::vector<ShadedRun> runs_;
};

// A guarded image the shaded rasterizer fills.
class Canvas : public test::GuardedImage {
  public:
    using GuardedImage::GuardedImage;

    void Fill(const ShadedFaces& faces, const PixelMapping& mapping, int threads = 1) {
        RasterizeShaded(memory_.data(), width_, height_, stride_, mapping, faces, threads);
    }
    // User coordinates as pixel coordinates: one unit per pixel, y downward.
    void FillInPixels(const std::vector<Triangle>& triangles, int threads = 1) {
        Fill(Scene(triangles).Faces(), MapUserToPixels(0, 0, width_, height_, width_, height_),
             threads);
    }
};

Triangle Tri(Corner a, Corner b, Corner c, FaceColour colour = FaceColour::Plain) {
    return {{a, b, c}, colour};
}

// The pixels whose centres lie in [x0, x1) x [y0, y1) of a grid of whole pixels.
PixelSet Block(int x0, int y0, int x1, int y1) {
    PixelSet s;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) s.insert({x, y});
    }
    return s;
}

// ---- exact coverage -----------------------------------------------------------------------

struct CoverageCase {
    const char* name;
    std::array<Corner, 3> corners;
    PixelSet expected;
};

void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

class ExactCoverage : public testing::TestWithParam<CoverageCase> {};

// Every order of the corners (both windings) fills the same pixels of a 10 x 8 image.
TEST_P(ExactCoverage, FillsExactlyThesePixelsInEveryCornerOrder) {
    const CoverageCase& c = GetParam();
    std::array<int, 3> order = {0, 1, 2};
    do {
        Canvas canvas(10, 8);
        const auto& k = c.corners;
        canvas.FillInPixels(
            {Tri(k[static_cast<std::size_t>(order[0])], k[static_cast<std::size_t>(order[1])],
                 k[static_cast<std::size_t>(order[2])])});
        EXPECT_EQ(canvas.Lit(), c.expected) << order[0] << order[1] << order[2];
        EXPECT_TRUE(canvas.GuardsIntact());
    } while (std::next_permutation(order.begin(), order.end()));
}

// Below the diagonal of a 4 x 4 square the centres with i + j <= 2; on it (i + j = 3) they
// belong to the face above and left of it (the diagonal is that face's left edge).
const PixelSet kLowerLeft = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}};

INSTANTIATE_TEST_SUITE_P(
    Triangles, ExactCoverage,
    testing::Values(
        CoverageCase{"CornerOfASquare", {{{0, 0}, {4, 0}, {0, 4}}}, kLowerLeft},
        CoverageCase{
            "OtherCornerTakesTheDiagonal",
            {{{4, 0}, {4, 4}, {0, 4}}},
            {{3, 0}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}}},
        // Edges through pixel centres: the top and left edges keep them, the others not.
        CoverageCase{
            "EdgesThroughCentres", {{{0.5f, 0.5f}, {3.5f, 0.5f}, {0.5f, 3.5f}}}, kLowerLeft},
        CoverageCase{"BottomAndRightThroughCentres",
                     {{{3.5f, 0.5f}, {3.5f, 3.5f}, {0.5f, 3.5f}}},
                     {{2, 1}, {1, 2}, {2, 2}}},
        CoverageCase{"BetweenCentres", {{{0.6f, 0.6f}, {0.9f, 0.6f}, {0.6f, 0.9f}}}, {}},
        CoverageCase{"SliverOverOneCentre", {{{1.5f, 1.2f}, {1.6f, 1.8f}, {1.4f, 1.8f}}}, {{1, 1}}},
        CoverageCase{"TheWholeImage", {{{0, 0}, {20, 0}, {0, 16}}}, Block(0, 0, 10, 8)},
        // Clipped at and beyond the edges.
        CoverageCase{"PastTheRightAndBottom", {{{6, 4}, {30, 4}, {6, 30}}}, Block(6, 4, 10, 8)},
        CoverageCase{"PastTheLeftAndTop", {{{-6, -6}, {10, -6}, {-6, 10}}}, kLowerLeft},
        CoverageCase{
            "LargeLeftHalfPlane", {{{5, -1e5f}, {5, 1e5f}, {-1e5f, 0}}}, Block(0, 0, 5, 8)},
        CoverageCase{"FarLeftHalfPlane", {{{5, -1e7f}, {5, 1e7f}, {-1e7f, 0}}}, Block(0, 0, 5, 8)},
        CoverageCase{
            "HugeLeftHalfPlane", {{{5, -1e30f}, {5, 1e30f}, {-1e30f, 0}}}, Block(0, 0, 5, 8)},
        CoverageCase{
            "HugeCovering", {{{-3e38f, -3e38f}, {3e38f, -3e38f}, {0, 3e38f}}}, Block(0, 0, 10, 8)},
        CoverageCase{"WhollyRight", {{{10, 0}, {20, 0}, {10, 8}}}, {}},
        CoverageCase{"WhollyAbove", {{{-5, -5}, {20, -5}, {3, 0}}}, {}},
        CoverageCase{"FarAway", {{{1e30f, 1e30f}, {2e30f, 1e30f}, {1e30f, 3e30f}}}, {}},
        // No area, or not finite: nothing.
        CoverageCase{"Collinear", {{{0.5f, 0.5f}, {2.5f, 2.5f}, {5.5f, 5.5f}}}, {}},
        CoverageCase{"OnePoint", {{{2.5f, 2.5f}, {2.5f, 2.5f}, {2.5f, 2.5f}}}, {}},
        CoverageCase{"InfiniteCorner", {{{0, 0}, {kInf, 0}, {0, 8}}}, {}},
        CoverageCase{"NegativeInfiniteCorner", {{{0, 0}, {10, 0}, {0, -kInf}}}, {}},
        CoverageCase{"NaNCorner", {{{0, 0}, {10, kNaN}, {0, 8}}}, {}},
        CoverageCase{"NaNNearness", {{{0, 0}, {10, 0, kNaN}, {0, 8}}}, {}},
        CoverageCase{"InfiniteNearness", {{{0, 0}, {10, 0}, {0, 8, -kInf}}}, {}}),
    [](const testing::TestParamInfo<CoverageCase>& p) { return std::string(p.param.name); });

// Faces that make a closed surface on the picture cover every pixel exactly once, in either
// orientation of the mapping: here a grid over the whole image whose inner vertices are moved
// about, many of them onto pixel centres and edges, each face filled on its own.
TEST(ShadeRaster, ATilingCoversEachPixelOnce) {
    constexpr int kW = 37, kH = 29, kCells = 7;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> jitter(-0.35f, 0.35f);
    std::bernoulli_distribution onHalves(0.5);
    for (const bool yUp : {false, true}) {
        // Vertex (i, j) of the grid, in pixel coordinates.
        std::vector<std::array<float, 2>> vertex;
        for (int j = 0; j <= kCells; ++j) {
            for (int i = 0; i <= kCells; ++i) {
                float x = static_cast<float>(i) * kW / kCells;
                float y = static_cast<float>(j) * kH / kCells;
                if (i > 0 && i < kCells && j > 0 && j < kCells) {
                    x += jitter(random) * kW / kCells;
                    y += jitter(random) * kH / kCells;
                    if (onHalves(random)) {
                        x = std::round(x * 2) / 2;
                        y = std::round(y * 2) / 2;
                    }
                }
                vertex.push_back({x, y});
            }
        }
        // The mapping: pixel coordinates as they are, or a user system with y upward.
        const PixelMapping mapping =
            yUp ? MapUserToPixels(0, kH, kW, -kH, kW, kH) : MapUserToPixels(0, 0, kW, kH, kW, kH);
        const auto corner = [&](int i, int j) {
            const auto& v = vertex[static_cast<std::size_t>(j * (kCells + 1) + i)];
            return Corner{v[0], yUp ? kH - v[1] : v[1]};
        };
        std::map<Pixel, int> covered;
        for (int j = 0; j < kCells; ++j) {
            for (int i = 0; i < kCells; ++i) {
                // The cells split along alternating diagonals.
                const bool flip = (i + j) % 2 == 0;
                const Corner a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1),
                             d = corner(i, j + 1);
                const std::vector<Triangle> halves =
                    flip ? std::vector<Triangle>{Tri(a, b, c), Tri(a, c, d)}
                         : std::vector<Triangle>{Tri(a, b, d), Tri(b, c, d)};
                for (const Triangle& t : halves) {
                    Canvas canvas(kW, kH);
                    canvas.Fill(Scene({t}).Faces(), mapping);
                    ASSERT_TRUE(canvas.GuardsIntact());
                    for (const Pixel& p : canvas.Lit()) ++covered[p];
                }
            }
        }
        ASSERT_EQ(covered.size(), static_cast<std::size_t>(kW * kH)) << yUp;
        for (const auto& [pixel, count] : covered) {
            ASSERT_EQ(count, 1) << pixel.first << "," << pixel.second << " " << yUp;
        }
    }
}

// ---- depth -------------------------------------------------------------------------------

// The colours at a row of pixels.
std::vector<std::uint32_t> RowOf(Canvas& canvas, int y, int width) {
    std::vector<std::uint32_t> row;
    for (int x = 0; x < width; ++x) row.push_back(canvas.At(x, y));
    return row;
}

const std::uint32_t kPlainLit = ShadedPixel(FaceColour::Plain, 1);
const std::uint32_t kGreyLit = ShadedPixel(FaceColour::Grey, 1);

TEST(ShadeRaster, TheNearerFaceWinsWhateverTheOrder) {
    // A plain square at nearness 1 over the left part, a grey one at 2 over the right part.
    const auto square = [](float x0, float x1, float nearness, FaceColour colour) {
        return std::vector<Triangle>{
            Tri({x0, 0, nearness}, {x1, 0, nearness}, {x1, 4, nearness}, colour),
            Tri({x0, 0, nearness}, {x1, 4, nearness}, {x0, 4, nearness}, colour)};
    };
    const auto plain = square(0, 6, 1, FaceColour::Plain);
    const auto grey = square(3, 9, 2, FaceColour::Grey);
    std::vector<Triangle> plainFirst = plain, greyFirst = grey;
    plainFirst.insert(plainFirst.end(), grey.begin(), grey.end());
    greyFirst.insert(greyFirst.end(), plain.begin(), plain.end());
    std::vector<std::uint32_t> expected(10, kPaper);
    std::fill(expected.begin(), expected.begin() + 3, kPlainLit);
    std::fill(expected.begin() + 3, expected.begin() + 9, kGreyLit);
    for (const auto& faces : {plainFirst, greyFirst}) {
        Canvas canvas(10, 4);
        canvas.FillInPixels(faces);
        for (int y = 0; y < 4; ++y) EXPECT_EQ(RowOf(canvas, y, 10), expected) << y;
    }
}

// Two faces that pass through each other: each shows where it is the nearer, the nearness
// interpolated across each.
TEST(ShadeRaster, CrossingFacesMeetWhereTheirNearnessIsEqual) {
    // Plain rises from 0 at x = 0 to 10 at x = 10, grey falls from 6 to -4: equal at x = 3.
    const std::vector<Triangle> faces = {
        Tri({0, 0, 0}, {10, 0, 10}, {0, 20, 0}, FaceColour::Plain),
        Tri({10, 0, 10}, {10, 20, 10}, {0, 20, 0}, FaceColour::Plain),
        Tri({0, 0, 6}, {10, 0, -4}, {0, 20, 6}, FaceColour::Grey),
        Tri({10, 0, -4}, {10, 20, -4}, {0, 20, 6}, FaceColour::Grey),
    };
    Canvas canvas(10, 20);
    canvas.FillInPixels(faces);
    // The turned points of the test make the faces lean, so only the colour family is checked.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 10; ++x) {
            const std::uint32_t p = canvas.At(x, y);
            const bool grey = (p & 0xff) == ((p >> 8) & 0xff);
            EXPECT_EQ(grey, x < 3) << x << "," << y;
        }
    }
}

TEST(ShadeRaster, EquallyNearTheFirstWins) {
    const Triangle plain = Tri({0, 0, 1}, {8, 0, 1}, {0, 8, 1}, FaceColour::Plain);
    const Triangle grey = Tri({0, 0, 1}, {8, 0, 1}, {0, 8, 1}, FaceColour::Grey);
    Canvas canvas(4, 4);
    canvas.FillInPixels({plain, grey});
    EXPECT_EQ(canvas.At(1, 1), kPlainLit);
    canvas.FillInPixels({grey, plain});  // over the picture: a fresh z-buffer, grey first now
    EXPECT_EQ(canvas.At(1, 1), kGreyLit);
}

TEST(ShadeRaster, FillsOverThePictureAndKeepsTheRest) {
    Canvas canvas(6, 6);
    canvas.At(5, 5) = 0xff123456;
    canvas.FillInPixels({Tri({0, 0}, {4, 0}, {0, 4})});
    EXPECT_EQ(canvas.At(0, 0), kPlainLit);
    EXPECT_EQ(canvas.At(5, 5), 0xff123456);
    EXPECT_EQ(canvas.At(3, 3), kPaper);
}

// ---- light ------------------------------------------------------------------------------

// The light a face gets from its turned points: a full-image face of a 4 x 4 picture.
std::uint32_t LitPixel(std::array<std::array<float, 3>, 3> eye, FaceColour colour,
                       bool perspective = false, double eyeDistance = 0) {
    Triangle t = Tri({0, 0}, {10, 0}, {0, 10}, colour);
    t.eye = eye;
    t.ownEye = true;
    Canvas canvas(4, 4);
    canvas.Fill(Scene({t}).Faces(perspective, eyeDistance), MapUserToPixels(0, 0, 4, 4, 4, 4));
    return canvas.At(0, 0);
}

int Brightness(std::uint32_t p) {
    return static_cast<int>(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff));
}

TEST(ShadeRaster, AFaceFacingTheEyeIsBrightestAndEdgeOnKeepsTheAmbient) {
    const std::array<std::array<float, 3>, 3> facing = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    const std::array<std::array<float, 3>, 3> away = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}};
    const std::array<std::array<float, 3>, 3> at60 = {{{0, 0, 0}, {1, 0, 1.7320508f}, {0, 1, 0}}};
    const std::array<std::array<float, 3>, 3> edgeOn = {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}};
    for (const FaceColour colour : {FaceColour::Plain, FaceColour::Grey}) {
        EXPECT_EQ(LitPixel(facing, colour), ShadedPixel(colour, 1));
        EXPECT_EQ(LitPixel(away, colour), ShadedPixel(colour, 1));  // two-sided
        EXPECT_NEAR(Brightness(LitPixel(at60, colour)), Brightness(ShadedPixel(colour, 0.5)), 3);
        EXPECT_EQ(LitPixel(edgeOn, colour), ShadedPixel(colour, 0));
        EXPECT_GT(Brightness(LitPixel(facing, colour)), Brightness(LitPixel(at60, colour)));
        EXPECT_GT(Brightness(LitPixel(at60, colour)), Brightness(LitPixel(edgeOn, colour)));
        EXPECT_GT(Brightness(ShadedPixel(colour, 0)), 0);
    }
    // However small a face, it has its light; a face without a normal has the ambient.
    EXPECT_EQ(LitPixel({{{0, 0, 0}, {1e-30f, 0, 0}, {0, 1e-30f, 0}}}, FaceColour::Plain),
              ShadedPixel(FaceColour::Plain, 1));
    EXPECT_EQ(LitPixel({{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, FaceColour::Plain),
              ShadedPixel(FaceColour::Plain, 0));
}

// In perspective the light comes from the eye's point: a face off the axis that faces along z
// is lit less than one turned toward the eye.
TEST(ShadeRaster, InPerspectiveTheLightComesFromTheEyesPoint) {
    const float d = 10;
    // Around (5, 0, 0): facing +z, and turned to face the eye at (0, 0, 10).
    const std::array<std::array<float, 3>, 3> alongZ = {{{4, -1, 0}, {6, -1, 0}, {5, 2, 0}}};
    // The plane through (5, 0, 0) with normal (-5, 0, 10): z = (x - 5) / 2.
    const std::array<std::array<float, 3>, 3> towardEye = {
        {{4, -1, -0.5f}, {6, -1, 0.5f}, {5, 2, 0}}};
    EXPECT_EQ(LitPixel(alongZ, FaceColour::Plain), ShadedPixel(FaceColour::Plain, 1));
    EXPECT_LT(Brightness(LitPixel(alongZ, FaceColour::Plain, true, d)),
              Brightness(ShadedPixel(FaceColour::Plain, 1)));
    EXPECT_EQ(LitPixel(towardEye, FaceColour::Plain, true, d), ShadedPixel(FaceColour::Plain, 1));
}

TEST(ShadeRaster, TheColoursAreABlueGreyAndAPalerGrey) {
    const std::uint32_t plain = ShadedPixel(FaceColour::Plain, 1);
    const std::uint32_t grey = ShadedPixel(FaceColour::Grey, 1);
    EXPECT_EQ(plain >> 24, 0xffu);
    EXPECT_GT(plain & 0xff, (plain >> 16) & 0xff);  // more blue than red
    EXPECT_EQ(grey & 0xff, (grey >> 16) & 0xff);    // neutral
    EXPECT_EQ(grey & 0xff, (grey >> 8) & 0xff);
    EXPECT_GT(Brightness(grey), Brightness(plain));
    EXPECT_NE(plain, kPaper);
    EXPECT_NE(grey, kPaper);
    // The light is clamped to its range.
    EXPECT_EQ(ShadedPixel(FaceColour::Plain, 7), plain);
    EXPECT_EQ(ShadedPixel(FaceColour::Plain, -1), ShadedPixel(FaceColour::Plain, 0));
    EXPECT_EQ(ShadedPixel(FaceColour::Plain, std::nan("")), ShadedPixel(FaceColour::Plain, 0));
}

// ---- threads ----------------------------------------------------------------------------

// Many faces of every size, overlapping at random nearness, some reaching off the picture:
// any number of threads gives the pixels of one.
TEST(ShadeRaster, ThreadsGiveThePixelsOfOne) {
    constexpr int kW = 103, kH = 157;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-10, 113);
    std::uniform_real_distribution<float> small(-1.5f, 1.5f);
    std::uniform_real_distribution<float> large(-40, 40);
    std::uniform_real_distribution<float> nearness(-5, 5);
    std::uniform_int_distribution<int> kind(0, 9);
    std::vector<Triangle> faces;
    for (int n = 0; n < 20000; ++n) {
        const float x = place(random), y = place(random) * kH / kW;
        const int k = kind(random);
        auto& step = k < 7 ? small : large;
        Triangle t =
            Tri({x, y, nearness(random)}, {x + step(random), y + step(random), nearness(random)},
                {x + step(random), y + step(random), nearness(random)},
                n % 5 == 0 ? FaceColour::Grey : FaceColour::Plain);
        if (k == 9) t.corners[1].x = 1e9f;  // taken the clipping way
        faces.push_back(t);
    }
    const Scene scene(faces);
    const PixelMapping mapping = MapUserToPixels(0, 0, kW, kH, kW, kH);
    Canvas one(kW, kH);
    one.Fill(scene.Faces(), mapping, 1);
    ASSERT_GT(one.Lit().size(), static_cast<std::size_t>(kW * kH / 2));
    for (const int threads : {2, 3, 8, 0}) {
        Canvas many(kW, kH);
        many.Fill(scene.Faces(), mapping, threads);
        EXPECT_TRUE(many.Memory() == one.Memory()) << threads;
    }
}

TEST(ShadeRaster, NothingToFillInto) {
    const Scene scene({Tri({0, 0}, {4, 0}, {0, 4})});
    const PixelMapping m = MapUserToPixels(0, 0, 4, 4, 4, 4);
    std::uint32_t pixel = kPaper;
    RasterizeShaded(nullptr, 4, 4, 4, m, scene.Faces(), 1);
    RasterizeShaded(&pixel, 0, 1, 1, m, scene.Faces(), 1);
    RasterizeShaded(&pixel, 1, -1, 1, m, scene.Faces(), 4);
    RasterizeShaded(&pixel, 1, 1, 1, m, ShadedFaces{}, 4);
    EXPECT_EQ(pixel, kPaper);
    RasterizeShaded(&pixel, 1, 1, 1, m, scene.Faces(), 4);  // a 1 x 1 image, four threads asked
    EXPECT_EQ(pixel, kPlainLit);
}

}  // namespace
}  // namespace polyknit
