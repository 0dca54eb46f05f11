#include "scan/readers.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/format.h"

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
        cursor.Advance();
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
        cursor.Advance();
        start = 0;
    }
    return cursor.line.substr(start, end - start);
}

bool PassBlockComment(LineCursor& cursor, std::size_t& pos) {
    int depth = 1;
    for (;;) {
        const std::string_view line = cursor.line;
        while (pos < line.size()) {
            if (line[pos] == '*' && pos + 1 < line.size() && line[pos + 1] == '/') {
                pos += 2;
                if (--depth == 0) return true;
            } else if (line[pos] == '/' && pos + 1 < line.size() && line[pos + 1] == '*') {
                pos += 2;
                ++depth;
            } else {
                ++pos;
            }
        }
        if (cursor.stream.AtEndOfStream()) return false;
        cursor.Advance();
        pos = 0;
    }
}

std::size_t PlainStretchEnd(std::string_view line, std::size_t start) {
    std::size_t i = start;
#ifdef __SSE2__
    // 16 bytes at a time: a line of a triangle holds none of these until its closing brace.
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    const __m128i slash = _mm_set1_epi8('/');
    for (; i + 16 <= line.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, open), _mm_cmpeq_epi8(block, close)),
                         _mm_cmpeq_epi8(block, slash));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '{' || c == '}' || c == '/') return i;
    }
    return line.size();
}

namespace {

// Reads on into the next line; false (the watch noting it) at the end of the file.
bool NextLine(LineCursor& cursor, std::size_t& pos, BlockWatch& watch) {
    if (cursor.stream.AtEndOfStream()) {
        watch.fileEnded = true;
        return false;
    }
    cursor.Advance();
    pos = 0;
    return true;
}

// Counts the brace `c` at `pos`; true when it ends the watched stretch.
bool CountBrace(char c, std::size_t pos, BlockWatch& watch) {
    if (c == '{') {
        ++watch.depth;
        return false;
    }
    if (watch.depth > 0) --watch.depth;
    if (watch.depth > 0) return false;
    watch.closed = true;
    watch.resume = pos + 1;
    return true;
}

// Passes over the comment that starts at `pos` ("//" or "/*"), if one does. Gives false when
// none starts there; `ended` tells that the file ended inside a block comment.
bool PassComment(LineCursor& cursor, std::size_t& pos, BlockWatch& watch) {
    const std::string_view line = cursor.line;
    if (line[pos] != '/' || pos + 1 >= line.size()) return false;
    if (line[pos + 1] == '/') {
        pos = line.size();
        return true;
    }
    if (line[pos + 1] != '*') return false;
    pos += 2;
    if (!PassBlockComment(cursor, pos)) watch.fileEnded = true;
    return true;
}

// The next component token inside the stretch: after blanks, comments and line ends, up to a
// blank or `delimiter`. Braces inside the token are counted. An empty token where the
// delimiter stands at once. False when the stretch or the file ends first.
bool ReadComponent(std::size_t& start, std::size_t& end, LineCursor& cursor, char delimiter,
                   BlockWatch& watch, std::string_view& token) {
    for (;;) {
        const std::string_view line = cursor.line;
        while (start < line.size() && IsBlank(line[start])) ++start;
        if (start >= line.size()) {
            if (!NextLine(cursor, start, watch)) return false;
            continue;
        }
        if (PassComment(cursor, start, watch)) {
            if (watch.fileEnded) return false;
            continue;
        }
        break;
    }
    const std::string_view line = cursor.line;
    end = start;
    while (end < line.size() && line[end] != delimiter && !IsBlank(line[end])) {
        const char c = line[end];
        if ((c == '{' || c == '}') && CountBrace(c, end, watch)) return false;
        ++end;
    }
    token = line.substr(start, end - start);
    return true;
}

}  // namespace

std::size_t FindInBlock(std::size_t start, LineCursor& cursor, char target, BlockWatch& watch) {
    std::size_t pos = start;
    for (;;) {
        const std::string_view line = cursor.line;
        if (pos > line.size()) pos = line.size();
        while (pos < line.size()) {
            const char c = line[pos];
            if (c == target) return pos;
            if (c == '/') {
                if (PassComment(cursor, pos, watch)) {
                    if (watch.fileEnded) return kNotFound;
                    break;  // the comment may have ended on a later line
                }
            } else if ((c == '{' || c == '}') && CountBrace(c, pos, watch)) {
                return kNotFound;
            }
            ++pos;
        }
        if (pos < cursor.line.size()) continue;
        if (!NextLine(cursor, pos, watch)) return kNotFound;
    }
}

bool ReadVector(LineCursor& cursor, std::size_t& pos, std::size_t& end, VectorKind kind,
                bool initialise, ScanResult& scan, std::string& text, BlockWatch& watch) {
    char buf[3 * kMaxCanonicalNumber + 8];
    char* o = buf;
    *o++ = '<';
    double v[3];
    for (int i = 0; i < 3; ++i) {
        const char mark = i == 0 ? '<' : ',';
        const char delimiter = i == 2 ? '>' : ',';
        pos = FindInBlock(end, cursor, mark, watch);
        if (pos == kNotFound) return false;
        std::size_t start = pos + 1;
        std::string_view token;
        if (!ReadComponent(start, end, cursor, delimiter, watch, token)) return false;
        v[i] = LeadingNumber(token);
        if (i > 0) {
            *o++ = ',';
            *o++ = ' ';
        }
        o += WriteCanonicalNumber(v[i], o);
    }
    // The vector ends at its ">", which may stand on a later line.
    const std::int64_t zLine = cursor.number;
    const std::size_t gt = FindInBlock(end, cursor, '>', watch);
    if (gt == kNotFound) return false;
    if (cursor.number != zLine) pos = end = gt;

    WidenBounds(kind == VectorKind::Vertex ? scan.vertices : scan.normals, {v[0], v[1], v[2]},
                initialise);
    *o++ = '>';
    text.assign(buf, static_cast<std::size_t>(o - buf));
    return true;
}

bool ReadVector(LineCursor& cursor, std::size_t& pos, std::size_t& end, VectorKind kind,
                bool initialise, ScanResult& scan, std::string& text) {
    BlockWatch watch;
    return ReadVector(cursor, pos, end, kind, initialise, scan, text, watch);
}

}  // namespace polyknit
