/*
 * Checks the scan that turns POV-Ray scene text into a ScanResult: mesh rows, corners that hold
 * ids into a pool of vector texts, textures, uv vectors, tail statements and bounds. Many tests
 * pass text held in memory through Scan and compare the rows, folded into one string by Rows.
 * Others work by comparison: generated files go through both ScanMeshes and ScanWholeMeshes, or
 * the same triangles are scanned twice with a small change that sends one copy to the general
 * reading. Random generators have fixed seeds, so a failure can be repeated.
 */
#include "scan/whole_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scan/mesh_scan.h"
#include "scan/same_scan.h"
#include "support/recording_controls.h"

namespace polyknit {
namespace {

// The result starts empty on each call, so pool ids begin afresh and the ids of two scans can be
// compared directly. The controls' messages are dropped; tests that need them call the scanner
// themselves.
ScanResult Scan(const std::string& text) {
    ScanResult scan;
    test::RecordingControls controls;
    ScanWholeMeshesInText(text, "test.inc", scan, controls);
    return scan;
}

// "Mesh000 (2 faces)" per row, as the mesh list shows them.
std::string Rows(const ScanResult& scan) {
    // Optional parts are added only when set, so an expected row without "flat", "union" or
    // "evaluates" also asserts that they are absent.
    std::string out;
    for (const MeshRow& row : scan.meshes) {
        if (!out.empty()) out += "; ";
        out += row.name + " (" + std::to_string(row.faceCount) + " faces)";
        if (!row.declaredName.empty()) out += " " + row.declaredName;
        if (row.kind == MeshKind::Union) out += " union";
        if (row.flatFaces > 0) out += " flat " + std::to_string(row.flatFaces);
        if (row.evaluates) out += " evaluates";
    }
    return out;
}

// Vertices and normals alternate. The three vertices form a right triangle of side 1 in the z = 0
// plane, so each use adds one face that is neither flat nor of zero area.
const char* const kSmooth =
    "smooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> }";

struct Case {
    const char* name;
    std::string text;
    std::string rows;
    // Both counts default to 0, so a case that does not name them asserts that no triangle was
    // dropped.
    std::int64_t leftOut = 0;
    std::int64_t zeroArea = 0;
};

// Each case pins one reading rule by its rows and its two counts of dropped triangles. "keyword
// only" hides the word mesh in comments, a string and longer names; "directives" puts unbalanced
// braces between #if (0) and #end, which must not close the mesh; in "unclosed" the second "mesh
// {" starts a new row although the first was never closed, so the faces split 1 and 2.
TEST(WholeScan, FindsMeshesAsPovRayReadsThem) {
    const std::string t = kSmooth;
    // In "zero area" the second triangle's normal has length 1e-162, whose square is too small for
    // a double and becomes 0, while the third's 1e-160 squares to 1e-320, which a double can still
    // hold. So the third is kept and the other three count as zero area. In "union with others" a
    // sphere, a mesh or an object by name keeps the union from being a row, but the mesh inside
    // the second one still gets its own.
    const std::vector<Case> cases = {
        {"plain", "mesh { " + t + " " + t + " }", "Mesh000 (2 faces)"},
        {"keyword only",
         "// mesh { " + t + " }\n/* mesh { /* nested */ " + t +
             " } */ "
             "#declare S = \"mesh {\"; #declare Tree_Mesh = 1; mesh2 { vertex_vectors "
             "{ 1, <0,0,0> } face_indices { 0 } }",
         ""},
        {"declared", "#declare Knight = mesh { " + t + " } #local L = mesh { " + t + " }",
         "Mesh000 (1 faces) Knight; Mesh001 (1 faces) L"},
        {"flat",
         "mesh { triangle { <0,0,0>, <1,0,0>, <0,1,0> } triangle { <0,0,0> <1,0,0> "
         "<0,0,1> } " +
             t + " }",
         "Mesh000 (3 faces) flat 2"},
        {"non-literal",
         "mesh { triangle { <0,0,0>, x, <0,1,0> } triangle { <0,0,0>, <1,0,0>*2, "
         "<0,1,0> } triangle { <1/3,0,0>, <1,0,0>, <0,1,0> } " +
             t +
             " } "
             "camera { location <0,0,-5> look_at <0,0,0> }",
         "Mesh000 (1 faces)", 3},
        {"zero area",
         "mesh { triangle { <0,0,0>, <1,0,0>, <2,0,0> } triangle { <0,0,0>, "
         "<1,0,0>, <0,1e-162,0> } triangle { <0,0,0>, <1,0,0>, <0,1e-160,0> } "
         "smooth_triangle { <0,0,0>, <0,0,1>, <0,0,0>, <0,0,1>, <1,1,1>, <0,0,1> } }",
         "Mesh000 (1 faces) flat 1", 0, 3},
        {"directives",
         "mesh { #local X = 1; #declare Y = <1,2,3>; " + t +
             " #if (0) smooth_triangle { <0,0,0>, x, garbage } } } #end " + t +
             " #debug \"} mesh { /* \\\" \" }",
         "Mesh000 (2 faces) evaluates"},
        {"macro call", "mesh { " + t + " MakeMore(3, <1,0,0>) }", "Mesh000 (1 faces) evaluates"},
        {"unclosed", "mesh { " + t + " mesh { " + t + " " + t + " }",
         "Mesh000 (1 faces); Mesh001 (2 faces)"},
        {"file ends inside", "mesh { " + t + " smooth_triangle { <0,0,0>, <0,0,1>",
         "Mesh000 (1 faces)"},
        {"union",
         "#declare U = union { " + t +
             " triangle { <0,0,0>, <1,0,0>, <0,1,0> } "
             "object { triangle { <0,0,0>, <1,0,0>, <0,0,1> } texture { TA } translate <1,0,0> } "
             "union { " +
             t + " rotate <0,90,0> } no_shadow }",
         "Mesh000 (4 faces) U union flat 2"},
        {"union with others",
         "union { " + t + " sphere { 0, 1 } } union { mesh { " + t + " } " + t +
             " } union { object { Thing } " + t + " }",
         "Mesh000 (1 faces)"},
        {"union inside a union", "union { sphere { 0, 1 } union { " + t + " } }",
         "Mesh000 (1 faces) union"},
    };
    for (const Case& c : cases) {
        const ScanResult scan = Scan(c.text);
        EXPECT_EQ(Rows(scan), c.rows) << c.name;
        EXPECT_EQ(scan.leftOut.count, c.leftOut) << c.name;
        EXPECT_EQ(scan.zeroArea.count, c.zeroArea) << c.name;
        // Corners are stored three to a kept face, so triangles counted as left out or of zero
        // area must leave none behind.
        EXPECT_EQ(scan.CornerCount(), [&] {
            std::int64_t faces = 0;
            for (const MeshRow& row : scan.meshes) faces += row.faceCount;
            return 3 * faces;
        }()) << c.name;
    }
}

TEST(WholeScan, LeftOutAndZeroAreaNameTheirFirstLine) {
    const ScanResult scan = Scan(std::string("mesh {\n") + kSmooth +
                                 "\n  triangle { <0,0,0>, Corner, <0,1,0> }\n"
                                 "  triangle { <0,0,0>, <0,0,0>, <0,1,0> }\n}\n");
    EXPECT_EQ(scan.leftOut.count, 1);
    EXPECT_EQ(scan.leftOut.firstLine, 3);
    EXPECT_EQ(scan.zeroArea.count, 1);
    EXPECT_EQ(scan.zeroArea.firstLine, 4);
    // Nothing of the triangle left out: the bounds are the kept triangle's.
    EXPECT_EQ(scan.vertices.max.x, 1);
    EXPECT_EQ(scan.vertices.max.y, 1);
}

TEST(WholeScan, FlatTrianglesTakeTheirFaceNormalThreeTimes) {
    const ScanResult scan = Scan("mesh { triangle { <0,0,0>, <1.2,0.1,0.3>, <0.2,1.1,-0.4> } }");
    ASSERT_EQ(scan.CornerCount(), 3);
    // (b-a)x(c-a) = <-0.37, 0.54, 1.3>, as the canonical codec writes it.
    EXPECT_EQ(scan.pool.Text(scan.corners[0].normal), "<-3.7e-01, 5.4e-01, 1.3>");
    // Equal ids, not just equal texts: the three corners share one pool entry.
    EXPECT_EQ(scan.corners[1].normal, scan.corners[0].normal);
    EXPECT_EQ(scan.corners[2].normal, scan.corners[0].normal);
    // The pool holds the canonical spelling, not the source's: 0.1 comes back as 1.0e-01.
    EXPECT_EQ(scan.pool.Text(scan.corners[1].vertex), "<1.2, 1.0e-01, 3.0e-01>");
}

TEST(WholeScan, TrianglesOwnTexturesAndUv) {
    const std::string t = kSmooth;
    const ScanResult scan = Scan(
        "mesh { " + t + " " +
        "smooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,2,0>, <0,0,1> texture { TA } }"
        " triangle { <0,0,0>, <1,0,0>, <0,3,0> texture_list { TB, TA TC } uv_vectors <0.1,0.2>, "
        "<0.9,0.1> <0.2,0.8> } " +
        t + " }");
    EXPECT_EQ(Rows(scan), "Mesh000 (4 faces) flat 1");
    EXPECT_EQ(scan.textureNames, (std::vector<std::string>{"TA", "TB", "TC"}));
    const std::vector<std::int32_t> textures(scan.cornerTextures.begin(),
                                             scan.cornerTextures.end());
    // One entry per corner, -1 for no texture. Names get their index on first use, so TA, TB, TC
    // are 0, 1, 2. A single texture covers all three corners (0, 0, 0), while the list "TB, TA TC"
    // gives one to each (1, 0, 2). The first triangle comes before any texture is seen and still
    // has its -1 entries.
    EXPECT_EQ(textures, (std::vector<std::int32_t>{-1, -1, -1, 0, 0, 0, 1, 0, 2, -1, -1, -1}));
    EXPECT_EQ(scan.uvTexts, (std::vector<std::string>{"<1.0e-01, 2.0e-01>", "<9.0e-01, 1.0e-01>",
                                                      "<2.0e-01, 8.0e-01>"}));
    const std::vector<std::int32_t> uvs(scan.cornerUvs.begin(), scan.cornerUvs.end());
    // Same layout as the textures: the fourth to sixth corners are -1 because that triangle has a
    // texture but no uv vectors.
    EXPECT_EQ(uvs, (std::vector<std::int32_t>{-1, -1, -1, -1, -1, -1, 0, 1, 2, -1, -1, -1}));

    const ScanResult none = Scan("mesh { " + t + " }");
    EXPECT_TRUE(none.textureNames.empty());
    // When nothing in the scene has a texture or uv vectors, the per-corner tables stay empty
    // instead of being filled with -1, so code that indexes them by corner has to test for empty
    // first.
    EXPECT_TRUE(none.cornerTextures.empty());
    EXPECT_TRUE(none.cornerUvs.empty());
}

TEST(WholeScan, StatementsAfterTheTrianglesFormTheTail) {
    const ScanResult scan = Scan(
        std::string("mesh { ") + kSmooth +
        " inside_vector <0, 0, 1>\n texture { pigment { rgb <1,0,0> } } // } \n"
        " translate <-25,0,-25> rotate y*30 scale 2 scale <1,2> matrix <1,0,0, 0,1,0, 0,0,1, 1,2,3>"
        " transform { translate <1,0,0> rotate <0,0,90> inverse } transform Moved"
        " no_shadow hollow on interior { ior 1.3 } uv_mapping }");
    ASSERT_EQ(scan.meshes.size(), 1u);
    // A reference into scan, valid while scan lives and its meshes are not changed.
    const std::vector<BodyItem>& tail = scan.meshes[0].tail;
    std::vector<std::string> texts;
    for (const BodyItem& item : tail) texts.push_back(item.text);
    // Each item is the statement's source text with its arguments, so "hollow on" and "transform
    // Moved" are one item each. The comment after the texture belongs to no item, and the brace
    // inside it does not close the mesh.
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "inside_vector <0, 0, 1>", "texture { pigment { rgb <1,0,0> } }",
                  "translate <-25,0,-25>", "rotate y*30", "scale 2", "scale <1,2>",
                  "matrix <1,0,0, 0,1,0, 0,0,1, 1,2,3>",
                  "transform { translate <1,0,0> rotate <0,0,90> inverse }", "transform Moved",
                  "no_shadow", "hollow on", "interior { ior 1.3 }", "uv_mapping"}));
    // Stops the test here on a wrong count, since the checks below index the tail by fixed
    // positions.
    ASSERT_EQ(tail.size(), 13u);
    EXPECT_EQ(tail[0].kind, BodyItemKind::InsideVector);
    EXPECT_EQ(tail[1].kind, BodyItemKind::Texture);
    EXPECT_EQ(tail[2].kind, BodyItemKind::Translate);
    // literal means that the arguments were plain numbers, so values can be used; for the
    // statements below without it, only the text is checked.
    EXPECT_TRUE(tail[2].literal);
    EXPECT_EQ(tail[2].values[0], -25);
    EXPECT_EQ(tail[2].values[2], -25);
    EXPECT_FALSE(tail[3].literal);  // y*30
    EXPECT_TRUE(tail[4].literal);
    // A single factor is spread over the axes, so y also gets 2.
    EXPECT_EQ(tail[4].values[1], 2);
    EXPECT_EQ(tail[5].values[2], 0);  // a two-component vector: z = 0
    EXPECT_EQ(tail[6].kind, BodyItemKind::Matrix);
    // The twelve numbers keep their written order, with the shift last: index 11 is the z shift.
    EXPECT_EQ(tail[6].values[11], 3);
    // translate x then turn 90 degrees about z, inverted: (x, y, z) -> turn back, then -x.
    const BodyItem& transform = tail[7];
    EXPECT_TRUE(transform.literal);
    // Rows of the turn, then the shift, applied to a row vector. Worked point: the origin moves to
    // <1,0,0> and turns to <0,1,0>; the inverse takes <0,1,0> to the second row <1,0,0>, adds
    // <-1,0,0> and is back at the origin.
    const double expected[12] = {0, -1, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0};
    // A small tolerance, because the cosine of 90 degrees worked out in doubles is about 6e-17 and
    // not exactly 0.
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(transform.values[k], expected[k], 1e-15) << k;
    // A transform given by name has no numbers to read here.
    EXPECT_FALSE(tail[8].literal);
    EXPECT_EQ(tail[9].kind, BodyItemKind::Other);
}

