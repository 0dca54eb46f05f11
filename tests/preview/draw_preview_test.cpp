/*
 * Runs DrawPreview on small built scans and compares what it sends to a recording Controls object
 * with expected pictures. Wireframe tests go through Draw, which also checks the clear and show
 * around the lines; shaded tests call DrawPreview directly and read the recorded faces.
 * PlainRedraw is the yardstick for larger models: it walks the corner table three rows at a time
 * and finds the owning mesh with MeshOfCorner. Segments are compared exactly, order and colour
 * included, so a redraw that merely reorders lines makes these tests fail.
 */
#include "preview/draw_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "preview/view_transform.h"
#include "preview_fixture.h"
#include "support/recording_controls.h"

namespace polyknit {
namespace {

// The mesh that owns corner row `corner` (binary search over the mesh rows).
int MeshOfCorner(const AppState& state, std::int64_t corner) {
    const auto& meshes = state.scan.meshes;
    // The search covers MeshCount() rows, not the whole vector, and needs their firstCorner values
    // in ascending order.
    const auto count = static_cast<std::size_t>(state.scan.MeshCount());
    // The last mesh whose first corner is at or before `corner` and that owns corners.
    auto it = std::upper_bound(meshes.begin(), meshes.begin() + static_cast<std::ptrdiff_t>(count),
                               corner,
                               [](std::int64_t c, const MeshRow& m) { return c < m.firstCorner; });
    // upper_bound gives the first mesh that starts after the corner, so the candidate is the one
    // before it. The loop goes further back just when that candidate has no faces and starts
    // exactly at the corner.
    while (it != meshes.begin()) {
        --it;
        // A face takes three corner rows, so a mesh with firstCorner 3 and two faces owns corners
        // 3 to 8.
        if (it->faceCount > 0 && corner < it->firstCorner + 3 * it->faceCount) {
            return static_cast<int>(it - meshes.begin());
        }
        // A mesh that starts before the corner but ends before it too leaves a gap, and with
        // sorted rows no earlier mesh is looked at.
        if (it->firstCorner < corner) break;
    }
    // No mesh owns the corner. PlainRedraw uses the result as an index without testing for -1, so
    // the scans given to it must have an owner for every face.
    return -1;
}

using test::Face;
using test::LoadedState;
using test::MeshFaces;
using test::RecordedSegment;
using test::RecordingControls;

// Draws a wireframe picture and returns its segments. The surface must be present, because front()
// and back() need at least one recorded call; NoSurfaceNoCalls therefore bypasses this helper.
std::vector<RecordedSegment> Draw(const AppState& s) {
    RecordingControls c;
    DrawPreview(s, c);
    EXPECT_EQ(c.clears, 1);
    EXPECT_EQ(c.shows, 1);
    EXPECT_EQ(c.calls.front(), "ClearSurface");
    EXPECT_EQ(c.calls.back(), "ShowSurface");
    return c.shown;
}

// The redraw written out plainly, face by face in table order.
std::vector<RecordedSegment> PlainRedraw(const AppState& s) {
    std::vector<RecordedSegment> out;
    for (std::int64_t i = 0; i < s.scan.CornerCount() / 3; ++i) {
        // Face i starts at corner row 3 * i, and its first corner is enough to find the mesh.
        const int m = MeshOfCorner(s, 3 * i);
        // Exclusion is tested before the show mode, so an excluded mesh stays hidden even when it
        // is the selected one.
        if (!s.scan.meshes[static_cast<std::size_t>(m)].included) continue;
        if (s.view.showMode == ShowMode::OnlySelected && m != s.view.selectedMesh) continue;
        // With selectedMesh at -1 no mesh matches, so highlighting turns every included face grey
        // and OnlySelected above leaves nothing.
        const LineColour colour =
            s.view.showMode == ShowMode::HighlightSelected && m != s.view.selectedMesh
                ? LineColour::Grey
                : LineColour::Black;
        for (int j = 0; j < 3; ++j) {
            // The wrap closes the triangle: the lines run 0-1, 1-2 and 2-0.
            const int k = (j + 1) % 3;
            const Vec3& a =
                s.scan.pool.Values(s.scan.corners[static_cast<std::size_t>(3 * i + j)].vertex);
            const Vec3& b =
                s.scan.pool.Values(s.scan.corners[static_cast<std::size_t>(3 * i + k)].vertex);
            const SurfacePoint p = ViewTransform(s, a.x, a.y, a.z);
            const SurfacePoint q = ViewTransform(s, b.x, b.y, b.z);
            // The ends are narrowed to float here, after the transform in double. Narrowing at
            // another point could change the last bit and break the exact comparisons.
            out.push_back({{static_cast<float>(p.x), static_cast<float>(p.y),
                            static_cast<float>(q.x), static_cast<float>(q.y)},
                           colour});
        }
    }
    return out;
}

// The centre (0.5, 0.5, 0) is subtracted from the corners, so (0, 0) lands at (-0.5, -0.5) and (1,
// 0) at (0.5, -0.5). The default view neither turns nor scales this face.
TEST(DrawPreview, SingleFaceGivesItsThreeLines) {
    AppState s = LoadedState({{Face{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}}});
    ASSERT_EQ(s.scan.center.x, 0.5);
    ASSERT_EQ(s.scan.center.y, 0.5);
    ASSERT_EQ(s.scan.center.z, 0);
    const std::vector<RecordedSegment> expected = {
        {{-0.5f, -0.5f, 0.5f, -0.5f}, LineColour::Black},
        {{0.5f, -0.5f, -0.5f, 0.5f}, LineColour::Black},
        {{-0.5f, 0.5f, -0.5f, -0.5f}, LineColour::Black},
    };
    EXPECT_EQ(Draw(s), expected);
}

TEST(DrawPreview, NothingLoadedOnlyClears) {
    AppState empty;
    // Draw still expects one clear and one show, so an empty scan must wipe the previous picture.
    EXPECT_TRUE(Draw(empty).empty());
    AppState noFaces = LoadedState({{}, {}});
    EXPECT_TRUE(Draw(noFaces).empty());
}

// A front end without a surface (the command-line converter) is asked for nothing: not even
// the clearing, in either display.
TEST(DrawPreview, NoSurfaceNoCalls) {
    struct NoSurface : RecordingControls {
        bool HasSurface() const override { return false; }
    };
    AppState s = LoadedState({{Face{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}}});
    for (const bool shaded : {false, true}) {
        s.view.shaded = shaded;
        NoSurface c;
        DrawPreview(s, c);
        EXPECT_TRUE(c.calls.empty()) << shaded;
    }
}

// Three meshes of one face each (mesh 1 with two), at distinct places, so each segment shows
// which mesh it came from by its colour and count.
AppState ThreeMeshes() {
    // The faces get table numbers 0 for mesh 0, 1 and 2 for mesh 1, and 3 for mesh 2. The
    // firstFace array in the mode test repeats these starts and must change with them.
    return LoadedState({
        {Face{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}},
        {Face{{{2, 0, 0}, {3, 0, 0}, {2, 1, 0}}}, Face{{{2, 2, 0}, {3, 2, 0}, {2, 3, 1}}}},
        {Face{{{4, 0, 0}, {5, 0, 0}, {4, 1, 2}}}},
    });
}

struct ModeCase {
    const char* name;
    ShowMode showMode;
    int selMesh;
    // Meshes whose included flag is switched off before drawing.
    std::set<int> excluded;
    std::vector<std::pair<int, LineColour>> faces;  // (mesh, colour) of each drawn face, in order
};

// GoogleTest finds this by argument type and prints the name for a failing case instead of the raw
// bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class DrawPreviewModes : public testing::TestWithParam<ModeCase> {};

// Checks the drawn lines against the hand-written table and against PlainRedraw, which also ties
// PlainRedraw itself to the table before other tests rely on it.
TEST_P(DrawPreviewModes, DrawsTheShownFacesInTheirColours) {
    const ModeCase& c = GetParam();
    AppState s = ThreeMeshes();
    s.view.showMode = c.showMode;
    s.view.selectedMesh = c.selMesh;
    for (int m : c.excluded) s.scan.meshes[static_cast<std::size_t>(m)].included = false;

    // The expected segments: those of the listed faces, each taken from the full picture.
    AppState all = s;
    // With everything included and mode All, face f occupies segments 3 * f to 3 * f + 2 of the
    // full picture.
    for (auto& m : all.scan.meshes) m.included = true;
    all.view.showMode = ShowMode::All;
    const std::vector<RecordedSegment> full = Draw(all);
    const int firstFace[] = {0, 1, 3};
    std::vector<RecordedSegment> expected;
    int previousMesh = -1, nth = 0;
    for (const auto& [mesh, colour] : c.faces) {
        // Repeated neighbouring entries of one mesh mean its successive faces. For {1, B}, {1, B}
        // nth is 0 and then 1, giving faces 1 and 2 and so segments 3 to 5 and 6 to 8.
        nth = mesh == previousMesh ? nth + 1 : 0;
        previousMesh = mesh;
        for (int j = 0; j < 3; ++j) {
            RecordedSegment seg = full[static_cast<std::size_t>(3 * (firstFace[mesh] + nth) + j)];
            // The full picture is all black, so the colour has to come from the table.
            seg.colour = colour;
            expected.push_back(seg);
        }
    }
    const auto drawn = Draw(s);
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(drawn, PlainRedraw(s));

    // The shaded view fills the same faces, in the same order, in the colours of the lines.
    s.view.shaded = true;
    RecordingControls shaded;
    DrawPreview(s, shaded);
    EXPECT_TRUE(shaded.shown.empty());
    // This must stop the test on a mismatch, since the loop below indexes expected by face number.
    ASSERT_EQ(shaded.shownShaded.size() * 3, expected.size());
    for (std::size_t f = 0; f < shaded.shownShaded.size(); ++f) {
        const test::RecordedShadedFace& face = shaded.shownShaded[f];
        // The three lines of a face share a colour, so the first one speaks for the face.
        EXPECT_EQ(face.colour, expected[3 * f].colour == LineColour::Grey ? FaceColour::Grey
                                                                          : FaceColour::Plain);
        for (std::size_t j = 0; j < 3; ++j) {
            // Line j starts at corner j, so its first end is the place where the shaded corner
            // must lie.
            EXPECT_EQ(face.corner[j].x, expected[3 * f + j].segment.x1);
            EXPECT_EQ(face.corner[j].y, expected[3 * f + j].segment.y1);
        }
    }
}

constexpr auto B = LineColour::Black;
constexpr auto G = LineColour::Grey;

// The modes are given as numbers, so renumbering ShowMode changes what these rows test. The case
// names become test names and must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawPreviewModes,
    testing::Values(
        ModeCase{"AllNoSelection", ShowMode{0}, -1, {}, {{0, B}, {1, B}, {1, B}, {2, B}}},
        ModeCase{
            "HighlightNoSelectionAllGrey", ShowMode{1}, -1, {}, {{0, G}, {1, G}, {1, G}, {2, G}}},
        ModeCase{"OnlyNoSelectionNothing", ShowMode{2}, -1, {}, {}},
        ModeCase{"AllWithSelection", ShowMode{0}, 1, {}, {{0, B}, {1, B}, {1, B}, {2, B}}},
        ModeCase{"HighlightSelected", ShowMode{1}, 1, {}, {{0, G}, {1, B}, {1, B}, {2, G}}},
        ModeCase{"OnlySelected", ShowMode{2}, 1, {}, {{1, B}, {1, B}}},
        ModeCase{"AllWithExcluded", ShowMode{0}, 0, {1}, {{0, B}, {2, B}}},
        ModeCase{"HighlightWithExcluded", ShowMode{1}, 0, {1}, {{0, B}, {2, G}}},
        ModeCase{"HighlightExcludedSelected", ShowMode{1}, 1, {1}, {{0, G}, {2, G}}},
        ModeCase{"OnlySelectedExcluded", ShowMode{2}, 1, {1}, {}},
        ModeCase{"AllExcluded", ShowMode{0}, 0, {0, 1, 2}, {}},
        ModeCase{"AllExcludedHighlight", ShowMode{1}, 0, {0, 1, 2}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// A model with shared vertices, turned and in perspective: the redraw gives exactly the
// segments of the plain face-by-face algorithm.
TEST(DrawPreview, SameSegmentsAsThePlainAlgorithm) {
    std::vector<MeshFaces> meshes(4);
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 9; ++j) {
            // Neighbouring cells compute a common grid point from equal operands, so the
            // coordinates match to the last bit and the vertices really coincide.
            const Vec3 a{i * 0.37, j * 0.41, std::sin(i + j * 0.7)};
            const Vec3 b{(i + 1) * 0.37, j * 0.41, std::sin(i + 1 + j * 0.7)};
            const Vec3 c{i * 0.37, (j + 1) * 0.41, std::sin(i + (j + 1) * 0.7)};
            // The 81 faces are dealt out in turn, so touching faces belong to different meshes and
            // share vertices across mesh borders.
            meshes[static_cast<std::size_t>((i * 9 + j) % 4)].push_back(Face{a, b, c});
        }
    }
    meshes.insert(meshes.begin() + 2, MeshFaces{});  // a mesh without faces in between
    AppState s = LoadedState(meshes);
    // The insertion shifted the later meshes up by one, so index 3 is a mesh with faces and the
    // faceless one is index 2.
    s.scan.meshes[3].included = false;
    for (int mode = 0; mode < 3; ++mode) {
        for (bool perspective : {false, true}) {
            for (auto angles : {ViewAngles{0, 0}, {35, -120}, {180, 90}}) {
                s.view.showMode = static_cast<ShowMode>(mode);
                s.view.selectedMesh = 1;
                s.view.perspective = perspective;
                s.view.angles = angles;
                const auto drawn = Draw(s);
                const auto plain = PlainRedraw(s);
                // Guards against two empty pictures passing as equal. The selected mesh 1 is
                // included and has 20 faces, so even OnlySelected draws something.
                ASSERT_FALSE(plain.empty());
                ASSERT_EQ(drawn, plain) << mode << " " << perspective << " " << angles.horizontal;
            }
        }
    }
}

// The shaded view: one DrawShadedFaces between the clear and the show, with every corner's
// surface point as the wireframe has it, its turned point and its nearness (the turned z, or
// in perspective the reciprocal of its distance before the eye), and the eye for the light.
TEST(DrawPreview, ShadedHandsOverTheTurnedPointsOfTheShownFaces) {
    std::vector<MeshFaces> meshes(3);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            const Vec3 a{i * 0.37, j * 0.41, std::sin(i + j * 0.7)};
            const Vec3 b{(i + 1) * 0.37, j * 0.41, std::sin(i + 1 + j * 0.7)};
            const Vec3 c{i * 0.37, (j + 1) * 0.41, std::sin(i + (j + 1) * 0.7)};
            meshes[static_cast<std::size_t>((i * 6 + j) % 3)].push_back(Face{a, b, c});
        }
    }
    AppState s = LoadedState(meshes);
    s.view.shaded = true;
    s.view.showMode = ShowMode::HighlightSelected;
    s.view.selectedMesh = 1;
    // Of the 36 faces, 12 per mesh, the 24 in meshes 0 and 1 remain, the first grey and the second
    // plain.
    s.scan.meshes[2].included = false;
    for (bool perspective : {false, true}) {
        for (auto angles : {ViewAngles{0, 0}, {35, -120}, {180, 90}}) {
            s.view.perspective = perspective;
            s.view.angles = angles;
            RecordingControls c;
            DrawPreview(s, c);
            ASSERT_EQ(c.calls,
                      (std::vector<std::string>{"ClearSurface", "DrawShadedFaces", "ShowSurface"}));
            const auto lines = PlainRedraw(s);
            ASSERT_EQ(c.shownShaded.size() * 3, lines.size());
            EXPECT_EQ(c.shadedPerspective, perspective);
            // The eye distance is read after the view settings are in place; in parallel
            // projection the handed-over value must be 0.
            const double d = PrepareView(s).eyeDistance;
            EXPECT_EQ(c.shadedEyeDistance, perspective ? d : 0);
            // k counts shown corners while corner counts table rows. The two drift apart at each
            // skipped corner of mesh 2, so k alone may index the recorded faces and lines.
            std::size_t k = 0;
            for (std::int64_t corner = 0; corner < s.scan.CornerCount(); ++corner) {
                const int m = MeshOfCorner(s, corner);
                if (m == 2) continue;
                const test::RecordedShadedFace& face = c.shownShaded[k / 3];
                const ShadedPoint& p = face.corner[k % 3];
                EXPECT_EQ(face.colour, m == 1 ? FaceColour::Plain : FaceColour::Grey);
                EXPECT_EQ(p.x, lines[k].segment.x1);
                EXPECT_EQ(p.y, lines[k].segment.y1);
                const Vec3& v =
                    s.scan.pool.Values(s.scan.corners[static_cast<std::size_t>(corner)].vertex);
                double x = v.x - s.scan.center.x, y = v.y - s.scan.center.y,
                       z = v.z - s.scan.center.z;
                // The turn about y comes first and the one about x works on its result. Swapping
                // them gives other points once both angles are non-zero.
                RotatePoint(x, y, z, angles.horizontal, "y");
                RotatePoint(x, y, z, angles.vertical, "x");
                EXPECT_EQ(p.eyeX, static_cast<float>(x));
                EXPECT_EQ(p.eyeY, static_cast<float>(y));
                EXPECT_EQ(p.eyeZ, static_cast<float>(z));
                // Larger means nearer in both projections. With d = 10, a point at z = 2 gives 1/8
                // and one at z = -2 gives 1/12.
                EXPECT_EQ(p.nearness, static_cast<float>(perspective ? 1 / (d - z) : z));
                ++k;
            }
        }
    }
    // Nothing shown: no faces handed over.
    s.view.showMode = ShowMode::OnlySelected;
    // Mesh 2 is still excluded, so selecting it alone leaves no face to show.
    s.view.selectedMesh = 2;
    RecordingControls none;
    DrawPreview(s, none);
    EXPECT_EQ(none.calls, (std::vector<std::string>{"ClearSurface", "ShowSurface"}));
}

