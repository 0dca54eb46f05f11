/*
 * Tests the converter's command line, mostly in process: RunCli calls RunConvert with string
 * streams and returns the exit code with both texts. Tables of options, refusals and exit codes
 * run over small scenes in temporary folders, and one test compares the written file with what the
 * window's commands write for the same choices. The last tests start the real executable through
 * the shell to check its streams and exit status. Expected counts, face indices and percentages
 * follow from kScene, so a change to that scene has to be carried through to them.
 */
#include "cli/convert_cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "preview/mesh_list.h"
#include "state/app_state.h"
#include "support/recording_controls.h"
#include "text/format.h"

namespace polyknit::cli {
namespace {

using test::ReadWholeFile;
using test::TempDir;

// Two meshes: Mesh000 with two faces sharing an edge, Mesh001 with one face.
constexpr const char* kScene =
    "#declare Leaf = mesh {\n"
    "  smooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> }\n"
    "  smooth_triangle { <1,0,0>, <0,0,1>, <1,1,0>, <0,0,1>, <0,1,0>, <0,0,1> }\n"
    "}\n"
    "#declare Stem = mesh {\n"
    "  smooth_triangle { <0,0,2>, <0,1,0>, <1,0,2>, <0,1,0>, <0,1,2>, <0,1,0> }\n"
    "}\n";

// An empty mesh ahead of a one-face mesh.
constexpr const char* kEmptyFirst =
    "#declare Nothing = mesh {\n"
    "}\n"
    "#declare Stem = mesh {\n"
    "  smooth_triangle { <0,0,2>, <0,1,0>, <1,0,2>, <0,1,0>, <0,1,2>, <0,1,0> }\n"
    "}\n";

// Stands in the output file before a run that must be refused. It is compared whole afterwards, so
// even a truncated or rewritten file shows.
constexpr const char* kPrevious = "previous content\r\n";

struct Result {
    int code;
    std::string out;
    std::string err;
};

// Calls the converter as main would, with a program name in front. `args` is taken by value
// because argv needs writable characters that live until the call returns; `terminal` is handed on
// to RunConvert, where it allows the progress display.
Result RunCli(std::vector<std::string> args, bool terminal = false) {
    args.insert(args.begin(), "polyknit-convert");
    std::vector<char*> argv;
    // The pointers are taken only after the program name is inserted, since inserting moves the
    // strings and would leave earlier pointers stale.
    for (auto& a : args) argv.push_back(a.data());
    // The closing null matches main's argv; the count passed below comes from `args` and leaves it
    // out.
    argv.push_back(nullptr);
    std::ostringstream out, err;
    const int code = RunConvert(static_cast<int>(args.size()), argv.data(), out, err, terminal);
    return {code, out.str(), err.str()};
}

// A set makes the comparison independent of the order in which the directory is read. Subfolders
// count as entries, but their contents are not listed.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

// The lines of `file` (CR LF ends each) from the line `header` to the "  }" that closes it.
std::vector<std::string> Block(const std::string& file, const std::string& header) {
    std::vector<std::string> lines;
    // The two leading spaces and the line end are part of the search, so the header has to end its
    // line. A missing block gives an empty result, which then fails the comparison with the
    // expected lines.
    std::size_t at = file.find("  " + header + "\r\n");
    if (at == std::string::npos) return lines;
    while (at < file.size()) {
        const std::size_t end = file.find("\r\n", at);
        lines.push_back(file.substr(at, end - at));
        // Only a brace indented by exactly two spaces closes the block. If no line end is left,
        // the substr above has already taken the rest of the file, and the loop must stop before
        // `end + 2` wraps round.
        if (lines.back() == "  }" || end == std::string::npos) break;
        at = end + 2;
    }
    return lines;
}

// Uses the program's own FormatValue, so these tests check which number is printed and not how its
// digits are grouped.
std::string Bytes(std::size_t n) { return FormatValue(static_cast<double>(n), "#,0 bytes"); }

// The output of --list for kScene. The counts are fixed: 2 + 1 faces make 3, and three vertices
// and three normals a face make 9 of each before any merging. Only the file name and size vary, so
// `content` must have the same meshes as kScene.
std::string ListOutput(const std::string& name, const std::string& content) {
    return "Mesh000 Leaf (2 faces)\nMesh001 Stem (1 faces)\n\nINPUT FILE\nFile name:  " + name +
           "\nFile size:  " + Bytes(content.size()) +
           "\n# meshes:   2\n# faces:    3\n# vertices: 9\n# normals:  9\n";
}

TEST(ConvertCli, ListPrintsTheMeshListAndSummaryAndWritesNothing) {
    TempDir dir;
    const std::string input = dir.Write("scene.inc", kScene);
    const Result r = RunCli({"--list", input});
    EXPECT_EQ(r.code, kExitDone);
    EXPECT_EQ(r.out, ListOutput("scene.inc", kScene));
    EXPECT_EQ(r.err, "");
    // Listing must leave the folder with the input alone, without even a temporary file.
    EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"scene.inc"});
}

