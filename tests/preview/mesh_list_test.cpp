/*
 * Drives the mesh list and texture box operations on a small scene loaded from text, with
 * RecordingControls in the window's place. Each test starts from the fresh load in SetUp, acts
 * through functions such as SelectMesh and EnterTextureName, and then compares both sides of the
 * result: the values in AppState and the calls or messages recorded by the controls. The long
 * scenario sends a table of steps through Apply on one state, so a row's expectations build on the
 * rows before it.
 */
#include "preview/mesh_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "commands/commands.h"
#include "support/recording_controls.h"

namespace polyknit {
namespace {

using test::RecordingControls;
using test::TempDir;

// The meshes hold 1, 2 and 1 faces, each face written as three vertex and normal pairs, so the
// count of 3 in SetUp is of mesh blocks and not of the 4 faces.
const std::string kScene =
    "mesh {\n"
    "  smooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> }\n"
    "}\n"
    "mesh {\n"
    "  smooth_triangle { <2,0,0>, <0,0,1>, <3,0,0>, <0,0,1>, <2,1,0>, <0,0,1> }\n"
    "  smooth_triangle { <2,2,0>, <0,0,1>, <3,2,0>, <0,0,1>, <2,3,0>, <0,0,1> }\n"
    "}\n"
    "mesh {\n"
    "  smooth_triangle { <4,0,0>, <0,0,1>, <5,0,0>, <0,0,1>, <4,1,1>, <0,0,1> }\n"
    "}\n";

class MeshListTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetToStartDefaults(state);
        // A fatal failure in SetUp makes googletest skip the test body, so no test indexes the
        // meshes of a scene that did not load.
        ASSERT_EQ(LoadScene(state, controls, dir.Write("three.inc", kScene)), LoadOutcome::Loaded);
        ASSERT_EQ(state.scan.MeshCount(), 3);
    }

    // Every use count is the number of meshes assigned its row; the texture box and the
    // texture table hold the same names.
    void ExpectConsistent() {
        // LastTextureRow is an index: with the no-texture row alone it is 0 and the size 1. Both
        // size checks are fatal because the loop indexes the two lists with the same t.
        ASSERT_EQ(state.textures.size(), static_cast<std::size_t>(state.LastTextureRow()) + 1);
        ASSERT_EQ(controls.textureEntries.size(), state.textures.size());
        for (int t = 0; t <= state.LastTextureRow(); ++t) {
            const auto& row = state.textures[static_cast<std::size_t>(t)];
            // The predicate looks at textureRow alone, so excluded meshes still count towards
            // their texture.
            const auto assigned =
                std::count_if(state.scan.meshes.begin(), state.scan.meshes.end(),
                              [t](const MeshRow& m) { return m.textureRow == t; });
            EXPECT_EQ(row.useCount, assigned) << "texture row " << t;
            // Row 0 has a fixed label in the box, checked after the loop instead of against
            // row.name.
            if (t > 0) {
                EXPECT_EQ(controls.textureEntries[static_cast<std::size_t>(t)], row.name);
            }
        }
        EXPECT_EQ(controls.textureEntries[0], "(no texture)");
    }

    TempDir dir;
    AppState state;
    RecordingControls controls;
};

TEST_F(MeshListTest, LoadMakesTheFirstMeshCurrentWithoutAMessage) {
    EXPECT_EQ(state.view.selectedMesh, 0);
    EXPECT_EQ(state.view.includedCount, 3);
    EXPECT_EQ(state.textures[0].useCount, 3);
    EXPECT_TRUE(controls.textureBoxEnabled);
    EXPECT_EQ(controls.currentTexture, 0);
    const auto& calls = controls.calls;
    // The comparison starts at the first SetCurrentMesh(0), so earlier calls of the load do not
    // matter. The next three must follow directly, with no SetMessage among them.
    const auto current = std::find(calls.begin(), calls.end(), "SetCurrentMesh(0)");
    ASSERT_NE(current, calls.end());
    const std::vector<std::string> choice(current, current + 4);
    EXPECT_EQ(choice, (std::vector<std::string>{"SetCurrentMesh(0)", "SetTextureBoxEnabled(1)",
                                                "SetCurrentTexture(0)", "SelectTextureText"}));
    // Searches the recorded messages and not just the last one, so an assignment text that was
    // replaced later still fails.
    for (const auto& m : controls.messages) EXPECT_EQ(m.find("assigned"), std::string::npos) << m;
    ExpectConsistent();
}

