#include "scan/quick_vector.h"

#include <gtest/gtest.h>

#include <random>

#include "support/recording_controls.h"

namespace polyknit {
namespace {

using test::TempDir;

struct Outcome {
    bool read = false;
    std::string text;
    std::size_t pos = 0;
    std::size_t end = 0;
    Vec3 min, max;
};

// What the general reader makes of `line` (a one-line file), starting at `start`.
Outcome General(const std::string& line, std::size_t start, VectorKind kind, bool initialise,
                const AppState& before) {
    TempDir dir;
    TextReader stream;
    EXPECT_TRUE(stream.Open(dir.Write("v.inc", line)));
    LineCursor cursor{stream, stream.ReadLine()};
    AppState state;
    state.vertMin = before.vertMin;
    state.vertMax = before.vertMax;
    state.normMin = before.normMin;
    state.normMax = before.normMax;
    Outcome o;
    o.end = start;
    o.read = ReadVector(cursor, o.pos, o.end, kind, initialise, state, o.text);
    o.min = kind == VectorKind::Vertex ? state.vertMin : state.normMin;
    o.max = kind == VectorKind::Vertex ? state.vertMax : state.normMax;
    return o;
}

Outcome Quick(QuickVectorReader& reader, AppState& state, const std::string& line,
              std::size_t start, VectorKind kind, bool initialise) {
    Outcome o;
    o.end = start;
    std::uint32_t id = 0;
    o.read = reader.Read(line, o.pos, o.end, kind, initialise, state, id);
    if (o.read) o.text = std::string(state.pool.Text(id));
    o.min = kind == VectorKind::Vertex ? state.vertMin : state.normMin;
    o.max = kind == VectorKind::Vertex ? state.vertMax : state.normMax;
    return o;
}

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
        "<\t1\t,\t2\t,\t3\t>", "<1.5e, 2e+, 3E-2>", "<123456789012345678, 0.123456789, 1.000000005>",
        "<0.000000001, -0.000000005, 0.00000001>", "<99999999.999999999, 1e400, -1e-400>",
        "<1.2.3, 4-5, ++6>", "<-3.5200, -4.1900, -5.0800>, <-0.941, 0.329, -0.081>",
        "<1234567.12345678, 0.99999999, 100>", "<1,2,3> <4,5,6>"};
    for (const auto& line : lines) {
        for (bool initialise : {true, false}) {
            AppState before;
            before.vertMin = {-0.5, -0.5, -0.5};
            before.vertMax = {0.5, 0.5, 0.5};
            QuickVectorReader reader;
            AppState state;
            state.vertMin = before.vertMin;
            state.vertMax = before.vertMax;
            const Outcome quick = Quick(reader, state, line, 0, VectorKind::Vertex, initialise);
            ASSERT_TRUE(quick.read) << line;
            ExpectSame(General(line, 0, VectorKind::Vertex, initialise, before), quick, line);
        }
    }
}

TEST(QuickVectorReader, LeavesOtherFormsToTheGeneralReader) {
    for (const std::string line : {"<1, 2", "<1, 2,\n3>", "<,1,2>", "<1,,2>", "<1, 2, >", "<x, 1, 2>",
                                   "<3/4, 1, 2>", "no vector", "<1, 2\v, 3>", "<1, 2> , 3>"}) {
        QuickVectorReader reader;
        AppState state;
        std::size_t pos = 0, end = 0;
        std::uint32_t id = 0;
        EXPECT_FALSE(reader.Read(line, pos, end, VectorKind::Normal, false, state, id)) << line;
        EXPECT_EQ(end, 0u);
        EXPECT_EQ(state.pool.Size(), 0u);
    }
}

TEST(QuickVectorReader, RecognisesARepeatedVectorOfTheSameKindOnly) {
    QuickVectorReader reader;
    AppState state;
    const std::string line = "<1, 2, 3>, <1, 2, 3>";
    const Outcome first = Quick(reader, state, line, 0, VectorKind::Vertex, true);
    const Outcome again = Quick(reader, state, line, first.end, VectorKind::Vertex, false);
    EXPECT_EQ(again.text, "<1.0, 2.0, 3.0>");
    EXPECT_EQ(again.end, line.size() - 1);
    // The same text as a normal must still set the normal bounds.
    const Outcome normal = Quick(reader, state, line, 0, VectorKind::Normal, false);
    EXPECT_EQ(normal.max.z, 3);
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
        const int intDigits = static_cast<int>(random() % 12);
        for (int i = 0; i < intDigits; ++i) t += static_cast<char>('0' + random() % 10);
        if (random() % 4 != 0) {
            t += '.';
            const int decimals = static_cast<int>(random() % 13);
            for (int i = 0; i < decimals; ++i) t += static_cast<char>('0' + random() % 10);
        }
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
        AppState before;
        before.normMin = {-1, -1, -1};
        before.normMax = {1, 1, 1};
        QuickVectorReader reader;
        AppState state;
        state.normMin = before.normMin;
        state.normMax = before.normMax;
        const Outcome quick = Quick(reader, state, line, 0, VectorKind::Normal, false);
        ASSERT_TRUE(quick.read) << line;
        ExpectSame(General(line, 0, VectorKind::Normal, false, before), quick, line);
        EXPECT_EQ(state.pool.Values(0).x, SplitVector(quick.text).x) << line;
        EXPECT_EQ(state.pool.Values(0).z, SplitVector(quick.text).z) << line;
    }
}

}  // namespace
}  // namespace polyknit
