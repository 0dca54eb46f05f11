/*
 * Checks the three general readers, FindInStream, ReadToken and ReadVector, on short texts. They
 * share a line cursor and move it to the next line when the current one has nothing more for them.
 * Positions are indexes into the cursor's current line, so each call has to start from what the
 * previous call left.
 */
#include "scan/readers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace polyknit {
namespace {

// The readers over a small text, starting on its first line.
struct Input {
    std::string content;
    TextReader stream;
    // Declared after the stream it refers to, so the stream exists first. Its line stays empty
    // until the constructor has opened the text.
    LineCursor cursor{stream, {}};
    explicit Input(std::string text) : content(std::move(text)) {
        stream.OpenText(content);
        cursor.line = stream.ReadLine();
    }
};

TEST(FindInStream, FindsAcrossLinesWithoutRegardToCase) {
    Input in("a sphere\nTree_MESH2 {\n");
    EXPECT_EQ(FindInStream(0, in.cursor, "mesh"), 5u);
    EXPECT_EQ(in.cursor.line, "Tree_MESH2 {");
    EXPECT_EQ(FindInStream(6, in.cursor, "{"), 11u);
    // The line has 12 characters, so the search starts at its end, and no line follows.
    EXPECT_EQ(FindInStream(12, in.cursor, "mesh"), kNotFound);
    EXPECT_EQ(in.cursor.line, "Tree_MESH2 {");  // the last line: nothing follows its LF
    EXPECT_TRUE(in.stream.AtEndOfStream());
}

TEST(ReadToken, StopsAtBlanksAndTheDelimiter) {
    Input in("  smooth_triangle{ <1\n\n\t  texture\t{\n");
    std::size_t start = 0, end = 0;
    EXPECT_EQ(ReadToken(start, end, in.cursor, '{'), "smooth_triangle");
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 17u);
    // Steps over the "{" at index 17, on which the first token stopped.
    start = end + 1;
    EXPECT_EQ(ReadToken(start, end, in.cursor, '{'), "<1");
    start = end;
    // Tabs separate tokens like blanks; empty lines are passed over.
    EXPECT_EQ(ReadToken(start, end, in.cursor, '{'), "texture");
    start = end;
    // With '\0' as the delimiter a brace is an ordinary character and comes back as a token.
    EXPECT_EQ(ReadToken(start, end, in.cursor, '\0'), "{");
    start = end;
    EXPECT_EQ(ReadToken(start, end, in.cursor, '{'), "");  // end of file
}

TEST(ReadToken, DelimiterFirstPassesOverTheRestOfTheLine) {
    Input in(", 7 ignored\n8,");
    std::size_t start = 0, end = 0;
    // The line opens with the delimiter, so its 7 is dropped along with the rest and the token
    // comes from the next line.
    EXPECT_EQ(ReadToken(start, end, in.cursor, ','), "8");
}

struct VectorCase {
    const char* input;
    const char* canonical;
};

class ReadVectorCases : public testing::TestWithParam<VectorCase> {};

TEST_P(ReadVectorCases, GivesTheCanonicalText) {
    Input in(GetParam().input);
    ScanResult state;
    std::size_t pos = 0, end = 0;
    std::string text;
    ASSERT_TRUE(ReadVector(in.cursor, pos, end, VectorKind::Vertex, true, state, text));
    EXPECT_EQ(text, GetParam().canonical);
}

// In the expected texts, numbers below 1 in size take an exponent (0.5 gives 5.0e-01), larger ones
// keep at least one decimal, and -0 loses its sign. A number is read as far as it makes sense:
// 2.5f gives 2.5 and x gives 0.0. A fourth component is ignored.
INSTANTIATE_TEST_SUITE_P(
    Vectors, ReadVectorCases,
    testing::Values(VectorCase{"<1, -2.5, 3>", "<1.0, -2.5, 3.0>"},
                    VectorCase{"< 0.707107 ,0, -0.707107>", "<7.07107e-01, 0.0, -7.07107e-01>"},
                    VectorCase{"<0.5,12,1e-5>", "<5.0e-01, 12.0, 1.0e-05>"},
                    VectorCase{"<\n1, 2, 3>", "<1.0, 2.0, 3.0>"},
                    VectorCase{"<.5, -0.25, 1E2>", "<5.0e-01, -2.5e-01, 100.0>"},
                    VectorCase{"<2.5f, 3/4, x>", "<2.5, 3.0, 0.0>"},
                    VectorCase{"<-0, 0, 1>", "<0.0, 0.0, 1.0>"},
                    VectorCase{"<1,2,3,4>", "<1.0, 2.0, 3.0>"},
                    VectorCase{"<1\t,\t2 ,3\r>", "<1.0, 2.0, 3.0>"}));

TEST(ReadVector, SaturatesNumbersBeyondTheRangeOfADouble) {
    Input in("<1e400, -1e400, 1e-400>");
    ScanResult state;
    std::size_t pos = 0, end = 0;
    std::string text;
    ASSERT_TRUE(ReadVector(in.cursor, pos, end, VectorKind::Vertex, true, state, text));
    // The text is rounded to nine significant digits, while the bounds keep the full double.
    EXPECT_EQ(text, "<1.79769313e+308, -1.79769313e+308, 0.0>");
    EXPECT_EQ(state.vertices.max.x, 1.7976931348623157e308);
}

TEST(ReadVector, KeepsTheBoundsOfItsKind) {
    Input in("<1, 5, -2> <3, -1, 0> <9, 9, 9>");
    ScanResult state;
    std::size_t pos = 0, end = 0;
    std::string text;
    ASSERT_TRUE(ReadVector(in.cursor, pos, end, VectorKind::Vertex, true, state, text));
    ASSERT_TRUE(ReadVector(in.cursor, pos, end, VectorKind::Vertex, false, state, text));
    // As the first normal it sets both normal bounds to 9 and must leave the vertex bounds alone.
    ASSERT_TRUE(ReadVector(in.cursor, pos, end, VectorKind::Normal, true, state, text));
    EXPECT_EQ(state.vertices.min.x, 1);
    EXPECT_EQ(state.vertices.max.x, 3);
    EXPECT_EQ(state.vertices.min.y, -1);
    EXPECT_EQ(state.vertices.max.y, 5);
    EXPECT_EQ(state.vertices.min.z, -2);
    EXPECT_EQ(state.vertices.max.z, 0);
    EXPECT_EQ(state.normals.min.x, 9);
    EXPECT_EQ(state.normals.max.z, 9);
}

TEST(ReadVector, ReportsAVectorCutOffByTheEndOfTheFile) {
    for (const char* input : {"<1, 2", "<1, 2,", "no vector here"}) {
        Input in(input);
        ScanResult state;
        std::size_t pos = 0, end = 0;
        std::string text;
        EXPECT_FALSE(ReadVector(in.cursor, pos, end, VectorKind::Vertex, true, state, text))
            << input;
    }
}

}  // namespace
}  // namespace polyknit