TEST(ConvertCli, ListTakesFileNamesThatAreNotUtf8) {
    TempDir dir;
    // The byte e9 followed by a plain letter is not valid UTF-8. The name must still open the file
    // and come out on stdout byte for byte.
    const std::string input = dir.Write("sc\xe9ne.inc", kScene);
    const Result r = RunCli({"-l", input});
    EXPECT_EQ(r.code, kExitDone) << r.err;
    EXPECT_EQ(r.out, ListOutput("sc\xe9ne.inc", kScene));
}

// -x and -t take the name a file declares a mesh by; --classic reads as before.
TEST(ConvertCli, DeclaredNamesAndTheClassicReading) {
    TempDir dir;
    const std::string input = dir.Write("scene.inc", kScene);
    const Result r = RunCli({"-x", "Leaf", "-t", "Stem=Gold", input, dir.File("out.inc")});
    ASSERT_EQ(r.code, kExitDone) << r.err;
    const std::string out = ReadWholeFile(dir.File("out.inc"));
    // With Leaf left out, only Stem's single face remains: a count of 1, vertices renumbered from
    // 0, and the trailing 0 for Gold, the first and only texture.
    EXPECT_NE(out.find("    1,\r\n    <0, 1, 2>, 0\r\n"), std::string::npos) << out;
    const Result classic = RunCli({"--classic", "-l", input});
    // The mesh list ends at the first blank line, so this compares the list alone. The classic
    // reading shows no declared names after the mesh numbers.
    EXPECT_EQ(classic.out.substr(0, classic.out.find("\n\n")),
              "Mesh000 (2 faces)\nMesh001 (1 faces)");
}

// The output is the same whatever the count of threads (a scene long enough to be cut into
// chunks at the smallest size the reading chooses).
TEST(ConvertCli, ThreadsWriteTheSameFile) {
    TempDir dir;
    std::string scene = "#declare Long = mesh {\n";
    for (int k = 0; k < 40000; ++k) {
        // The coordinates vary with k: 614 gives 614 % 613 = 1 and 614 % 7 = 5, hence "1.5". With
        // the k % 5 below, a face repeats only after 613 * 7 * 5 = 21455 steps, so 40000 faces
        // hold both new and repeated ones.
        const std::string x = std::to_string(k % 613) + "." + std::to_string(k % 7);
        scene += "  smooth_triangle { <" + x + ", 1, 0>, <0, 0, 1>, <0, " + x +
                 ", 1>, <0, 1, 0>, <1, 0, " + std::to_string(k % 5) + ">, <1, 0, 0> }\n";
    }
    scene += "}\n";
    // The two small meshes follow the long one, so the comparison also covers what comes after a
    // mesh that is read in pieces.
    const std::string input = dir.Write("long.inc", scene + kScene);
    std::string first;
    for (const char* threads : {"1", "2", "5"}) {
        // Every run writes to the same path, so the output's name cannot make a difference between
        // the files.
        const Result r = RunCli({"-q", "--threads", threads, input, dir.File("out.inc")});
        ASSERT_EQ(r.code, kExitDone) << r.err;
        const std::string out = ReadWholeFile(dir.File("out.inc"));
        // The run with one thread comes first and becomes the reference for the others.
        if (first.empty()) first = out;
        // Not EXPECT_EQ: a difference of texts this long would be spelled out at length.
        EXPECT_TRUE(out == first) << threads << " threads: " << out.size() << " bytes";
    }
}

// Triangles whose vectors are not literal are left out, and the converter says so.
TEST(ConvertCli, NamesTheTrianglesLeftOut) {
    TempDir dir;
    const std::string input = dir.Write(
        "odd.inc",
        "mesh {\n smooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> }\n"
        " smooth_triangle { A, <0,0,1>, B, <0,0,1>, C, <0,0,1> }\n}\n");
    const Result r = RunCli({"-l", input});
    EXPECT_EQ(r.code, kExitDone);
    EXPECT_EQ(r.err,
              "polyknit-convert: 1 triangle left out (not six literal vectors inside its braces), "
              "the first on line 3.\n");
    // The mesh has no #declare in front, so no name stands between its number and its face count.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Mesh000 (1 faces)");
}

TEST(ConvertCli, ListOfAFileWithoutMeshesPrintsItsSummaryAndRefuses) {
    TempDir dir;
    const std::string text = "#declare Ball = sphere { <0,0,0>, 1 }\nobject { Ball }\n";
    const std::string input = dir.Write("ball.inc", text);
    // The file can be read, so its summary still goes to stdout, all zeros. The refusal shows only
    // in the exit code and on stderr.
    const Result r = RunCli({"-l", input});
    EXPECT_EQ(r.code, kExitRefused);
    EXPECT_EQ(r.out, "INPUT FILE\nFile name:  ball.inc\nFile size:  " + Bytes(text.size()) +
                         "\n# meshes:   0\n# faces:    0\n# vertices: 0\n# normals:  0\n");
    EXPECT_EQ(r.err, "ball.inc loaded, no meshes found.\n");
}

