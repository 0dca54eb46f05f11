/*
 * Checks the mesh2 text by what ends up on disk: each test fills a ConvertFixture, runs
 * ConvertMeshes and reads the output back, so the numbering and the writing are tested together.
 * CrLfLines splits the text and Lines joins it again, which lets WithoutDate take out the one line
 * that changes from day to day and leaves the rest to be compared whole. Textures, assignments,
 * the output path and the scene settings have to be in place before the conversion runs.
 */
#include "convert/mesh2_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "convert/convert_meshes.h"
#include "convert_fixture.h"
#include "scan/mesh_scan.h"
#include "text/text_file.h"

namespace polyknit {
namespace {

using test::ConvertFixture;
using test::Corner;
using test::CrLfLines;

const std::string kA = "<0.0, 0.0, 0.0>";
const std::string kB = "<1.0, 0.0, 0.0>";
const std::string kC = "<0.0, 1.0, 0.0>";
const std::string kD = "<1.0, 1.0, 0.0>";
const std::string kUp = "<0.0, 0.0, 1.0>";

// The two triangles A, B, C and B, D, C of a flat square, all normals up.
std::vector<Corner> FlatSquare() {
    return {{kA, kUp}, {kB, kUp}, {kC, kUp}, {kB, kUp}, {kD, kUp}, {kC, kUp}};
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

const std::string kProcessedBy =
    "// Processed by: polyknit version 1.2 (beta) by The Polyknit authors "
    "(polyknit@users.invalid)";

// Checks the date line (line 2) and the processed-by line (line 4), then gives the file with
// the date line taken out, for comparison with a fixed text.
std::string WithoutDate(const std::string& file) {
    std::vector<std::string> lines = CrLfLines(file);
    // ASSERT_GE needs a function that returns void, so the count is checked without leaving, and a
    // short file is then returned by hand before lines[1] and lines[3] are read.
    EXPECT_GE(lines.size(), 4u);
    if (lines.size() < 4) return file;
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(// Date: \d\d/\d\d/\d\d\d\d)")))
        << lines[1];
    EXPECT_EQ(lines[3], kProcessedBy);
    // Comes last: taking the date line out moves the processed-by line from index 3 to 2.
    lines.erase(lines.begin() + 1);
    return Lines(lines);
}

// Built at start-up from kProcessedBy, which therefore has to be defined above it in this file.
// The final empty string is the empty line after the closing brace.
const std::string kFlatWithGold = Lines({
    "// File: flat.inc",
    "// Desc: POV-Ray mesh2 object converted from mesh format",
    kProcessedBy,
    "",
    "#declare MeshObject=",
    "mesh2{",
    "  vertex_vectors{",
    "    4,",
    "    <0.0, 0.0, 0.0>,",
    "    <1.0, 0.0, 0.0>,",
    "    <0.0, 1.0, 0.0>,",
    "    <1.0, 1.0, 0.0>",
    "  }",
    "  normal_vectors{",
    "    1,",
    "    <0.0, 0.0, 1.0>",
    "  }",
    "  texture_list{",
    "    1,",
    "    texture{Gold}",
    "  }",
    "  face_indices{",
    "    2,",
    "    <0, 1, 2>, 0,",
    "    <1, 3, 2>, 0",
    "  }",
    "  normal_indices{",
    "    2,",
    "    <0, 0, 0>,",
    "    <0, 0, 0>",
    "  }",
    "}",
    "",
});

TEST(Mesh2Writer, WritesTheFlatExampleFromAScannedText) {
    ConvertFixture f;
    // The source writes bare integers such as <0,0,0>; the scan turns them into the canonical
    // texts with ".0" that the expected file shows.
    ScanMeshesInText(
        "mesh {\n"
        "  smooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> }\n"
        "  smooth_triangle { <1,0,0>, <0,0,1>, <1,1,0>, <0,0,1>, <0,1,0>, <0,0,1> }\n"
        "}\n",
        "flat_mesh.inc", f.state.scan, f.controls);
    ASSERT_EQ(f.state.scan.MeshCount(), 1);
    f.SetTextures({"Gold"});
    f.Assign(0, 1);
    f.state.outFile.path = f.dir.Write("flat.inc", "");

    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    EXPECT_EQ(WithoutDate(f.Output()), kFlatWithGold);
    // listPosition counts from 1 and is 0 for a row that is not listed. The face lines use the
    // position less one, which is why they carry a 0 for Gold.
    EXPECT_EQ(f.state.textures[1].listPosition, 1);

    // Denominator 4 + 1 + 4 + 1 = 10: a report at every item.
    std::vector<std::string> writing;
    // This prefix also takes in the first message, which has no percentage. The ten items are 4
    // vertices, 1 normal, 2 lines for each of the 2 faces and 1 texture; Int(10 / 100) + 1 gives
    // step 1.
    for (const std::string& m : f.controls.messages)
        if (m.rfind("Writing file", 0) == 0) writing.push_back(m);
    std::vector<std::string> expected = {"Writing file flat.inc."};
    for (int p = 10; p <= 100; p += 10)
        expected.push_back("Writing file flat.inc. (" + std::to_string(p) + "%)");
    EXPECT_EQ(writing, expected);
}

TEST(Mesh2Writer, NoTextureNamesGivesNoTextureBlock) {
    ConvertFixture f;
    // The mesh keeps texture row 0, which stands for no texture, so its face lines end after the
    // vertex indices.
    f.AddMesh(FlatSquare());
    f.state.outFile.path = f.dir.Write("flat.inc", "");
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    const std::string file = WithoutDate(f.Output());
    EXPECT_EQ(file.find("texture"), std::string::npos);
    EXPECT_NE(file.find("    <0, 1, 2>,\r\n    <1, 3, 2>\r\n  }\r\n"), std::string::npos);
}

TEST(Mesh2Writer, SingleVertexHasNoCommaAfterIt) {
    ConvertFixture f;
    // Three equal corners leave one list entry, which is first and last at once.
    f.AddMesh({{kA, kUp}, {kA, kUp}, {kA, kUp}});
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    EXPECT_NE(f.Output().find("  vertex_vectors{\r\n    1,\r\n    <0.0, 0.0, 0.0>\r\n  }\r\n"),
              std::string::npos);
}

// The texture_list block and the face lines for a texture table and an assignment of meshes.
struct TextureCase {
    const char* name;
    std::vector<std::string> textures;
    std::vector<int> meshTextures;  // one mesh of one face per entry
    std::vector<bool> included;
    std::vector<int> listPositions;  // textures rows 1..top afterwards
    std::string textureBlock;        // "" when none is written
    std::vector<std::string> faceLines;
};

void PrintTo(const TextureCase& c, std::ostream* os) { *os << c.name; }

class TextureLists : public testing::TestWithParam<TextureCase> {};

TEST_P(TextureLists, ListUsedTexturesAndNumberTheFaces) {
    const TextureCase& c = GetParam();
    ConvertFixture f;
    f.SetTextures(c.textures);
    // The offset 3 * m gives each mesh three new vertices, so mesh m has the indices 3m to 3m + 2
    // as long as no mesh before it is excluded.
    for (std::size_t m = 0; m < c.meshTextures.size(); ++m)
        f.AddMesh(test::DistinctFaces(1, static_cast<int>(3 * m)), c.meshTextures[m],
                  c.included[m]);
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());

    const std::string file = f.Output();
    const auto list = file.find("  texture_list{");
    if (c.textureBlock.empty()) {
        EXPECT_EQ(list, std::string::npos);
    } else {
        ASSERT_NE(list, std::string::npos);
        EXPECT_EQ(file.substr(list, c.textureBlock.size()), c.textureBlock);
    }
    const auto faces = file.find("  face_indices{\r\n");
    ASSERT_NE(faces, std::string::npos);
    const std::vector<std::string> lines = CrLfLines(file.substr(faces));
    EXPECT_EQ(
        std::vector<std::string>(
            lines.begin() + 2, lines.begin() + 2 + static_cast<std::ptrdiff_t>(c.faceLines.size())),
        c.faceLines);

    std::vector<int> positions;
    for (std::size_t t = 1; t < f.state.textures.size(); ++t)
        positions.push_back(f.state.textures[t].listPosition);
    EXPECT_EQ(positions, c.listPositions);
}

// The cases separate three rules. Rows are listed in table order with the unused ones skipped: T3
// in row 3 gets position 2 and index 1. Use counts take in excluded meshes, so Gold is listed
// though no written face refers to it. And names that no mesh carries still give a block, with the
// count 0, while an empty table gives none.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureLists,
    testing::Values(
        TextureCase{"RowsNoMeshUsesAreLeftOut",
                    {"T1", "T2", "T3", "T4", "T5"},
                    {1, 3, 5},
                    {true, true, true},
                    {1, 0, 2, 0, 3},
                    "  texture_list{\r\n    3,\r\n    texture{T1},\r\n    texture{T3},\r\n"
                    "    texture{T5}\r\n  }\r\n",
                    {"    <0, 1, 2>, 0,", "    <3, 4, 5>, 1,", "    <6, 7, 8>, 2"}},
        TextureCase{"TextureOnlyAnExcludedMeshCarriesIsListed",
                    {"Gold"},
                    {0, 1},
                    {true, false},
                    {1},
                    "  texture_list{\r\n    1,\r\n    texture{Gold}\r\n  }\r\n",
                    {"    <0, 1, 2>"}},
        TextureCase{"NamesNoMeshCarriesGiveAnEmptyList",
                    {"Gold", "Glass"},
                    {0, 0},
                    {true, true},
                    {0, 0},
                    "  texture_list{\r\n    0,\r\n  }\r\n",
                    {"    <0, 1, 2>,", "    <3, 4, 5>"}},
        TextureCase{"EachFaceCarriesItsOwnMeshsTexture",
                    {"Gold", "Glass"},
                    {2, 0, 1},
                    {true, true, true},
                    {1, 2},
                    "  texture_list{\r\n    2,\r\n    texture{Gold},\r\n    texture{Glass}\r\n"
                    "  }\r\n",
                    {"    <0, 1, 2>, 1,", "    <3, 4, 5>,", "    <6, 7, 8>, 0"}},
        TextureCase{"NoTextureNamesNoBlock", {}, {0}, {true}, {}, "", {"    <0, 1, 2>"}}));

TEST(Mesh2Writer, WithSceneWrapsTheObjectInAScene) {
    ConvertFixture f;
    f.SetTextures({"Gold"});
    f.AddMesh(FlatSquare(), 1);
    f.state.output.withScene = true;
    f.state.output.objectName = "Square";
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    const std::string file = f.Output();
    const std::vector<std::string> lines = CrLfLines(file);
    ASSERT_GT(lines.size(), 50u);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "global_settings {");
    // 30 scene lines and one declaration of 10 lines, then the object.
    EXPECT_EQ(lines[5 + 30], "#declare Gold =");
    EXPECT_EQ(lines[5 + 40], "#declare Square=");
    const std::string end = "  }\r\n}\r\n\r\nobject{Square}\r\n";
    ASSERT_GE(file.size(), end.size());
    EXPECT_EQ(file.substr(file.size() - end.size()), end);
    // Every line ends with CR LF.
    std::size_t bare = 0;
    // The test for i == 0 comes first so that file[i - 1] is not read before the start of the
    // text.
    for (std::size_t i = 0; i < file.size(); ++i)
        if (file[i] == '\n' && (i == 0 || file[i - 1] != '\r')) ++bare;
    EXPECT_EQ(bare, 0u);
}

TEST(Mesh2Writer, WithoutSceneEndsWithTheClosingBraceAndOneEmptyLine) {
    ConvertFixture f;
    f.AddMesh(FlatSquare());
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    const std::string file = f.Output();
    EXPECT_EQ(file.find("object{"), std::string::npos);
    EXPECT_EQ(file.find("global_settings"), std::string::npos);
    // Five bytes for the end of the last block, three for the closing brace of mesh2 and two for
    // the empty line.
    EXPECT_EQ(file.substr(file.size() - 10), "  }\r\n}\r\n\r\n");
}

// Face and normal index lines with indices of one to six digits: every line holds the indices
// of its face, in corner order (the faces of DistinctFaces use new vertices 3f, 3f+1, 3f+2).
TEST(Mesh2Writer, WritesIndicesOfEveryLength) {
    ConvertFixture f;
    f.AddMesh(test::DistinctFaces(40000));
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    const std::string file = f.Output();
    const std::vector<std::string> lines = CrLfLines(file.substr(file.find("  face_indices{")));
    ASSERT_EQ(lines[1], "    40000,");
    for (int face = 0; face < 40000; ++face) {
        const std::string expected = "    <" + std::to_string(3 * face) + ", " +
                                     std::to_string(3 * face + 1) + ", " +
                                     std::to_string(3 * face + 2) + ">" + (face < 39999 ? "," : "");
        ASSERT_EQ(lines[static_cast<std::size_t>(face) + 2], expected);
    }
    EXPECT_NE(file.find("  normal_indices{\r\n    40000,\r\n    <0, 0, 0>,\r\n"),
              std::string::npos);
}

// Enough lines for the writer to form them in batches on several threads: the file is the one
// written by one thread, byte for byte, with the meshes' textures, a triangle's own texture
// and a mesh left out; a stop while the batches are written leaves no file.
TEST(Mesh2Writer, ThreadsWriteTheSameBytes) {
    ConvertFixture f;
    f.SetTextures({"Gold", "Red"});
    for (int m = 0; m < 3; ++m) {
        std::vector<Corner> corners;
        for (int k = 0; k < 17000; ++k) {
            // The mesh number in the third component keeps the vertices of the meshes apart. Used
            // as a normal with b = k % 7, this gives seven texts per mesh, which with kUp makes 15
            // normals for the two included meshes.
            const auto v = [&](int a, int b) {
                return "<" + std::to_string(a) + ".0, " + std::to_string(b % 977) + ".5, " +
                       std::to_string(m) + ".0>";
            };
            corners.push_back({v(k, k), kUp});
            corners.push_back({v(k + 1, k), v(0, k % 7)});
            corners.push_back({v(k, k + 1), kUp});
        }
        // Mesh 0 carries Gold, mesh 1 carries Red but is excluded, and mesh 2 has no texture, so
        // face lines with and without an index both occur.
        f.AddMesh(corners, m == 2 ? 0 : m + 1, m != 1);
    }
    f.state.scan.textureNames = {"Red"};
    // Done after the meshes are added, so that there is one entry per corner; -1 names no texture.
    // Corners 300 to 302 are face 100 of mesh 0, and their 0 points into scan.textureNames, not
    // into the texture table, where Red is row 2.
    f.state.scan.cornerTextures.resize(f.state.scan.corners.size(), -1);
    for (int c = 300; c < 303; ++c) f.state.scan.cornerTextures[static_cast<std::size_t>(c)] = 0;
    std::string first;
    // One thread has to come first: its text is the reference for the others.
    for (const int threads : {1, 2, 7}) {
        f.state.scanThreads = threads;
        ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok()) << threads;
        // A run past midnight would otherwise differ in the date line.
        const std::string out = WithoutDate(f.Output());
        if (first.empty()) first = out;
        // Not EXPECT_EQ: a difference of texts this long would be spelled out at length.
        EXPECT_TRUE(out == first) << threads << " threads: " << out.size() << " bytes";
    }
    EXPECT_GT(first.size(), 2000000u);

    f.state.scanThreads = 4;
    f.controls.cancelAsks = 0;
    // A first run with a limit far out of reach counts the questions, and the second is stopped
    // just short of that number. Both use four threads and write the same items, so the count
    // carries over.
    f.controls.cancelAfter = 1 << 30;  // counts the questions
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    const int asks = f.controls.cancelAsks;
    f.state.outFile.path = f.dir.Write("kept.inc", "old\n");
    f.controls.cancelAsks = 0;
    f.controls.cancelAfter = asks - 2;  // among the writer's last reports
    EXPECT_EQ(ConvertMeshes(f.state, f.controls).reason, Status::Cancelled().reason);
    EXPECT_EQ(test::ReadWholeFile(f.state.outFile.path), "old\n");
    // The three are scene.inc, out.inc and kept.inc; a fourth entry would be a temporary left
    // behind. A default-constructed directory_iterator is the end.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.path()), {}), 3);
}

}  // namespace
}  // namespace polyknit
