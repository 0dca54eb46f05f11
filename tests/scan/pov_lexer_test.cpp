#include "scan/pov_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace polyknit {
namespace {

// A token as "KIND:text@line": W word, N number, S string, D directive, P punctuation,
// M malformed, U unterminated.
std::string Describe(const PovToken& t) {
    const char* kind = "?";
    switch (t.kind) {
        case PovTokenKind::Word:
            kind = "W";
            break;
        case PovTokenKind::Number:
            kind = "N";
            break;
        case PovTokenKind::String:
            kind = "S";
            break;
        case PovTokenKind::Directive:
            kind = "D";
            break;
        case PovTokenKind::Punct:
            kind = "P";
            break;
        case PovTokenKind::Malformed:
            kind = "M";
            break;
        case PovTokenKind::Unterminated:
            kind = "U";
            break;
        case PovTokenKind::End:
            kind = "End";
            break;
        case PovTokenKind::Partial:
            kind = "Partial";
            break;
    }
    return std::string(kind) + ":" + std::string(t.text) + "@" + std::to_string(t.line);
}

// An unterminated block comment gives only the part of it that the last block holds: where
// texts are compared across blocks, its kind and line are.
std::string DescribeForBlocks(const PovToken& t) {
    if (t.kind == PovTokenKind::Unterminated && t.text.front() != '"') {
        return "U@" + std::to_string(t.line);
    }
    return Describe(t);
}

// All tokens of `text` as one lexer gives them, joined by blanks.
std::string LexWhole(std::string_view text, std::string (*describe)(const PovToken&) = Describe) {
    PovLexer lexer(text);
    std::string out;
    for (PovToken t = lexer.Next(); t.kind != PovTokenKind::End; t = lexer.Next()) {
        if (!out.empty()) out += ' ';
        out += describe(t);
    }
    return out;
}

// The same, the text handed in blocks that end at `cuts`, each block's unread rest carried
// into the next as the lexer asks.
std::string LexInBlocks(std::string_view text, const std::vector<std::size_t>& cuts) {
    std::string out;
    std::string buffer;
    std::size_t from = 0;
    PovLexer lexer({}, false);
    for (std::size_t b = 0; b <= cuts.size(); ++b) {
        const std::size_t to = b < cuts.size() ? cuts[b] : text.size();
        buffer += text.substr(from, to - from);
        from = to;
        const bool last = b == cuts.size();
        lexer.Feed(buffer, last);
        for (;;) {
            const PovToken t = lexer.Next();
            if (t.kind == PovTokenKind::End || t.kind == PovTokenKind::Partial) {
                EXPECT_EQ(t.kind, last ? PovTokenKind::End : PovTokenKind::Partial);
                break;
            }
            if (!out.empty()) out += ' ';
            out += DescribeForBlocks(t);
        }
        buffer.erase(0, lexer.Offset());
    }
    return out;
}

struct LexCase {
    const char* text;
    const char* tokens;
};

TEST(PovLexer, TokensAsPovRayReadsThem) {
    const LexCase cases[] = {
        // Words are whole and case-sensitive.
        {"mesh{mesh2 Tree_Mesh _a1 Mesh}",
         "W:mesh@1 P:{@1 W:mesh2@1 W:Tree_Mesh@1 W:_a1@1 W:Mesh@1 P:}@1"},
        // Number forms; a sign is never part of a number.
        {"1 1. .5 1.5e+3 2e 1e- 3E2 007 -1",
         "N:1@1 N:1.@1 N:.5@1 N:1.5e+3@1 N:2e@1 N:1e-@1 N:3E2@1 N:007@1 P:-@1 N:1@1"},
        {"1e5x 2ex 0x10", "N:1e5@1 W:x@1 N:2e@1 W:x@1 N:0@1 W:x10@1"},
        {"1.2.3 1..2 1e2.5 .e1 . x", "M:1.2.3@1 M:1..2@1 M:1e2.5@1 P:.@1 W:e1@1 P:.@1 W:x@1"},
        {"<1,0,0>.x", "P:<@1 N:1@1 P:,@1 N:0@1 P:,@1 N:0@1 P:>@1 P:.@1 W:x@1"},
        // Strings: escapes, braces and comment marks inside, line ends counted.
        {R"("a\"b}" x "a\\" y "/* // {" z)",
         R"(S:"a\"b}"@1 W:x@1 S:"a\\"@1 W:y@1 S:"/* // {"@1 W:z@1)"},
        {"\"a\nb\r\nc\" d", "S:\"a\nb\r\nc\"@1 W:d@3"},
        {"x \"open", "W:x@1 U:\"open@1"},
        // Comments: line comments to either line end, nested block comments.
        {"a // b } mesh\n c // d\r\ne // f\rg", "W:a@1 W:c@2 W:e@3 W:g@4"},
        {"a /* b /* c */ mesh */ e", "W:a@1 W:e@1"},
        {"a /* x */ */", "W:a@1 P:*@1 P:/@1"},
        {"a /*\n/* x */\r\n", "W:a@1 U:/*\n/* x */\r\n@1"},
        {"a / b", "W:a@1 P:/@1 W:b@1"},
        {"a //", "W:a@1"},
        // Directives: '#' and a word, white space allowed between.
        {"#declare X=1;", "D:#declare@1 W:X@1 P:=@1 N:1@1 P:;@1"},
        {"# if #\n\tend x", "D:# if@1 D:#\n\tend@1 W:x@2"},
        {"# 5 #", "P:#@1 N:5@1 P:#@1"},
        {"#local#end", "D:#local@1 D:#end@1"},
        // Line ends: LF, CR LF and a lone CR each end one line.
        {"a\nb\r\nc\rd\n\re\r\r\nf", "W:a@1 W:b@2 W:c@3 W:d@4 W:e@6 W:f@8"},
        {"/* \r\n \r */ a", "W:a@3"},
        // Everything else is a character of its own.
        {"{}<>,;=()[]+-*?!\xc3",
         "P:{@1 P:}@1 P:<@1 P:>@1 P:,@1 P:;@1 P:=@1 P:(@1 P:)@1 P:[@1 "
         "P:]@1 P:+@1 P:-@1 P:*@1 P:?@1 P:!@1 P:\xc3@1"},
        {" \t\v\f", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LexWhole(c.text), c.tokens) << "text: " << c.text;
    }
}