TEST(ConvertCli, ConversionPrintsBothStatisticsAndTheFinalMessage) {
    TempDir dir;
    const std::string input = dir.Write("scene.inc", kScene);
    const Result r = RunCli({input});
    ASSERT_EQ(r.code, kExitDone) << r.err;
    EXPECT_EQ(r.err, "");

    // Written beside the input, its extension replaced.
    const std::string output = dir.File("scene_mesh2.inc");
    const std::string file = ReadWholeFile(output);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"scene.inc", "scene_mesh2.inc"}));

    // The output's size as a share of the input's, worked out from the file actually written, so
    // that the test does not fix the output's length.
    const std::string ratio = FormatValue(
        static_cast<double>(file.size()) / static_cast<double>(std::string(kScene).size()),
        "(0.0%)");
    // The list output comes first, then the input again with its used counts, then the output.
    // Leaf's two triangles share an edge and need 4 vertices, and Stem adds 3: 7 of 9 is 77.8%.
    // The normals come down to <0,0,1> and <0,1,0>, and 2 of 9 is 22.2%.
    const std::string expected =
        ListOutput("scene.inc", kScene) +
        "\nINPUT FILE\nFile name:  scene.inc\nFile size:  " + Bytes(std::string(kScene).size()) +
        "\n# meshes:   2 (2 used)\n# faces:    3 (3 used)\n# vertices: 9 (9 used)"
        "\n# normals:  9 (9 used)\n"
        "\nOUTPUT FILE\nFile name:  scene_mesh2.inc\nFile size:  " +
        Bytes(file.size()) + " " + ratio +
        "\n# meshes:   1\n# faces:    3\n# vertices: 7 (77.8%)\n# normals:  2 (22.2%)\n\n";
    // This has to be an ASSERT: once it holds, the output is at least as long as `expected`, and
    // the substr calls below cannot throw for a position past the end.
    ASSERT_EQ(r.out.substr(0, expected.size()), expected);
    // The elapsed time differs from run to run, so the last line is matched by a pattern that
    // allows 0 or 1 seconds.
    EXPECT_TRUE(std::regex_match(r.out.substr(expected.size()),
                                 std::regex("scene_mesh2\\.inc written\\. Time to process: "
                                            "0h 0m [01]s\\.\n")))
        << r.out.substr(expected.size());

    EXPECT_NE(file.find("#declare MeshObject=\r\nmesh2{\r\n"), std::string::npos);
    // Without -s the file declares the mesh but places no object in the scene.
    EXPECT_EQ(file.find("object{"), std::string::npos);
    // The second face reuses vertices 1 and 2 of the shared edge and adds only vertex 3. Stem
    // shares no point with Leaf, so its face starts at 4.
    EXPECT_EQ(Block(file, "face_indices{"),
              (std::vector<std::string>{"  face_indices{", "    3,", "    <0, 1, 2>,",
                                        "    <1, 3, 2>,", "    <4, 5, 6>", "  }"}));
}

// The file the window writes for the same choices, made through the same commands.
std::string WindowOutput(const std::string& input, const std::string& output, bool scene,
                         const std::string& name) {
    AppState state;
    ResetToStartDefaults(state);
    test::RecordingControls controls;
    EXPECT_EQ(LoadScene(state, controls, input), LoadOutcome::Loaded);
    // The textures are entered in the order in which the command line gives them, because that
    // order decides their numbers in the output.
    for (const auto& [row, texture] : {std::pair{0, "Gold"}, std::pair{1, "Glass"}}) {
        controls.SetCurrentMesh(row);
        // EnterTextureName takes no row, so the mesh has to be selected before its texture is
        // entered.
        SelectMesh(state, controls, row);
        EnterTextureName(state, controls, texture);
    }
    // The mesh is left out only after it got its texture, so Glass is assigned to a mesh that is
    // not converted, as with -x on the command line.
    SetMeshIncluded(state, controls, 1, false);
    state.output.withScene = scene;
    EXPECT_TRUE(ChooseOutput(state, controls, output));
    EXPECT_TRUE(ConvertScene(state, controls, name));
    return ReadWholeFile(output);
}

// The two files compared are written one after the other, so their date lines may differ. The line
// is cut out with its CR LF; a text without one comes back unchanged.
std::string WithoutDateLine(std::string file) {
    const std::size_t at = file.find("// Date: ");
    if (at != std::string::npos) file.erase(at, file.find("\r\n", at) + 2 - at);
    return file;
}

TEST(ConvertCli, WritesWhatTheWindowWritesForTheSameChoices) {
    // Two folders let both outputs have the same file name without one overwriting the other.
    TempDir dir, windowDir;
    const std::string input = dir.Write("scene.inc", kScene);
    const std::string output = dir.File("out.inc");
    // One mesh is given by name and the other by index, so both spellings have to lead to the
    // window's result.
    const Result r = RunCli(
        {"-s", "--name", "Knot", "-t", "Mesh000=Gold", "-t", "1=Glass", "-x", "1", input, output});
    ASSERT_EQ(r.code, kExitDone) << r.err;
    const std::string file = ReadWholeFile(output);
    EXPECT_NE(file.find("#declare Knot=\r\n"), std::string::npos);
    EXPECT_NE(file.find("object{Knot}"), std::string::npos);
    EXPECT_EQ(WithoutDateLine(file),
              WithoutDateLine(WindowOutput(input, windowDir.File("out.inc"), true, "Knot")));
}

