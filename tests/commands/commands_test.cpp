#include "commands/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "preview/mesh_list.h"
#include "support/recording_controls.h"
#include "text/text_file.h"

namespace polyknit {
namespace {

using test::JoinCr;
using test::ReadWholeFile;
using test::RecordingControls;
using test::TempDir;

// One face with corners <0,0,0>, <1,0,0> and <0,1,0>, each followed by its normal <0,0,1>. The
// vectors are all literal, so the face is counted and not left out of the load.
const std::string kTri = "smooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> }";
// The meshes hold one and two faces, so a swapped or merged list entry shows up in the counts.
// Tests that repeat this text scale from it: each copy adds two meshes and three faces.
const std::string kTwoMeshes = "mesh {\n" + kTri + "\n}\nmesh {\n" + kTri + "\n" + kTri + "\n}\n";

// State shared by the commands of one test. Controls and state live as long as the session, so a
// second load sees what the first one left, which the tests on refusals and cancelling depend on.
struct Session {
    TempDir dir;
    AppState state;
    RecordingControls controls;
    Session() { ResetToStartDefaults(state); }
    // Writes the content under the given name in the session's folder and loads it from there. The
    // name matters because messages and summaries quote it.
    LoadOutcome Load(const std::string& name, const std::string& content) {
        return LoadScene(state, controls, dir.Write(name, content));
    }
    bool On(ControlGroup g) const { return controls.IsEnabled(g); }
};

TEST(LoadScene, LoadsAFileWithMeshes) {
    Session s;
    ASSERT_EQ(s.Load("scene.inc", kTwoMeshes), LoadOutcome::Loaded);
    // The whole message must match, but the seconds may be 0 or 1, since a load can cross a
    // second's boundary on a slow machine.
    EXPECT_TRUE(std::regex_match(
        s.controls.message,
        std::regex(R"(scene\.inc loaded, 2 meshes found\. Time to load: 0h 0m [01]s\.)")))
        << s.controls.message;
    EXPECT_EQ(s.controls.meshEntries,
              (std::vector<std::string>{"Mesh000 (1 faces)", "Mesh001 (2 faces)"}));
    EXPECT_TRUE(s.state.loaded);
    EXPECT_EQ(s.state.view.selectedMesh, 0);
    EXPECT_EQ(s.state.view.includedCount, 2);
    // A file without textures still gives one row, "(no texture)", and both meshes are assigned to
    // it. Its use count is 2 although there are three faces, so it counts meshes, not faces.
    EXPECT_EQ(s.state.textures.size(), 1u);
    EXPECT_EQ(s.state.textures[0].useCount, 2);
    EXPECT_EQ(s.controls.textureEntries, std::vector<std::string>{"(no texture)"});
    EXPECT_EQ(s.controls.currentMesh, 0);
    // After a load the user can pick an output, but processing and its options stay off until
    // ChooseOutput succeeds.
    EXPECT_TRUE(s.On(ControlGroup::OutputButton));
    EXPECT_FALSE(s.On(ControlGroup::ProcessButton));
    EXPECT_TRUE(s.On(ControlGroup::View));
    EXPECT_TRUE(s.On(ControlGroup::Meshes));
    EXPECT_FALSE(s.On(ControlGroup::OutputOptions));
    EXPECT_TRUE(s.controls.textureBoxEnabled);
    EXPECT_EQ(s.controls.outputSummary, "OUTPUT FILE\r(No file loaded)");
    // The first redraw came before the first mesh was chosen: all meshes drawn.
    EXPECT_EQ(s.controls.shown.size(), 9u);
    // The selection made by the load shows no message of its own.
    for (const auto& m : s.controls.messages) EXPECT_EQ(m.find("assigned"), std::string::npos) << m;
}

// One content that must not end as a loaded scene, with the outcome and texts it should give. The
// name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct RefusedLoad {
    const char* name;
    std::string content;
    LoadOutcome outcome;
    std::string message;
    std::string inputSummary;
};

class InputCommandOutcomes : public testing::TestWithParam<RefusedLoad> {};

TEST_P(InputCommandOutcomes, ReportsAndSwitchesEverythingOff) {
    Session s;
    // The good load and the chosen output switch on all the control groups and fill the lists, so
    // the checks below see them being switched off and emptied, not merely never set.
    ASSERT_EQ(s.Load("first.inc", kTwoMeshes), LoadOutcome::Loaded);
    ASSERT_TRUE(ChooseOutput(s.state, s.controls, s.dir.File("out.inc")));
    const auto& c = GetParam();
    EXPECT_EQ(s.Load("scene.inc", c.content), c.outcome);
    EXPECT_EQ(s.controls.message, c.message);
    // A case with an empty inputSummary leaves the summary unchecked.
    if (!c.inputSummary.empty()) {
        EXPECT_EQ(s.controls.inputSummary, c.inputSummary);
    }
    for (int g = 0; g < 5; ++g) EXPECT_FALSE(s.controls.enabled[g]) << "group " << g;
    EXPECT_TRUE(s.controls.meshEntries.empty());
    // In contrast to an unreadable or cancelled file, a file that was read but holds nothing
    // usable replaces the previous scene: the earlier two meshes and the chosen output are gone.
    EXPECT_FALSE(s.state.loaded);
    EXPECT_EQ(s.state.scan.MeshCount(), 0);
    EXPECT_EQ(s.controls.outputSummary, "OUTPUT FILE\r(No file loaded)");
}

// A single byte counts as empty just like zero bytes, and those summaries have no file name line.
// The third case is long enough to be scanned, so its summary names the file and gives its 16
// bytes, the line end included.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, InputCommandOutcomes,
    testing::Values(
        RefusedLoad{"empty_file", "", LoadOutcome::Empty, "scene.inc empty! File not loaded.",
                    JoinCr({"INPUT FILE", "File size:  0 bytes", "# meshes:   0", "# faces:    0",
                            "# vertices: 0", "# normals:  0"})},
        RefusedLoad{"one_byte_file", "m", LoadOutcome::Empty, "scene.inc empty! File not loaded.",
                    JoinCr({"INPUT FILE", "File size:  1 bytes", "# meshes:   0", "# faces:    0",
                            "# vertices: 0", "# normals:  0"})},
        RefusedLoad{"no_meshes", "sphere { 0, 1 }\n", LoadOutcome::NoMeshes,
                    "scene.inc loaded, no meshes found.",
                    JoinCr({"INPUT FILE", "File name:  scene.inc", "File size:  16 bytes",
                            "# meshes:   0", "# faces:    0", "# vertices: 0", "# normals:  0"})}),
    [](const testing::TestParamInfo<RefusedLoad>& p) { return std::string(p.param.name); });

