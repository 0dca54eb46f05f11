// The reserved words of POV-Ray 3.7: names a scene cannot declare, so that an object or
// texture named so would make the written file fail to parse.
#pragma once

#include <span>
#include <string_view>

namespace polyknit {

// True when `word` is one of POV-Ray 3.7's reserved words, compared as POV-Ray does, case
// and all: "box" is reserved, "Box" is not.
bool IsReservedWord(std::string_view word);

// Every reserved word, in byte order.
std::span<const std::string_view> ReservedWords();

}  // namespace polyknit