// Converts kScene with `options` into a fresh folder and checks the exit code and stderr. True,
// with the written file in `file`, when it was written; a refusal must write nothing.
bool RunOnScene(const std::vector<std::string>& options, int code, const std::string& err,
                std::string& file) {
    TempDir dir;
    const std::string output = dir.File("out.inc");
    std::vector<std::string> args = options;
    args.push_back(dir.Write("scene.inc", kScene));
    args.push_back(output);
    const Result r = RunCli(args);
    EXPECT_EQ(r.code, code) << r.err;
    EXPECT_EQ(r.err, err);
    // The branch follows the expected code, not the returned one. As the folder is fresh, an
    // output file that exists here can only come from this run.
    if (code != kExitDone) {
        EXPECT_FALSE(std::filesystem::exists(output));
        return false;
    }
    file = ReadWholeFile(output);
    return true;
}

// One run of kScene with texture options. The block fields are compared only when the expected
// code is kExitDone; refused cases leave them empty.
struct TextureCase {
    // Also becomes the test's name in GoogleTest, so it has to be unique in its table and made of
    // letters, digits or underscores.
    const char* description;
    std::vector<std::string> options;
    int code;
    std::vector<std::string> textureList;  // the written texture_list block (when written)
    std::vector<std::string> faces;        // the face lines of face_indices (when written)
    // The whole of stderr, compared literally and not as a regular expression.
    const char* err;
};

class TextureOption : public testing::TestWithParam<TextureCase> {};

TEST_P(TextureOption, AssignsAsTheTextureBoxDoes) {
    const TextureCase& c = GetParam();
    std::string file;
    // Refused cases end here: RunOnScene has checked their exit code, their message and that no
    // file was written.
    if (!RunOnScene(c.options, c.code, c.err, file)) return;
    EXPECT_EQ(Block(file, "texture_list{"), c.textureList);
    std::vector<std::string> faces = Block(file, "face_indices{");
    // The range below skips two lines at the front and one at the back. With fewer than three
    // lines its start would lie past its end.
    ASSERT_GE(faces.size(), 3u);
    // Drops the header, the face count and the closing brace, leaving only the face lines.
    EXPECT_EQ(std::vector<std::string>(faces.begin() + 2, faces.end() - 1), c.faces);
}

// The number after a face is the zero-based place of its texture in the list, and a face without a
// texture has none. Names are numbered in the order given: Glass for mesh 1 and then _gold2 for
// mesh 0 make 0 and 1. A name no mesh has any more drops out, as Gold does once Glass replaces it,
// but a mesh that is left out still keeps its texture listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureOption,
    testing::Values(
        TextureCase{"OneMesh",
                    {"-t", "Mesh000=Gold"},
                    kExitDone,
                    {"  texture_list{", "    1,", "    texture{Gold}", "  }"},
                    {"    <0, 1, 2>, 0,", "    <1, 3, 2>, 0,", "    <4, 5, 6>"},
                    ""},
        TextureCase{"ExistingNameInOtherCaseIsReused",
                    {"-t", "Mesh000=Gold", "--texture", "1=GOLD"},
                    kExitDone,
                    {"  texture_list{", "    1,", "    texture{Gold}", "  }"},
                    {"    <0, 1, 2>, 0,", "    <1, 3, 2>, 0,", "    <4, 5, 6>, 0"},
                    ""},
        TextureCase{
            "NamesAddedInTheOrderGiven",
            {"-t", "Mesh001=Glass", "-t", "Mesh000=_gold2"},
            kExitDone,
            {"  texture_list{", "    2,", "    texture{Glass},", "    texture{_gold2}", "  }"},
            {"    <0, 1, 2>, 1,", "    <1, 3, 2>, 1,", "    <4, 5, 6>, 0"},
            ""},
        TextureCase{"LaterAssignmentReplacesEarlier",
                    {"-t", "0=Gold", "-t", "0=Glass"},
                    kExitDone,
                    {"  texture_list{", "    1,", "    texture{Glass}", "  }"},
                    {"    <0, 1, 2>, 0,", "    <1, 3, 2>, 0,", "    <4, 5, 6>"},
                    ""},
        TextureCase{"ExcludedMeshKeepsItsTextureListed",
                    {"-t", "Mesh001=Glass", "-x", "Mesh001"},
                    kExitDone,
                    {"  texture_list{", "    1,", "    texture{Glass}", "  }"},
                    {"    <0, 1, 2>,", "    <1, 3, 2>"},
                    ""},
        TextureCase{"LeadingDigit",
                    {"-t", "Mesh000=2Gold"},
                    kExitRefused,
                    {},
                    {},
                    "Invalid texture name!\n"},
        TextureCase{
            "Blank", {"-t", "Mesh000=my texture"}, kExitRefused, {}, {}, "Invalid texture name!\n"},
        TextureCase{"Empty", {"-t", "Mesh000="}, kExitRefused, {}, {}, "Invalid texture name!\n"},
        TextureCase{"NonAscii",
                    {"-t", "Mesh000=Gr\xc3\xbcn"},
                    kExitRefused,
                    {},
                    {},
                    "Invalid texture name!\n"},
        TextureCase{"UnknownMesh",
                    {"-t", "Mesh009=Gold"},
                    kExitRefused,
                    {},
                    {},
                    "Unknown mesh Mesh009!  File not processed.\n"}),
    [](const auto& test) { return std::string(test.param.description); });

