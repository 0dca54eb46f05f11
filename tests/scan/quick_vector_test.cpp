/*
 * Holds the quick vector reader to the general one, ReadVector, by giving both the same input and
 * comparing the canonical text, the positions and the bounds they leave. General and Quick each
 * turn one read into an Outcome and ExpectSame compares the two. The later tests widen the scope
 * from one vector to triangle lines that share one reader and one state, and then to whole files
 * scanned by ScanMeshesInText. The random inputs come from fixed seeds, so a build meets the same
 * cases on each run.
 */
#include "scan/quick_vector.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "scan/mesh_scan.h"
#include "support/recording_controls.h"

namespace polyknit {
namespace {

// What one read leaves behind. When the quick read fails, text stays empty and the bounds are
// those the state had already.
struct Outcome {
    bool read = false;
    std::string text;
    std::size_t pos = 0;
    std::size_t end = 0;
    Vec3 min, max;
};

// What the general reader makes of `line` (a one-line file), starting at `start`.
Outcome General(const std::string& line, std::size_t start, VectorKind kind, bool initialise,
                const ScanResult& before) {
    TextReader stream;
    stream.OpenText(line);
    LineCursor cursor{stream, stream.ReadLine()};
    // A state of its own, so that this read cannot disturb the quick one. Only the bounds are
    // carried over, because without initialise a vector widens the bounds it finds.
    ScanResult state;
    state.vertices.min = before.vertices.min;
    state.vertices.max = before.vertices.max;
    state.normals.min = before.normals.min;
    state.normals.max = before.normals.max;
    Outcome o;
    // The end position is both input and output: the search for the next "<" begins here, and the
    // read moves it on.
    o.end = start;
    o.read = ReadVector(cursor, o.pos, o.end, kind, initialise, state, o.text);
    o.min = kind == VectorKind::Vertex ? state.vertices.min : state.normals.min;
    o.max = kind == VectorKind::Vertex ? state.vertices.max : state.normals.max;
    return o;
}

// The reader and the state belong together across calls: texts the reader remembers stand for ids
// in this state's pool, so a test that calls this twice passes the same pair both times.
Outcome Quick(QuickVectorReader& reader, ScanResult& state, const std::string& line,
              std::size_t start, VectorKind kind, bool initialise) {
    Outcome o;
    o.end = start;
    std::uint32_t id = 0;
    o.read = reader.Read(line, o.pos, o.end, kind, initialise, state, id);
    // The id is looked up only after a successful read; after a refusal it has no text to stand
    // for.
    if (o.read) o.text = std::string(state.pool.Text(id));
    o.min = kind == VectorKind::Vertex ? state.vertices.min : state.normals.min;
    o.max = kind == VectorKind::Vertex ? state.vertices.max : state.normals.max;
    return o;
}

// The numbers are compared exactly, with no tolerance, so a quick parse that is off by the last
// bit fails here. A fatal failure in the first check leaves this function but not the calling
// test.
void ExpectSame(const Outcome& general, const Outcome& quick, const std::string& line) {
    ASSERT_TRUE(general.read) << line;
    EXPECT_EQ(quick.text, general.text) << line;
    EXPECT_EQ(quick.pos, general.pos) << line;
    EXPECT_EQ(quick.end, general.end) << line;
    EXPECT_EQ(quick.min.x, general.min.x) << line;
    EXPECT_EQ(quick.max.y, general.max.y) << line;
    EXPECT_EQ(quick.min.z, general.min.z) << line;
}

TEST(QuickVectorReader, AgreesWithTheGeneralReaderOnOddVectors) {
    const std::vector<std::string> lines = {
        "<1, -2.5, 3>", "  < 0.707107 ,0, -0.707107> }", "<0.5,12,1e-5>", "<.5, -0.25, 1E2>",
        "<-0, +0.000, 007.50>", "<5., +3, -.125>", "<1 2, 3, 4>", "<1,2,3,4>", "<1,2,3 >",
        "<\t1\t,\t2\t,\t3\t>", "<1.5e, 2e+, 3E-2>",
        "<123456789012345678, 0.123456789, 1.000000005>", "<0.000000001, -0.000000005, 0.00000001>",
        "<99999999.999999999, 1e400, -1e-400>", "<1.2.3, 4-5, ++6>",
        "<1e21, -999999999999999999999.5, 999999999999999900000>",
        "<-3.5200, -4.1900, -5.0800>, <-0.941, 0.329, -0.081>",
        "<1234567.12345678, 0.99999999, 100>", "<1,2,3> <4,5,6>",
        // At the limits of the digits and powers of ten read without the general number reader.
        "<123456789012345, 1234567890123456, 0.1234567890123450>",
        "<-3.70019745042, 0.0444349547321, 999999999999999e-22>", "<1e22, 12345e18, 1e23>",
        "<1.5e-22, 1e-23, 4.9e-324>", "<1e-0, -0e-5, +2.50E+1>",
        "<0.0000000000000000000001, 1e+0, 1.e2>",
        // Longer than a recent text can be, its marks far from the "<".
        "<" + std::string(300, '7') + ".5, " + std::string(200, '1') + ", -0." +
            std::string(120, '3') + ">"};
    for (const auto& line : lines) {
        // With initialise the vector replaces the bounds, without it the bounds only widen. "<1,
        // -2.5, 3>" gives min.x = 1 in the first case; in the second min.x stays -0.5 and min.y
        // drops to -2.5.
        for (bool initialise : {true, false}) {
            ScanResult before;
            before.vertices.min = {-0.5, -0.5, -0.5};
            before.vertices.max = {0.5, 0.5, 0.5};
            // A new reader for each run has no recent texts, so the vector is parsed and not
            // recognised.
            QuickVectorReader reader;
            ScanResult state;
            state.vertices.min = before.vertices.min;
            state.vertices.max = before.vertices.max;
            const Outcome quick = Quick(reader, state, line, 0, VectorKind::Vertex, initialise);
            ASSERT_TRUE(quick.read) << line;
            ExpectSame(General(line, 0, VectorKind::Vertex, initialise, before), quick, line);
        }
    }
}

// A refusal must leave no trace: the end position stays put and the pool stays empty, so the
// caller can hand the same place to ReadVector. Some of these forms do have a meaning there; it
// reads 3/4 as 3.0 and x as 0.0.
TEST(QuickVectorReader, LeavesOtherFormsToTheGeneralReader) {
    for (const std::string line :
         {"<1, 2", "<1, 2,\n3>", "<,1,2>", "<1,,2>", "<1, 2, >", "<x, 1, 2>", "<3/4, 1, 2>",
          "no vector", "<1, 2\v, 3>", "<1, 2> , 3>"}) {
        QuickVectorReader reader;
        ScanResult state;
        std::size_t pos = 0, end = 0;
        std::uint32_t id = 0;
        EXPECT_FALSE(reader.Read(line, pos, end, VectorKind::Normal, false, state, id)) << line;
        EXPECT_EQ(end, 0u);
        EXPECT_EQ(state.pool.Size(), 0u);
    }
}

TEST(QuickVectorReader, RecognisesARepeatedVectorOfTheSameKindOnly) {
    QuickVectorReader reader;
    ScanResult state;
    // Each vector takes 9 characters and the separator 2, so the line has 20. The first read ends
    // at index 8 and the second at 19, both on the ">" itself and not past it.
    const std::string line = "<1, 2, 3>, <1, 2, 3>";
    const Outcome first = Quick(reader, state, line, 0, VectorKind::Vertex, true);
    const Outcome again = Quick(reader, state, line, first.end, VectorKind::Vertex, false);
    EXPECT_EQ(again.text, "<1.0, 2.0, 3.0>");
    EXPECT_EQ(again.end, line.size() - 1);
    // The same text as a normal must still set the normal bounds.
    const Outcome normal = Quick(reader, state, line, 0, VectorKind::Normal, false);
    EXPECT_EQ(normal.max.z, 3);
    // Vertices and normals share one pool keyed by text, so three reads of one text leave a single
    // entry.
    EXPECT_EQ(state.pool.Size(), 1u);
}

// Random numbers in the forms exporters and people write, read both ways.
TEST(QuickVectorReader, AgreesWithTheGeneralReaderOnRandomNumbers) {
    std::mt19937_64 random(20261222);
    const auto number = [&] {
        std::string t;
        const int sign = static_cast<int>(random() % 4);
        if (sign == 1) t += '-';
        if (sign == 2) t += '+';
        // Up to 11 digits before the point and up to 12 after it give at most 23, more than a
        // double can hold exactly, so short and overlong numbers both occur.
        const int intDigits = static_cast<int>(random() % 12);
        for (int i = 0; i < intDigits; ++i) t += static_cast<char>('0' + random() % 10);
        if (random() % 4 != 0) {
            t += '.';
            const int decimals = static_cast<int>(random() % 13);
            for (int i = 0; i < decimals; ++i) t += static_cast<char>('0' + random() % 10);
        }
        // A draw without digits, such as "-." or an empty string, gets a 7 and so stays a number:
        // "-.7" or "7".
        if (t.find_first_of("0123456789") == std::string::npos) t += '7';
        if (random() % 6 == 0) t += (random() % 2 ? "e" : "E") + std::to_string(random() % 40 - 20);
        return t;
    };
    const auto blanks = [&] {
        static const char* choices[] = {"", " ", "  ", "\t", " \t "};
        return std::string(choices[random() % 5]);
    };
    for (int k = 0; k < 3000; ++k) {
        const std::string line = blanks() + "<" + blanks() + number() + blanks() + "," + blanks() +
                                 number() + "," + blanks() + number() + blanks() + ">" + blanks();
        ScanResult before;
        // The bounds start at -1 to 1 and initialise is false, so numbers inside that range must
        // leave them alone and larger ones must widen them.
        before.normals.min = {-1, -1, -1};
        before.normals.max = {1, 1, 1};
        QuickVectorReader reader;
        ScanResult state;
        state.normals.min = before.normals.min;
        state.normals.max = before.normals.max;
        const Outcome quick = Quick(reader, state, line, 0, VectorKind::Normal, false);
        ASSERT_TRUE(quick.read) << line;
        ExpectSame(General(line, 0, VectorKind::Normal, false, before), quick, line);
        EXPECT_EQ(state.pool.Intern(quick.text), 0u) << line;  // the same text, the same id
        // The pool's values have to match its canonical text, which can carry fewer digits than
        // the line did. Scans that meet the same text then hold the same values, however the
        // number was first written.
        EXPECT_EQ(state.pool.Values(0).x, SplitVector(quick.text).x) << line;
        EXPECT_EQ(state.pool.Values(0).z, SplitVector(quick.text).z) << line;
    }
}

// Many triangle lines through one reader, so that vectors and corners come back from its
// tables of recent texts: each line read by ReadTriangle (and, where it stops, by Read and the
// general reader, as the scanner does) gives the texts, positions and bounds that six calls of
// the general reader give.
TEST(QuickVectorReader, ReadsTrianglesAsTheGeneralReaderDoes) {
    std::mt19937_64 random(20261223);
    const std::vector<std::string> numbers = {"0",
                                              "-0",
                                              "1",
                                              "-3.5200",
                                              "0.941",
                                              ".5",
                                              "+2",
                                              "1e-5",
                                              "2.5f",
                                              "007.50",
                                              "-0.081",
                                              "100",
                                              "0.000000001",
                                              "12345678901234567",
                                              "0.12345678",
                                              "3.",
                                              "1.0000000000",
                                              "-.125"};
    const auto number = [&] { return numbers[random() % numbers.size()]; };
    const auto blank = [&] {
        static const char* choices[] = {"", " ", " ", "\t", "  "};
        return std::string(choices[random() % 5]);
    };
    std::vector<std::string> pieces;  // vectors used again and again
    for (int k = 0; k < 40; ++k)
        pieces.push_back("<" + blank() + number() + blank() + "," + blank() + number() + "," +
                         blank() + number() + blank() + ">");
    std::vector<std::string> lines;
    for (int k = 0; k < 3000; ++k) {
        std::string line = blank() + "smooth_triangle" + blank() + " {" + blank();
        for (int v = 0; v < 6; ++v) {
            // Vertex and normal mostly in pairs that recur, as smooth meshes write them.
            const std::size_t corner = random() % 12;
            // Vertices come from pieces 0 to 11. Normals come from pieces 20 to 31 seven times in
            // eight, and otherwise from any of the 40, so vectors and whole corners recur often
            // among the 9000 corners.
            const std::string& vector =
                v % 2 == 0 ? pieces[corner]
                           : pieces[random() % 8 == 0 ? random() % 40 : 20 + corner];
            line += (v > 0 ? "," + blank() : "") + vector;
        }
        line += blank() + "}";
        lines.push_back(line);
    }
    std::string file;
    for (const auto& line : lines) file += line + "\n";

    TextReader stream;
    stream.OpenText(file);
    LineCursor cursor{stream, stream.ReadLine()};
    ScanResult general, quick;
    QuickVectorReader reader;
    // True for the first triangle only, and there only for its first vertex and first normal (v <
    // 2); the vectors after them widen the bounds.
    bool initialise = true;
    std::string text;
    // The texts each triangle should give, and where its ids ended up: the rows the reader
    // appended (a new text's id is filled in later) or the ids read one by one.
    std::vector<std::array<std::string, 6>> expected;
    std::vector<std::array<std::uint32_t, 6>> readOneByOne;
    std::vector<std::size_t> firstRow;  // kNoRow: read one by one
    constexpr std::size_t kNoRow = ~std::size_t{0};
    for (const std::string& line : lines) {
        // The general reader walks the whole file while the quick one gets single lines, so both
        // must stand on the same line before their positions can be compared.
        ASSERT_EQ(cursor.line, line);
        const std::size_t keyword = line.find("smooth_triangle") + 15;
        std::size_t gPos = 0, gEnd = keyword, qPos = 0, qEnd = keyword;
        std::array<std::string, 6> gTexts;
        for (int v = 0; v < 6; ++v) {
            ASSERT_TRUE(
                ReadVector(cursor, gPos, gEnd, v % 2 ? VectorKind::Normal : VectorKind::Vertex,
                           initialise && v < 2, general, gTexts[static_cast<std::size_t>(v)]));
        }
        std::array<std::uint32_t, 6> ids{};
        const std::size_t rowsBefore = quick.corners.size();
        // Returns how many of the six vectors it read. Six means it has appended three corner
        // rows; fewer means it appended none, and the ids read so far are in the array.
        int read = reader.ReadTriangle(line, qPos, qEnd, initialise, quick, ids.data());
        if (read == 6) {
            ASSERT_EQ(quick.corners.size(), rowsBefore + 3);
            firstRow.push_back(rowsBefore);
        } else {
            ASSERT_EQ(quick.corners.size(), rowsBefore);
            firstRow.push_back(kNoRow);
        }
        // Carries on at the vector where ReadTriangle stopped. With read = 3 the next one is a
        // normal, and it no longer initialises the bounds.
        for (; read < 6; ++read) {
            const VectorKind kind = read % 2 ? VectorKind::Normal : VectorKind::Vertex;
            const auto r = static_cast<std::size_t>(read);
            if (reader.Read(line, qPos, qEnd, kind, initialise && read < 2, quick, ids[r]))
                continue;
            // This cursor shares the stream with the general reader's. Each vector is complete on
            // its line, so no further line has to be drawn; drawing one would put the other cursor
            // out of step.
            LineCursor single{stream, line};
            ASSERT_TRUE(ReadVector(single, qPos, qEnd, kind, initialise && read < 2, quick, text));
            // ReadVector updates the bounds but hands back only a text, so the id has to come from
            // the pool.
            ids[r] = quick.pool.Intern(text);
        }
        initialise = false;
        expected.push_back(gTexts);
        readOneByOne.push_back(ids);
        ASSERT_EQ(qPos, gPos) << line;
        ASSERT_EQ(qEnd, gEnd) << line;
        if (!stream.AtEndOfStream()) cursor.line = stream.ReadLine();
    }
    // Must run before the rows are looked at, because it fills in the ids of new texts that
    // ReadTriangle left open. A row that was missed shows up below as kNoId.
    reader.Settle(quick);
    for (std::size_t t = 0; t < lines.size(); ++t) {
        for (std::size_t v = 0; v < 6; ++v) {
            std::uint32_t id = readOneByOne[t][v];
            if (firstRow[t] != kNoRow) {
                // Two vectors make a row: vector 3 is the normal of the triangle's second row.
                const CornerRow& row = quick.corners[firstRow[t] + v / 2];
                id = v % 2 ? row.normal : row.vertex;
            }
            ASSERT_NE(id, VectorPool::kNoId) << lines[t];
            ASSERT_EQ(quick.pool.Text(id), expected[t][v]) << lines[t];
            // The same text is the same id, whichever way it came in.
            ASSERT_EQ(quick.pool.Intern(expected[t][v]), id) << lines[t];
        }
    }
    EXPECT_EQ(quick.vertices.min.x, general.vertices.min.x);
    EXPECT_EQ(quick.vertices.max.y, general.vertices.max.y);
    EXPECT_EQ(quick.normals.min.z, general.normals.min.z);
    EXPECT_EQ(quick.normals.max.x, general.normals.max.x);
}

// The same triangles written one per line, with CR LF, with tabs, and with every vector split
// over lines give the same tables: the fast paths and the general reader agree.
TEST(QuickVectorReader, EveryLayoutGivesTheSameScan) {
    std::mt19937_64 random(7);
    std::vector<std::array<std::string, 6>> triangles;
    std::vector<std::string> points;
    for (int k = 0; k < 30; ++k) {
        const auto coordinate = [&] {
            const int v = static_cast<int>(random() % 20001) - 10000;
            // Writes thousandths with three decimals: -1234 becomes "-1" and "234", and adding
            // 1000 before cutting the first digit keeps the zeros, so 7 gives "0.007". Between
            // -999 and -1 the whole part is 0 and loses its sign, which is put back: -50 gives
            // "-0.050".
            std::string t = std::to_string(v / 1000) + "." +
                            std::to_string(1000 + std::abs(v % 1000)).substr(1);
            return (v < 0 && v > -1000 ? "-" : "") + t;
        };
        points.push_back(coordinate() + ", " + coordinate() + ", " + coordinate());
    }
    for (int k = 0; k < 500; ++k) {
        std::array<std::string, 6> t;
        for (int v = 0; v < 6; ++v)
            t[static_cast<std::size_t>(v)] = points[random() % points.size()];
        triangles.push_back(t);
    }
    const auto write = [&](const char* eol, const char* indent, bool split) {
        std::string out = std::string("#declare M = mesh {") + eol;
        for (const auto& t : triangles) {
            out += std::string(indent) + "smooth_triangle {";
            for (int v = 0; v < 6; ++v) {
                if (split) {
                    // Puts "<" on a line of its own and breaks after the first comma, so "1.000,
                    // 2.000, 3.000" is spread over three lines. No single line holds a whole
                    // vector, which leaves it to the general reader.
                    out += std::string(v > 0 ? "," : "") + eol + indent + "<" + eol + indent;
                    std::string p = t[static_cast<std::size_t>(v)];
                    p.replace(p.find(", "), 2, std::string(",") + eol);
                    out += p + " >";
                } else {
                    out += std::string(v > 0 ? ", <" : " <") + t[static_cast<std::size_t>(v)] + ">";
                }
            }
            out += std::string(" }") + eol;
        }
        return out + "}" + eol + "object { M }" + eol;
    };
    const std::vector<std::string> files = {write("\n", "  ", false), write("\r\n", "\t", false),
                                            write("\n", "\t", true), write("\r\n", " ", true)};
    std::vector<std::vector<std::string>> corners;
    std::vector<ScanResult> states(files.size());
    for (std::size_t f = 0; f < files.size(); ++f) {
        ScanResult& state = states[f];
        test::RecordingControls controls;
        ScanMeshesInText(files[f], "layout" + std::to_string(f) + ".inc", state, controls);
        // 500 triangles with three corners each.
        ASSERT_EQ(state.CornerCount(), 1500) << f;
        std::vector<std::string> texts;
        for (const CornerRow& row : state.corners) {
            // Texts are compared instead of ids, so the check does not depend on how each scan
            // numbered its pool.
            texts.push_back(state.pool.Text(row.vertex));
            texts.push_back(state.pool.Text(row.normal));
        }
        corners.push_back(texts);
    }
    for (std::size_t f = 1; f < files.size(); ++f) {
        EXPECT_EQ(corners[f], corners[0]) << f;
        EXPECT_EQ(states[f].vertices.min.x, states[0].vertices.min.x) << f;
        EXPECT_EQ(states[f].vertices.max.z, states[0].vertices.max.z) << f;
        EXPECT_EQ(states[f].normals.min.y, states[0].normals.min.y) << f;
    }
}

}  // namespace
}  // namespace polyknit