// Modifiers on inner members are applied to the stored corners, and their textures go to the
// triangles they cover, because a row has just one tail. The outermost union's own modifiers are
// not applied; they stay in that tail as statements.
TEST(WholeScan, UnionMembersAreBakedAndTheTopTailKept) {
    const ScanResult scan = Scan(
        "union { object { smooth_triangle { <1,0,0>, <1,0,0>, <0,1,0>, <1,0,0>, <0,0,1>, <1,0,0> }"
        " translate <0,0,5> texture { TA } } union { triangle { <0,0,0>, <1,0,0>, <0,1,0> } "
        "scale 2 texture { TB } } triangle { <0,0,0>, <1,0,0>, <0,0,1> texture { TC } }"
        " translate <1,2,3> }");
    ASSERT_EQ(Rows(scan), "Mesh000 (3 faces) union flat 2");
    // The member's translate has been added: <1,0,0> moved by <0,0,5>.
    EXPECT_EQ(scan.pool.Text(scan.corners[0].vertex), "<1.0, 0.0, 5.0>");
    // A translation must leave normals alone.
    EXPECT_EQ(scan.pool.Text(scan.corners[0].normal), "<1.0, 0.0, 0.0>");
    // Corner 4 is the second corner of the second face, <1,0,0> in the source, doubled by the
    // inner union's scale 2.
    EXPECT_EQ(scan.pool.Text(scan.corners[4].vertex), "<2.0, 0.0, 0.0>");
    EXPECT_EQ(scan.textureNames, (std::vector<std::string>{"TA", "TB", "TC"}));
    ASSERT_EQ(scan.meshes[0].tail.size(), 1u);
    EXPECT_EQ(scan.meshes[0].tail[0].text, "translate <1,2,3>");

    // A member with a modifier that is not literal is left out.
    const ScanResult moved = Scan(
        "union { object { triangle { <0,0,0>, <1,0,0>, <0,1,0> } translate Offset } "
        "triangle { <0,0,0>, <1,0,0>, <0,0,1> } }");
    EXPECT_EQ(Rows(moved), "Mesh000 (1 faces) union flat 1");
    // An offset known only by name cannot be baked into the corners, so the triangle is counted as
    // left out, while the union stays a row with its other triangle.
    EXPECT_EQ(moved.leftOut.count, 1);
}