// One run of kScene with meshes left out. As in TextureCase, `description` names the test and
// `err` is the literal text of stderr.
struct ExcludeCase {
    const char* description;
    std::vector<std::string> options;
    int code;
    // The whole block with its header, count and closing brace, unlike the bare face lines in
    // TextureCase.
    std::vector<std::string> faces;
    const char* err;
};

class ExcludeOption : public testing::TestWithParam<ExcludeCase> {};

TEST_P(ExcludeOption, LeavesMeshesOut) {
    const ExcludeCase& c = GetParam();
    std::string file;
    if (!RunOnScene(c.options, c.code, c.err, file)) return;
    // The full block also proves the count and the last face's missing comma, both of which change
    // when a mesh is left out.
    EXPECT_EQ(Block(file, "face_indices{"), c.faces);
}

// Vertices are numbered after the selection: without Mesh000, Stem's face is <0, 1, 2> instead of
// <4, 5, 6>. Leaving the same mesh out twice, by index and by name, is no error. Names are matched
// by case, and with two meshes the valid indices are 0 and 1. The value -1 must be taken as the
// option's argument, and an index too long for a 64-bit integer must be refused, not wrapped to a
// valid one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExcludeOption,
    testing::Values(
        ExcludeCase{"ByName",
                    {"-x", "Mesh000"},
                    kExitDone,
                    {"  face_indices{", "    1,", "    <0, 1, 2>", "  }"},
                    ""},
        ExcludeCase{"ByIndex",
                    {"--exclude", "1"},
                    kExitDone,
                    {"  face_indices{", "    2,", "    <0, 1, 2>,", "    <1, 3, 2>", "  }"},
                    ""},
        ExcludeCase{"Twice",
                    {"-x", "1", "-x", "Mesh001"},
                    kExitDone,
                    {"  face_indices{", "    2,", "    <0, 1, 2>,", "    <1, 3, 2>", "  }"},
                    ""},
        ExcludeCase{"Every",
                    {"-x", "0", "-x", "1"},
                    kExitRefused,
                    {},
                    "No meshes selected!  File not processed.\n"},
        ExcludeCase{"IndexPastTheEnd",
                    {"-x", "2"},
                    kExitRefused,
                    {},
                    "Unknown mesh 2!  File not processed.\n"},
        ExcludeCase{"NameInOtherCase",
                    {"-x", "mesh000"},
                    kExitRefused,
                    {},
                    "Unknown mesh mesh000!  File not processed.\n"},
        ExcludeCase{"NegativeIndex",
                    {"-x", "-1"},
                    kExitRefused,
                    {},
                    "Unknown mesh -1!  File not processed.\n"},
        ExcludeCase{"HugeIndex",
                    {"-x", "99999999999999999999999"},
                    kExitRefused,
                    {},
                    "Unknown mesh 99999999999999999999999!  File not processed.\n"}),
    [](const auto& test) { return std::string(test.param.description); });

// One run that must be refused. The placeholders in `args` let the table name paths that are known
// only once the temporary folder exists.
struct RefusalCase {
    const char* description;
    const char* inputContent;       // nullptr: the input does not exist
    std::vector<std::string> args;  // "IN", "OUT", "DIR": the input, the output, their folder
    const char* err;                // a regular expression
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, LeavesAnExistingOutputUntouched) {
    const RefusalCase& c = GetParam();
    TempDir dir;
    const std::string input = dir.File("scene.inc");
    // Without content the input is never created, although its path is still known to the
    // arguments.
    if (c.inputContent) dir.Write("scene.inc", c.inputContent);
    dir.Write("out.inc", kPrevious);
    // Taken after the set-up, so the comparison at the end shows just what the run itself added or
    // removed.
    const auto before = FilesIn(dir.path());
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        if (a == "IN") {
            args.push_back(input);
        } else if (a == "OUT") {
            args.push_back(dir.File("out.inc"));
        } else if (a.starts_with("DIR")) {
            // Only the first three characters are replaced, so "DIR/missing/out.inc" becomes the
            // folder's path followed by "/missing/out.inc".
            args.push_back(dir.path() + a.substr(3));
        } else {
            args.push_back(a);
        }
    }
    const Result r = RunCli(args);
    EXPECT_EQ(r.code, kExitRefused);
    // regex_match needs the pattern to cover the whole of stderr, so an additional message fails
    // the test too.
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << r.err;
    EXPECT_EQ(ReadWholeFile(dir.File("out.inc")), kPrevious);
    // The input is checked as well, which matters most where the output argument names the input
    // itself.
    if (c.inputContent) {
        EXPECT_EQ(ReadWholeFile(input), c.inputContent);
    }
    // Finds a temporary file left behind or a folder created on the way to a failed write.
    EXPECT_EQ(FilesIn(dir.path()), before);
}

