#include "scan/readers.h"

#include <cstring>

#include "scan/format.h"

namespace polyknit {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// First occurrence of `text` in `line` at or after `start`, letters without regard to case.
std::size_t FindInLine(std::string_view line, std::size_t start, std::string_view text) {
    if (start > line.size() || text.empty() || text.size() > line.size() - start) {
        return text.empty() && start <= line.size() ? start : kNotFound;
    }
    const char first = Lower(text[0]);
    const bool hasLetters = [&] {
        for (char c : text)
            if (Lower(c) != c || (c >= 'a' && c <= 'z')) return true;
        return false;
    }();
    if (!hasLetters) {
        if (text.size() == 1) {
            const void* hit = std::memchr(line.data() + start, text[0], line.size() - start);
            return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - line.data())
                       : kNotFound;
        }
        return line.find(text, start);
    }
    const std::size_t last = line.size() - text.size();
    for (std::size_t i = start; i <= last; ++i) {
        if (Lower(line[i]) != first) continue;
        std::size_t k = 1;
        while (k < text.size() && Lower(line[i + k]) == Lower(text[k])) ++k;
        if (k == text.size()) return i;
    }
    return kNotFound;
}

}  // namespace

std::size_t FindInStream(std::size_t start, LineCursor& cursor, std::string_view text) {
    std::size_t p = FindInLine(cursor.line, start, text);
    while (p == kNotFound && !cursor.stream.AtEndOfStream()) {
        cursor.line = cursor.stream.ReadLine();
        p = FindInLine(cursor.line, 0, text);
    }
    return p;
}

std::string_view ReadToken(std::size_t& start, std::size_t& end, LineCursor& cursor,
                           char delimiter) {
    for (;;) {
        const std::string_view line = cursor.line;
        if (start > line.size()) start = line.size();
        while (start < line.size() && IsBlank(line[start])) ++start;
        end = start;
        while (end < line.size() && line[end] != delimiter && !IsBlank(line[end])) ++end;
        if (start != end || cursor.stream.AtEndOfStream()) break;
        cursor.line = cursor.stream.ReadLine();
        start = 0;
    }
    return cursor.line.substr(start, end - start);
}

bool ReadVector(LineCursor& cursor, std::size_t& pos, std::size_t& end, VectorKind kind,
                bool initialise, AppState& state, std::string& text) {
    Vec3& min = kind == VectorKind::Vertex ? state.vertMin : state.normMin;
    Vec3& max = kind == VectorKind::Vertex ? state.vertMax : state.normMax;
    char buf[3 * kMaxCanonicalNumber + 8];
    char* o = buf;
    *o++ = '<';
    for (int i = 0; i < 3; ++i) {
        const char mark = i == 0 ? '<' : ',';
        const char delimiter = i == 2 ? '>' : ',';
        pos = FindInStream(end, cursor, std::string_view(&mark, 1));
        if (pos == kNotFound) return false;
        std::size_t start = pos + 1;
        const std::string_view token = ReadToken(start, end, cursor, delimiter);
        if (token.empty()) return false;  // the file ended inside the vector
        const double v = LeadingNumber(token);
        double& mn = i == 0 ? min.x : i == 1 ? min.y : min.z;
        double& mx = i == 0 ? max.x : i == 1 ? max.y : max.z;
        if (initialise) {
            mn = mx = v;
        } else {
            if (v > mx) mx = v;
            if (v < mn) mn = v;
        }
        if (i > 0) {
            *o++ = ',';
            *o++ = ' ';
        }
        o += WriteCanonicalNumber(v, o);
    }
    *o++ = '>';
    text.assign(buf, static_cast<std::size_t>(o - buf));
    return true;
}

Vec3 SplitVector(std::string_view text) {
    Vec3 v;
    std::size_t a = text.find('<');
    a = a == std::string_view::npos ? 0 : a + 1;
    std::size_t b = text.find(',', a);
    v.x = LeadingNumber(text.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
    if (b == std::string_view::npos) return v;
    a = text.find(' ', b);
    if (a == std::string_view::npos) return v;
    ++a;
    b = text.find(',', a);
    v.y = LeadingNumber(text.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
    if (b == std::string_view::npos) return v;
    a = text.find(' ', b);
    if (a == std::string_view::npos) return v;
    ++a;
    b = text.find('>', a);
    v.z = LeadingNumber(text.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
    return v;
}

}  // namespace polyknit