// Nesting as deep as a hostile file makes it is read without running out of stack: the
// outer levels are no entry, the rest is read as usual.
TEST(WholeScan, DeepNestingIsBounded) {
    const std::string flat = "triangle { <0,0,0>, <1,0,0>, <0,1,0> }";
    constexpr int kDepth = 100000;
    std::string unions;
    for (int i = 0; i < kDepth; ++i) unions += "union { ";
    unions += flat;
    for (int i = 0; i < kDepth; ++i) unions += " }";
    const ScanResult nested = Scan(unions);
    // back() on an empty vector is undefined, so the test must stop here if there is no row.
    ASSERT_FALSE(nested.meshes.empty());
    // The last row is checked and not the number of rows, because the test does not fix which
    // levels of the nest become entries.
    EXPECT_EQ(nested.meshes.back().faceCount, 1);

    std::string transforms = "mesh { " + flat + " ";
    for (int i = 0; i < kDepth; ++i) transforms += "transform { ";
    transforms += "translate x";
    for (int i = 0; i < kDepth; ++i) transforms += " }";
    transforms += " }";
    const ScanResult moved = Scan(transforms);
    ASSERT_EQ(moved.meshes.size(), 1u);
    ASSERT_EQ(moved.meshes[0].tail.size(), 1u);
    // The whole nest remains a single tail item that is marked as not literal, so no matrix is
    // promised for it.
    EXPECT_FALSE(moved.meshes[0].tail[0].literal);
}