// NameCheckedBeforeSelection breaks two rules at once to fix which message wins.
// SelectedMeshesWithoutFaces leaves out mesh 1 of kEmptyFirst, so what remains is a selected mesh
// with nothing to write, which has a message of its own. The device case reads /dev/zero, which
// never reaches an end, so the converter has to refuse it by its kind and not by its content.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    testing::Values(
        RefusalCase{"InvalidObjectName",
                    kScene,
                    {"-n", "my-mesh", "IN", "OUT"},
                    "Invalid object name!  File not processed.\n"},
        RefusalCase{"EmptyObjectName",
                    kScene,
                    {"-n", "", "IN", "OUT"},
                    "Invalid object name!  File not processed.\n"},
        RefusalCase{"NameCheckedBeforeSelection",
                    kScene,
                    {"-n", "1abc", "-x", "0", "-x", "1", "IN", "OUT"},
                    "Invalid object name!  File not processed.\n"},
        RefusalCase{"NoMeshSelected",
                    kScene,
                    {"-x", "0", "-x", "Mesh001", "IN", "OUT"},
                    "No meshes selected!  File not processed.\n"},
        RefusalCase{"SelectedMeshesWithoutFaces",
                    kEmptyFirst,
                    {"-x", "1", "IN", "OUT"},
                    "Selected meshes have no faces!  File not processed.\n"},
        RefusalCase{"InvalidTextureName",
                    kScene,
                    {"-t", "0=Gold!", "IN", "OUT"},
                    "Invalid texture name!\n"},
        RefusalCase{"UnknownMesh",
                    kScene,
                    {"-x", "Mesh002", "IN", "OUT"},
                    "Unknown mesh Mesh002!  File not processed.\n"},
        RefusalCase{"EmptyInput", "\n", {"IN", "OUT"}, "scene\\.inc empty! File not loaded\\.\n"},
        RefusalCase{"InputWithoutMeshes",
                    "sphere { 0, 1 }\n",
                    {"IN", "OUT"},
                    "scene\\.inc loaded, no meshes found\\.\n"},
        RefusalCase{"MissingInput",
                    nullptr,
                    {"IN", "OUT"},
                    "Could not open scene\\.inc: No such file or directory\\.\n"},
        RefusalCase{"OutputIsTheInput",
                    kScene,
                    {"IN", "IN"},
                    "scene\\.inc is the input file!  File not processed\\.\n"},
        RefusalCase{
            "OutputIsAFolder", kScene, {"IN", "DIR"}, "Could not write .*: Is a directory\\..*\n"},
        RefusalCase{"OutputInAMissingFolder",
                    kScene,
                    {"IN", "DIR/missing/out.inc"},
                    "Could not write out\\.inc: No such file or directory\\..*\n"},
        // A path that names a folder is named with its slash, never as an empty name.
        RefusalCase{"OutputIsAFolderWithASlash",
                    kScene,
                    {"IN", "DIR/"},
                    "Could not write polyknit-test-[^/]+/: Is a directory\\..*\n"},
        RefusalCase{"OutputIsAMissingFolder",
                    kScene,
                    {"IN", "DIR/new/"},
                    "Could not write new/: No such file or directory\\..*\n"},
        RefusalCase{"InputIsADevice",
                    nullptr,
                    {"/dev/zero", "OUT"},
                    "Could not open zero: Not a regular file\\.\n"}),
    [](const auto& test) { return std::string(test.param.description); });

TEST(ConvertCli, OutputSpelledThroughAnotherFolderIsStillTheInput) {
    TempDir dir;
    const std::string input = dir.Write("scene.inc", kScene);
    // The folder has to exist, since the system resolves "sub/.." only through a real "sub". The
    // two paths then differ as text but lead to one file, so comparing the strings would not find
    // the match.
    std::filesystem::create_directory(dir.File("sub"));
    const Result r = RunCli({input, dir.File("sub/../scene.inc")});
    EXPECT_EQ(r.code, kExitRefused);
    EXPECT_EQ(r.err, "scene.inc is the input file!  File not processed.\n");
    EXPECT_EQ(ReadWholeFile(input), kScene);
}

// One command line with its exit code and a pattern for each stream. The patterns are searched for
// anywhere in the text, unlike those of RefusalCase; "^$" asks for an empty stream.
struct ExitCase {
    const char* description;
    std::vector<std::string> args;  // "IN" stands for a scene with meshes
    int code;
    const char* out;  // a regular expression
    const char* err;  // a regular expression
};

class ExitStatus : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitStatus, FollowsTheOutcome) {
    const ExitCase& c = GetParam();
    TempDir dir;
    const std::string input = dir.Write("scene.inc", kScene);
    std::vector<std::string> args;
    // Other arguments are passed as written, so a bare "out.inc" is relative to the working
    // directory of the test.
    for (const std::string& a : c.args) args.push_back(a == "IN" ? input : a);
    const Result r = RunCli(args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(std::regex_search(r.out, std::regex(c.out))) << r.out;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(c.err))) << r.err;
    // Wrong usage has to be noticed before any work starts: nothing may reach stdout, and no
    // default output may appear beside the input.
    if (c.code == kExitUsage) {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"scene.inc"});
    }
}