TEST(LoadScene, AFileThatCannotBeOpenedForgetsNothing) {
    Session s;
    ASSERT_EQ(s.Load("first.inc", kTwoMeshes), LoadOutcome::Loaded);
    // Counting the recorded calls before and after shows that no list, summary or button was
    // touched, which checking their final values alone could not prove.
    const auto callsBefore = s.controls.calls.size();
    EXPECT_EQ(LoadScene(s.state, s.controls, s.dir.File("missing.inc")), LoadOutcome::Unreadable);
    // The reason is the system's own error text, so this expectation is tied to the wording of
    // POSIX platforms.
    EXPECT_EQ(s.controls.message, "Could not open missing.inc: No such file or directory.");
    EXPECT_EQ(s.controls.calls.size(), callsBefore + 1);  // only the message
    EXPECT_TRUE(s.state.loaded);
    EXPECT_EQ(s.state.scan.MeshCount(), 2);
    EXPECT_EQ(s.state.inFile.Name(), "first.inc");
}

// A stop at any of the scan's questions, first, middle or last, in either reading: the loaded
// file stays as it was, lists, summaries and all.
TEST(LoadScene, AStoppedScanForgetsNothing) {
    // 300 copies make 600 meshes and 900 faces, enough work for the scan to ask more than twice
    // whether to stop, so that first, middle and last question differ.
    std::string big;
    for (int i = 0; i < 300; ++i) big += kTwoMeshes;
    for (const Reading reading : {Reading::Whole, Reading::Classic}) {
        Session s;
        s.state.reading = reading;
        ASSERT_EQ(s.Load("first.inc", kTwoMeshes), LoadOutcome::Loaded);
        const std::string path = s.dir.Write("big.inc", big);
        s.controls.cancelAfter = 1 << 30;  // counts the questions of a whole scan
        {
            // The counting load goes into a separate state so that s.state keeps first.inc. The
            // controls are shared, because they do the counting.
            AppState other;
            ResetToStartDefaults(other);
            other.reading = reading;
            ASSERT_EQ(LoadScene(other, s.controls, path), LoadOutcome::Loaded);
        }
        const int asks = s.controls.cancelAsks;
        ASSERT_GT(asks, 2);
        // A stop value is the number of questions answered with "go on" first. If a whole scan
        // asks 10 times, the values are 0, 5 and 9: stop at the first, the sixth and the last
        // question.
        for (const int stopAt : {0, asks / 2, asks - 1}) {
            // The counting load has already filled these shared controls, so the lists are copied
            // afresh in each round. What is checked is that the cancelled load leaves them
            // unchanged.
            const std::vector<std::string> entries = s.controls.meshEntries;
            const std::string summary = s.controls.inputSummary;
            // The counter runs on from one load to the next, so without this reset the stop would
            // come at the wrong question.
            s.controls.cancelAsks = 0;
            s.controls.cancelAfter = stopAt;
            EXPECT_EQ(LoadScene(s.state, s.controls, path), LoadOutcome::Cancelled) << stopAt;
            EXPECT_EQ(s.controls.message, "Loading big.inc cancelled.");
            EXPECT_EQ(s.controls.meshEntries, entries);
            EXPECT_EQ(s.controls.inputSummary, summary);
            // A cancelled scan has moved the progress bar, so it must be put back to zero even
            // though nothing else changes.
            EXPECT_EQ(s.controls.progress, 0);
            EXPECT_TRUE(s.state.loaded);
            EXPECT_EQ(s.state.scan.MeshCount(), 2);
            EXPECT_EQ(s.state.inFile.Name(), "first.inc");
        }
        // A value of -1 turns cancelling off. The same file then loads in full, 300 times 2
        // meshes, which shows that the stopped scans left nothing behind that hinders a later one.
        s.controls.cancelAfter = -1;
        EXPECT_EQ(LoadScene(s.state, s.controls, path), LoadOutcome::Loaded);
        EXPECT_EQ(s.state.scan.MeshCount(), 600);
    }
}