TEST(WholeScan, ProgressAndDerivedValues) {
    std::string text = "mesh {\n";
    for (int k = 0; k < 3000; ++k) text += std::string(kSmooth) + "\n";
    text += "}\n";
    ScanResult scan;
    test::RecordingControls controls;
    ScanWholeMeshesInText(text, "big.inc", scan, controls);
    // Progress goes by whole percent and not by line: 0 to 100 gives at most 101 messages for 3000
    // triangles, and the lower bound shows that few steps are skipped.
    ASSERT_GE(controls.messages.size(), 90u);
    EXPECT_LE(controls.messages.size(), 101u);
    EXPECT_EQ(controls.messages.back(), "Scanning big.inc for meshes. (100%)");
    // The progress value must be back at 0 once the scan is over, although the last message says
    // 100%.
    EXPECT_EQ(controls.progress, 0);
    EXPECT_EQ(scan.center.x, 0.5);
    // The kept triangles span a box of 1 by 1 by 0, whose diagonal is the square root of 2; the
    // view is 1.2 times that. The centre is the middle of the same box, hence 0.5.
    EXPECT_DOUBLE_EQ(scan.viewSize, 1.2 * std::sqrt(2.0));
}

TEST(WholeScan, FileErrorsAndAFileOnDisk) {
    ScanResult scan;
    test::RecordingControls controls;
    EXPECT_EQ(ScanWholeMeshes("/nonexistent/x.inc", scan, controls).reason,
              "No such file or directory");
    // A directory gets its own reason, since it exists but holds no text to scan.
    EXPECT_EQ(ScanWholeMeshes("/tmp", scan, controls).reason, "Not a regular file");

    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "polyknit_whole_scan_test.inc";
    // The stream is a temporary that is destroyed at the end of the statement, so the text is
    // written out and the file closed before the scan opens it.
    std::ofstream(path) << "mesh { " << kSmooth << " }\n";
    EXPECT_TRUE(ScanWholeMeshes(path.string(), scan, controls).ok());
    EXPECT_EQ(Rows(scan), "Mesh000 (1 faces)");
    std::ofstream(path, std::ios::trunc).flush();
    EXPECT_TRUE(ScanWholeMeshes(path.string(), scan, controls).ok());
    // The same ScanResult held a row from the previous scan, so this also shows that a new scan
    // clears the old one. An empty file is no error.
    EXPECT_TRUE(scan.meshes.empty());
    std::filesystem::remove(path);
}