// A regular expression, hence the escaped brackets. The newline in front means that the usage line
// follows an error line and does not open the text.
constexpr const char* kUsage = "\nUsage: polyknit-convert \\[options\\] INPUT \\[OUTPUT\\]\n";

// Help wins even when there are too many arguments. /dev/null is accepted as an output, although a
// device is refused as an input. The thread cases test just outside both limits, 0 and 1025, and a
// number with a letter after it. --threads goes together with --list, which also reads the file,
// whereas -x or an output file with --list is wrong usage.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatus,
    testing::Values(
        ExitCase{"Converted", {"-q", "IN"}, kExitDone, "written\\. Time to process: ", "^$"},
        ExitCase{"Listed", {"-l", "IN"}, kExitDone, "^Mesh000 Leaf \\(2 faces\\)\n", "^$"},
        ExitCase{"ToADevice",
                 {"-q", "IN", "/dev/null"},
                 kExitDone,
                 "\nnull written\\. Time to process: ",
                 "^$"},
        ExitCase{
            "Help", {"--help"}, kExitDone, "^Usage: polyknit-convert .*\n[\\s\\S]*--texture", "^$"},
        ExitCase{"ShortHelpWithOtherArguments",
                 {"-h", "IN", "more", "args"},
                 kExitDone,
                 "^Usage: ",
                 "^$"},
        ExitCase{"Version", {"--version"}, kExitDone, "^polyknit-convert 1\\.2\n$", "^$"},
        ExitCase{"Refused", {"-n", "a b", "IN"}, kExitRefused, "", "^Invalid object name!"},
        ExitCase{"NoInput", {}, kExitUsage, "", "^polyknit-convert: Missing INPUT\\."},
        ExitCase{"OptionsButNoInput", {"-s", "-q"}, kExitUsage, "", kUsage},
        ExitCase{"UnknownOption",
                 {"--frobnicate", "IN"},
                 kExitUsage,
                 "",
                 "^polyknit-convert: Unknown option 'frobnicate'\\."},
        ExitCase{"UnknownShortOption", {"-z", "IN"}, kExitUsage, "", kUsage},
        ExitCase{"TooManyArguments",
                 {"IN", "out.inc", "extra"},
                 kExitUsage,
                 "",
                 "^polyknit-convert: Too many arguments"},
        ExitCase{"TextureWithoutEquals",
                 {"-t", "Gold", "IN"},
                 kExitUsage,
                 "",
                 "--texture takes MESH=TEX, not 'Gold'\\."},
        ExitCase{"TextureWithoutMesh", {"-t", "=Gold", "IN"}, kExitUsage, "", kUsage},
        ExitCase{"MissingOptionValue", {"IN", "-t"}, kExitUsage, "", "Missing value after '-t'"},
        ExitCase{"ListWithOutput", {"-l", "IN", "out.inc"}, kExitUsage, "", "--list scans only"},
        ExitCase{"ListWithConversionOption", {"-l", "-x", "0", "IN"}, kExitUsage, "", kUsage},
        ExitCase{"ThreadsListed", {"--threads", "3", "-l", "IN"}, kExitDone, "^Mesh000 ", "^$"},
        ExitCase{"NoThreads",
                 {"--threads", "0", "IN"},
                 kExitUsage,
                 "",
                 "--threads takes a count from 1 to 1024, not '0'\\."},
        ExitCase{"ThreadsNotACount", {"--threads", "2x", "IN"}, kExitUsage, "", "not '2x'"},
        ExitCase{"TooManyThreads", {"--threads", "1025", "IN"}, kExitUsage, "", "not '1025'"}),
    [](const auto& test) { return std::string(test.param.description); });

TEST(ConvertCli, ProgressGoesToATerminalOnOneRewrittenLine) {
    // Each conversion gets a folder of its own but the same file names, so the outputs can be
    // compared with one another.
    const auto convert = [](const std::vector<std::string>& options, bool terminal) {
        TempDir dir;
        std::vector<std::string> args = options;
        args.push_back(dir.Write("scene.inc", kScene));
        args.push_back(dir.File("out.inc"));
        return RunCli(args, terminal);
    };
    const Result shown = convert({}, true);
    ASSERT_EQ(shown.code, kExitDone) << shown.err;
    // The full bar has 20 marks, so one mark stands for 5 percent.
    EXPECT_NE(shown.err.find("\r[####################] Scanning scene.inc for meshes. (100%)"),
              std::string::npos)
        << shown.err;
    EXPECT_NE(shown.err.find("] Converting to mesh2. ("), std::string::npos);
    EXPECT_NE(shown.err.find("] Writing file out.inc. ("), std::string::npos);
    // The display goes back with carriage returns alone; a newline would leave old progress lines
    // standing on the terminal.
    EXPECT_EQ(shown.err.find('\n'), std::string::npos);
    // Each drawing pairs a message with its own value, whichever of the two the core set first.
    std::istringstream drawn(shown.err);
    // The first group holds the bar's filled marks and the second the percentage. Trailing blanks
    // are allowed because a shorter text has to cover the longer one before it.
    const std::regex step("\\[(#*)\\.*\\] .* \\(([0-9]+)%\\) *");
    for (std::string line; std::getline(drawn, line, '\r');) {
        std::smatch m;
        // Skips the empty piece before the first carriage return and the blanks that wipe the line
        // at the end.
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        ASSERT_TRUE(std::regex_match(line, m, step)) << line;
        // At 47% the bar should have 47 / 5 = 9.4 marks, so 9 or 10 pass. The tolerance covers
        // rounding, but not a bar drawn with the value of another step.
        EXPECT_NEAR(static_cast<double>(m[1].length()), std::stoi(m[2]) / 5.0, 1.0) << line;
    }
    // The line is blanked at the end, leaving the cursor at its start.
    EXPECT_TRUE(std::regex_search(shown.err, std::regex("\r +\r$")));

    // --quiet on a terminal and no --quiet without a terminal: either condition alone must silence
    // the display.
    const Result quiet = convert({"--quiet"}, true);
    const Result piped = convert({}, false);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(piped.err, "");
    // stdout does not depend on the progress display (apart from the elapsed time).
    const auto untimed = [](const std::string& s) { return s.substr(0, s.find(" written.")); };
    // The text is cut before " written.", because the elapsed time comes after it.
    EXPECT_EQ(untimed(shown.out), untimed(piped.out));
    EXPECT_EQ(untimed(quiet.out), untimed(piped.out));
}