TEST(PovLexer, DirectiveNameIsTheWordAfterTheHash) {
    PovLexer lexer("#declare # \n while #if");
    EXPECT_EQ(lexer.Next().DirectiveName(), "declare");
    EXPECT_EQ(lexer.Next().DirectiveName(), "while");
    EXPECT_EQ(lexer.Next().DirectiveName(), "if");
}

// Texts that put every construct next to a block boundary somewhere.
const char* const kBlockTexts[] = {
    "mesh {\r\n  smooth_triangle { <1.5e-3, -2, .5>, <0,0,1> } // c } \r"
    "  /* a /* b */ c */ texture { T_1 } #local X = 1;\n#  end \"s \\\" \r\n}\" \r\r\n}",
    "1.2.3 2e- x*/ / /* ** // */ # \r\n if 12345678 abc_def \"\" \\",
    "a /* open \r\n",
    "\"open \\",
};

TEST(PovLexer, BlocksCutAnywhereGiveTheTokensOfTheWhole) {
    for (const char* text : kBlockTexts) {
        const std::string_view t(text);
        const std::string whole = LexWhole(t, DescribeForBlocks);
        for (std::size_t cut = 0; cut <= t.size(); ++cut) {
            EXPECT_EQ(LexInBlocks(t, {cut}), whole) << "cut at " << cut << " of: " << text;
        }
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < t.size(); ++i) everyByte.push_back(i);
        EXPECT_EQ(LexInBlocks(t, everyByte), whole) << "one byte a block: " << text;
    }
}

// ---- SkipBlock ---------------------------------------------------------------------------------

struct SkipCase {
    const char* text;  // what follows the block's "{"
    PovSkip result;
    const char* next;  // the token after the block, when closed
};