// Files of plain smooth triangles in each layout the classic scanner reads: the whole
// reading gives exactly its tables.
TEST(WholeScan, PlainSmoothTrianglesGiveTheClassicTables) {
    std::mt19937_64 random(11);
    std::vector<std::string> points;
    for (int k = 0; k < 40; ++k) {
        const auto coordinate = [&] {
            const int v = static_cast<int>(random() % 20001) - 10000;
            // Four spellings of a number. For v = 1234 they are "1234", "1.23400", "1234e-7" and
            // "0.12340012345", so integers, short decimals, exponents and decimals with many
            // digits all reach both scanners.
            switch (random() % 4) {
                case 0:
                    return std::to_string(v);
                case 1:
                    return std::to_string(v / 1000.0).substr(0, 7);
                case 2:
                    return std::to_string(v) + "e-7";
                default:
                    return std::to_string(v / 1e4).substr(0, 12) + "12345";
            }
        };
        points.push_back(coordinate() + ", " + coordinate() + ", " + coordinate());
    }
    std::vector<std::array<std::size_t, 6>> triangles;
    // Runs until 600 triangles are kept, so the skipped ones do not lower the count, and the 1800
    // corners expected below hold. Even positions are vertices and odd ones normals; with 40
    // points for 3600 picks, texts repeat often and the pool has to find them again.
    while (triangles.size() < 600) {
        std::array<std::size_t, 6> t;
        for (auto& i : t) i = random() % points.size();
        if (t[0] == t[2] || t[2] == t[4] || t[0] == t[4]) continue;  // no zero-area ones
        triangles.push_back(t);
    }
    const auto write = [&](const char* eol, const char* indent, bool split, int meshes) {
        std::string out;
        // Kept outside the mesh loop so that each mesh goes on where the last one stopped. The
        // bound is 600 * (m + 1) / meshes: with 4 meshes it is 150, 300, 450, 600, and for the
        // last mesh it is 600 whatever the number.
        std::size_t k = 0;
        for (int m = 0; m < meshes; ++m) {
            out += std::string("#declare M") + std::to_string(m) + " = mesh {" + eol;
            for (; k < triangles.size() * static_cast<std::size_t>(m + 1) /
                           static_cast<std::size_t>(meshes);
                 ++k) {
                out += std::string(indent) + "smooth_triangle {";
                for (int v = 0; v < 6; ++v) {
                    std::string p = points[triangles[k][static_cast<std::size_t>(v)]];
                    // The split layout puts every vector on its own line and also breaks it after
                    // its first comma, so a line end falls inside the angle brackets.
                    if (split) {
                        p.replace(p.find(", "), 2, std::string(",") + eol);
                        out += std::string(v > 0 ? "," : "") + eol + indent + "<" + p + " >";
                    } else {
                        out += std::string(v > 0 ? ", <" : " <") + p + ">";
                    }
                }
                out += std::string(" }") + eol;
            }
            out += std::string("}") + eol;
        }
        // A use of the mesh by name after the last one: it has no triangles of its own and must
        // add no corners.
        return out + "object { M0 }" + eol;
    };
    const std::vector<std::string> files = {
        write("\n", "  ", false, 1), write("\r\n", "\t", false, 3), write("\r", " ", false, 2),
        write("\n", "\t", true, 1),  write("\r\n", " ", true, 4),   write("\r", "", true, 2)};
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "polyknit_whole_layout.inc";
    for (std::size_t f = 0; f < files.size(); ++f) {
        // Binary mode keeps the line ends as written on platforms that would translate them. The
        // temporary stream is closed at the end of the statement, before the scanners read the
        // file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << files[f];
        ScanResult classic;
        ScanResult whole;
        test::RecordingControls controls;
        (void)ScanMeshes(path.string(), classic, controls);
        ASSERT_TRUE(ScanWholeMeshes(path.string(), whole, controls).ok());
        ASSERT_EQ(whole.CornerCount(), 1800) << f;
        ASSERT_EQ(classic.CornerCount(), 1800) << f;
        // Stops before the loop below would index the classic rows past their end.
        ASSERT_EQ(whole.MeshCount(), classic.MeshCount()) << f;
        for (std::size_t m = 0; m < whole.meshes.size(); ++m) {
            EXPECT_EQ(whole.meshes[m].name, classic.meshes[m].name);
            EXPECT_EQ(whole.meshes[m].faceCount, classic.meshes[m].faceCount);
            EXPECT_EQ(whole.meshes[m].firstCorner, classic.meshes[m].firstCorner);
        }
        // Texts are compared id by id, so both scanners must hand out ids in the same order. Only
        // then does comparing the ids in the corners mean comparing the same vectors.
        ASSERT_EQ(whole.pool.Size(), classic.pool.Size()) << f;
        for (std::uint32_t id = 0; id < whole.pool.Size(); ++id)
            ASSERT_EQ(whole.pool.Text(id), classic.pool.Text(id)) << f << " " << id;
        for (std::size_t c = 0; c < whole.corners.size(); ++c) {
            ASSERT_EQ(whole.corners[c].vertex, classic.corners[c].vertex) << f << " " << c;
            ASSERT_EQ(whole.corners[c].normal, classic.corners[c].normal) << f << " " << c;
        }
        // Pointers avoid copying the bounds into the list. The comparisons are exact, with no
        // tolerance: both scanners must turn each number into the same double.
        for (const auto& [w, c] : {std::pair{&whole.vertices, &classic.vertices},
                                   std::pair{&whole.normals, &classic.normals}}) {
            EXPECT_EQ(w->min.x, c->min.x) << f;
            EXPECT_EQ(w->min.y, c->min.y) << f;
            EXPECT_EQ(w->min.z, c->min.z) << f;
            EXPECT_EQ(w->max.x, c->max.x) << f;
            EXPECT_EQ(w->max.y, c->max.y) << f;
            EXPECT_EQ(w->max.z, c->max.z) << f;
        }
        EXPECT_EQ(whole.viewSize, classic.viewSize) << f;
        EXPECT_EQ(whole.center.y, classic.center.y) << f;
    }
    std::filesystem::remove(path);
}