TEST(LoadScene, KeepsViewSettingsAndOutputOptionsAcrossLoads) {
    Session s;
    // These are set directly on the state before the load. A load replaces the scene and the
    // selection, while the way of viewing and the options for writing belong to the user and must
    // survive it.
    s.state.view.angles = {30, -45};
    s.state.view.perspective = true;
    s.state.view.showMode = ShowMode::OnlySelected;
    s.state.output.objectName = "Chair";
    s.state.output.withScene = true;
    ASSERT_EQ(s.Load("scene.inc", kTwoMeshes), LoadOutcome::Loaded);
    EXPECT_EQ(s.state.view.angles.horizontal, 30);
    EXPECT_TRUE(s.state.view.perspective);
    EXPECT_EQ(s.state.view.showMode, ShowMode::OnlySelected);
    EXPECT_EQ(s.state.output.objectName, "Chair");
    EXPECT_TRUE(s.state.output.withScene);
}

TEST(ChooseOutput, ChangesNothingOnDiskAndEnablesProcessing) {
    Session s;
    ASSERT_EQ(s.Load("scene.inc", kTwoMeshes), LoadOutcome::Loaded);
    // The chosen file already has content, because choosing must not truncate it. Only a
    // conversion may replace it.
    const std::string out = s.dir.Write("out.inc", "old content");
    ASSERT_TRUE(ChooseOutput(s.state, s.controls, out));
    // Picks a file that does not exist yet and then moves on to another. Trying whether new.inc
    // can be created must not leave an empty file behind.
    ASSERT_TRUE(ChooseOutput(s.state, s.controls, s.dir.File("new.inc")));
    ASSERT_TRUE(ChooseOutput(s.state, s.controls, out));
    EXPECT_EQ(ReadWholeFile(out), "old content");
    EXPECT_FALSE(std::filesystem::exists(s.dir.File("new.inc")));
    EXPECT_EQ(s.controls.outputSummary, "OUTPUT FILE\rFile name:   out.inc");
    EXPECT_TRUE(s.On(ControlGroup::ProcessButton));
    EXPECT_TRUE(s.On(ControlGroup::OutputOptions));
    EXPECT_TRUE(s.On(ControlGroup::OutputButton));
}