TEST(PovLexer, SkipBlockCountsBracesOutsideStringsAndComments) {
    const SkipCase cases[] = {
        {"a } b", PovSkip::Closed, "W:b@1"},
        {"{ {} } } b", PovSkip::Closed, "W:b@1"},
        {"\"}\" \"\\\"}\" } b", PovSkip::Closed, "W:b@1"},
        {"/* } /* } */ } */ } b", PovSkip::Closed, "W:b@1"},
        {"// }\r\n} b", PovSkip::Closed, "W:b@2"},
        {"x\ry\nz\r\n} \n b", PovSkip::Closed, "W:b@5"},
        {"/ } b", PovSkip::Closed, "W:b@1"},
        {"{ }", PovSkip::End, ""},
        {"\"} ", PovSkip::End, ""},
        {"/* }", PovSkip::End, ""},
        {"// }", PovSkip::End, ""},
    };
    for (const auto& c : cases) {
        PovLexer lexer(c.text);
        int depth = 1;
        ASSERT_EQ(lexer.SkipBlock(depth), c.result) << c.text;
        if (c.result == PovSkip::Closed) {
            EXPECT_EQ(depth, 0) << c.text;
            EXPECT_EQ(Describe(lexer.Next()), c.next) << c.text;
        }
    }
}

// A text handed in two blocks: the first up to `cut`, the rest when the lexer asks for it.
class TwoBlocks {
  public:
    TwoBlocks(std::string_view text, std::size_t cut)
        : text_(text), cut_(cut), buffer_(text.substr(0, cut)), lexer_(buffer_, false) {}

    PovLexer& lexer() { return lexer_; }

    // Hands the second block (after the first's unread rest); false when it has been handed.
    bool Refill() {
        if (fed_) return false;
        fed_ = true;
        buffer_ = buffer_.substr(lexer_.Offset()) + std::string(text_.substr(cut_));
        lexer_.Feed(buffer_, true);
        return true;
    }

    PovToken Next() {
        PovToken t = lexer_.Next();
        while (t.kind == PovTokenKind::Partial && Refill()) t = lexer_.Next();
        return t;
    }

  private:
    std::string_view text_;
    std::size_t cut_;
    std::string buffer_;
    PovLexer lexer_;
    bool fed_ = false;
};

TEST(PovLexer, SkipBlockAcrossBlocks) {
    const std::string_view text = "x { \"}\\\"\" /* } */ // }\r\n { } /* /* */ } */ \r} \r\n after";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        TwoBlocks blocks(text, cut);
        ASSERT_TRUE(blocks.Next().IsWord("x")) << cut;
        ASSERT_TRUE(blocks.Next().IsPunct('{')) << cut;
        int depth = 1;
        PovSkip result = blocks.lexer().SkipBlock(depth);
        while (result == PovSkip::Partial && blocks.Refill()) {
            result = blocks.lexer().SkipBlock(depth);
        }
        ASSERT_EQ(result, PovSkip::Closed) << "cut at " << cut;
        EXPECT_EQ(Describe(blocks.Next()), "W:after@4") << "cut at " << cut;
    }
}

// ---- ReadLiteralVector -------------------------------------------------------------------------

struct VectorCase {
    const char* text;
    PovVectorRead result;
    const char* components;  // "x|y|z", a "-" for a negative one
    const char* next;        // the token after the vector (or the first, when nothing is read)
};

std::string Components(const PovLiteralVector& v) {
    std::string out;
    for (int i = 0; i < v.count; ++i) {
        if (i > 0) out += '|';
        if (v.components[i].negative) out += '-';
        out += v.components[i].digits;
    }
    return out;
}