// Records how the segments arrive: each batch in one colour.
class BatchControls : public Controls {
  public:
    // Size and colour suffice here; the segment pointer is not kept beyond the call.
    struct Batch {
        std::size_t count;
        LineColour colour;
    };
    std::vector<Batch> batches;
    void SetMessage(const std::string&) override {}
    void SetProgress(float) override {}
    void SetInputSummary(const std::string&) override {}
    void SetOutputSummary(const std::string&) override {}
    void DrawSegments(const Segment*, std::size_t count, LineColour colour) override {
        batches.push_back({count, colour});
    }
};

// Checks that the hand-over splits at 10000 segments and at a colour change, without losing lines
// or sending empty batches.
TEST(DrawPreview, HandsSegmentsOverInBatchesOfOneColour) {
    // Mesh 0 alone needs several batches; meshes 1 to 3 are grey.
    std::vector<MeshFaces> meshes(4);
    for (int i = 0; i < 5000; ++i) {
        meshes[0].push_back(Face{{{i * 1.0, 0, 0}, {i + 1.0, 0, 0}, {i * 1.0, 1, 0}}});
    }
    // Faces 1 to 3 of mesh 0 are copied, one into each grey mesh, making 5003 faces in total.
    for (std::size_t m = 1; m < 4; ++m) meshes[m].push_back(meshes[0][m]);
    AppState s = LoadedState(meshes);
    s.view.showMode = ShowMode::HighlightSelected;
    s.view.selectedMesh = 0;
    BatchControls c;
    DrawPreview(s, c);
    std::size_t total = 0;
    for (const auto& b : c.batches) {
        EXPECT_GT(b.count, 0u);
        EXPECT_LE(b.count, 10000u);
        total += b.count;
    }
    EXPECT_EQ(total, 3u * 5003u);
    // 15000 black segments need at least two batches under the limit, and the grey ones add
    // another.
    ASSERT_GE(c.batches.size(), 3u);
    // Mesh 0's 15000 black segments, then the grey ones in a batch of their own.
    std::size_t black = 0;
    // Declared outside the loop because its end value, the first batch that is not black, is used
    // below.
    std::size_t i = 0;
    for (; i < c.batches.size() && c.batches[i].colour == LineColour::Black; ++i) {
        black += c.batches[i].count;
    }
    EXPECT_EQ(black, 15000u);
    // Exactly one batch may follow the black run. The three grey meshes therefore share it, with 3
    // * 3 = 9 segments, and no black batch comes after it.
    ASSERT_EQ(i + 1, c.batches.size());
    EXPECT_EQ(c.batches[i].colour, LineColour::Grey);
    EXPECT_EQ(c.batches[i].count, 9u);
}

