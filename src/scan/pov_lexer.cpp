/*
 * Splits text that may arrive in blocks into tokens, passing over white space, line comments and
 * nested block comments. state_ carries what must outlast a block (the line number, open comments,
 * a CR at the very end), while pos_ and commentStart_ belong to the present block. A token that
 * may go on past a block that is not the last is left unread, so that it can be fed again from its
 * start with more text behind it. ReadLiteralVector works on top of Next and puts the lexer back
 * where it was unless it has read a whole literal vector.
 */
#include "scan/pov_lexer.h"

#include <array>

namespace polyknit {

namespace {

// What a byte starts, for the switch of Next.
enum Class : std::uint8_t {
    // Must stay the first enumerator: the class table starts out as zeros, so each byte that
    // MakeClasses does not set falls into this class.
    kOther,  // a token of its own
    kSpace,
    kLF,
    kCR,
    kLetter,  // A-Z a-z _
    kDigit,
    kDot,
    kQuote,
    kHash,
    kSlash,
};

constexpr std::array<std::uint8_t, 256> MakeClasses() {
    std::array<std::uint8_t, 256> c{};
    c[' '] = c['\t'] = c['\v'] = c['\f'] = kSpace;
    c['\n'] = kLF;
    c['\r'] = kCR;
    for (int i = 'a'; i <= 'z'; ++i) c[static_cast<std::size_t>(i)] = kLetter;
    for (int i = 'A'; i <= 'Z'; ++i) c[static_cast<std::size_t>(i)] = kLetter;
    c['_'] = kLetter;
    for (int i = '0'; i <= '9'; ++i) c[static_cast<std::size_t>(i)] = kDigit;
    c['.'] = kDot;
    c['"'] = kQuote;
    c['#'] = kHash;
    c['/'] = kSlash;
    return c;
}

constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

// Where char is signed, a byte from 0x80 up would be negative and index far outside the table
// without the cast.
inline std::uint8_t ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

inline bool IsDigit(char c) { return ClassOf(c) == kDigit; }

inline bool IsWordChar(char c) {
    const std::uint8_t k = ClassOf(c);
    return k == kLetter || k == kDigit;
}

// The bytes SkipBlock stops at.
constexpr std::array<bool, 256> MakeBlockStops() {
    std::array<bool, 256> s{};
    // Line ends are stops so that lines are counted; quotes and slashes because braces inside
    // strings and comments must not count.
    s['{'] = s['}'] = s['"'] = s['/'] = s['\n'] = s['\r'] = true;
    return s;
}

constexpr std::array<bool, 256> kBlockStops = MakeBlockStops();

}  // namespace

std::string_view PovToken::DirectiveName() const {
    // Searched from the end, because white space and line ends may stand between the "#" and the
    // name: "#  declare" gives "declare".
    std::size_t start = text.size();
    while (start > 0 && IsWordChar(text[start - 1])) --start;
    return text.substr(start);
}

PovLexer::PovLexer(std::string_view text, bool last, PovLexState state) : state_(state) {
    Feed(text, last);
}

void PovLexer::Feed(std::string_view text, bool last) {
    // The text is not copied, and tokens are views into it, so the caller's buffer must outlive
    // the tokens taken from it.
    text_ = text.data();
    size_ = text.size();
    pos_ = 0;
    commentStart_ = 0;
    last_ = last;
    // The CR that ended the block before has already counted its line, so an LF at the start here
    // is the second half of the same line end. An empty block leaves the flag set for the next
    // one.
    if (state_.afterCR && size_ > 0) {
        if (text_[0] == '\n') pos_ = 1;
        state_.afterCR = false;
    }
}

// Passes a CR, or a CR LF pair, as one line end. At the end of a block that is not the last, the
// LF cannot be seen yet, so Feed is left to drop it.
void PovLexer::PassCR() {
    ++state_.line;
    ++pos_;
    if (pos_ < size_) {
        if (text_[pos_] == '\n') ++pos_;
    } else if (!last_) {
        state_.afterCR = true;
    }
}

bool PovLexer::PassComments() {
    if (state_.inLineComment) {
        while (pos_ < size_ && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
        if (pos_ == size_) return false;
        state_.inLineComment = false;  // the line end itself is white space
        return true;
    }
    while (state_.commentDepth > 0) {
        if (pos_ >= size_) return false;
        const char c = text_[pos_];
        if (c == '\n') {
            ++state_.line;
            ++pos_;
        } else if (c == '\r') {
            PassCR();
        } else if (c == '*' || c == '/') {
            if (pos_ + 1 >= size_) {
                if (!last_) return false;  // the "*/" or "/*" may go on in the next block
                ++pos_;
                continue;
            }
            if (c == '*' && text_[pos_ + 1] == '/') {
                --state_.commentDepth;
                pos_ += 2;
            } else if (c == '/' && text_[pos_ + 1] == '*') {
                ++state_.commentDepth;
                pos_ += 2;
            } else {
                ++pos_;
            }
        } else {
            ++pos_;
        }
    }
    return true;
}

PovToken PovLexer::Next() {
    for (;;) {
        if ((state_.commentDepth > 0 || state_.inLineComment) && !PassComments()) {
            if (!last_) return EndToken();
            // The end of the text properly ends a line comment, but it leaves a block comment
            // unterminated.
            if (state_.inLineComment) {
                state_.inLineComment = false;
                return EndToken();
            }
            // The text ends inside a block comment.
            const std::size_t start = commentStart_;
            // Moving to the end and clearing the depth lets the next call report the end instead
            // of this comment again. Feed sets commentStart_ to 0, so for a comment opened in an
            // earlier block the token holds only this block's part, though commentLine is still
            // the line it opened on.
            pos_ = size_;
            state_.commentDepth = 0;
            return {PovTokenKind::Unterminated, std::string_view(text_ + start, size_ - start),
                    state_.commentLine};
        }
        if (pos_ >= size_) return EndToken();

        // Start and line are kept for the token itself and for going back when the block cuts it.
        const std::size_t start = pos_;
        const std::int64_t line = state_.line;
        const char c = text_[pos_];
        switch (ClassOf(c)) {
            case kSpace:
                ++pos_;
                while (pos_ < size_ && ClassOf(text_[pos_]) == kSpace) ++pos_;
                continue;
            case kLF:
                ++pos_;
                ++state_.line;
                continue;
            case kCR:
                PassCR();
                continue;
            case kSlash:
                // A slash that ends the block may open a comment with the next byte, so it is left
                // unread unless this is the last block.
                if (pos_ + 1 < size_) {
                    if (text_[pos_ + 1] == '/') {
                        pos_ += 2;
                        state_.inLineComment = true;
                        continue;
                    }
                    if (text_[pos_ + 1] == '*') {
                        commentStart_ = pos_;
                        pos_ += 2;
                        state_.commentDepth = 1;
                        state_.commentLine = line;
                        continue;
                    }
                } else if (!last_) {
                    return EndToken();
                }
                ++pos_;
                return Make(PovTokenKind::Punct, start, line);
            case kLetter:
                ++pos_;
                while (pos_ < size_ && IsWordChar(text_[pos_])) ++pos_;
                // "ab" at the end of a block may be the start of "abc". The break leaves the
                // switch for the step back below it.
                if (pos_ == size_ && !last_) break;
                return Make(PovTokenKind::Word, start, line);
            case kDot:
                if (pos_ + 1 >= size_) {
                    if (!last_) return EndToken();
                    ++pos_;
                    return Make(PovTokenKind::Punct, start, line);
                }
                // Only a digit after the dot makes a number: ".5" is one, while in ".x" the dot is
                // a token of its own.
                if (!IsDigit(text_[pos_ + 1])) {
                    ++pos_;
                    return Make(PovTokenKind::Punct, start, line);
                }
                [[fallthrough]];
            case kDigit: {
                const auto digits = [this] {
                    while (pos_ < size_ && IsDigit(text_[pos_])) ++pos_;
                };
                // For ".5" nothing is read here and the next test takes the dot, so both forms of
                // number share the rest of the path.
                if (c != '.') digits();
                if (pos_ < size_ && text_[pos_] == '.') {
                    ++pos_;
                    digits();
                }
                if (pos_ < size_ && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
                    ++pos_;
                    if (pos_ < size_ && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
                    digits();
                }
                PovTokenKind kind = PovTokenKind::Number;
                // A second dot spoils the number. "1.2.3" is swallowed whole as one Malformed
                // token rather than split into "1.2" and ".3", which would look like two good
                // numbers.
                if (pos_ < size_ && text_[pos_] == '.') {
                    kind = PovTokenKind::Malformed;
                    while (pos_ < size_ && (IsDigit(text_[pos_]) || text_[pos_] == '.' ||
                                            text_[pos_] == 'e' || text_[pos_] == 'E')) {
                        ++pos_;
                    }
                }
                if (pos_ == size_ && !last_) break;
                return Make(kind, start, line);
            }
            case kQuote: {
                ++pos_;
                bool closed = false;
                while (pos_ < size_) {
                    const char s = text_[pos_];
                    if (s == '"') {
                        ++pos_;
                        closed = true;
                        break;
                    }
                    // An escaped quote must not close the string, so the character after the
                    // backslash is passed unseen. An escaped line end falls through to the tests
                    // below, which count its line.
                    if (s == '\\' && pos_ + 1 < size_) {
                        ++pos_;  // the escaped character: a line end still ends a line
                        if (text_[pos_] != '\n' && text_[pos_] != '\r') {
                            ++pos_;
                            continue;
                        }
                    }
                    if (text_[pos_] == '\n') {
                        ++state_.line;
                        ++pos_;
                    } else if (text_[pos_] == '\r') {
                        // PassCR and its flag are not needed here: a string that reaches the end
                        // of a block that is not the last is read again from its opening quote.
                        ++state_.line;
                        ++pos_;
                        if (pos_ < size_ && text_[pos_] == '\n') ++pos_;
                    } else {
                        ++pos_;
                    }
                }
                if (closed) return Make(PovTokenKind::String, start, line);
                if (!last_) break;
                return Make(PovTokenKind::Unterminated, start, line);
            }
            case kHash: {
                ++pos_;
                // Looks ahead without moving pos_. If no name follows, only the "#" is taken, and
                // the white space and line ends are left to later calls, which count them; that is
                // why `lines` is added only for a directive.
                std::size_t at = pos_;
                std::int64_t lines = 0;
                while (at < size_ &&
                       (ClassOf(text_[at]) == kSpace || text_[at] == '\n' || text_[at] == '\r')) {
                    if (text_[at] == '\n') {
                        ++lines;
                    } else if (text_[at] == '\r') {
                        ++lines;
                        if (at + 1 < size_ && text_[at + 1] == '\n') ++at;
                    }
                    ++at;
                }
                if (at == size_ && !last_) break;
                if (at < size_ && ClassOf(text_[at]) == kLetter) {
                    while (at < size_ && IsWordChar(text_[at])) ++at;
                    if (at == size_ && !last_) break;
                    pos_ = at;
                    state_.line += lines;
                    return Make(PovTokenKind::Directive, start, line);
                }
                return Make(PovTokenKind::Punct, start, line);
            }
            default:
                ++pos_;
                return Make(PovTokenKind::Punct, start, line);
        }
        // The token may go on in the next block: it is handed again from its start.
        pos_ = start;
        // Line ends inside the cut token were already counted and would count twice when it is
        // read again.
        state_.line = line;
        return EndToken();
    }
}

// Passes over text until the brace that brings `depth` down to 0, and stops just after it. With a
// depth of 1, "a { b } c }" goes through 2, 1 and 0. The depth belongs to the caller, who must
// hand the same variable in again after a Partial, since braces already passed are not seen twice.
PovSkip PovLexer::SkipBlock(int& depth) {
    for (;;) {
        if ((state_.commentDepth > 0 || state_.inLineComment) && !PassComments()) {
            if (!last_) return PovSkip::Partial;
            // The text is over, so the open comment is dropped; otherwise a later call would take
            // up the comment again.
            state_.commentDepth = 0;
            state_.inLineComment = false;
            pos_ = size_;
            return PovSkip::End;
        }
        while (pos_ < size_ && !kBlockStops[static_cast<unsigned char>(text_[pos_])]) ++pos_;
        if (pos_ >= size_) return last_ ? PovSkip::End : PovSkip::Partial;
        switch (text_[pos_]) {
            case '{':
                ++depth;
                ++pos_;
                break;
            case '}':
                ++pos_;
                if (--depth <= 0) return PovSkip::Closed;
                break;
            case '\n':
                ++state_.line;
                ++pos_;
                break;
            case '\r':
                PassCR();
                break;
            case '/':
                // This slash may open a comment in the next block, and braces in that comment must
                // not count, so it stays unread.
                if (pos_ + 1 >= size_) {
                    if (!last_) return PovSkip::Partial;
                    ++pos_;
                } else if (text_[pos_ + 1] == '/') {
                    pos_ += 2;
                    state_.inLineComment = true;
                } else if (text_[pos_ + 1] == '*') {
                    state_.commentLine = state_.line;
                    commentStart_ = pos_;
                    pos_ += 2;
                    state_.commentDepth = 1;
                } else {
                    ++pos_;
                }
                break;
            default: {  // '"': the lexer reads the string
                // Reading the string as one token hides its braces. If the block cuts it, Next has
                // gone back to the quote, so the string is met again whole.
                const PovToken string = Next();
                if (string.kind == PovTokenKind::Partial) return PovSkip::Partial;
                if (string.kind == PovTokenKind::Unterminated) return PovSkip::End;
                break;
            }
        }
    }
}

namespace {

// True when `token` continues an expression after a vector: then the vector is not literal.
bool IsOperator(const PovToken& token) {
    // A "<", "," or "}" is not in the list and leaves the vector literal, whereas the dot of "<1,
    // 2, 3>.x" makes it part of an expression.
    if (token.kind != PovTokenKind::Punct) return false;
    switch (token.text.front()) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '.':
        case '?':
        case ':':
        case '=':
        case '!':
        case '&':
        case '|':
        case '>':
        case '(':
        case '[':
        case '^':
        case '%':
            return true;
        default:
            return false;
    }
}

}  // namespace

PovVectorRead ReadLiteralVector(PovLexer& lexer, PovLiteralVector& vector) {
    // Each failure goes back to this mark, so the caller can read the same text in another way, or
    // try again with more text after a Partial.
    const PovLexer::Mark start = lexer.Save();
    const auto fail = [&](PovVectorRead result) {
        lexer.Restore(start);
        return result;
    };
    const auto stopped = [&](const PovToken& token) {
        if (token.kind == PovTokenKind::Partial) return fail(PovVectorRead::Partial);
        if (token.kind == PovTokenKind::End) return fail(PovVectorRead::End);
        return fail(PovVectorRead::NotLiteral);
    };

    const PovToken open = lexer.Next();
    if (!open.IsPunct('<')) return stopped(open);
    int count = 0;
    PovNumberText parts[3];
    const char* close = nullptr;
    for (;;) {
        PovToken token = lexer.Next();
        bool negative = false;
        while (token.IsPunct('-') || token.IsPunct('+')) {
            // Signs come as tokens of their own, so they are gathered here: each minus flips the
            // flag and a plus leaves it, which makes "- -5" positive.
            negative ^= token.text.front() == '-';
            token = lexer.Next();
        }
        // A fourth number is refused before it could be written past the end of `parts`.
        if (token.kind != PovTokenKind::Number || count == 3) return stopped(token);
        parts[count++] = {token.text, negative};
        const PovToken after = lexer.Next();
        if (after.IsPunct(',')) continue;
        if (!after.IsPunct('>')) return stopped(after);
        // One past the ">", so that the vector's text below runs from "<" to ">" with the spaces
        // and comments between them.
        close = after.text.data() + 1;
        break;
    }
    if (count < 2) return fail(PovVectorRead::NotLiteral);

    // What follows must not carry the vector into an expression.
    const PovLexer::Mark end = lexer.Save();
    const PovToken follower = lexer.Next();
    // With the block ending right after the ">", an operator may still follow, so the whole vector
    // has to be read again. A true end of the text is no operator and lets it stand.
    if (follower.kind == PovTokenKind::Partial) return fail(PovVectorRead::Partial);
    if (IsOperator(follower)) return fail(PovVectorRead::NotLiteral);
    // The follower was only looked at; the caller's next token must be this one.
    lexer.Restore(end);

    vector.count = count;
    // `vector` is written only on success. With two components the third keeps what it held, so
    // readers must go by `count`.
    for (int i = 0; i < count; ++i) vector.components[i] = parts[i];
    vector.text =
        std::string_view(open.text.data(), static_cast<std::size_t>(close - open.text.data()));
    vector.line = open.line;
    return PovVectorRead::Literal;
}

}  // namespace polyknit