TEST(PovLexer, LiteralVectors) {
    using R = PovVectorRead;
    const VectorCase cases[] = {
        {"<1,2,3>", R::Literal, "1|2|3", "End:@1"},
        {"< -1 , +2.5e3 ,.5 > ,", R::Literal, "-1|2.5e3|.5", "P:,@1"},
        {"<--1,-+2,- 3>", R::Literal, "1|-2|-3", "End:@1"},
        {"<0.1,0.9>}", R::Literal, "0.1|0.9", "P:}@1"},
        {"<1,/* c */2,3> <4,5,6>", R::Literal, "1|2|3", "P:<@1"},
        {"<1,2,3>\n// x\n texture", R::Literal, "1|2|3", "W:texture@3"},
        {"<1e,2,3> uv_vectors", R::Literal, "1e|2|3", "W:uv_vectors@1"},
        // Not literal: nothing is consumed.
        {"<a,0,0>", R::NotLiteral, "", "P:<@1"},
        {"<1/3,0,0>", R::NotLiteral, "", "P:<@1"},
        {"<1,0,0>*2", R::NotLiteral, "", "P:<@1"},
        {"<1,2,3>.x", R::NotLiteral, "", "P:<@1"},
        {"<1,0,0>-y", R::NotLiteral, "", "P:<@1"},
        {"<1,0,0> + <1,1,1>", R::NotLiteral, "", "P:<@1"},
        {"<1 -2,3>", R::NotLiteral, "", "P:<@1"},
        {"<1 2 3>", R::NotLiteral, "", "P:<@1"},
        {"<1>", R::NotLiteral, "", "P:<@1"},
        {"<1,2,3,4>", R::NotLiteral, "", "P:<@1"},
        {"<1,,2>", R::NotLiteral, "", "P:<@1"},
        {"<1.2.3,0,0>", R::NotLiteral, "", "P:<@1"},
        {"<(1),2,3>", R::NotLiteral, "", "P:<@1"},
        {"<1,2,3>>0", R::NotLiteral, "", "P:<@1"},
        {"y", R::NotLiteral, "", "W:y@1"},
        {"-<1,2,3>", R::NotLiteral, "", "P:-@1"},
        // The text ends inside.
        {"<1,2", R::End, "", "P:<@1"},
        {"", R::End, "", "End:@1"},
    };
    for (const auto& c : cases) {
        PovLexer lexer(c.text);
        PovLiteralVector v;
        ASSERT_EQ(ReadLiteralVector(lexer, v), c.result) << c.text;
        if (c.result == R::Literal) {
            EXPECT_EQ(Components(v), c.components) << c.text;
        }
        EXPECT_EQ(Describe(lexer.Next()), c.next) << c.text;
    }
}

TEST(PovLexer, LiteralVectorTextAndLine) {
    PovLexer lexer("smooth_triangle {\n  < 1, /* } */ -2, 3 >, y");
    ASSERT_TRUE(lexer.Next().IsWord("smooth_triangle"));
    ASSERT_TRUE(lexer.Next().IsPunct('{'));
    PovLiteralVector v;
    ASSERT_EQ(ReadLiteralVector(lexer, v), PovVectorRead::Literal);
    EXPECT_EQ(v.text, "< 1, /* } */ -2, 3 >");
    EXPECT_EQ(v.line, 2);
    EXPECT_EQ(v.count, 3);
    EXPECT_TRUE(lexer.Next().IsPunct(','));
    EXPECT_EQ(ReadLiteralVector(lexer, v), PovVectorRead::NotLiteral);
    EXPECT_TRUE(lexer.Next().IsWord("y"));
}

// A block that ends anywhere inside a vector, or before what follows it is known, gives
// Partial and consumes nothing; the whole text then reads as it would at once.
TEST(PovLexer, LiteralVectorAcrossBlocks) {
    const std::string_view text = "  <1.25, -2e-3 ,\r\n 3> x";
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        TwoBlocks blocks(text, cut);
        PovLiteralVector v;
        ASSERT_EQ(ReadLiteralVector(blocks.lexer(), v), PovVectorRead::Partial) << cut;
        ASSERT_TRUE(blocks.Refill());
        ASSERT_EQ(ReadLiteralVector(blocks.lexer(), v), PovVectorRead::Literal) << cut;
        EXPECT_EQ(Components(v), "1.25|-2e-3|3") << cut;
        EXPECT_EQ(v.line, 1) << cut;
        EXPECT_EQ(Describe(blocks.Next()), "W:x@2") << cut;
    }
}

}  // namespace
}  // namespace polyknit