// The real executable, for what only it does: main's streams and exit status.
struct BinaryResult {
    int code;
    std::string out;
    std::string err;
};

// Runs the converter with `args`, its stdout into `stdoutTo` when given.
BinaryResult RunBinary(const std::string& args, const std::string& stdoutTo = "") {
    TempDir capture;
    // The shell splits this line, so `args` has to arrive with its paths already quoted, as the
    // callers do with single quotes. POLYKNIT_CONVERT_BIN has to be defined as a string when the
    // test is compiled.
    const std::string command = std::string(POLYKNIT_CONVERT_BIN) + " " + args + " >" +
                                (stdoutTo.empty() ? capture.File("out") : stdoutTo) + " 2>" +
                                capture.File("err");
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code itself. A run that did not exit
    // normally, for instance one ended by a signal, gives -1, which matches no expected code. With
    // `stdoutTo` set nothing is captured from stdout, so `out` tells nothing about the run.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(capture.File("out")),
            ReadWholeFile(capture.File("err"))};
}

TEST(ConvertBinary, ConvertsAndReportsOnItsStreams) {
    TempDir dir;
    const std::string input = dir.Write("scene.inc", kScene);
    const BinaryResult listed = RunBinary("-l '" + input + "'");
    EXPECT_EQ(listed.code, 0);
    EXPECT_EQ(listed.out, ListOutput("scene.inc", kScene));
    EXPECT_EQ(listed.err, "");  // stderr is a file here: no progress

    const BinaryResult converted =
        RunBinary("-t Mesh000=Gold '" + input + "' '" + dir.File("out.inc") + "'");
    EXPECT_EQ(converted.code, 0) << converted.err;
    // The newline in front makes sure that the line begins with the bare file name and not with
    // the folder's path. The seconds are left open.
    EXPECT_NE(converted.out.find("\nout.inc written. Time to process: 0h 0m "), std::string::npos);
    EXPECT_NE(ReadWholeFile(dir.File("out.inc")).find("    texture{Gold}\r\n"), std::string::npos);
}

TEST(ConvertBinary, ExitStatusOfRefusalAndBadUsage) {
    TempDir dir;
    const std::string input = dir.Write("scene.inc", kScene);
    const BinaryResult refused = RunBinary("-x 0 -x 1 '" + input + "'");
    // The codes are written as numbers here, not as the kExit constants, because the numbers are
    // what a calling script sees.
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "No meshes selected!  File not processed.\n");
    const BinaryResult usage = RunBinary("--bogus");
    EXPECT_EQ(usage.code, 2);
    // Wrong usage is reported on stderr alone, so output piped to another program stays empty.
    EXPECT_EQ(usage.out, "");
    const BinaryResult version = RunBinary("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "polyknit-convert 1.2\n");
}

// Whatever stdout is to carry, a write error on it (here a full device) fails the run.
TEST(ConvertBinary, WriteErrorOnStdoutExitsNonZero) {
    TempDir dir;
    const std::string input = "'" + dir.Write("scene.inc", kScene) + "'";
    // Covers each kind of text that stdout can carry: a list, the help, the version and a
    // conversion's report.
    for (const std::string& args :
         {"-l " + input, std::string("--help"), std::string("--version"), "-q " + input}) {
        // /dev/full can be opened, but every write to it fails as if the disk were full. Short
        // output may sit in a buffer until it is flushed, so the error can come to light as late
        // as the end of the run.
        const BinaryResult r = RunBinary(args, "/dev/full");
        EXPECT_EQ(r.code, 1) << args;
        EXPECT_EQ(r.err, "polyknit-convert: Could not write to standard output.\n") << args;
    }
    // The conversion itself went through: only its report was lost.
    EXPECT_TRUE(std::filesystem::exists(dir.File("scene_mesh2.inc")));
}

}  // namespace
}  // namespace polyknit::cli
