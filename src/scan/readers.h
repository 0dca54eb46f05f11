// The input readers: they share one current line of the input stream and never look back.
// Positions are 0-based indices into the current line; kNotFound means nothing was found.
//
// Blanks are the space, tab, carriage return, vertical tab and form feed: POV-Ray treats all
// of them as white space, and exporters indent with tabs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "scan/text_file.h"
#include "state/app_state.h"

namespace polyknit {

inline constexpr std::size_t kNotFound = std::string_view::npos;

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The current line and the stream it comes from.
struct LineCursor {
    TextReader& stream;
    std::string_view line;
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

enum class VectorKind { Vertex = 0, Normal = 1 };

// Reads "<" x "," y "," z ">" from `end` on, keeps the bounds of its kind in `state` (set by
// it when `initialise`, widened otherwise) and writes its canonical text into `text`. `end` is
// left where the z token ended. False when the file ends before the vector is complete.
bool ReadVector(LineCursor& cursor, std::size_t& pos, std::size_t& end, VectorKind kind,
                bool initialise, AppState& state, std::string& text);

// The three numbers of a canonical vector text.
Vec3 SplitVector(std::string_view text);

}  // namespace polyknit
