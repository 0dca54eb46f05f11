/*
 * Checks the text that WriteSceneParts puts ahead of a converted mesh: a fixed scene of 30 lines,
 * then ten lines for each texture row in use. A test builds a state from texture rows, sets the
 * scan's centre and view size, and has the scene written to a temporary file and read back as
 * lines. The tests then compare the whole list or pick lines by index, so the order and number of
 * lines are part of what they hold fixed.
 */
#include "convert/scene_parts.h"

#include <gtest/gtest.h>

#include <limits>

#include "convert_fixture.h"
#include "text/text_file.h"

namespace polyknit {
namespace {

using test::CrLfLines;
using test::TempDir;

// The lines WriteSceneParts writes for `state`.
std::vector<std::string> SceneLines(const AppState& state, int lastRow) {
    TempDir dir;
    const std::string path = dir.File("scene.inc");
    TextWriter writer;
    // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_TRUE(writer.Open(path).ok());
    WriteSceneParts(state, writer, lastRow);
    // The commit has to come before the file is read back.
    EXPECT_TRUE(writer.Commit().ok());
    return CrLfLines(test::ReadWholeFile(path));
}

AppState StateWithTextures(const std::vector<std::pair<std::string, int>>& rows) {
    AppState state;
    ResetToStartDefaults(state);
    ResetTextures(state);
    // Appended behind what ResetTextures leaves, so the first pair given becomes row 1.
    for (const auto& [name, uses] : rows) state.textures.push_back({name, uses, 0});
    return state;
}

// The closing empty string is the blank line after the brace; with it a declaration is ten lines,
// the stride the palette test steps by.
std::vector<std::string> Declaration(const std::string& name, const std::string& colour) {
    return {"#declare " + name + " =",
            "texture{",
            "  pigment{rgb " + colour + "}",
            "  finish{",
            "    diffuse 0.6",
            "    specular 1",
            "    roughness 0.001",
            "  }",
            "}",
            ""};
}

TEST(SceneParts, WritesTheExampleScene) {
    AppState state = StateWithTextures({{"Gold", 1}, {"Glass", 2}});
    // Each camera coordinate is 0.75 x (centre + view size): 0.75 x (1.5 + 6.2) = 5.775 for x, and
    // 0.75 x (-0.5 + 6.2) = 4.275 for z.
    state.scan.center = {1.5, 2.25, -0.5};
    state.scan.viewSize = 6.2;

    std::vector<std::string> expected = {
        "global_settings {",
        "  assumed_gamma 1.0",
        "}",
        "",
        "#include \"colors.inc\"",
        "",
        "camera{",
        "  up y",
        "  right x*image_width/image_height",
        "  angle 45",
        "  location <5.775, 6.3375, 4.275>",
        "  look_at <1.5, 2.25, -0.5>",
        "}",
        "",
        "light_source{",
        "  <5.775, 2*6.3375, 4.275>",
        "  rgb 1",
        "}",
        "",
        "background{rgb 0.5}",
        "sky_sphere {",
        "  pigment {",
        "    gradient y",
        "    colour_map{",
        "      [0.0 rgb <0.6,0.7,1.0>]",
        "      [0.7 rgb <0.0,0.1,0.8>]",
        "    }",
        "  }",
        "}",
        "",
    };
    // The colour follows the order of the used rows, not the use count: Gold takes the first,
    // Glass the second.
    for (const auto& line : Declaration("Gold", "<1,1,1>")) expected.push_back(line);
    for (const auto& line : Declaration("Glass", "<1,0,0>")) expected.push_back(line);
    EXPECT_EQ(SceneLines(state, state.LastTextureRow()), expected);
}

TEST(SceneParts, NoTextureInUseWritesOnlyTheScene) {
    AppState state = StateWithTextures({{"Gold", 0}});
    EXPECT_EQ(SceneLines(state, state.LastTextureRow()).size(), 30u);
    EXPECT_EQ(SceneLines(state, 0).size(), 30u);
}

TEST(SceneParts, CoordinatesKeepThePointAndANegativeHeightFollowsTheDoubling) {
    AppState state = StateWithTextures({});
    // With a view size of 0 the camera sits at 0.75 x the centre: -4 gives -3., and 1.00004 gives
    // 0.75003, which four decimals cut to 0.75.
    state.scan.center = {0, -4, 1.00004};
    state.scan.viewSize = 0;
    const std::vector<std::string> lines = SceneLines(state, 0);
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[10], "  location <0., -3., 0.75>");
    EXPECT_EQ(lines[11], "  look_at <0., -4., 1.>");
    EXPECT_EQ(lines[15], "  <0., 2*-3., 0.75>");
}

// Bounds near the largest double: the camera's sum overflows, is formed again from its two
// quarters (0.75 x 0.6 x max twice is 0.9 x max), and saturates where even that overflows;
// every huge value is written in scientific form, never as a 309-digit number or "0.".
TEST(SceneParts, HugeBoundsGiveFiniteScientificCoordinates) {
    const double largest = std::numeric_limits<double>::max();
    AppState state = StateWithTextures({});
    // For y the sum stays in range: 0.75 x (-1 + 0.6) x max = -0.3 x max, or -5.3931e+307.
    state.scan.center = {0.6 * largest, -largest, 1e21};
    state.scan.viewSize = 0.6 * largest;
    const std::vector<std::string> lines = SceneLines(state, 0);
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[10], "  location <1.6179e+308, -5.3931e+307, 8.0896e+307>");
    EXPECT_EQ(lines[11], "  look_at <1.0786e+308, -1.7977e+308, 1.0e+21>");
    EXPECT_EQ(lines[15], "  <1.6179e+308, 2*-5.3931e+307, 8.0896e+307>");
    // Here x comes to 1.5 x max even from its two parts and is held at max, while y cancels to
    // exactly 0.
    state.scan.center = {largest, -largest, 0};
    state.scan.viewSize = largest;
    EXPECT_EQ(SceneLines(state, 0)[10], "  location <1.7977e+308, 0., 1.3483e+308>");
    state.scan.center = {-largest, -largest, -largest};
    state.scan.viewSize = -largest;  // the sum overflows downwards
    EXPECT_EQ(SceneLines(state, 0)[10], "  location <-1.7977e+308, -1.7977e+308, -1.7977e+308>");
}

TEST(SceneParts, PaletteColoursGoToUsedRowsInTurnAndWrapAfterEight) {
    // Used rows 1, 3, 4, ... 10 (nine used), with unused rows 2 and 11 between and after them.
    std::vector<std::pair<std::string, int>> rows;
    for (int r = 1; r <= 11; ++r)
        rows.push_back({"T" + std::to_string(r), r == 2 || r == 11 ? 0 : 1});
    AppState state = StateWithTextures(rows);
    const std::vector<std::string> lines = SceneLines(state, state.LastTextureRow());
    // 30 scene lines and nine declarations; the unused rows 2 and 11 add no lines and use up no
    // colour.
    ASSERT_EQ(lines.size(), 30u + 9 * 10);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"T1", "<1,1,1>"}, {"T3", "<1,0,0>"}, {"T4", "<0,1,0>"},
        {"T5", "<0,0,1>"}, {"T6", "<1,1,0>"}, {"T7", "<1,0,1>"},
        {"T8", "<0,1,1>"}, {"T9", "<0,0,0>"}, {"T10", "<1,1,1>"}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(lines[30 + 10 * k], "#declare " + expected[k].first + " =");
        EXPECT_EQ(lines[30 + 10 * k + 2], "  pigment{rgb " + expected[k].second + "}");
    }
}

}  // namespace
}  // namespace polyknit
