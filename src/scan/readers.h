// The input readers: they share one current line of the input stream and never look back.
// Positions are 0-based indices into the current line; kNotFound means nothing was found.
//
// Blanks are the space, tab, carriage return, vertical tab and form feed: POV-Ray treats all
// of them as white space, and exporters indent with tabs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/app_state.h"
#include "text/text_file.h"

namespace polyknit {

inline constexpr std::size_t kNotFound = std::string_view::npos;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Widens `bounds` to take in `v`; with `first` they become the point itself (the file's first
// vertex or normal). Every reader widens its bounds by this one rule.
inline void WidenBounds(Bounds& bounds, const Vec3& v, bool first) {
    if (first) {
        bounds.min = bounds.max = v;
        return;
    }
    bounds.min.x = v.x < bounds.min.x ? v.x : bounds.min.x;
    bounds.min.y = v.y < bounds.min.y ? v.y : bounds.min.y;
    bounds.min.z = v.z < bounds.min.z ? v.z : bounds.min.z;
    bounds.max.x = v.x > bounds.max.x ? v.x : bounds.max.x;
    bounds.max.y = v.y > bounds.max.y ? v.y : bounds.max.y;
    bounds.max.z = v.z > bounds.max.z ? v.z : bounds.max.z;
}

// The current line, the stream it comes from and the line's number (1 for the first).
struct LineCursor {
    TextReader& stream;
    std::string_view line;
    std::int64_t number = 1;

    // Moves on to the next line of the stream.
    void Advance() {
        line = stream.ReadLine();
        ++number;
    }
};

// Finds `text` (letters compared without regard to case) at or after `start` of the current
// line, reading on into later lines. The cursor's line is then the line of the match, or the
// last line when there is none.
std::size_t FindInStream(std::size_t start, LineCursor& cursor, std::string_view text);

// Reads the next token: a run of characters that are neither blanks nor `delimiter`, reading
// on into later lines while the token is empty. `start` is left at the token's first
// character, `end` one past its last. The empty view at the end of the file.
std::string_view ReadToken(std::size_t& start, std::size_t& end, LineCursor& cursor,
                           char delimiter);

// Passes over a "/* ... */" comment (nested, as POV-Ray reads them) whose opening is just
// before `pos`, reading on into later lines. False when the file ends inside it.
bool PassBlockComment(LineCursor& cursor, std::size_t& pos);

// The braces around what is being read: `depth` blocks are open. Comments ("//" to the end
// of the line, nested "/* */") are passed over; a "{" opens a block, a "}" closes one, and a
// "}" that closes the last open block (or stands where none is open) ends the watched stretch.
struct BlockWatch {
    int depth = 1;
    bool closed = false;     // the stretch ended at a "}"
    bool fileEnded = false;  // the file ended first
    std::size_t resume = 0;  // once closed: the position just after that "}"
};

// Finds `target` (not a brace, not "/") at or after `start` inside the watched stretch,
// reading on into later lines. kNotFound when the stretch ends first (see the watch).
std::size_t FindInBlock(std::size_t start, LineCursor& cursor, char target, BlockWatch& watch);

// Where the current line's plain stretch from `start` ends: the first "{", "}" or "/" (which
// may begin a comment), or the line's end. Text before it holds no brace and no comment.
std::size_t PlainStretchEnd(std::string_view line, std::size_t start);

enum class VectorKind { Vertex = 0, Normal = 1 };

// Reads "<" x "," y "," z ">" from `end` on inside the watched stretch, keeps the bounds of
// its kind in `scan` (set by it when `initialise`, widened otherwise) and writes its
// canonical text into `text`. An empty component (its delimiter right after the one before)
// is 0. `pos` is left at the z component's "," and `end` where the z token ended, or both
// at the ">" where that stands on a later line. False, with nothing changed in `scan`, when
// the stretch or the file ends before the vector's ">".
bool ReadVector(LineCursor& cursor, std::size_t& pos, std::size_t& end, VectorKind kind,
                bool initialise, ScanResult& scan, std::string& text, BlockWatch& watch);
// The same, in a stretch of its own (one block open).
bool ReadVector(LineCursor& cursor, std::size_t& pos, std::size_t& end, VectorKind kind,
                bool initialise, ScanResult& scan, std::string& text);

}  // namespace polyknit
