/*
 * Checks names by ASCII ranges and a reserved-word lookup, and picks the lone identifier out of a
 * texture text with one index that only moves forward, giving an empty view at the first part that
 * does not fit.
 */
#include "text/names.h"

#include "text/reserved_words.h"

namespace polyknit {

namespace {

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

bool IsValidName(const std::string& name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto a = static_cast<unsigned char>(name[i]);
        const bool digit = a >= '0' && a <= '9';
        const bool letter = (a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z');
        if (!(digit || letter || a == '_')) return false;
        if (i == 0 && digit) return false;
    }
    // A reserved word cannot be declared: POV-Ray stops at it.
    return !IsReservedWord(name);
}

std::string_view TextureIdentifier(std::string_view text) {
    std::size_t i = 0;
    const auto blanks = [&] {
        while (i < text.size() && IsSpace(text[i])) ++i;
    };
    blanks();
    // The index never passes the end, so substr cannot throw; a shorter rest just compares
    // unequal.
    if (text.substr(i, 7) != "texture") return {};
    i += 7;
    blanks();
    if (i >= text.size() || text[i] != '{') return {};
    ++i;
    blanks();
    const std::size_t start = i;
    if (i >= text.size() || (text[i] >= '0' && text[i] <= '9')) return {};
    while (i < text.size() && IsWordChar(text[i])) ++i;
    const std::string_view name = text.substr(start, i - start);
    blanks();
    // In "texture { Gold finish {} }" the index stands at the "f" here, not at "}", so the result
    // is empty.
    if (name.empty() || i >= text.size() || text[i] != '}') return {};
    ++i;
    blanks();
    // The name is a view into the caller's characters and lasts only as long as they do.
    return i == text.size() ? name : std::string_view();
}

}  // namespace polyknit