// One-line smooth triangles that look plain, or nearly: whatever the fast path takes it must
// read as the general reading does, which reads the same triangle opened on a line of its own
// (a line end inside the braces sends it there).
TEST(WholeScan, OneLineTrianglesReadAsTheGeneralReading) {
    const std::string n = "<0,0,1>";
    // No expected result is spelled out per body. The test asks only that both readings agree,
    // whether they keep the triangle, leave it out or find it of zero area.
    const std::vector<std::pair<const char*, std::string>> bodies = {
        {"plain", "<0,0,0>, " + n + ", <1.5,-.25,+2.>, " + n + ", <0,1,0>, " + n},
        {"no commas, tabs", "\t<0 ,\t0, 0>" + n + "<1,0,0>\t" + n + " <0,1,0> " + n + "\t"},
        {"exponents", "<0,0,0>, " + n + ", <1e-1,0,0>, " + n + ", <0,1E+2,0>, <0,0,1e>"},
        {"long decimals",
         "<0,0,0>, " + n + ", <0.123456789,0,0>, " + n + ", <0,12345678901234567,0>, " + n},
        {"vertical tab", "<0,0,0>, " + n + ", <1,\v0,0>, " + n + ", <0,1,0>, " + n},
        {"malformed", "<0,0,0>, " + n + ", <1.2.3,0,0>, " + n + ", <0,1,0>, " + n},
        {"an expression", "<0,0,0>, " + n + ", <1 -2,0,3>, " + n + ", <0,1,0>, " + n},
        {"a difference", "<0,0,0>, " + n + ", <1-2,0,3>, " + n + ", <0,1,0>, " + n},
        {"two signs", "<0,0,0>, " + n + ", <+-1,0,3>, " + n + ", <0,1,0>, " + n},
        {"a lone sign", "<0,0,0>, " + n + ", <-,0,3>, " + n + ", <0,1,0>, " + n},
        {"an empty part", "<0,0,0>, " + n + ", <,0,3>, " + n + ", <0,1,0>, " + n},
        {"two parts", "<0,0,0>, " + n + ", <1,2>, " + n + ", <0,1,0>, " + n},
        {"a product", "<0,0,0>, " + n + ", <1,0,0>*2, " + n + ", <0,1,0>, " + n},
        {"a quotient", "<0,0,0>, " + n + ", <1/3,0,0>, " + n + ", <0,1,0>, " + n},
        {"a letter", "<0,0,0>, " + n + ", x, " + n + ", <0,1,0>, " + n},
        {"a comment", "<0,0,0>, " + n + ", <1,/* } */0,0>, " + n + ", <0,1,0>, " + n},
        {"two commas", "<0,0,0>, " + n + ",, <1,0,0>, " + n + ", <0,1,0>, " + n},
        {"a comma first", ", <0,0,0>, " + n + ", <1,0,0>, " + n + ", <0,1,0>, " + n},
        {"a seventh vector", "<0,0,0>, " + n + ", <1,0,0>, " + n + ", <0,1,0>, " + n + " <1,1,1>"},
        {"five vectors", "<0,0,0>, " + n + ", <1,0,0>, " + n + ", <0,1,0>"},
        {"a number after", "<0,0,0>, " + n + ", <1,0,0>, " + n + ", <0,1,0>, " + n + " 2"},
        {"uv after", "<0,0,0>, " + n + ", <1,0,0>, " + n + ", <0,1,0>, " + n +
                         " uv_vectors <0,0>, <1,0>, <0,1>"},
    };
    for (const auto& [name, text] : bodies) {
        // The triangle twice, so that the second one meets the recent tables, between plain
        // ones that take the fast path.
        const std::string& body = text;  // a lambda may not capture a structured binding
        const auto file = [&](const char* open) {
            const std::string t = std::string("  smooth_triangle {") + open + body + " }\n";
            return std::string("mesh {\n  ") + kSmooth + "\n" + t + t + "  " + kSmooth + "\n}\n";
        };
        const ScanResult one = Scan(file(" "));
        const ScanResult general = Scan(file("\n"));
        ASSERT_EQ(Rows(one), Rows(general)) << name;
        // Only counts are compared here and not first lines: the opening with a line end makes
        // each triangle one line longer, so line numbers differ between the two files.
        EXPECT_EQ(one.leftOut.count, general.leftOut.count) << name;
        EXPECT_EQ(one.zeroArea.count, general.zeroArea.count) << name;
        ASSERT_EQ(one.pool.Size(), general.pool.Size()) << name;
        for (std::uint32_t id = 0; id < one.pool.Size(); ++id)
            EXPECT_EQ(one.pool.Text(id), general.pool.Text(id)) << name << " " << id;
        ASSERT_EQ(one.corners.size(), general.corners.size()) << name;
        for (std::size_t c = 0; c < one.corners.size(); ++c) {
            EXPECT_EQ(one.corners[c].vertex, general.corners[c].vertex) << name << " " << c;
            EXPECT_EQ(one.corners[c].normal, general.corners[c].normal) << name << " " << c;
        }
        EXPECT_EQ(one.vertices.min.y, general.vertices.min.y) << name;
        EXPECT_EQ(one.vertices.max.x, general.vertices.max.x) << name;
        EXPECT_EQ(one.vertices.max.y, general.vertices.max.y) << name;
        EXPECT_EQ(one.uvTexts, general.uvTexts) << name;
    }
}

