/*
 * Runs ConvertMeshes on hand-built states and checks what it leaves behind: the lists of distinct
 * texts, the remaps, the statistics, the progress reports and the output file. OutputCorners sends
 * the corners of the included meshes through the remaps, and Column and Texts turn the results
 * into plain vectors, so a test compares output indices and texts rather than pool ids. These
 * helpers read what the last conversion stored, so ConvertMeshes has to run first, and a second
 * run on the same fixture replaces the earlier result.
 */
#include "convert/convert_meshes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>

#include "convert_fixture.h"

namespace polyknit {
namespace {

using test::ConvertFixture;
using test::Corner;
using test::DistinctFaces;
using test::JoinCr;

const std::string kA = "<0.0, 0.0, 0.0>";
const std::string kB = "<1.0, 0.0, 0.0>";
const std::string kC = "<0.0, 1.0, 0.0>";
const std::string kD = "<1.0, 1.0, 0.0>";
const std::string kUp = "<0.0, 0.0, 1.0>";

// One corner as the conversion numbered it: the facts the face and normal index lines hold.
struct OutputCorner {
    std::uint32_t vertex;  // index into vertList
    std::uint32_t normal;  // index into normList
    int texture;           // textures row of its mesh
};

// The corners of the included meshes in output order, mapped through the conversion's remaps.
std::vector<OutputCorner> OutputCorners(const AppState& state) {
    std::vector<OutputCorner> out;
    for (const MeshRow& mesh : state.scan.meshes) {
        if (!mesh.included) continue;
        // Corners of excluded meshes stay in the scan, so the rows come from firstCorner rather
        // than from a running count: with three meshes of one face and the middle one left out,
        // rows 0 to 2 and 6 to 8 are read.
        for (std::int64_t r = mesh.firstCorner; r < mesh.firstCorner + 3 * mesh.faceCount; ++r) {
            const CornerRow& c = state.scan.corners[static_cast<std::size_t>(r)];
            // Both remaps are indexed by pool id. One text can be a vertex and a normal at once,
            // so the same id may give two different indices here.
            out.push_back({state.conversion.vertexRemap[c.vertex],
                           state.conversion.normalRemap[c.normal], mesh.textureRow});
        }
    }
    return out;
}

std::vector<std::uint32_t> Column(const AppState& state, std::uint32_t OutputCorner::*field) {
    std::vector<std::uint32_t> values;
    for (const OutputCorner& c : OutputCorners(state)) values.push_back(c.*field);
    return values;
}

std::vector<std::string> Texts(const AppState& state, const PodVector<std::uint32_t>& ids) {
    std::vector<std::string> texts;
    for (std::uint32_t id : ids) texts.emplace_back(state.scan.pool.Text(id));
    return texts;
}

TEST(ConvertMeshes, SharesRepeatedVerticesAndShowsTheStatistics) {
    ConvertFixture f;
    f.AddMesh({{kA, kUp}, {kB, kUp}, {kC, kUp}, {kB, kUp}, {kD, kUp}, {kC, kUp}});
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());

