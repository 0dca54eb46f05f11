// The shaded preview from the state to the pixels: DrawPreview through a surface that fills the
// faces with the core's rasterizer, as the window's does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "preview/draw_preview.h"
#include "preview/shade_raster.h"
#include "preview_fixture.h"

namespace polyknit {
namespace {

using test::Face;
using test::LoadedState;
using test::MeshFaces;

constexpr std::uint32_t kPaper = 0xffffffff;

// A surface of kSize x kSize pixels in the preview's user coordinates for view size v.
class PictureControls : public Controls {
  public:
    static constexpr int kSize = 120;

    explicit PictureControls(double viewSize)
        : v_(viewSize),
          mapping_(MapUserToPixels(-v_ / 2, v_ / 2, v_, -v_, kSize, kSize)),
          image_(kSize * kSize, kPaper) {}

    void SetMessage(const std::string&) override {}
    void SetProgress(float) override {}
    void SetInputSummary(const std::string&) override {}
    void SetOutputSummary(const std::string&) override {}
    void ClearSurface() override { std::fill(image_.begin(), image_.end(), kPaper); }
    void DrawShadedFaces(const ShadedFaces& faces) override {
        RasterizeShaded(image_.data(), kSize, kSize, kSize, mapping_, faces, 3);
    }

    // The pixel at user point (x, y).
    std::uint32_t At(double x, double y) const {
        const auto px = static_cast<int>((x - mapping_.left) * mapping_.scaleX);
        const auto py = static_cast<int>((y - mapping_.top) * mapping_.scaleY);
        return image_[static_cast<std::size_t>(py * kSize + px)];
    }

  private:
    double v_;
    PixelMapping mapping_;
    std::vector<std::uint32_t> image_;
};

bool IsGrey(std::uint32_t p) { return p != kPaper && (p & 0xff) == ((p >> 8) & 0xff); }
bool IsPlain(std::uint32_t p) { return p != kPaper && !IsGrey(p); }

// A square of two faces in the plane z, over [x0, x1] x [y0, y1].
MeshFaces Square(double x0, double x1, double y0, double y1, double z) {
    return {Face{{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}}},
            Face{{{x0, y0, z}, {x1, y1, z}, {x0, y1, z}}}};
}

// Mesh 0 in front (z = 0.5) over the lower left, mesh 1 behind (z = -0.5) over the upper
// right; they overlap around the centre. With mesh 0 selected and the others greyed, the
// colour tells which is seen.
AppState TwoSquares() {
    AppState s = LoadedState({Square(-1, 0.5, -1, 0.5, 0.5), Square(-0.5, 1, -0.5, 1, -0.5)});
    s.view.shaded = true;
    s.view.showMode = ShowMode::HighlightSelected;
    s.view.selectedMesh = 0;
    return s;
}

TEST(ShadedPreview, TheNearerMeshHidesTheOtherInBothProjections) {
    AppState s = TwoSquares();
    for (const bool perspective : {false, true}) {
        s.view.perspective = perspective;
        s.view.angles = {0, 0};
        PictureControls picture(PreviewViewSize(s));
        DrawPreview(s, picture);
        EXPECT_TRUE(IsPlain(picture.At(0, 0))) << perspective;
        EXPECT_TRUE(IsPlain(picture.At(-0.7, -0.7))) << perspective;
        EXPECT_TRUE(IsGrey(picture.At(0.7, 0.7))) << perspective;
        if (!perspective) {
            EXPECT_EQ(picture.At(0, 0), ShadedPixel(FaceColour::Plain, 1));
        }
        // Turned half round about y, mesh 1 comes to the front (and to the left).
        s.view.angles = {180, 0};
        DrawPreview(s, picture);
        EXPECT_TRUE(IsGrey(picture.At(0, 0))) << perspective;
        EXPECT_TRUE(IsGrey(picture.At(-0.7, 0.7))) << perspective;
        EXPECT_TRUE(IsPlain(picture.At(0.7, -0.7))) << perspective;
        // Half round about x instead: mesh 1 in front, upside down.
        s.view.angles = {0, 180};
        DrawPreview(s, picture);
        EXPECT_TRUE(IsGrey(picture.At(0, 0))) << perspective;
    }
}

TEST(ShadedPreview, TheModesChooseTheMeshesAndTheirColours) {
    struct ModeCase {
        ShowMode mode;
        int selected;
        bool frontPlain;  // mesh 0, in front
        bool backShown, backPlain;
    };
    const ModeCase cases[] = {
        {ShowMode::All, 0, true, true, true},
        {ShowMode::HighlightSelected, 0, true, true, false},
        {ShowMode::HighlightSelected, 1, false, true, true},
        {ShowMode::OnlySelected, 0, true, false, false},
    };
    for (const ModeCase& c : cases) {
        AppState s = TwoSquares();
        s.view.showMode = c.mode;
        s.view.selectedMesh = c.selected;
        PictureControls picture(PreviewViewSize(s));
        DrawPreview(s, picture);
        const std::uint32_t front = picture.At(0, 0), back = picture.At(0.7, 0.7);
        EXPECT_EQ(front, ShadedPixel(c.frontPlain ? FaceColour::Plain : FaceColour::Grey, 1));
        if (c.backShown) {
            EXPECT_EQ(back, ShadedPixel(c.backPlain ? FaceColour::Plain : FaceColour::Grey, 1));
        } else {
            EXPECT_EQ(back, kPaper);
        }
    }
}

}  // namespace
}  // namespace polyknit