TEST(DrawPreview, ModelWithoutExtentDrawsAtTheCentre) {
    AppState s = LoadedState({{Face{{{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}}}});
    // With no extent, dividing by the size would give 0/0, a NaN that equals nothing. The
    // comparison with zero below would then fail.
    ASSERT_EQ(s.scan.viewSize, 0);
    for (bool perspective : {false, true}) {
        s.view.perspective = perspective;
        s.view.angles = {40, -70};
        const auto drawn = Draw(s);
        ASSERT_EQ(drawn.size(), 3u);
        for (const auto& d : drawn) {
            EXPECT_EQ(d.segment, (Segment{0, 0, 0, 0})) << perspective;
        }
    }
}

// Coordinates near the largest double overflow once centred and turned: lines that would end
// at an infinite or undefined point are left out, the others drawn.
TEST(DrawPreview, LeavesOutLinesWithoutFiniteEnds) {
    AppState s = LoadedState(
        {{Face{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, Face{{{0, 0, 0}, {1e300, 0, 0}, {0, 1, 0}}}}});
    // The loaded centre would lie near 5e299 in x because of the huge corner. Setting it to zero
    // keeps the small coordinates as they are, so just the corner at 1e300 exceeds the float
    // range.
    s.scan.center = {0, 0, 0};
    s.scan.viewSize = INFINITY;
    const auto drawn = Draw(s);
    // Both lines touching C1 of the second face drop out, leaving 3 + 1. The assertion also
    // protects the access to drawn[3].
    ASSERT_EQ(drawn.size(), 4u);  // the first face whole, the second's line C2-C0
    for (const auto& d : drawn) {
        EXPECT_TRUE(std::isfinite(d.segment.x1) && std::isfinite(d.segment.y1) &&
                    std::isfinite(d.segment.x2) && std::isfinite(d.segment.y2));
    }
    // The surviving line runs from C2 at (0, 1) to C0 at (0, 0), so a bad corner costs its own two
    // lines and not the whole face.
    EXPECT_EQ(drawn[3].segment, (Segment{0, 1, 0, 0}));
}

}  // namespace
}  // namespace polyknit
