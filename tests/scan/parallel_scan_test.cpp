// The whole reading with its text cut into chunks read by several threads gives the sequential
// reading's ScanResult exactly, wherever the cuts fall: between triangles, inside a triangle, a
// comment, a string, a directive's section, a union or a mesh2.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "scan/same_scan.h"
#include "scan/whole_scan.h"
#include "support/recording_controls.h"

namespace polyknit {
namespace {

// ScanDifference's text decides the result: empty means equal, anything else becomes the failure
// message, printed along with the seed or chunk size that the caller streams in.
testing::AssertionResult SameScan(const ScanResult& a, const ScanResult& b) {
    const std::string difference = test::ScanDifference(a, b);
    if (difference.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << difference;
}

// A scene of every kind of construct the reading meets, in one line-end style, with vector
// texts drawn from a small set so that they repeat within and across chunks.
class SceneMaker {
  public:
    // One seeded generator feeds every choice, so the seed in a failure message is enough to
    // rebuild its scene. An extra draw anywhere shifts the ones after it, and with them the text a
    // seed stands for.
    explicit SceneMaker(std::uint64_t seed) : random_(seed) {
        static const char* const kEnds[] = {"\n", "\r\n", "\r", "\n"};
        eol_ = kEnds[Pick(4)];
        // The points must exist before the first Triangle(), since Known() indexes 0 to 23 without
        // a check; the 24 here and the one there have to change together.
        for (int k = 0; k < 24; ++k) points_.push_back(Point());
    }

    std::string Scene() {
        std::string out = "// scene" + eol_;
        const int objects = 2 + Pick(4);
        for (int k = 0; k < objects; ++k) {
            // Values 5 to 9 go to the default, so about half of the objects are plain meshes.
            switch (Pick(10)) {
                // The second triangle stands after the inner comment's end: the depth goes 1, 2,
                // back to 1, and reaches 0 at the last end mark. A chunk that starts between the
                // two marks sees what looks like an ordinary triangle.
                case 0:
                    out += "/* a mesh { " + Triangle() + " } in a comment /* nested */" + eol_ +
                           Triangle() + eol_ + " */" + eol_;
                    break;
                // Triangle() writes no double quote, so the string runs over its line ends to the
                // closing quote and its braces belong to no block. A triangle style with a quote
                // in it would end the string early.
                case 1:
                    out += "#declare S = \"mesh {" + eol_ + Triangle() + eol_ + "}\";" + eol_;
                    break;
                // The mesh is complete and well formed; for a chunk that starts after the #if
                // line, nothing in the mesh's own text shows that it stands in a section.
                case 2:
                    out += "#if (0)" + eol_ + "mesh {" + eol_ + Triangle() + eol_ + "}" + eol_ +
                           "#end" + eol_;
                    break;
                case 3:
                    out += Union();
                    break;
                case 4:
                    out += "mesh2 { vertex_vectors { 1, <0,0,0> }" + eol_ + Triangle() + eol_ +
                           "face_indices { 1, <0,0,0> } }" + eol_;
                    break;
                default:
                    out += Mesh();
                    break;
            }
        }
        if (Pick(4) == 0) out += "mesh {" + eol_ + Triangle() + eol_;  // the file ends inside
        return out;
    }

  private:
    // Gives 0 to n - 1; n is the divisor and must be above zero. The engine is used directly
    // because the C++ standard fixes its sequence, while the results of the library's
    // distributions may differ between implementations.
    int Pick(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }

    std::string Number() {
        // Steps of 0.004 from -4 to 4: a draw of 0 gives -1000 / 250 = -4, and one of 1250 gives
        // 1, written below as 1.0000, 1.000000, 0.333333333333, 1.0000e-03 or 1.000. The draw is
        // made even for the forms that don't use v.
        const double v = static_cast<double>(Pick(2001) - 1000) / 250.0;
        char buffer[64];
        switch (Pick(9)) {
            case 0:
                std::snprintf(buffer, sizeof buffer, "%.4f", v);
                break;
            case 1:
                std::snprintf(buffer, sizeof buffer, "%.6f", v);
                break;
            case 2:
                std::snprintf(buffer, sizeof buffer, "%.12g", v / 3);
                break;
            case 3:
                std::snprintf(buffer, sizeof buffer, "%.4e", v / 1000);
                break;
            case 4:
                std::snprintf(buffer, sizeof buffer, "%d", Pick(5) - 2);
                break;
            case 5:
                return Pick(2) ? "-0" : "+1.5";
            case 6:
                return Pick(3) ? "1e400" : "-1e400";  // infinite: flat normals of NaN
            default:
                std::snprintf(buffer, sizeof buffer, "%.3f", v);
                break;
        }
        return buffer;
    }
    std::string Point() {
        const char* sep = Pick(3) == 0 ? "," : ", ";
        return "<" + Number() + sep + Number() + sep + Number() + ">";
    }
    // The reference stays valid because points_ no longer grows once the constructor is done.
    const std::string& Known() { return points_[static_cast<std::size_t>(Pick(24))]; }

    // A triangle in one of the styles exporters write, or one the reading leaves out.
    std::string Triangle() {
        const int style = Pick(17);
        std::string v[6];
        // In a smooth_triangle v[0], v[2] and v[4] are the corners and v[1], v[3] and v[5] the
        // normals. Both come from the same points, so one text can be a corner in one place and a
        // normal in another.
        for (auto& p : v) p = Known();
        if (style == 12) v[2] = v[0];               // zero area
        if (style == 13) v[Pick(6)] = "<a, 0, 0>";  // not literal: left out
        switch (style) {
            case 0:
            case 1:
            case 2:
            case 12:
            case 13:
                return "smooth_triangle { " + v[0] + ", " + v[1] + ", " + v[2] + ", " + v[3] +
                       ", " + v[4] + ", " + v[5] + " }";
            case 3:
                return "smooth_triangle {" + v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + "}";
            case 4: {
                std::string out = "smooth_triangle {";
                for (int k = 0; k < 6; ++k) out += eol_ + "    " + v[k] + (k < 5 ? "," : "");
                return out + eol_ + "  }";
            }
            case 5:
                return "triangle { " + v[0] + ", " + v[2] + ", " + v[4] + " }";
            case 6:
                return "triangle { " + v[0] + ", " + v[0] + ", " + v[4] + " }";  // zero area
            case 7:
                return "smooth_triangle { " + v[0] + ", " + v[1] + ", " + v[2] + ", " + v[3] +
                       ", " + v[4] + ", " + v[5] + " texture { T" + std::to_string(Pick(3)) +
                       " } }";
            case 8:
                return "triangle { " + v[0] + ", " + v[2] + ", " + v[4] + " uv_vectors <0,0>, <" +
                       std::to_string(Pick(3)) + ",0>, <0,1> texture_list { A B C" +
                       std::to_string(Pick(2)) + " } }";
            // The line end has to follow the line comment directly: without it the last two
            // vectors and the closing brace would belong to the comment.
            case 9:
                return "smooth_triangle { " + v[0] + ", " + v[1] + " /* here */ , " + v[2] + ", " +
                       v[3] + ", // to the end" + eol_ + v[4] + ", " + v[5] + " }";
            case 10:
                return "smooth_triangle { " + v[0] + ", " + v[0] + ", " + v[0] + ", " + v[3] +
                       ", " + v[2] + ", " + v[5] + " }";  // zero area, fast
            case 14:
                return "triangle {\t" + v[1] + v[3] + "\t" + v[5] + "}";
            case 15:
                return "triangle {" + eol_ + "    " + v[0] + "," + eol_ + "    " + v[2] + eol_ +
                       "    " + v[4] + eol_ + "  }";
            case 16:
                return "triangle { " + v[3] + ", " + v[1] + ", " + v[3] + " }";  // zero area
            default:
                return "\tsmooth_triangle {\t" + v[0] + ",\t" + v[1] + ",\t" + v[2] + ",\t" + v[3] +
                       ",\t" + v[4] + ",\t" + v[5] + "\t}";
        }
    }

    std::string Mesh() {
        std::string out = Pick(2) ? "#declare M" + std::to_string(Pick(9)) + " = mesh {" : "mesh {";
        out += eol_;
        // 5 to 44 entries, of which 19 in 24 are triangles on average: runs of faces, broken now
        // and then by something else.
        const int count = 5 + Pick(40);
        for (int k = 0; k < count; ++k) {
            switch (Pick(24)) {
                case 0:
                    out += "  // a comment" + eol_;
                    break;
                case 1:
                    out += "  /* a block" + eol_ + Triangle() + eol_ + "  */" + eol_;
                    break;
                case 2:
                    out += "  #if (1) " + Triangle() + " #end" + eol_;
                    break;
                case 3:
                    out += "  , ; " + eol_;  // passed over
                    break;
                case 4:
                    out += "  \"a string" + eol_ + Triangle() + eol_ + "\"" + eol_;
                    break;
                case 5:
                    out += eol_ + eol_;
                    break;
                default:
                    out += "  " + Triangle() + eol_;
                    break;
            }
        }
        // These statements follow the faces, so the mesh's texture and transform are met only
        // after its triangles, which may lie in earlier chunks.
        if (Pick(3) == 0) out += "  texture { Gold } translate <1, 2, 3>" + eol_;
        return out + "}" + eol_;
    }

    std::string Union() {
        std::string out = "union {" + eol_;
        const int count = 2 + Pick(5);
        for (int k = 0; k < count; ++k) {
            out += Pick(2)
                       ? "  " + Triangle() + eol_
                       : "  object { " + Triangle() + " texture { U } rotate <0, 90, 0> }" + eol_;
        }
        return out + "  scale 2" + eol_ + "}" + eol_;
    }

    std::mt19937_64 random_;
    std::string eol_;
    std::vector<std::string> points_;
};

// Each run has its own result and controls, so nothing carries over from one scan to the next.
ScanResult ScanWith(const std::string& text, const ScanThreads& threads) {
    ScanResult scan;
    test::RecordingControls controls;
    ScanWholeMeshesInText(text, "chunks.inc", scan, controls, threads);
    return scan;
}

// The one-thread scan is made once for each text and held against all eleven cuts, 330 comparisons
// over the 30 seeds. It is the yardstick, so the test shows agreement with it and not that it is
// right itself.
TEST(ParallelScan, EveryCutGivesTheSequentialScan) {
    // The members are not in the order of ScanThreads, which takes threads, bytes, seek and
    // partBytes; the call below reorders them by hand.
    struct Cut {
        std::size_t bytes;
        bool seek;
        int threads;
        std::size_t partBytes = 1024;  // below 1024: a chunk reads on in parts after a stop
    };
    // {61, true, 4} and {700, true, 8} appear both with the default parts of 1024 and with parts
    // of 1, so a failure in just one of a pair points to the reading in parts.
    const Cut cuts[] = {{1, false, 2},      {24, false, 3},      {61, true, 4},
                        {150, false, 4},    {150, true, 2},      {700, true, 8},
                        {61, true, 4, 1},   {150, false, 3, 1},  {700, true, 8, 1},
                        {2000, true, 2, 1}, {2000, false, 4, 64}};
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        // Several scenes one after the other: many meshes, so that chunks hold several.
        std::string text = SceneMaker(seed).Scene();
        // When a scene ends with its mesh still open, the scene joined after it falls inside that
        // mesh; only the last scene's open mesh runs to the end of the text.
        if (seed % 3 == 0) text += SceneMaker(seed + 100).Scene() + SceneMaker(seed + 200).Scene();
        const ScanResult sequential = ScanWith(text, {1});
        for (const Cut& cut : cuts) {
            EXPECT_TRUE(SameScan(ScanWith(text, {cut.threads, cut.bytes, cut.seek, cut.partBytes}),
                                 sequential))
                << "seed " << seed << ", chunks of " << cut.bytes << (cut.seek ? " seeking" : "")
                << ", " << cut.threads << " threads, parts of " << cut.partBytes;
        }
    }
}

// Many meshes of a few hundred faces, declared or not, some with their own statements after
// the triangles: chunks of several meshes read in parts give the sequential scan.
TEST(ParallelScan, ManyMeshesReadInParts) {
    std::string text;
    char line[256];
    for (int m = 0; m < 60; ++m) {
        text += m % 2 ? "#declare Part" + std::to_string(m) + " = mesh {\n" : "mesh {\n";
        // 40 to 160 faces, as m % 7 is taken first: m = 6 gives 40 + 6 * 20 = 160.
        for (int k = 0; k < 40 + m % 7 * 20; ++k) {
            // The pair (a, b) repeats after 13 * 11 = 143 faces, so in a mesh of 160 the line for
            // k = 143 equals that for k = 0. Adding m shifts a from mesh to mesh, while the values
            // of b recur in all of them.
            const double a = (k % 13) / 7.0 + m;
            const double b = (k % 11) / 3.0;
            // One argument list serves both formats, so each must keep exactly four floating-point
            // conversions, in the order a, b, b, a.
            std::snprintf(line, sizeof line,
                          m % 3 ? "  smooth_triangle { <%.4f, %.4f, 1>, <0, 0, 1>, <%.4f, 0, 1>, "
                                  "<0, 1, 0>, <0, %.4f, 0>, <1, 0, 0> }\n"
                                : "  triangle { <%.4f, %.4f, 1>, <%.4f, 0, 1>, <0, %.4f, 0> }\n",
                          a, b, b, a);
            text += line;
        }
        if (m % 5 == 0) text += "  texture { T" + std::to_string(m % 2) + " } scale 2\n";
        // A triangle after the mesh's end on its line: read by the file's reading itself.
        if (m % 9 == 4)
            text +=
                "} mesh { smooth_triangle { <9,9,9>, <0,0,1>, <8,9,9>, <0,1,0>, "
                "<9,8,9>, <1,0,0> }\n";
        // Closes the mesh opened last: the loop's own or, where m % 9 is 4, the second one opened
        // on the line just added.
        text += "}\n";
    }
    const ScanResult sequential = ScanWith(text, {1});
    // The loop's own meshes make 60; the seven more opened at m = 4, 13, 22 and so on to 58 must
    // be counted too for this to hold.
    ASSERT_GT(sequential.MeshCount(), 60);
    // A smooth_triangle line takes about 107 bytes, so those meshes run from some 4,300 bytes to
    // 17,000: 3000 is less than any of them, while 20000 has room for a whole one.
    for (const std::size_t bytes : {std::size_t{3000}, std::size_t{20000}}) {
        for (const std::size_t partBytes : {std::size_t{1}, std::size_t{1024}}) {
            EXPECT_TRUE(SameScan(ScanWith(text, {4, bytes, true, partBytes}), sequential))
                << bytes << " " << partBytes;
            EXPECT_TRUE(SameScan(ScanWith(text, {3, bytes, false, partBytes}), sequential))
                << bytes << " " << partBytes;
        }
    }
}

// A long mesh of one style, cut where the threads take over most of it: their tables joined
// in order give the same ids, rows and values.
TEST(ParallelScan, LongMeshesOfEachStyle) {
    // Each style is used as the format of the same snprintf call and needs exactly four
    // floating-point conversions; the format isn't a literal there, so a wrong count may compile
    // without a warning.
    const char* const styles[] = {
        "\tsmooth_triangle { <%.4f, %.4f, 1.5>, <0, 0, 1>, <%.4f, 0, 1.5>, <0, 1, 0>, <0, %.4f, "
        "0>, <1, 0, 0> }\n",
        "smooth_triangle{<%.6f,%.6f,1.5>,<0,0,1>,<%.6f,0,1.5>,<0,1,0>,<0,%.6f,0>,<1,0,0>}\r\n",
        "  smooth_triangle {\n    <%.12g, %.12g, 1.5>,\n    <0, 0, 1>,\n    <%.12g, 0, 1.5>,\n"
        "    <0, 1, 0>,\n    <0, %.12g, 0>,\n    <1, 0, 0>\n  }\n",
        "  triangle { <%.4e, %.4e, 1.5>, <%.4e, 0, 1.5>, <0, %.4e, 0> }\n",
        "\ttriangle { <%.4f, %.4f, 1.5>, <%.4f, 0, 1.5>, <0, %.4f, 0> }\r\n",
        "  triangle {\n    <%.8f, %.8f, 1.5>,\n    <%.8f, 0, 1.5>,\n    <0, %.8f, 0>\n  }\n",
        // Lone CR line ends, on one line and over several.
        "smooth_triangle { <%.4f, %.4f, 1.5>, <0, 0, 1>, <%.4f, 0, 1.5>, <0, 1, 0>, <0, %.4f, 0>, "
        "<1, 0, 0> }\r",
        "  triangle {\r    <%.8f, %.8f, 1.5>,\r    <%.8f, 0, 1.5>,\r    <0, %.8f, 0>\r  }\r",
    };
    for (const char* style : styles) {
        // The opening and closing lines end in LF whatever the style, so the CR LF and CR styles
        // give texts with mixed line ends.
        std::string text = "#declare Big = mesh {\n";
        char line[512];
        for (int k = 0; k < 3000; ++k) {
            // 97 and 89 share no factor, so the pair (a, b) would first repeat after 8633 faces
            // and the 3000 here all differ, though single values recur often. At k = 0 both are 0
            // and the first two corners coincide.
            const double a = (k % 97) / 7.0;
            const double b = (k % 89) / 3.0;
            std::snprintf(line, sizeof line, style, a, b, b, a);
            text += line;
        }
        text += "}\n";
        const ScanResult sequential = ScanWith(text, {1});
        // Two empty results would compare as equal, so the comparisons below mean something only
        // if the sequential scan found corners.
        ASSERT_GT(sequential.CornerCount(), 0);
        // 997 is prime, so its multiples fall at shifting places within the lines instead of at
        // the same spot in each.
        for (const std::size_t bytes : {std::size_t{997}, std::size_t{16384}}) {
            EXPECT_TRUE(SameScan(ScanWith(text, {4, bytes, true}), sequential)) << style << bytes;
            EXPECT_TRUE(SameScan(ScanWith(text, {3, bytes, false}), sequential)) << style << bytes;
        }
    }
}

// A stopped parallel scan: empty, every thread joined, the calls on the controls all from the
// calling thread (the recording controls would see others as a data race under TSan).
TEST(ParallelScan, AStopLeavesTheScanEmpty) {
    std::string text = "mesh {\n";
    // About 1.5 MB of text, hundreds of chunks at 4096 bytes, so that much is left to read when
    // the stop comes. A scan that finished first would hold its mesh and fail the checks below.
    for (int k = 0; k < 20000; ++k)
        text += "smooth_triangle { <" + std::to_string(k) +
                ", 0, 0>, <0,0,1>, <0,1,0>, <0,0,1>, <1,0,0>, <0,0,1> }\n";
    text += "}\n";
    for (const int after : {1, 3, 10}) {
        test::RecordingControls controls;
        controls.cancelAfter = after;
        ScanResult scan;
        ScanWholeMeshesInText(text, "stop.inc", scan, controls, {4, 4096, true});
        // Meshes, corners and pool are checked separately, since faces read before the stop could
        // leave something in one of them and not in the others.
        EXPECT_EQ(scan.MeshCount(), 0) << after;
        EXPECT_EQ(scan.CornerCount(), 0) << after;
        EXPECT_EQ(scan.pool.Size(), 0u) << after;
    }
}

// The mapped file: the same tables as its text scanned in one.
TEST(ParallelScan, AFileOnDiskGivesTheSequentialScan) {
    const std::string text = SceneMaker(99).Scene() + SceneMaker(100).Scene();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "polyknit_parallel_scan.inc";
    // Binary mode keeps the scene's line ends byte for byte on Windows too, and trunc replaces a
    // file left by an earlier run. The unnamed stream is destroyed at the end of this statement,
    // which writes out and closes the file before the scan opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ScanResult fromFile;
    test::RecordingControls controls;
    // 100 bytes is less than many of the triangles take, so cuts fall inside them here as well.
    // The scan must succeed before its tables are compared.
    ASSERT_TRUE(ScanWholeMeshes(path.string(), fromFile, controls, {4, 100, true}).ok());
    EXPECT_TRUE(SameScan(fromFile, ScanWith(text, {1})));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace polyknit