    // Indices follow the first appearance: A, B and C take 0, 1 and 2, the repeated B gives 1
    // again, D is new and takes 3, and C gives 2.
    EXPECT_EQ(Column(f.state, &OutputCorner::vertex),
              (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(Column(f.state, &OutputCorner::normal),
              (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Texts(f.state, f.state.conversion.vertices),
              (std::vector<std::string>{kA, kB, kC, kD}));
    EXPECT_EQ(f.state.conversion.vertices.size(), 4u);
    EXPECT_EQ(f.state.conversion.normals.size(), 1u);
    EXPECT_EQ(f.state.conversion.usedCorners, 6);

    EXPECT_EQ(f.controls.inputSummary,
              JoinCr({"INPUT FILE", "File name:  scene.inc", "File size:  1,000 bytes",
                      "# meshes:   1 (1 used)", "# faces:    2 (2 used)", "# vertices: 6 (6 used)",
                      "# normals:  6 (6 used)"}));
    // The fixture's input file has 1,000 bytes, so 525 bytes are 52.5%. The size includes the
    // header lines, and a longer header changes both numbers.
    const auto outSize = std::filesystem::file_size(f.state.outFile.path);
    ASSERT_EQ(outSize, 525u);  // fixed: the date line always has ten characters
    EXPECT_EQ(f.controls.outputSummary,
              JoinCr({"OUTPUT FILE", "File name:  out.inc", "File size:  525 bytes (52.5%)",
                      "# meshes:   1", "# faces:    2", "# vertices: 4 (66.7%)",
                      "# normals:  1 (16.7%)"}));
    EXPECT_EQ(f.controls.message, "out.inc written. Time to process: 0h 0m 0s.");
    EXPECT_EQ(f.controls.progress, 0.0f);
}

// 123 distinct vertices of 240 corners are exactly 51.25%: shown rounded half away from
// zero, though the quotient of the two as doubles lies just below the half.
TEST(ConvertMeshes, AShareOnAHalfRoundsUp) {
    ConvertFixture f;
    // 41 faces give 123 corners, and 117 repeats of the first make 240, which is 80 whole faces.
    // The repeats add no normal, so the normals' share is 1 / 240, about 0.42% and shown as 0.4%.
    std::vector<Corner> corners = DistinctFaces(41);  // 123 vertices, the first "<0.0, ...>"
    for (int i = 0; i < 117; ++i) corners.push_back(corners.front());
    f.AddMesh(corners);
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    EXPECT_NE(f.controls.outputSummary.find("\r# vertices: 123 (51.3%)\r# normals:  1 (0.4%)"),
              std::string::npos)
        << f.controls.outputSummary;
}

TEST(ConvertMeshes, VerticesAndNormalsAreNumberedApart) {
    // The same text as a vertex and as a normal: each list starts at index 0.
    ConvertFixture f;
    // kB and kUp are interned once each but used in both roles. Among the vertices kB is 0 and kUp
    // is 1; among the normals the order of first use is the other way round, so kUp is 0 and kB is
    // 1.
    f.AddMesh({{kB, kUp}, {kUp, kB}, {kC, kB}});
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    EXPECT_EQ(Column(f.state, &OutputCorner::vertex), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(Column(f.state, &OutputCorner::normal), (std::vector<std::uint32_t>{0, 1, 1}));
    EXPECT_EQ(Texts(f.state, f.state.conversion.normals), (std::vector<std::string>{kUp, kB}));
}

TEST(ConvertMeshes, ExcludedMeshesLeaveNoGapAndReconversionStartsAfresh) {
    ConvertFixture f;
    f.SetTextures({"Gold"});
    f.AddMesh({{kA, kUp}, {kB, kUp}, {kC, kUp}});
    // The excluded mesh is the first to mention D and the only one with <5.0, 5.0, 5.0>. D must
    // still get its number from its first use in an included mesh, and the other text must not be
    // listed while this mesh is out.
    const int middle = f.AddMesh({{kD, kUp}, {"<5.0, 5.0, 5.0>", kB}, {kA, kUp}}, 1, false);
    f.AddMesh({{kC, kB}, {kD, kUp}, {"<9.0, 9.0, 9.0>", kUp}}, 1);
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    EXPECT_EQ(OutputCorners(f.state).size(), 6u);
    EXPECT_EQ(Column(f.state, &OutputCorner::vertex),
              (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 4}));
    EXPECT_EQ(Column(f.state, &OutputCorner::normal),
              (std::vector<std::uint32_t>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(OutputCorners(f.state)[3].texture, 1);
    EXPECT_EQ(OutputCorners(f.state)[0].texture, 0);
    EXPECT_EQ(Texts(f.state, f.state.conversion.vertices),
              (std::vector<std::string>{kA, kB, kC, kD, "<9.0, 9.0, 9.0>"}));

    // Exclude the first mesh, include the middle one: indices start again at 0.
    f.state.scan.meshes[0].included = false;
    // D, <5.0, 5.0, 5.0> and A now come first and take 0, 1 and 2; C follows as 3 and D gives 0
    // again. An index kept from the first run would show, since A was 0 then and is 2 now.
    f.state.scan.meshes[static_cast<std::size_t>(middle)].included = true;
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    EXPECT_EQ(Column(f.state, &OutputCorner::vertex),
              (std::vector<std::uint32_t>{0, 1, 2, 3, 0, 4}));
    EXPECT_EQ(Column(f.state, &OutputCorner::normal),
              (std::vector<std::uint32_t>{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(Texts(f.state, f.state.conversion.vertices),
              (std::vector<std::string>{kD, "<5.0, 5.0, 5.0>", kA, kC, "<9.0, 9.0, 9.0>"}));
    EXPECT_EQ(f.state.conversion.vertices.size(), 5u);
    EXPECT_EQ(f.state.conversion.normals.size(), 2u);
    EXPECT_NE(f.Output().find("  vertex_vectors{\r\n    5,\r\n    <1.0, 1.0, 0.0>,\r\n"),
              std::string::npos);
    EXPECT_NE(f.controls.inputSummary.find("# meshes:   3 (2 used)\r# faces:    3 (2 used)"),
              std::string::npos);
}

// The conversion's progress reports, between "Converting to mesh2." and the writing.
struct Reports {
    std::vector<float> values;
    std::vector<std::string> messages;
};

// Collects from the recorded call texts only what lies between the two marker messages. The order
// of the branches matters: the writing marker is itself a SetMessage call and has to be recognized
// before the general message branch, or it would be collected along with the writer's reports
// after it.
Reports ConversionReports(const std::vector<std::string>& calls) {
    Reports r;
    bool converting = false;
    const std::string progress = "SetProgress(";
    const std::string message = "SetMessage(";
    for (const std::string& call : calls) {
        if (call == "SetMessage(Converting to mesh2.)") {
            converting = true;
        } else if (call.rfind("SetMessage(Writing file", 0) == 0) {
            break;
        } else if (converting && call.rfind(progress, 0) == 0) {
            r.values.push_back(std::stof(call.substr(progress.size())));
        } else if (converting && call.rfind(message, 0) == 0) {
            r.messages.push_back(call.substr(message.size(), call.size() - message.size() - 1));
        }
    }
    return r;
}

// The step is larger than a hundredth of the corners, so a conversion makes fewer than 100
// reports: 249 corners give 249 / 100 = 2, step 3 and 83 reports.
struct CadenceCase {
    int faces;
    int step;  // Int(corners / 100) + 1
};

class ProgressCadence : public testing::TestWithParam<CadenceCase> {};

TEST_P(ProgressCadence, ReportsAtEveryMultipleOfTheStep) {
    const auto [faces, step] = GetParam();
    ConvertFixture f;
    // Split over an included, an excluded and an included mesh: the count runs over the
    // included corners only.
    f.AddMesh(DistinctFaces(faces / 2));
    f.AddMesh(DistinctFaces(7, 100000), 0, false);
    // Takes the remainder of an odd count: 83 faces split into 41 and 42, and a single face into
    // an empty mesh and a mesh of one.
    f.AddMesh(DistinctFaces(faces - faces / 2, 200000));
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());

    const int corners = 3 * faces;
    Reports expected;
    // The last report need not fall on the last corner: for 1,200 corners and step 13 it comes at
    // 1,196, with the value 99.67 and the rounded message 100%.
    for (int k = step; k <= corners; k += step) {
        expected.values.push_back(static_cast<float>(k * 100.0 / corners));
        const int percent = static_cast<int>(k * 100.0 / corners + 0.5);
        expected.messages.push_back("Converting to mesh2. (" + std::to_string(percent) + "%)");
    }
    const Reports got = ConversionReports(f.controls.calls);
    EXPECT_EQ(got.messages, expected.messages);
    // Fatal, since the loop below reads expected.values at the indices of got.values. The latter
    // were parsed back from text, hence the tolerance.
    ASSERT_EQ(got.values.size(), expected.values.size());
    for (std::size_t i = 0; i < got.values.size(); ++i)
        EXPECT_NEAR(got.values[i], expected.values[i], 1e-4) << i;
    EXPECT_EQ(f.controls.progressValues.back(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Corners, ProgressCadence,
                         testing::Values(CadenceCase{83, 3},      // 249 corners: after 3, 6, 9, ...
                                         CadenceCase{1, 1},       // every corner
                                         CadenceCase{34, 2},      // 102 corners
                                         CadenceCase{400, 13}));  // 1,200 corners

// Enough corners for the index to be made on several threads. Vertices repeat near and far
// (a text's first corner may stand in any piece of the corners), some texts are vertices and
// normals both, and a mesh between two included ones is left out: the lists, the remaps and
// the progress reports are those of one thread, and a stop at a report stops it.
TEST(ConvertMeshes, ThreadsIndexAsOneThreadDoes) {
    ConvertFixture f;
    // The standard fixes the sequence of std::mt19937 for a given seed. The two draws below stand
    // in statements of their own because the order in which function arguments are evaluated is
    // not fixed.
    std::mt19937 random(11);
    for (int m = 0; m < 4; ++m) {
        std::vector<Corner> corners;
        for (int k = 0; k < 3 * 40000; ++k) {
            const auto a = random() % 60000;
            const auto b = random() % 3000;
            corners.push_back({"<" + std::to_string(a) + ".0, 1.0, 0.0>",
                               b < 300 ? "<" + std::to_string(b) + ".0, 1.0, 0.0>"
                                       : "<0.0, " + std::to_string(b) + ".0, 1.0>"});
        }
        f.AddMesh(corners, 0, m != 1);
    }
    // Holds copies, because the next conversion overwrites f.state.conversion.
    struct Index {
        std::vector<std::uint32_t> vertices, normals, vertexRemap, normalRemap;
        std::vector<std::string> messages;
        std::vector<float> values;
    };
    const auto indexWith = [&](int threads) {
        f.state.scanThreads = threads;
        // ConversionReports stops at the first writing message. With the calls of an earlier run
        // still in front, each later run would be judged by the first run's reports.
        f.controls.calls.clear();
        EXPECT_TRUE(ConvertMeshes(f.state, f.controls).ok()) << threads;
        const ConversionResult& c = f.state.conversion;
        const auto list = [](const PodVector<std::uint32_t>& v) {
            return std::vector<std::uint32_t>(v.begin(), v.end());
        };
        const Reports reports = ConversionReports(f.controls.calls);
        return Index{list(c.vertices),    list(c.normals),  list(c.vertexRemap),
                     list(c.normalRemap), reports.messages, reports.values};
    };
    const Index one = indexWith(1);
    EXPECT_GT(one.vertices.size(), 50000u);
    // The 99th report falls on corner 356,499; a 100th would need corner 360,100.
    EXPECT_EQ(one.messages.size(), 99u);  // 360,000 corners, a report every 3,601
    for (const int threads : {2, 7}) {
        const Index many = indexWith(threads);
        EXPECT_TRUE(many.vertices == one.vertices) << threads;
        EXPECT_TRUE(many.normals == one.normals) << threads;
        EXPECT_TRUE(many.vertexRemap == one.vertexRemap) << threads;
        EXPECT_TRUE(many.normalRemap == one.normalRemap) << threads;
        EXPECT_EQ(many.messages, one.messages) << threads;
        EXPECT_EQ(many.values, one.values) << threads;
    }

    f.state.outFile.path = f.dir.Write("kept.inc", "old\n");
    // The counter has been running through the earlier conversions and must start at 0 for
    // cancelAfter to count the questions of this one. scanThreads is still 7 from the loop, so the
    // stop meets the threaded index.
    f.controls.cancelAsks = 0;
    f.controls.cancelAfter = 10;  // among the conversion's reports
    EXPECT_EQ(ConvertMeshes(f.state, f.controls).reason, Status::Cancelled().reason);
    EXPECT_EQ(test::ReadWholeFile(f.state.outFile.path), "old\n");
    EXPECT_EQ(f.controls.progressValues.back(), 0.0f);
}

TEST(ConvertMeshes, WritingReportsAboutAHundredTimes) {
    ConvertFixture f;
    f.SetTextures({"Gold", "Glass"});
    // The mesh uses row 2 only, yet both texture rows count in the total of 1503 items.
    f.AddMesh(DistinctFaces(300), 2);
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    // 900 vertices + 1 normal + 2 x 300 face lines + 2 texture rows = 1503, step 16.
    std::vector<std::string> writing;
    for (const std::string& m : f.controls.messages)
        if (m.rfind("Writing file out.inc. (", 0) == 0) writing.push_back(m);
    ASSERT_EQ(writing.size(), 1503u / 16);
    EXPECT_EQ(writing.front(), "Writing file out.inc. (1%)");
    EXPECT_EQ(writing.back(), "Writing file out.inc. (99%)");  // 1488 / 1503
}

// Sizes and shares that have no value: no inf or nan, a plain text instead.
TEST(ConvertMeshes, UnknownSizesAndEmptyWholesShowNa) {
    ConvertFixture f;
    f.AddMesh(DistinctFaces(1));
    f.AddMesh(DistinctFaces(1, 10), 0, false);
    f.state.scan.meshes[0].included = false;
    // The conversion works from the scan and succeeds without the input file; only the size and
    // the share that depends on it are lost.
    std::filesystem::remove(f.state.inFile.path);  // removed after it was loaded
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    EXPECT_EQ(f.state.conversion.usedCorners, 0);
    EXPECT_NE(f.controls.inputSummary.find("\rFile size:  unknown\r# meshes:   2 (0 used)\r"),
              std::string::npos);
    const std::string& out = f.controls.outputSummary;
    EXPECT_TRUE(std::regex_search(out, std::regex("\rFile size:  [0-9,]+ bytes \\(n/a\\)\r")))
        << out;
    EXPECT_NE(out.find("\r# faces:    0\r# vertices: 0 (n/a)\r# normals:  0 (n/a)"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("inf"), std::string::npos);
    EXPECT_EQ(out.find("nan"), std::string::npos);
}

TEST(ConvertMeshes, EmptyInputFileGivesNoSizeShare) {
    // The Output command may have emptied the input file itself.
    ConvertFixture f;
    f.AddMesh(DistinctFaces(1));
    // Writes over the fixture's own 1,000 bytes. An empty file has a known size, so the text is "0
    // bytes" and not "unknown", but zero cannot be the divisor of a share.
    f.state.inFile.path = f.dir.Write("scene.inc", "");
    ASSERT_TRUE(ConvertMeshes(f.state, f.controls).ok());
    EXPECT_NE(f.controls.inputSummary.find("File size:  0 bytes\r"), std::string::npos);
    EXPECT_TRUE(std::regex_search(f.controls.outputSummary,
                                  std::regex("\rFile size:  [0-9,]+ bytes \\(n/a\\)\r")));
}

// A write that fails: the target keeps its content, no temporary is left, the status says why
// (the command that runs the conversion words the message: see the commands tests).
struct FailureCase {
    const char* name;
    bool needsPermissions;  // meaningless as root, who ignores permissions
    std::function<std::string(const ConvertFixture&)> prepare;  // gives the target's path
    const char* reason;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the name in place of the
// raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedWrite : public testing::TestWithParam<FailureCase> {};

TEST_P(FailedWrite, KeepsThePreviousContent) {
    const FailureCase& c = GetParam();
    if (c.needsPermissions && ::geteuid() == 0) GTEST_SKIP() << "root ignores permissions";
    ConvertFixture f;
    f.AddMesh(DistinctFaces(2));
    f.state.outFile.path = c.prepare(f);
    // False for a folder and for a path that does not exist, which have no content to compare.
    // Read after `prepare`, which may have written the file.
    const bool isFile = std::filesystem::is_regular_file(f.state.outFile.path);
    const std::string before = isFile ? f.Output() : "";
    f.controls.SetOutputSummary("OUTPUT FILE\rFile name:   out.inc");

    EXPECT_EQ(ConvertMeshes(f.state, f.controls).reason, c.reason);
    EXPECT_EQ(f.controls.message.find(" written."), std::string::npos) << f.controls.message;
    EXPECT_EQ(f.controls.outputSummary, "OUTPUT FILE\rFile name:   out.inc");
    EXPECT_EQ(f.controls.progress, 0.0f);
    if (isFile) {
        EXPECT_EQ(f.Output(), before);
    }

    // The read-only folder case took the write permission away, and entries of a folder cannot be
    // removed without it.
    chmod(f.dir.path().c_str(), 0700);
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(f.dir.path()))
        entries.push_back(e.path().filename().string());
    // directory_iterator gives the entries in no fixed order.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"out.inc", "scene.inc"}));  // no temporary
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FailedWrite,
    testing::Values(FailureCase{"TargetIsAFolder", false,
                                [](const ConvertFixture& f) {
                                    std::filesystem::remove(f.state.outFile.path);
                                    std::filesystem::create_directory(f.state.outFile.path);
                                    return f.state.outFile.path;
                                },
                                "Is a directory"},
                    FailureCase{"FolderIsGone", false,
                                [](const ConvertFixture& f) { return f.dir.File("gone/out.inc"); },
                                "No such file or directory"},
                    FailureCase{"ReadOnlyTarget", true,
                                [](const ConvertFixture& f) {
                                    // The content has to be written before the mode is set, as a
                                    // read-only file would refuse it. The folder stays writable,
                                    // so replacing the file by a rename would be allowed under
                                    // POSIX; the refusal must come from the target's own mode.
                                    f.dir.Write("out.inc", "earlier conversion\r\n");
                                    chmod(f.state.outFile.path.c_str(), 0444);
                                    return f.state.outFile.path;
                                },
                                "Permission denied"},
                    FailureCase{"ReadOnlyFolder", true,
                                [](const ConvertFixture& f) {
                                    // Here out.inc itself stays writable and only new entries are
                                    // refused, so the conversion must not fall back to writing
                                    // into the target directly.
                                    f.dir.Write("out.inc", "earlier conversion\r\n");
                                    chmod(f.dir.path().c_str(), 0555);
                                    return f.state.outFile.path;
                                },
                                "Permission denied"}));

}  // namespace
}  // namespace polyknit
