// The POV-Ray lexer: splits scene text into the tokens POV-Ray's own reader sees, over a buffer
// that holds the whole text or one block of it. Tokens are views into the buffer; nothing is
// allocated per token.
//
// As POV-Ray 3.7 reads its text:
//  - blanks, tabs, vertical tabs, form feeds and line ends are white space; LF, CR LF and a lone
//    CR each end one line;
//  - "//" comments run to the end of the line; "/* */" comments nest; both are passed over;
//  - a string runs from '"' to the next '"' that no '\' escapes, line ends included;
//  - a word is [A-Za-z_][A-Za-z0-9_]*, case-sensitive: "mesh" is not a word inside "mesh2" or
//    "Tree_Mesh";
//  - a number is digits with an optional point and digits, or a point and digits, then an
//    optional exponent: 'e' or 'E', an optional sign and digits (which may be missing: "2e"
//    and "1e-" are numbers, as POV-Ray takes them). A sign is never part of a number. A number
//    followed at once by another point ("1.2.3") is malformed;
//  - a directive is '#' and a word, white space allowed between ("# declare");
//  - any other character is a token of its own.
//
// Blocks: a lexer made for a block that is not the last gives a Partial token where a token
// might go on in the next block (or where the block simply ends). The caller then hands, with
// Feed, the text from Offset() on followed by the next block; the lexer's state (line, open
// comments) carries over. A comment is passed over as far as the block goes (only a last "*"
// or "/", which might pair with the next block's first character, is handed again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace polyknit {

enum class PovTokenKind : std::uint8_t {
    End,           // the last block is used up
    Partial,       // a block that is not the last is used up up to Offset(): Feed the rest
    Word,          // identifier or keyword
    Number,        // an unsigned float literal
    String,        // "...", with its quotes
    Directive,     // "#" and a word ("#declare", "# if")
    Punct,         // any other single character: { } < > , ; = ( ) [ ] + - * / # ...
    Malformed,     // a number with a second point ("1.2.3"): all of it, which POV-Ray refuses
    Unterminated,  // the last block ended inside a string (all of it) or a block comment (its
                   // part in that block; the line is where it began)
};

struct PovToken {
    PovTokenKind kind = PovTokenKind::End;
    std::string_view text;  // into the buffer; empty for End and Partial
    std::int64_t line = 0;  // of its first character

    bool IsPunct(char c) const { return kind == PovTokenKind::Punct && text.front() == c; }
    bool IsWord(std::string_view word) const { return kind == PovTokenKind::Word && text == word; }
    // The word of a directive: "declare" for "#declare" and for "# declare".
    std::string_view DirectiveName() const;
};

// What the lexer carries from one block to the next.
struct PovLexState {
    std::int64_t line = 1;
    std::int64_t commentLine = 0;    // where the outermost open block comment began
    std::uint32_t commentDepth = 0;  // open block comments
    bool inLineComment = false;
    bool afterCR = false;  // the block ended with a CR: a LF that starts the next one ends no line
};

enum class PovSkip : std::uint8_t {
    Closed,   // the block's "}" was reached; the lexer stands after it
    Partial,  // the block (not the last) ended first: Feed and call again with the same depth
    End,      // the text ended first (a string or comment left open counts as ended)
};

class PovLexer {
  public:
    explicit PovLexer(std::string_view text, bool last = true, PovLexState state = {});

    PovToken Next();

    // Hands the next block: the text from Offset() on of the last one, then the new text.
    void Feed(std::string_view text, bool last);

    // Passes over the rest of a block whose "{" has been read, `depth` blocks being open (1
    // after its own "{"): braces are counted, strings and comments passed over, nothing else
    // looked at. `depth` is kept up to date across Partial.
    PovSkip SkipBlock(int& depth);

    // Where the lexer stands in the current buffer, and the line there.
    std::size_t Offset() const { return pos_; }
    std::int64_t Line() const { return state_.line; }
    const PovLexState& State() const { return state_; }
    std::string_view Text() const { return {text_, size_}; }
    bool Last() const { return last_; }

    // A place to come back to (within the same buffer).
    struct Mark {
        std::size_t pos;
        PovLexState state;
    };
    Mark Save() const { return {pos_, state_}; }
    void Restore(const Mark& mark) {
        pos_ = mark.pos;
        state_ = mark.state;
    }

    // Ends the text where the lexer stands: what follows gives End (a stopped scan).
    void StopHere() {
        size_ = pos_;
        last_ = true;
    }

  private:
    // Passes over the open comments from pos_; false where the buffer ends first.
    bool PassComments();
    // The CR at pos_: ends a line, with the LF after it.
    void PassCR();
    PovToken Make(PovTokenKind kind, std::size_t start, std::int64_t line) const {
        return {kind, std::string_view(text_ + start, pos_ - start), line};
    }
    PovToken EndToken() const {
        return {last_ ? PovTokenKind::End : PovTokenKind::Partial, {}, state_.line};
    }

    const char* text_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::size_t commentStart_ = 0;  // where the open block comment began in this buffer, or 0
    bool last_ = true;
    PovLexState state_;
};

// A literal vector: "<", two or three numbers each with optional signs before it, separated by
// commas, ">", and after it no operator that would make it part of an expression.
struct PovNumberText {
    std::string_view digits;  // the Number token
    bool negative = false;    // an odd count of "-" before it
};

struct PovLiteralVector {
    int count = 0;  // 2 or 3
    PovNumberText components[3];
    std::string_view text;  // from "<" to ">", as written (comments included)
    std::int64_t line = 0;  // of the "<"
};

enum class PovVectorRead : std::uint8_t {
    Literal,     // `vector` filled; the lexer stands after the ">"
    NotLiteral,  // no "<" next, or not a literal one; nothing consumed
    Partial,     // the block (not the last) ended inside it; nothing consumed
    End,         // the text ended inside it; nothing consumed
};

// Reads the literal vector that starts at the next token. NotLiteral for an identifier, an
// expression or a macro parameter among its parts ("<a,0,0>", "<1/3,0,0>", "<1 -2,3>"), for
// a count other than 2 or 3, and for a vector followed by an operator ("<1,0,0>*2",
// "<1,2,3>.x", "<1,0,0>-y"); a "<" of a further vector may follow directly.
PovVectorRead ReadLiteralVector(PovLexer& lexer, PovLiteralVector& vector);

}  // namespace polyknit