// One row of the scenario: an action and what must hold right after it.
struct Step {
    std::string action;  // "click N", "check N 0|1" (as a click on the box), "texture N",
                         // "key CODE TEXT", "mode N"
    std::string message;
    // One use count per texture row, so the length is checked too: {3} becomes {2, 1} when a new
    // name adds a row and takes one mesh from row 0.
    std::vector<std::int64_t> uses;
    std::int64_t selCount;
    bool boxEnabled;
    // Redraws caused by this step alone, not a running total.
    int redraws;
};

// Replays an action as the window would: the control changes first, then the handler runs.
void Apply(AppState& s, RecordingControls& c, const std::string& action) {
    std::istringstream in(action);
    std::string verb;
    int n = 0;
    in >> verb >> n;
    if (verb == "click") {
        c.SetCurrentMesh(n);
        SelectMesh(s, c, n);
    } else if (verb == "check") {
        int mark = 0;
        in >> mark;
        c.SetCurrentMesh(n);
        // The mark changes before the mesh is chosen, so SelectMesh works on the new mark.
        SetMeshIncluded(s, c, n, mark != 0);
        SelectMesh(s, c, n);
    } else if (verb == "texture") {
        c.SetCurrentTexture(n);
        AssignTexture(s, c, n);
    } else if (verb == "key") {
        std::string text;
        // Drops the single space after the code, so the rest of the line is the text, inner spaces
        // included: "key 13 my texture" gives "my texture" and "key 13 " gives an empty name.
        in.get();
        std::getline(in, text);
        // As the window does: every key released clears the message, Enter takes the name.
        c.SetMessage("");
        if (n == 13) EnterTextureName(s, c, text);
    } else if (verb == "mode") {
        SetShowMode(s, c, static_cast<ShowMode>(n));
    } else {
        // FAIL returns from the function at once, which requires Apply to return void.
        FAIL() << "unknown action " << action;
    }
}