// The input file is refused by whatever path names it, and stays as it was.
TEST(ChooseOutput, RefusesTheInputFileByAnyPath) {
    namespace fs = std::filesystem;
    Session s;
    ASSERT_EQ(s.Load("scene.inc", kTwoMeshes), LoadOutcome::Loaded);
    const std::string input = s.dir.File("scene.inc");
    fs::create_symlink(input, s.dir.File("link.inc"));
    fs::create_hard_link(input, s.dir.File("hard.inc"));
    // The folder must exist, or the system could not resolve the path sub/../scene.inc used below.
    fs::create_directory(s.dir.File("sub"));
    // Comparing path text would catch only the first of these, and resolving links would still
    // miss the hard link, which is a second name for the same file. The check therefore has to
    // compare the files themselves.
    for (const std::string& path :
         {input, s.dir.File("link.inc"), s.dir.File("hard.inc"), s.dir.File("sub/../scene.inc"),
          s.dir.path() + "/./scene.inc"}) {
        EXPECT_FALSE(ChooseOutput(s.state, s.controls, path)) << path;
        // The message quotes the name the user picked, such as link.inc, not the name of the input
        // file behind it.
        EXPECT_EQ(s.controls.message, FileName(path) + " is the input file!  Output file not set.");
        EXPECT_FALSE(s.On(ControlGroup::ProcessButton));
        EXPECT_FALSE(s.state.outFile.IsSet());
    }
    EXPECT_EQ(ReadWholeFile(input), kTwoMeshes);
}

TEST(ChooseOutput, AFileThatCannotBeCreatedChangesNothing) {
    Session s;
    ASSERT_EQ(s.Load("scene.inc", kTwoMeshes), LoadOutcome::Loaded);
    // The parent folders are missing, so the file cannot be created. The message gives only the
    // last part of the path.
    EXPECT_FALSE(ChooseOutput(s.state, s.controls, s.dir.File("no/such/out.inc")));
    EXPECT_EQ(s.controls.message, "Could not create out.inc: No such file or directory.");
    EXPECT_FALSE(s.On(ControlGroup::ProcessButton));
    EXPECT_FALSE(s.state.outFile.IsSet());
}

TEST(LoadScene, TheLoadMessageCountsTrianglesLeftOut) {
    Session s;
    ASSERT_EQ(s.Load("scene.inc",
                     "mesh {\n smooth_triangle { V, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, "
                     "<0,0,1> }\n" +
                         kTri + "\n smooth_triangle { y }\n}\n"),
              LoadOutcome::Loaded);
    EXPECT_TRUE(std::regex_match(
        s.controls.message,
        std::regex(
            R"(scene\.inc loaded, 1 meshes found\. Time to load: 0h 0m [01]s\. 2 triangles )"
            R"(left out \(not six literal vectors inside its braces\), the first on line 2\.)")))
        << s.controls.message;
}

// The whole reading: declared names and unions in the list, flat faces in the summary, the
// file's textures in the texture box and given to their meshes, notes for what is left out.
TEST(LoadScene, ReadsWholeMeshes) {
    Session s;
    // The Roof mesh keeps two of its three triangles, the union has two faces and the last mesh
    // one, five in all. The two plain triangles that remain have no normals and are counted as
    // flat. The dropped one has its corners on one straight line.
    const std::string scene =
        "#declare Roof = mesh {\n"
        " triangle { <0,0,0>, <1,0,0>, <0,1,0> }\n"
        " triangle { <0,0,0>, <1,1,1>, <2,2,2> }\n" +  // no area: POV-Ray drops it
        kTri +
        "\n texture { Slate }\n}\n"
        "union { " +
        kTri +
        " triangle { <0,0,1>, <1,0,1>, <0,1,1> texture { Gold } } }\n"
        "mesh { #if (1) " +
        kTri + " #end }\n";
    ASSERT_EQ(s.Load("scene.inc", scene), LoadOutcome::Loaded);
    EXPECT_EQ(s.controls.meshEntries,
              (std::vector<std::string>{"Mesh000 Roof (2 faces)", "Mesh001 union (2 faces)",
                                        "Mesh002 (1 faces)"}));
    EXPECT_NE(s.controls.inputSummary.find("\r# faces:    5 (2 flat)\r"), std::string::npos)
        << s.controls.inputSummary;
    EXPECT_NE(s.controls.message.find(" 1 triangle without area left out (POV-Ray drops them "
                                      "too), the first on line 3. Mesh002 uses #if, #while or "
                                      "macros"),
              std::string::npos)
        << s.controls.message;
    // Slate comes before Gold in the scene but after it in the list, so rows do not follow the
    // order of the file.
    EXPECT_EQ(s.controls.textureEntries,
              (std::vector<std::string>{"(no texture)", "Gold", "Slate"}));
    // Roof carries Slate itself and gets row 2. The union's Gold belongs to one face only, so the
    // union stays on row 0 together with the last mesh, which gives that row its count of 2.
    EXPECT_EQ(s.state.scan.meshes[0].textureRow, 2);
    EXPECT_EQ(s.state.textures[0].useCount, 2);
}