// Flat triangles that the fast path may take, or nearly, among smooth ones: each file scanned
// as it stands and with every flat triangle's "{" behind a comment, which the fast path leaves
// to the general reading, give the same tables bit for bit (ids in order, texts, numbers,
// bounds, the zero-area and left-out counts and their first lines).
TEST(WholeScan, FlatTrianglesReadAsTheGeneralReading) {
    // The number cases sit on both sides of a limit. Integers of up to 15 digits are below 2^53,
    // about 9.007e15, and so exact in a double, while some of 16 digits are not. "large normal"
    // gives products near 1e28, "tiny normal" gives <0, -3e-16, 1e-16>, and 1e400 is too large for
    // a double.
    const std::vector<std::pair<const char*, std::string>> bodies = {
        {"plain", "<0,0,0>, <1.5,-.25,+2.>, <0,1,0>"},
        {"no commas, tabs", "\t<0 ,\t0, 0><1,0,0>\t <0,1,0>\t"},
        {"on lines of their own", "\n    <0, 0, 0>,\n    <1, 0, 0>,\n    <0, 1, 0>\n  "},
        {"CR LF and a lone CR", "\r\n <0, 0, 0>,\r\n <1, 0, 0>,\r <0, 1, 0>\r\n"},
        {"split inside a vector", "<0, 0, 0>, <1,\n 0, 0>, <0, 1, 0>"},
        {"zero area", "<0,0,0>, <1,1,1>, <2,2,2>"},
        {"zero area, repeated", "<0.5,0,0>, <0.5,0,0>, <0,1,0>"},
        {"negative zeros", "<-0,-0.0,0>, <-1,0,-0>, <0,-1,-0.000>"},
        {"15 digits", "<12345678901.2345,0,0>, <0.12345678,1,0>, <0,0,1234567.12345678>"},
        {"16 digits", "<123456789012.2345,0,0>, <1,1,0>, <0,0,1>"},
        {"nine decimals", "<0.123456789,0,0>, <1,1,0>, <0,0,1>"},
        {"trailing zeros", "<1.50000000000,0,0>, <0,2.000,0>, <0,0,007.50>"},
        {"large normal", "<-99999999999999,0,0>, <0,99999999999999,0>, <0,0,99999999999999>"},
        {"tiny normal", "<0,0,0>, <0.00000001,0,0>, <0,0.00000001,0.00000003>"},
        {"exponents", "<0,0,0>, <1e-1,0,0>, <0,1E+2,0>"},
        {"infinite", "<0,0,0>, <1e400,0,0>, <0,1,0>"},
        {"texture", "<0,0,0>, <1,0,0>, <0,1,0> texture { T }"},
        {"uv", "<0,0,0>, <1,0,0>, <0,1,0> uv_vectors <0,0>, <1,0>, <0,1>"},
        {"a comment", "<0,0,0>, /* } */ <1,0,0>, <0,1,0>"},
        {"a line comment", "<0,0,0>, // <\n <1,0,0>, <0,1,0>"},
        {"two commas", "<0,0,0>,, <1,0,0>, <0,1,0>"},
        {"a comma first", ", <0,0,0>, <1,0,0>, <0,1,0>"},
        {"a comma last", "<0,0,0>, <1,0,0>, <0,1,0>,"},
        {"four vectors", "<0,0,0>, <1,0,0>, <0,1,0>, <0,0,1>"},
        {"two vectors", "<0,0,0>, <1,0,0>"},
        {"two parts", "<0,0,0>, <1,0>, <0,1,0>"},
        {"an expression", "<0,0,0>, <1 -2,0,3>, <0,1,0>"},
        {"a product", "<0,0,0>, <1,0,0>*2, <0,1,0>"},
        {"a letter", "<0,0,0>, x, <0,1,0>"},
        {"two signs", "<0,0,0>, <+-1,0,3>, <0,1,0>"},
        {"vertical tab", "<0,0,0>, <1,\v0,0>, <0,1,0>"},
    };
    for (const auto& [name, text] : bodies) {
        const std::string& body = text;  // a lambda may not capture a structured binding
        // The triangle twice between smooth ones that take their fast path (one of zero area,
        // whose check waits for the next triangle), so that flat and smooth texts meet in the
        // recent tables and the pool in both orders.
        const auto file = [&](const char* open) {
            const std::string t = std::string("  triangle") + open + body + " }\n";
            return std::string("mesh {\n  ") + kSmooth + "\n" + t +
                   "  smooth_triangle { <0,0,0>, <0,0,1>, <0,0,0>, <0,0,1>, <0,1,0>, <0,0,1> }\n" +
                   t +
                   "  smooth_triangle { <0,1,0>, <0,0,1>, <1.5,-.25,+2.>, <0,0,1>, <0,0,0>, "
                   "<0,0,1> }\n" +
                   t + "}\n";
        };
        const ScanResult fast = Scan(file(" {"));
        // The empty comment adds no line end, so triangles stand on the same lines in both files
        // and first-line numbers can be compared too.
        const ScanResult general = Scan(file(" /**/{"));
        // The helper returns a text, empty when the results agree, so a failure prints what
        // differs.
        EXPECT_EQ(test::ScanDifference(fast, general), "") << name;
        EXPECT_EQ(Rows(fast), Rows(general)) << name;
    }

    // Many flat triangles of recurring vectors, some of zero area, mixed with smooth ones, in
    // each line-end style: the file's first triangle flat or smooth.
    std::mt19937_64 random(41);
    std::vector<std::string> points;
    for (int k = 0; k < 30; ++k) {
        const auto coordinate = [&] {
            const auto v = static_cast<int>(random() % 20001) - 10000;
            switch (random() % 3) {
                case 0:
                    return std::to_string(v);
                case 1:
                    return std::to_string(v / 1e4).substr(0, 7);
                default:
                    // Adding 10000 and dropping the first digit pads to four decimals: 7 becomes
                    // 10007, then "0007", and the number reads 0.0007.
                    return (v < 0 ? "-0." : "0.") + std::to_string(std::abs(v) + 10000).substr(1);
            }
        };
        points.push_back("<" + coordinate() + ", " + coordinate() + ", " + coordinate() + ">");
    }
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        for (int first = 0; first < 2; ++first) {
            const auto file = [&](const char* open) {
                // Seeded inside the lambda, so both calls with the same first draw the same
                // points. With a generator shared between calls the two files would hold different
                // triangles and the comparison would mean nothing.
                std::mt19937_64 pick(static_cast<std::uint64_t>(first) + 3);
                const auto point = [&] { return points[pick() % points.size()]; };
                std::string out = std::string("#declare M = mesh {") + eol;
                for (int k = 0; k < 600; ++k) {
                    const std::string a = point(), b = point();
                    // About one triangle in eight repeats its first vertex and so has zero area,
                    // whether it turns out smooth or flat.
                    const std::string c = pick() % 8 == 0 ? a : point();
                    // Every third triangle is smooth. With first = 0 that includes k = 0, so the
                    // file opens with a smooth one; with first = 1 it opens with a flat one.
                    if ((k + first) % 3 == 0) {
                        out += "  smooth_triangle { " + a + ", " + point() + ", " + b + ", " +
                               point() + ", " + c + ", " + point() + " }" + eol;
                    } else if (pick() % 4 == 0) {
                        out += std::string("  triangle") + open + eol + "    " + a + "," + eol +
                               "    " + b + "," + eol + "    " + c + eol + "  }" + eol;
                    } else {
                        out += std::string("  triangle") + open + " " + a + ", " + b + ", " + c +
                               " }" + eol;
                    }
                }
                return out + "}" + eol;
            };
            const ScanResult fast = Scan(file(" {"));
            const ScanResult general = Scan(file(" /**/{"));
            // Makes sure the generated file really has zero-area triangles, since otherwise the
            // comparison would pass without touching that path.
            ASSERT_GT(fast.zeroArea.count, 0);
            EXPECT_EQ(test::ScanDifference(fast, general), "") << first << " " << eol[0];
            EXPECT_EQ(Rows(fast), Rows(general)) << first;
        }
    }
}

TEST(WholeScan, PovRaysChessPieces) {
    const std::string path = "/usr/share/doc/povray/examples/objects/chess.inc";
    // The file comes with an installed POV-Ray, so the test is skipped where it is absent and does
    // not fail there.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "POV-Ray's examples are not installed";
    ScanResult scan;
    test::RecordingControls controls;
    ASSERT_TRUE(ScanWholeMeshes(path, scan, controls).ok());
    std::int64_t faces = 0;
    std::int64_t flat = 0;
    for (const MeshRow& row : scan.meshes) {
        faces += row.faceCount;
        flat += row.flatFaces;
    }
    // Each triangle must end up in one of three places: a row, the zero-area count or the left-out
    // count. Checking the sum catches a triangle that is lost or counted twice.
    EXPECT_EQ(faces + scan.zeroArea.count + scan.leftOut.count, 737);
    // The zero-area triangles are added to the flat ones kept, for 173 in all; that leaves 737 -
    // 173 = 564 smooth ones.
    EXPECT_EQ(flat + scan.zeroArea.count, 173);
    EXPECT_EQ(scan.leftOut.count, 0);
}

}  // namespace
}  // namespace polyknit