TEST_F(MeshListTest, ActionsGiveTheirMessagesAndCounts) {
    // The order matters. Names match whatever their case, so CHROME_2 goes back to row 1 and the
    // counts move from {2, 0, 1} to {2, 1, 0}; a row with no uses left stays in the table. A click
    // costs one redraw in modes 1 and 2, so "check 2 0" in mode 1, a new mark plus a choice, costs
    // two.
    const std::vector<Step> steps = {
        {"click 1", "No texture assigned to Mesh001.", {3}, 3, true, 0},
        {"key 65 C", "", {3}, 3, true, 0},
        {"key 13 Chrome_2", "Texture Chrome_2 assigned to Mesh001.", {2, 1}, 3, true, 0},
        {"key 13 2Chrome", "Invalid texture name!", {2, 1}, 3, true, 0},
        {"key 13 my texture", "Invalid texture name!", {2, 1}, 3, true, 0},
        {"key 13 Gold!", "Invalid texture name!", {2, 1}, 3, true, 0},
        {"key 13 Gr\xC3\xBCn", "Invalid texture name!", {2, 1}, 3, true, 0},
        {"key 13 ", "Invalid texture name!", {2, 1}, 3, true, 0},
        {"key 13 _glass", "Texture _glass assigned to Mesh001.", {2, 0, 1}, 3, true, 0},
        {"key 13 CHROME_2", "Texture Chrome_2 assigned to Mesh001.", {2, 1, 0}, 3, true, 0},
        {"texture 1", "Texture Chrome_2 assigned to Mesh001.", {2, 1, 0}, 3, true, 0},
        {"texture 0", "No texture assigned to Mesh001.", {3, 0, 0}, 3, true, 0},
        {"texture 2", "Texture _glass assigned to Mesh001.", {2, 0, 1}, 3, true, 0},
        {"click 0", "No texture assigned to Mesh000.", {2, 0, 1}, 3, true, 0},
        {"key 13 chrome_2", "Texture Chrome_2 assigned to Mesh000.", {1, 1, 1}, 3, true, 0},
        {"click 1", "Texture _glass assigned to Mesh001.", {1, 1, 1}, 3, true, 0},
        {"mode 1", "Texture _glass assigned to Mesh001.", {1, 1, 1}, 3, true, 1},
        {"click 2", "No texture assigned to Mesh002.", {1, 1, 1}, 3, true, 1},
        {"check 2 0", "Mesh002 excluded.", {1, 1, 1}, 2, false, 2},
        {"mode 2", "Mesh002 excluded.", {1, 1, 1}, 2, false, 1},
        {"click 0", "Texture Chrome_2 assigned to Mesh000.", {1, 1, 1}, 2, true, 1},
        {"mode 0", "Texture Chrome_2 assigned to Mesh000.", {1, 1, 1}, 2, true, 1},
        {"check 0 0", "Mesh000 excluded.", {1, 1, 1}, 1, false, 1},
        {"check 1 0", "Mesh001 excluded.", {1, 1, 1}, 0, false, 1},
        {"check 2 1", "No texture assigned to Mesh002.", {1, 1, 1}, 1, true, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        const int shows = controls.shows;
        Apply(state, controls, step.action);
        EXPECT_EQ(controls.message, step.message);
        std::vector<std::int64_t> uses;
        for (const auto& t : state.textures) uses.push_back(t.useCount);
        EXPECT_EQ(uses, step.uses);
        EXPECT_EQ(state.view.includedCount, step.selCount);
        EXPECT_EQ(controls.textureBoxEnabled, step.boxEnabled);
        EXPECT_EQ(controls.shows - shows, step.redraws);
        ExpectConsistent();
    }
    EXPECT_EQ(state.LastTextureRow(), 2);
    // The spelling first entered is kept, although CHROME_2 and chrome_2 came later.
    EXPECT_EQ(state.textures[1].name, "Chrome_2");
    EXPECT_EQ(state.textures[2].name, "_glass");
    EXPECT_FALSE(state.scan.meshes[0].included);
    EXPECT_FALSE(state.scan.meshes[1].included);
    EXPECT_TRUE(state.scan.meshes[2].included);
}

TEST_F(MeshListTest, InvalidNameKeepsFocusAndChangesNothing) {
    controls.calls.clear();
    // Made of letters only, yet refused: valid characters alone do not make a valid name.
    EXPECT_EQ(EnterTextureName(state, controls, "texture"), -1);
    controls.calls.clear();
    EXPECT_EQ(EnterTextureName(state, controls, "a-b"), -1);
    EXPECT_EQ(controls.calls,
              (std::vector<std::string>{"SetMessage(Invalid texture name!)", "FocusTextureBox"}));
    EXPECT_EQ(state.LastTextureRow(), 0);
    // Mesh 0 is current after the load, so it is the one an accepted name would have gone to.
    EXPECT_EQ(state.scan.meshes[0].textureRow, 0);
}

TEST_F(MeshListTest, ChoosingAMeshShowsItsTextureInTheBox) {
    // The name goes to mesh 0, current since the load, and the result is the new texture's row.
    EXPECT_EQ(EnterTextureName(state, controls, "Gold"), 1);
    SelectMesh(state, controls, 1);
    controls.calls.clear();
    SelectMesh(state, controls, 0);
    EXPECT_EQ(controls.calls,
              (std::vector<std::string>{"SetTextureBoxEnabled(1)", "SetCurrentTexture(1)",
                                        "SetMessage(Texture Gold assigned to Mesh000.)",
                                        "SetMessage(Texture Gold assigned to Mesh000.)",
                                        "SelectTextureText"}));
    // Choosing a mesh again shows its texture without counting another use.
    EXPECT_EQ(state.textures[1].useCount, 1);
}

TEST_F(MeshListTest, OutOfRangeRowsChangeNothing) {
    const AppState before = state;
    controls.calls.clear();
    // Valid mesh rows are 0 to 2, so -1 and 3 are the nearest values outside on either side.
    SelectMesh(state, controls, -1);
    SelectMesh(state, controls, 3);
    SetMeshIncluded(state, controls, 7, false);
    AssignTexture(state, controls, 5);
    EXPECT_TRUE(controls.calls.empty());
    EXPECT_EQ(state.view.selectedMesh, before.view.selectedMesh);
    EXPECT_EQ(state.view.includedCount, before.view.includedCount);
    EXPECT_EQ(state.view.showMode, before.view.showMode);
    EXPECT_EQ(state.textures[0].useCount, before.textures[0].useCount);
}

// Including or leaving out every mesh at once ends as the same change row by row would, from
// any mix of check marks, with one redraw.
TEST_F(MeshListTest, AllMeshesAtOnceMatchRowByRow) {
    SelectMesh(state, controls, 1);
    SetMeshIncluded(state, controls, 1, false);
    // Starts from a mix with the current mesh 1 excluded, then goes all in, all out, all out again
    // and all in. The repeated false changes no mark but must still redraw once.
    for (const bool included : {true, false, false, true}) {
        const int showsBefore = controls.shows;
        SetAllMeshesIncluded(state, controls, included);
        EXPECT_EQ(controls.shows, showsBefore + 1);
        EXPECT_EQ(state.view.includedCount, included ? 3 : 0);
        for (const MeshRow& mesh : state.scan.meshes) EXPECT_EQ(mesh.included, included);
        EXPECT_EQ(controls.textureBoxEnabled, included);
    }
}

}  // namespace
}  // namespace polyknit