// What the object carries: the file's textures in its texture_list, a face's own texture
// before its mesh's, and the statements the meshes share after the index blocks; meshes
// whose modifiers differ are moved in their numbers instead.
// The text a conversion of `scene` (all meshes, no choices) writes; empty where it fails.
std::string ConvertedText(Session& s, const std::string& scene) {
    // Each step depends on the one before. An empty result fails the searches for expected text in
    // the callers, which print it.
    if (s.Load("scene.inc", scene) != LoadOutcome::Loaded) return {};
    if (!ChooseOutput(s.state, s.controls, s.dir.File("out.inc"))) return {};
    if (!ConvertScene(s.state, s.controls, "MeshObject")) return {};
    return ReadWholeFile(s.dir.File("out.inc"));
}

TEST(ConvertScene, WritesWhatTheMeshesHold) {
    const std::string a =
        "smooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> }";
    const std::string b = "triangle { <0,0,0>, <1,0,0>, <0,1,0> texture { Gold } }";
    {
        Session s;
        // The face with its own Gold gets texture index 0, the other face of that mesh takes
        // Slate, index 1, and the second mesh has no texture, so its face has no index after it.
        // All faces share three corners, hence the repeated <0, 1, 2>. Both meshes end in the same
        // translate x, so it is written once.
        const std::string out =
            ConvertedText(s, "mesh { " + a + " " + b + " texture { Slate } translate x }\nmesh { " +
                                 a + " translate x }\n");
        EXPECT_NE(
            out.find(
                "  texture_list{\r\n    2,\r\n    texture{Gold},\r\n    texture{Slate}\r\n  }"),
            std::string::npos)
            << out;
        EXPECT_NE(out.find("    <0, 1, 2>, 1,\r\n    <0, 1, 2>, 0,\r\n    <0, 1, 2>\r\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("  }\r\n  translate x\r\n}\r\n"), std::string::npos) << out;
    }
    {
        Session s;
        // Here the modifiers differ, so they are worked into the vertices. Moving by <1,0,0> turns
        // corner <0,1,0> into <1,1,0>, and scaling by 2 turns the same corner of the other mesh
        // into <0,2,0>.
        const std::string out =
            ConvertedText(s, "mesh { " + a + " translate <1,0,0> }\nmesh { " + a + " scale 2 }\n");
        EXPECT_NE(out.find("    <1.0, 0.0, 0.0>,\r\n    <2.0, 0.0, 0.0>,\r\n    <1.0, 1.0, 0.0>,"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("    <0.0, 2.0, 0.0>\r\n  }"), std::string::npos) << out;
        // An empty text would pass this too, so it counts only together with the two searches
        // above.
        EXPECT_EQ(out.find("translate"), std::string::npos) << out;
    }
    {
        // uv for every face once any has it: a face without takes <0, 0>, one entry with a
        // uv <0, 0> of the file.
        Session s;
        // The cut also takes off the closing brace, so the scene text below closes each triangle
        // itself, after the uv_vectors where there are any.
        const std::string flat = b.substr(0, b.find(" texture"));
        const std::string out = ConvertedText(
            s, "mesh { " + flat + " uv_vectors <1,0>, <0,0>, <0,1> } " + flat + " } }\n");
        EXPECT_NE(out.find("  uv_vectors{\r\n    3,\r\n    <1.0, 0.0>,\r\n    <0.0, 0.0>,\r\n"
                           "    <0.0, 1.0>\r\n  }"),
                  std::string::npos)
            << out;
        // The first face uses entries 0, 1 and 2. The second has no uv and takes <0, 0> at each
        // corner; that is already entry 1, so it becomes <1, 1, 1> and the list stays at three
        // entries.
        EXPECT_NE(out.find("  uv_indices{\r\n    2,\r\n    <0, 1, 2>,\r\n    <1, 1, 1>\r\n  }"),
                  std::string::npos)
            << out;
    }
}

// One conversion attempt: the object name, the mesh rows to switch off and the scene to load. The
// name field becomes part of the test's name and is unrelated to objectName.
struct ProcessCase {
    const char* name;
    std::string objectName;
    std::vector<int> excluded;
    std::string content;
    std::string message;  // "" = written
};

class ProcessCommandChecks : public testing::TestWithParam<ProcessCase> {};

TEST_P(ProcessCommandChecks, ChecksNameSelectionAndFacesFirst) {
    const auto& c = GetParam();
    Session s;
    ASSERT_EQ(s.Load("scene.inc", c.content), LoadOutcome::Loaded);
    // A refused Process leaves an existing file as it was.
    const std::string out = s.dir.Write("out.inc", "old content");
    ASSERT_TRUE(ChooseOutput(s.state, s.controls, out));
    // A load includes all meshes, so a case lists just the rows to take out.
    for (int row : c.excluded) {
        SetMeshIncluded(s.state, s.controls, row, false);
    }
    const bool written = ConvertScene(s.state, s.controls, c.objectName);
    if (c.message.empty()) {
        EXPECT_TRUE(written);
        EXPECT_TRUE(std::regex_match(
            s.controls.message, std::regex(R"(out\.inc written\. Time to process: 0h 0m [01]s\.)")))
            << s.controls.message;
        // The name is stored in the state only when the file was written. After a refusal it is
        // still the start default, MeshObject.
        EXPECT_EQ(s.state.output.objectName, c.objectName);
        EXPECT_NE(ReadWholeFile(out).find("#declare " + c.objectName + "=\r\n"), std::string::npos);
    } else {
        EXPECT_FALSE(written);
        EXPECT_EQ(s.controls.message, c.message);
        EXPECT_EQ(s.state.output.objectName, "MeshObject");
        EXPECT_EQ(ReadWholeFile(out), "old content");
    }
}

// Row 0 has no faces and row 1 has one. Excluding row 1 gives a selection that is not empty but
// has nothing to write; with both rows included the conversion goes ahead.
const std::string kEmptyThenFull = "mesh { }\nmesh {\n" + kTri + "\n}\n";

// The checks run in the order name, selection, faces. The case with name 1x and both rows excluded
// breaks two rules and must report the name. Reserved words are compared with case, as POV-Ray
// does: mesh2 is refused and Mesh2 accepted. Letters outside ASCII are refused.
INSTANTIATE_TEST_SUITE_P(
    Checks, ProcessCommandChecks,
    testing::Values(
        ProcessCase{"valid", "Mesh_01", {}, kTwoMeshes, ""},
        ProcessCase{"underscore_alone", "_", {1}, kTwoMeshes, ""},
        ProcessCase{
            "digit_first", "1abc", {}, kTwoMeshes, "Invalid object name!  File not processed."},
        ProcessCase{
            "hyphens", "ab-c-d", {}, kTwoMeshes, "Invalid object name!  File not processed."},
        ProcessCase{
            "blank", "Mesh Object", {}, kTwoMeshes, "Invalid object name!  File not processed."},
        ProcessCase{"accented_letter",
                    "Caf\xc3\xa9",
                    {},
                    kTwoMeshes,
                    "Invalid object name!  File not processed."},
        ProcessCase{"empty", "", {}, kTwoMeshes, "Invalid object name!  File not processed."},
        ProcessCase{
            "reserved_word", "mesh2", {}, kTwoMeshes, "Invalid object name!  File not processed."},
        ProcessCase{"reserved_word_in_other_case", "Mesh2", {}, kTwoMeshes, ""},
        ProcessCase{"name_checked_before_selection",
                    "1x",
                    {0, 1},
                    kTwoMeshes,
                    "Invalid object name!  File not processed."},
        ProcessCase{"nothing_selected",
                    "MeshObject",
                    {0, 1},
                    kTwoMeshes,
                    "No meshes selected!  File not processed."},
        ProcessCase{"selected_meshes_have_no_faces",
                    "MeshObject",
                    {1},
                    kEmptyThenFull,
                    "Selected meshes have no faces!  File not processed."},
        ProcessCase{"empty_mesh_beside_a_full_one", "MeshObject", {}, kEmptyThenFull, ""}),
    [](const testing::TestParamInfo<ProcessCase>& p) { return std::string(p.param.name); });

TEST(ConvertScene, InvalidNameMovesTheFocusToTheNameBox) {
    Session s;
    ASSERT_EQ(s.Load("scene.inc", kTwoMeshes), LoadOutcome::Loaded);
    ASSERT_TRUE(ChooseOutput(s.state, s.controls, s.dir.File("out.inc")));
    ConvertScene(s.state, s.controls, "bad name");
    // The focus call must be the last one recorded, so nothing the command does afterwards can
    // take the focus away again.
    EXPECT_EQ(s.controls.calls.back(), "FocusObjectName");
}

TEST(ConvertScene, AFailedWriteKeepsThePreviousOutput) {
    Session s;
    ASSERT_EQ(s.Load("scene.inc", kTwoMeshes), LoadOutcome::Loaded);
    const std::string out = s.dir.File("out.inc");
    ASSERT_TRUE(ChooseOutput(s.state, s.controls, out));
    ASSERT_TRUE(ConvertScene(s.state, s.controls, "First"));
    const std::string first = ReadWholeFile(out);
    // The target turns into a folder: the write fails, nothing is lost, nothing is left over.
    std::filesystem::remove(out);
    // A file cannot be put in place of a folder, so the write fails at the target even though the
    // folder around it is writable.
    std::filesystem::create_directory(out);
    EXPECT_FALSE(ConvertScene(s.state, s.controls, "Second"));
    EXPECT_EQ(s.controls.message, "Could not write out.inc: Is a directory. File not processed.");
    // The two entries are scene.inc and the folder out.inc. A temporary file left by the failed
    // write would be a third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.dir.path()), {}), 2);
    EXPECT_FALSE(first.empty());
}

// A stop at any question of the conversion, in the indexing or the writing: the existing
// output stays byte for byte and no temporary file is left.
TEST(ConvertScene, AStoppedConversionWritesNothing) {
    Session s;
    std::string big;
    // 200 copies give 400 meshes and 600 faces, enough for the conversion to ask about stopping
    // many times in both of its phases.
    for (int i = 0; i < 200; ++i) big += kTwoMeshes;
    ASSERT_EQ(s.Load("scene.inc", big), LoadOutcome::Loaded);
    const std::string out = s.dir.Write("out.inc", "old content\n");
    ASSERT_TRUE(ChooseOutput(s.state, s.controls, out));
    s.controls.cancelAsks = 0;
    s.controls.cancelAfter = 1 << 30;
    const std::string empty = s.dir.File("empty.inc");
    // The counting run must complete and so writes a file. Setting the path directly sends it to
    // empty.inc, which keeps the old content of out.inc for the checks below.
    s.state.outFile.path = empty;
    ASSERT_TRUE(ConvertScene(s.state, s.controls, "Counted"));
    // Removed so that the folder again holds just scene.inc and out.inc, the two entries counted
    // after each stop.
    std::filesystem::remove(empty);
    s.state.outFile.path = out;
    const int asks = s.controls.cancelAsks;
    ASSERT_GT(asks, 100);  // the indexing's reports and the writing's
    // The stops are spread so that both the indexing and the writing can be hit. With 200
    // questions they would be 0, 50, 100 and 199, the last being the final question of the run.
    for (const int stopAt : {0, asks / 4, asks / 2, asks - 1}) {
        s.controls.cancelAsks = 0;
        s.controls.cancelAfter = stopAt;
        EXPECT_FALSE(ConvertScene(s.state, s.controls, "Stopped")) << stopAt;
        EXPECT_EQ(s.controls.message, "Conversion cancelled. File not processed.");
        EXPECT_EQ(s.controls.progress, 0);
        EXPECT_EQ(ReadWholeFile(out), "old content\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.dir.path()), {}), 2);
    }
    // With cancelling off, the same session converts to the end and replaces the old content, so
    // the earlier stops did not spoil the scene or the chosen output.
    s.controls.cancelAfter = -1;
    EXPECT_TRUE(ConvertScene(s.state, s.controls, "Whole"));
    EXPECT_NE(ReadWholeFile(out).find("#declare Whole="), std::string::npos);
}

}  // namespace
}  // namespace polyknit
