/*
 * Scans small scene texts for meshes of smooth triangles and checks what the scan keeps: the mesh
 * list, the corners, the pool of distinct vectors, the bounds and the values derived from them.
 * Nearly every test goes through Scan or ScanFile, which fill one Scanned with the result, the
 * recorded controls and the mesh list as text. A large table pins down what counts as a mesh or a
 * triangle, and the tests after it look at stored numbers, left-out triangles, repeated scans,
 * progress and failure to open a file. Texts in memory and files must behave alike.
 */
#include "scan/mesh_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <regex>

#include "support/recording_controls.h"
#include "text/text_file.h"

namespace polyknit {
namespace {

using test::JoinCr;
using test::RecordingControls;
using test::TempDir;

// One smooth triangle with distinct corners, written on one line.
const std::string kTri = "smooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> }";

// Passed by reference to the helpers so that a test can scan twice into the same object and see
// what the second scan leaves of the first.
struct Scanned {
    ScanResult scan;
    RecordingControls controls;
    Status status;                     // of a scan of a file
    std::vector<std::string> entries;  // "Mesh000 (2 faces)", ... as the mesh list shows them
};

// Rebuilds the list from scratch, so entries of an earlier scan do not linger. The wording is
// fixed, hence "1 faces" in the expected lists.
void ListEntries(Scanned& s) {
    s.entries.clear();
    for (const MeshRow& m : s.scan.meshes)
        s.entries.push_back(m.name + " (" + std::to_string(m.faceCount) + " faces)");
}

// Scans `text` in memory, as the content of a file `name`.
void Scan(Scanned& s, const std::string& name, const std::string& text) {
    // This form returns no status here, so s.status means something only after ScanFile.
    ScanMeshesInText(text, name, s.scan, s.controls);
    ListEntries(s);
}

// Scans the file at `path`.
void ScanFile(Scanned& s, const std::string& path) {
    // The list is built even when the scan fails; it then shows whatever meshes s.scan holds.
    s.status = ScanMeshes(path, s.scan, s.controls);
    ListEntries(s);
}

// The name also becomes the test's name in gtest, so it must be unique in the table and consist of
// letters, digits and underscores.
struct ScanCase {
    const char* name;
    std::string input;
    std::vector<std::string> entries;  // the mesh list after the scan
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class MeshScanCases : public testing::TestWithParam<ScanCase> {};

TEST_P(MeshScanCases, ListsTheMeshesFound) {
    Scanned s;
    Scan(s, "scene.inc", GetParam().input);
    EXPECT_EQ(s.entries, GetParam().entries);
    // The three corners per face are checked against the sum over the meshes, so a triangle
    // dropped halfway must not leave corners behind.
    std::int64_t faces = 0;
    for (const auto& m : s.scan.meshes) faces += m.faceCount;
    EXPECT_EQ(s.scan.CornerCount(), 3 * faces);
    EXPECT_EQ(s.scan.MeshCount(), static_cast<std::int64_t>(GetParam().entries.size()));
}

// Outside a body, the letters "mesh" in any case followed later by a brace open an entry, even
// within Tree_Mesh, mesh2 or a comment; that is why the union case lists an empty Mesh000 first.
// Inside a body comments are skipped, and so are blocks such as textures, with their nested
// braces. smooth_triangle must be in lower case and have its six vectors directly within its own
// braces. An entry without a block ends the body at the next closing brace, so a triangle after
// that belongs to no mesh.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MeshScanCases,
    testing::Values(
        ScanCase{"plain", "mesh {\n  " + kTri + "\n  " + kTri + "\n}\n", {"Mesh000 (2 faces)"}},
        ScanCase{"no_mesh_anywhere", "sphere { 0, 1 }\n// nothing here\n", {}},
        ScanCase{"keyword_in_any_case",
                 "MESH {\n" + kTri + "\n}\nMesh{\n" + kTri + "\n}\n",
                 {"Mesh000 (1 faces)", "Mesh001 (1 faces)"}},
        ScanCase{
            "capitalised_keyword_is_not_a_triangle",
            "mesh {\n Smooth_Triangle { <0,0,0>,<0,0,1>,<1,0,0>,<0,0,1>,<0,1,0>,<0,0,1> }\n}\n",
            {"Mesh000 (0 faces)"}},
        ScanCase{"tab_indented_triangles",
                 "mesh {\n\t" + kTri + "\n\t" + kTri + "\n}\n",
                 {"Mesh000 (2 faces)"}},
        ScanCase{
            "lone_cr_line_ends", "mesh {\r" + kTri + "\r" + kTri + "\r}\r", {"Mesh000 (2 faces)"}},
        ScanCase{"crlf_line_ends", "mesh {\r\n" + kTri + "\r\n}\r\n", {"Mesh000 (1 faces)"}},
        ScanCase{"nested_pigment_in_texture",
                 "mesh {\n " + kTri +
                     "\n texture { pigment { color rgb 1 } finish { phong 1 } }\n " + kTri +
                     "\n}\nmesh {\n" + kTri + "\n}\n",
                 {"Mesh000 (2 faces)", "Mesh001 (1 faces)"}},
        ScanCase{"triangle_with_its_own_texture",
                 "mesh {\n smooth_triangle { <0,0,0>,<0,0,1>,<1,0,0>,<0,0,1>,<0,1,0>,<0,0,1>\n"
                 "   texture { pigment { rgb <1,0,0> } } }\n " +
                     kTri + "\n}\n",
                 {"Mesh000 (2 faces)"}},
        ScanCase{"inside_vector_before_the_closing_brace",
                 "mesh {\n " + kTri + "\n inside_vector <0, 0, 1>\n}\nmesh {\n" + kTri + "\n}\n",
                 {"Mesh000 (1 faces)", "Mesh001 (1 faces)"}},
        ScanCase{"flat_triangles_passed_over",
                 "mesh {\n triangle { <0,0,0>, <1,0,0>, <0,1,0> }\n " + kTri + "\n}\n",
                 {"Mesh000 (1 faces)"}},
        ScanCase{"nested_meshes_in_a_union",
                 "#declare Tree_Mesh = union {\n  mesh { " + kTri + " }\n  mesh {\n    " + kTri +
                     "\n    " + kTri + "\n  }\n}\n",
                 {"Mesh000 (0 faces)", "Mesh001 (1 faces)", "Mesh002 (2 faces)"}},
        ScanCase{"line_comment_before_a_triangle",
                 "mesh {\n  // first triangle } follows\n  " + kTri + "\n}\n",
                 {"Mesh000 (1 faces)"}},
        ScanCase{"block_comment_with_braces",
                 "mesh {\n  /* a { brace /* nested */ }\n  still comment */ " + kTri + "\n}\n",
                 {"Mesh000 (1 faces)"}},
        ScanCase{"comment_inside_a_passed_block",
                 "mesh {\n texture { // } not the end\n  pigment { rgb 1 } }\n " + kTri + "\n}\n",
                 {"Mesh000 (1 faces)"}},
        ScanCase{"one_line_file_holding_a_whole_mesh",
                 "mesh { " + kTri + " " + kTri + " }",
                 {"Mesh000 (2 faces)"}},
        ScanCase{"mesh_in_last_line_without_newline",
                 "// x\nmesh { " + kTri + " }",
                 {"Mesh000 (1 faces)"}},
        ScanCase{"mesh_without_a_brace_is_no_mesh", "#declare MyMesh = 1;\n", {}},
        ScanCase{"file_ends_inside_the_body",
                 "mesh {\n" + kTri + "\n" + kTri + "\n",
                 {"Mesh000 (2 faces)"}},
        ScanCase{"incomplete_last_triangle_is_dropped",
                 "mesh {\n" + kTri + "\nsmooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>\n",
                 {"Mesh000 (1 faces)"}},
        ScanCase{"mesh2_block_gives_an_empty_entry",
                 "mesh2 {\n vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> }\n"
                 " face_indices { 1, <0,1,2> }\n}\n",
                 {"Mesh000 (0 faces)"}},
        ScanCase{"mesh_in_a_comment_then_a_block",
                 "// my mesh\nsphere { 0, 1 }\n",
                 {"Mesh000 (0 faces)"}},
        ScanCase{"vector_split_over_lines",
                 "mesh {\n smooth_triangle {\n  <\n 1, 2,\n 3>, <0,0,1>, <1,0,0>, <0,0,1>,\n"
                 "  <0,1,0>, <0,0,1> }\n}\n",
                 {"Mesh000 (1 faces)"}},
        ScanCase{
            "comments_holding_the_word_among_entries",
            "mesh {\n " + kTri + "\n //Mesh: lower row\n " + kTri + "\n /*mesh*/ " + kTri + "\n}\n",
            {"Mesh000 (3 faces)"}},
        ScanCase{"nested_mesh_word_in_other_case_inside_a_token",
                 "mesh {\n " + kTri + "\n Tree_MESH { }\n}\n",
                 {"Mesh000 (1 faces)", "Mesh001 (0 faces)"}},
        ScanCase{"entry_without_a_block_closes_the_body",
                 "mesh {\n " + kTri + "\n inside_vector <0, 0, 1> }\n" + kTri + "\n",
                 {"Mesh000 (1 faces)"}},
        // A triangle whose six vectors are not all inside its braces adds nothing, and never
        // takes vectors from what follows it.
        ScanCase{"identifier_for_a_vector",
                 "mesh {\n smooth_triangle { V1, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> }\n " +
                     kTri + "\n}\n",
                 {"Mesh000 (1 faces)"}},
        ScanCase{"axis_word_for_a_normal",
                 "mesh {\n smooth_triangle { <0,0,0>, y, <1,0,0>, y, <0,1,0>, y }\n}\n"
                 "camera { location <0,2,-5> look_at <0,0,0> }\n",
                 {"Mesh000 (0 faces)"}},
        ScanCase{"missing_vector_split_triangle",
                 "mesh {\n smooth_triangle {\n  <0,0,0>, <0,0,1>,\n  <1,0,0>, <0,0,1>,\n"
                 "  <0,1,0> }\n " +
                     kTri + "\n}\n",
                 {"Mesh000 (1 faces)"}},
        ScanCase{"vector_inside_a_nested_block_of_the_triangle",
                 "mesh {\n smooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, /* } */\n"
                 "  <0,0,1> texture { T } }\n}\n",
                 {"Mesh000 (1 faces)"}},
        ScanCase{
            "triangle_without_braces_closes_the_body",
            "mesh {\n smooth_triangle <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1>\n}\n"
            "mesh {\n" +
                kTri + "\n}\n",
            {"Mesh000 (0 faces)", "Mesh001 (1 faces)"}},
        ScanCase{"empty_component_on_the_last_line",
                 "mesh { smooth_triangle { <1,,3>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> } }",
                 {"Mesh000 (1 faces)"}},
        ScanCase{"file_ends_before_the_last_bracket",
                 "mesh {\n" + kTri +
                     "\nsmooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, "
                     "<0,1,0>, <0,0,1",
                 {"Mesh000 (1 faces)"}}),
    [](const testing::TestParamInfo<ScanCase>& p) { return std::string(p.param.name); });

TEST(ScanMeshes, StoresCanonicalTextsOncePerDistinctVector) {
    Scanned s;
    // The six vectors alternate between vertex and normal, so they make three corners. The fifth
    // repeats the first in another spelling, 3.0 for 3 and without spaces, to show that identity
    // is decided on the canonical text and not on the source text.
    Scan(s, "a.inc",
         "mesh {\n smooth_triangle { <1, -2.5, 3>, < 0.707107 ,0, -0.707107>,"
         " <0.5,12,1e-5>, <0,0,1>, <1,-2.5,3.0>, <0,0,1> }\n}\n");
    ASSERT_EQ(s.scan.corners.size(), 3u);
    // Copies the pooled text into a string, so it can be compared and printed like any other.
    const auto text = [&](std::uint32_t id) { return std::string(s.scan.pool.Text(id)); };
    EXPECT_EQ(text(s.scan.corners[0].vertex), "<1.0, -2.5, 3.0>");
    // Non-zero values below 1 in size are written with an exponent, while 0 and the larger values
    // here get a plain decimal: 0.707107 becomes 7.07107e-01 and 12 becomes 12.0.
    EXPECT_EQ(text(s.scan.corners[0].normal), "<7.07107e-01, 0.0, -7.07107e-01>");
    EXPECT_EQ(text(s.scan.corners[1].vertex), "<5.0e-01, 12.0, 1.0e-05>");
    EXPECT_EQ(s.scan.corners[2].vertex, s.scan.corners[0].vertex);  // same text, same id
    EXPECT_EQ(s.scan.corners[1].normal, s.scan.corners[2].normal);
    // The pool also gives the numbers, and 1e-5 must be read as the very double that 0.00001
    // denotes.
    EXPECT_EQ(s.scan.pool.Values(s.scan.corners[1].vertex).z, 0.00001);
}

TEST(ScanMeshes, KeepsBoundsAndDerivedValues) {
    Scanned s;
    Scan(s, "a.inc",
         "mesh {\n smooth_triangle { <-1,0,2>, <0,0,1>, <3,4,2>, <0,1,0>,"
         " <1,1,2>, <0.5,0,0.5> }\n}\n");
    const ScanResult& st = s.scan;
    EXPECT_EQ(st.vertices.min.x, -1);
    EXPECT_EQ(st.vertices.max.x, 3);
    EXPECT_EQ(st.vertices.max.y, 4);
    // Normals have bounds of their own: their z values are 1, 0 and 0.5, while each vertex has z =
    // 2.
    EXPECT_EQ(st.normals.min.z, 0);
    EXPECT_EQ(st.normals.max.z, 1);
    // The view size is 1.2 times the diagonal of the vertex box. The box runs from (-1, 0, 2) to
    // (3, 4, 2), so its sides are 4, 4 and 0 and the result is about 6.79.
    EXPECT_DOUBLE_EQ(st.viewSize, 1.2 * std::sqrt(16.0 + 16.0));
    // The centre is the middle of the box, not the mean of the corners: y is (0 + 4) / 2 = 2,
    // while the mean of 0, 4 and 1 would be 5/3.
    EXPECT_EQ(st.center.x, 1);
    EXPECT_EQ(st.center.y, 2);
    EXPECT_EQ(st.center.z, 2);
}

// An empty component is 0 wherever it stands, and reading goes on in the same vector.
TEST(ScanMeshes, EmptyComponentIsZero) {
    // The second ending closes the mesh on the triangle's own line and ends the text without a
    // newline.
    for (const char* end : {"\n}\n", " }"}) {
        Scanned s;
        Scan(s, "a.inc",
             std::string("mesh {\n smooth_triangle { <1,,3>, <0,0,1>, "
                         "<2,0,0>, <0,0,1>, <0,2,0>, <0,0,1> }") +
                 end);
        ASSERT_EQ(s.scan.corners.size(), 3u) << end;
        EXPECT_EQ(s.scan.pool.Text(s.scan.corners[0].vertex), "<1.0, 0.0, 3.0>");
    }
}

// Triangles left out change no bounds (also where the first of them would have set them),
// their vectors are not taken as known later, and the load names how many and where.
TEST(ScanMeshes, LeftOutTrianglesChangeNothing) {
    // The first triangle has a name in place of a vector and the second has only five vectors, so
    // both are left out. The second mesh then uses <-9,-9,-9> and <5,5,5> again, in a complete
    // triangle. Had the first reading marked them as known, their effect on the bounds would be
    // lost here.
    Scanned s;
    Scan(s, "a.inc",
         "mesh {\n"
         " smooth_triangle { <-9,-9,-9>, <5,5,5>, V, <0,0,1>, <0,1,0>, <0,0,1> }\n"
         " smooth_triangle { <-7,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0> }\n " +
             kTri +
             "\n}\nmesh {\n"
             " smooth_triangle { <-9,-9,-9>, <5,5,5>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> }\n"
             "}\n");
    EXPECT_EQ(s.entries, (std::vector<std::string>{"Mesh000 (1 faces)", "Mesh001 (1 faces)"}));
    EXPECT_EQ(s.scan.leftOut.count, 2);
    // Lines count from 1, and "mesh {" is the first.
    EXPECT_EQ(s.scan.leftOut.firstLine, 2);
    // The kept triangles alone give the bounds: the left-out <-7,0,0> never counted, and the
    // last triangle's vectors (seen before in a left-out one) widened them.
    EXPECT_EQ(s.scan.vertices.min.x, -9);
    EXPECT_EQ(s.scan.vertices.max.x, 1);
    // The normal <5,5,5> counts only through the second mesh; the other kept normals are all
    // <0,0,1>.
    EXPECT_EQ(s.scan.normals.max.x, 5);
    EXPECT_EQ(s.scan.normals.min.x, 0);
    EXPECT_EQ(s.scan.normals.min.z, 1);
    // Two kept triangles of three corners each; the left-out ones add none.
    ASSERT_EQ(s.scan.corners.size(), 6u);

    // Above, -9 would hide a wrongly counted -7. Here nothing else reaches below 0, so a minimum
    // of 0 shows that the left-out first triangle did not set the bounds.
    Scanned t;
    Scan(t, "b.inc",
         "mesh {\n smooth_triangle { <-7,0,0>, y, <1,0,0>, y, <0,1,0>, y }\n " + kTri + "\n}\n");
    EXPECT_EQ(t.scan.vertices.min.x, 0);
    EXPECT_EQ(t.scan.vertices.max.x, 1);
    EXPECT_EQ(t.scan.leftOut.count, 1);
}

// The first triangle sets the bounds: normals all positive give positive minima, on the fast
// path and where its first normal is split over two lines.
TEST(ScanMeshes, FirstTriangleSetsTheNormalBounds) {
    // Both texts hold the same numbers; the second breaks the line inside the first normal.
    for (const char* first : {"<0,0,0>, <0.5,0.25,2>, ", "<0,0,0>, <0.5,\n0.25,2>, "}) {
        Scanned s;
        Scan(s, "a.inc",
             std::string("mesh {\n smooth_triangle { ") + first +
                 "<1,0,0>, <1,1,1>, <0,1,0>, <3,2,1> }\n}\n");
        ASSERT_EQ(s.scan.corners.size(), 3u) << first;
        // Bounds that started from 0 would give a minimum of 0 here. The normals' x values are
        // 0.5, 1 and 3, so the range must be 0.5 to 3.
        EXPECT_EQ(s.scan.normals.min.x, 0.5) << first;
        EXPECT_EQ(s.scan.normals.min.y, 0.25) << first;
        EXPECT_EQ(s.scan.normals.min.z, 1) << first;
        EXPECT_EQ(s.scan.normals.max.x, 3) << first;
    }
}

// Bounds near the largest double: the view size and the centre are formed without overflow.
TEST(ScanMeshes, DerivedValuesOfHugeBoundsStayFinite) {
    // 1e400 is beyond the range of a double and is read as the largest finite one, with its sign
    // kept. The x side of the box, max + 1e308, would overflow as well, so the view size stops at
    // max instead of becoming infinite.
    Scanned s;
    Scan(s, "a.inc",
         "mesh {\n smooth_triangle { <-1e308,0,0>, <0,0,1>, <1e308,0,0>,"
         " <0,0,1>, <1e400,1e300,-1e400>, <0,0,1> }\n}\n");
    const double max = std::numeric_limits<double>::max();
    EXPECT_EQ(s.scan.viewSize, max);
    // Written with each bound halved before the sum, as adding two bounds of the same sign near
    // max would overflow.
    EXPECT_EQ(s.scan.center.x, max / 2 - 1e308 / 2);
    EXPECT_EQ(s.scan.center.y, 5e299);
    EXPECT_EQ(s.scan.center.z, -max / 2);
}

TEST(ScanMeshes, SecondScanForgetsTheFirstFile) {
    // The same object serves both scans on purpose: the second one has to reset s.scan itself.
    Scanned s;
    Scan(s, "a.inc", "mesh {\n" + kTri + "\n" + kTri + "\n}\nmesh {\n" + kTri + "\n}\n");
    ASSERT_EQ(s.scan.MeshCount(), 2);
    s.entries.clear();
    Scan(s, "b.inc", "mesh {\n}\n");
    EXPECT_EQ(s.scan.MeshCount(), 1);
    EXPECT_EQ(s.scan.CornerCount(), 0);
    EXPECT_TRUE(s.scan.corners.empty());
    // The pool is emptied too, so vector ids kept from an earlier scan must not be used after a
    // new one.
    EXPECT_EQ(s.scan.pool.Size(), 0u);
    // No vector read: bounds and derived values are 0, not the first file's.
    EXPECT_EQ(s.scan.vertices.max.x, 0);
    EXPECT_EQ(s.scan.viewSize, 0);
    EXPECT_EQ(s.scan.center.y, 0);
}

TEST(ScanMeshes, WritesTheInputSummary) {
    Scanned s;
    const std::string content = "mesh {\n" + kTri + "\n" + kTri + "\n}\n";
    Scan(s, "teapot.inc", content);
    // Vertices and normals are counted per corner, not per distinct vector: 2 faces * 3 = 6,
    // although both faces are the same triangle and share a single normal. The file size is handed
    // in by the caller.
    EXPECT_EQ(InputSummary(s.scan, "teapot.inc", static_cast<std::int64_t>(content.size())),
              JoinCr({"INPUT FILE", "File name:  teapot.inc",
                      "File size:  " + std::to_string(content.size()) + " bytes", "# meshes:   1",
                      "# faces:    2", "# vertices: 6", "# normals:  6"}));
    // The progress bar is back at 0 once the scan is done.
    EXPECT_EQ(s.controls.progress, 0.0f);
}

TEST(ScanMeshes, NamesMeshesWithAtLeastThreeDigits) {
    std::string content;
    // 1001 meshes run from Mesh000 to Mesh1000, which shows that three digits are a minimum and
    // that a longer number is not cut.
    for (int i = 0; i < 1001; ++i) content += "mesh { }\n";
    Scanned s;
    Scan(s, "many.inc", content);
    ASSERT_EQ(s.scan.MeshCount(), 1001);
    EXPECT_EQ(s.scan.meshes[7].name, "Mesh007");
    EXPECT_EQ(s.scan.meshes[999].name, "Mesh999");
    EXPECT_EQ(s.scan.meshes[1000].name, "Mesh1000");
    EXPECT_EQ(s.entries[1000], "Mesh1000 (0 faces)");
}

TEST(ScanMeshes, ShowsProgressAboutOneHundredTimes) {
    std::string content = "mesh {\n";
    // With the opening and closing lines this makes 1000 lines, about 73 kB in all. One percent is
    // roughly ten lines, so progress has to be shown within the text and not only at its end.
    for (int i = 0; i < 998; ++i) content += kTri + "\n";
    content += "}\n";
    Scanned s;
    Scan(s, "big.inc", content);
    ASSERT_FALSE(s.controls.messages.empty());
    // The dots, brackets and file name are matched literally; only the percentage may vary.
    std::regex shape(R"(Scanning big\.inc for meshes\. \((\d+)%\))");
    for (const auto& m : s.controls.messages) EXPECT_TRUE(std::regex_match(m, shape)) << m;
    EXPECT_EQ(s.controls.messages.front(), "Scanning big.inc for meshes. (1%)");
    // A range, since steps fall on whole lines or blocks and may skip a percentage; the upper
    // limit keeps the window from being updated for every triangle.
    EXPECT_GE(s.controls.messages.size(), 90u);
    EXPECT_LE(s.controls.messages.size(), 100u);
    EXPECT_EQ(s.controls.progressValues.back(), 0.0f);
}

// A long stretch without meshes still shows its progress: it follows the bytes read. A file
// and the same text in memory are taken in the same blocks and show the same steps.
TEST(ScanMeshes, ShowsProgressThroughAStretchWithoutMeshes) {
    // 3 MiB of line ends, followed by 82 bytes holding the mesh. After the third MiB the share
    // read already rounds to 100%, so the short rest brings no further message.
    std::string content(3 << 20, '\n');
    content += "mesh {\n" + kTri + "\n}\n";
    Scanned inText;
    Scan(inText, "blank.inc", content);
    Scanned inFile;
    TempDir dir;
    // The file is written under the name used for the text in memory, and the messages show only
    // that name without its directory, so one expected list serves both scans.
    ScanFile(inFile, dir.Write("blank.inc", content));
    ASSERT_TRUE(inFile.status.ok()) << inFile.status.reason;
    for (const Scanned* s : {&inText, &inFile}) {
        ASSERT_EQ(s->scan.MeshCount(), 1);
        EXPECT_EQ(s->scan.CornerCount(), 3);
        // A step at every block taken from the file (1 MiB): a third, two thirds, the end.
        EXPECT_EQ(s->controls.messages,
                  (std::vector<std::string>{"Scanning blank.inc for meshes. (33%)",
                                            "Scanning blank.inc for meshes. (67%)",
                                            "Scanning blank.inc for meshes. (100%)"}));
    }
}

TEST(ScanMeshes, ReportsAFileThatCannotBeOpened) {
    Scanned s;
    ScanFile(s, "/nonexistent/scene.inc");
    // The reason is the system's own text for a missing file, passed on unchanged.
    EXPECT_EQ(s.status.reason, "No such file or directory");
    EXPECT_EQ(s.scan.MeshCount(), 0);
    // Even a failed scan sets the progress to 0, once, and shows no other value.
    EXPECT_EQ(s.controls.progressValues, std::vector<float>{0.0f});
}

// POV-Ray's own sample objects/chess.inc: tab-indented smooth triangles in two meshes, with
// flat triangles among them.
TEST(ScanMeshes, ReadsPovRaysChessPieces) {
    const std::string chess = "/usr/share/doc/povray/examples/objects/chess.inc";
    // The sample is an optional install, so its absence skips the test instead of failing it.
    if (!std::ifstream(chess)) GTEST_SKIP() << chess << " not installed (package povray-examples)";
    Scanned s;
    ScanFile(s, chess);
    ASSERT_TRUE(s.status.ok()) << s.status.reason;
    // The counts belong to the installed sample and cover smooth triangles only; the flat ones
    // among them are passed over.
    EXPECT_EQ(s.entries, (std::vector<std::string>{"Mesh000 (212 faces)", "Mesh001 (352 faces)"}));
}

}  // namespace
}  // namespace polyknit
