#include "scan/quick_vector.h"

#include <charconv>
#include <cstring>

#include "scan/format.h"

namespace polyknit {

namespace {

constexpr std::size_t kRecentSize = 1 << 14;

// Characters a vector may hold for the fast path; anything else goes the general way.
constexpr bool IsQuickChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E' ||
           c == ',' || c == ' ' || c == '\t';
}

constexpr bool IsTab(char c) { return c == ' ' || c == '\t'; }

// The canonical number text of `token` written straight from its digits, when the token is a
// plain decimal ([+-]digits[.digits], at least one digit) of at most 15 significant digits and
// 8 decimals: then the digits as written are the shortest form of the double and no rounding
// applies, so the text equals that of the general formatting. Gives the length written, or 0
// when the token is not of that kind.
std::size_t WriteDirect(std::string_view token, char* out, double& value) {
    std::size_t i = 0;
    bool negative = false;
    if (token[0] == '+' || token[0] == '-') {
        negative = token[0] == '-';
        ++i;
    }
    const std::size_t intBegin = i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
    const std::size_t intEnd = i;
    std::size_t fracBegin = i, fracEnd = i;
    if (i < token.size() && token[i] == '.') {
        fracBegin = ++i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
        fracEnd = i;
    }
    if (i != token.size() || (intEnd == intBegin && fracEnd == fracBegin)) return 0;

    std::size_t a = intBegin;
    while (a < intEnd && token[a] == '0') ++a;  // integer digits without leading zeros
    std::size_t f = fracEnd;
    while (f > fracBegin && token[f - 1] == '0') --f;  // decimals without trailing zeros
    if (f - fracBegin > 8) return 0;

    const char* numberStart = token.data() + (token[0] == '+' ? 1 : 0);
    if (std::from_chars(numberStart, token.data() + token.size(), value).ec != std::errc()) return 0;

    char* o = out;
    if (a < intEnd) {  // |v| >= 1: fixed notation
        if (intEnd - a + (f - fracBegin) > 15) return 0;
        if (negative) *o++ = '-';
        std::memcpy(o, token.data() + a, intEnd - a);
        o += intEnd - a;
        *o++ = '.';
        if (f > fracBegin) {
            std::memcpy(o, token.data() + fracBegin, f - fracBegin);
            o += f - fracBegin;
        } else {
            *o++ = '0';
        }
        return static_cast<std::size_t>(o - out);
    }
    std::size_t k = fracBegin;
    while (k < f && token[k] == '0') ++k;
    if (k == f) {  // zero, also when written -0
        std::memcpy(o, "0.0", 3);
        return 3;
    }
    // 0 < |v| < 1: scientific notation; at most 8 significant digits, so nothing to round.
    if (negative) *o++ = '-';
    *o++ = token[k];
    *o++ = '.';
    if (f - k > 1) {
        std::memcpy(o, token.data() + k + 1, f - k - 1);
        o += f - k - 1;
    } else {
        *o++ = '0';
    }
    const auto exponent = static_cast<int>(k - fracBegin + 1);
    *o++ = 'e';
    *o++ = '-';
    *o++ = '0';
    *o++ = static_cast<char>('0' + exponent);
    return static_cast<std::size_t>(o - out);
}

std::uint64_t HashRaw(const char* p, std::size_t n, VectorKind kind) {
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ (n * 0x100000001b3ull) ^ static_cast<std::uint64_t>(kind);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, p + i, n - i);
    h = (h ^ w) * 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 29);
}

}  // namespace

QuickVectorReader::QuickVectorReader() : recent_(kRecentSize) {}

bool QuickVectorReader::Read(std::string_view line, std::size_t& pos, std::size_t& end,
                             VectorKind kind, bool initialise, AppState& state,
                             std::uint32_t& id) {
    if (end >= line.size()) return false;
    const char* s = line.data();
    const std::size_t n = line.size();
    const void* ltHit = std::memchr(s + end, '<', n - end);
    if (!ltHit) return false;
    const std::size_t lt = static_cast<std::size_t>(static_cast<const char*>(ltHit) - s);
    const void* gtHit = std::memchr(s + lt, '>', n - lt);
    if (!gtHit) return false;
    const std::size_t gt = static_cast<std::size_t>(static_cast<const char*>(gtHit) - s);

    // A raw text read a moment ago as the same kind gives the same vector, the same positions,
    // and its numbers are already within the bounds.
    const std::size_t rawLength = gt + 1 - lt;
    Recent* slot = nullptr;
    if (rawLength <= sizeof(Recent::raw)) {
        slot = &recent_[HashRaw(s + lt, rawLength, kind) & (kRecentSize - 1)];
        if (!initialise && slot->kind == static_cast<std::uint8_t>(kind) &&
            slot->length == rawLength && std::memcmp(slot->raw, s + lt, rawLength) == 0) {
            id = slot->id;
            pos = lt + slot->mark;
            end = lt + slot->end;
            return true;
        }
    }

    for (std::size_t i = lt + 1; i < gt; ++i)
        if (!IsQuickChar(s[i])) return false;

    // The three tokens, found as ReadVector finds them: x after "<" up to "," or a blank; y
    // after the first "," at or after x's end, up to "," or a blank; z after the first ","
    // at or after y's end, up to ">" or a blank.
    std::size_t tokenBegin[3], tokenEnd[3];
    std::size_t mark = lt;
    for (int c = 0; c < 3; ++c) {
        if (c > 0) {
            std::size_t m = tokenEnd[c - 1];
            while (m < gt && s[m] != ',') ++m;
            if (m == gt) return false;  // the mark lies beyond this vector
            mark = m;
        }
        std::size_t i = mark + 1;
        while (i < gt && IsTab(s[i])) ++i;
        tokenBegin[c] = i;
        const char delimiter = c == 2 ? '>' : ',';
        while (i < gt && s[i] != delimiter && !IsTab(s[i])) ++i;
        if (i == tokenBegin[c]) return false;  // empty token: the general reader reads on
        tokenEnd[c] = i;
    }
    const std::size_t zEnd = tokenEnd[2];

    Vec3& min = kind == VectorKind::Vertex ? state.vertMin : state.normMin;
    Vec3& max = kind == VectorKind::Vertex ? state.vertMax : state.normMax;
    char text[3 * kMaxCanonicalNumber + 8];
    char* o = text;
    *o++ = '<';
    Vec3 values;
    bool valuesExact = true;
    for (int c = 0; c < 3; ++c) {
        const std::string_view token(s + tokenBegin[c], tokenEnd[c] - tokenBegin[c]);
        if (c > 0) {
            *o++ = ',';
            *o++ = ' ';
        }
        double v = 0;
        std::size_t written = WriteDirect(token, o, v);
        if (written == 0) {
            v = LeadingNumber(token);
            written = WriteCanonicalNumber(v, o);
            valuesExact = false;
        }
        o += written;
        double& mn = c == 0 ? min.x : c == 1 ? min.y : min.z;
        double& mx = c == 0 ? max.x : c == 1 ? max.y : max.z;
        double& out = c == 0 ? values.x : c == 1 ? values.y : values.z;
        out = v;
        if (initialise) {
            mn = mx = v;
        } else {
            if (v > mx) mx = v;
            if (v < mn) mn = v;
        }
    }
    *o++ = '>';
    id = state.pool.Intern(std::string_view(text, static_cast<std::size_t>(o - text)),
                           valuesExact ? &values : nullptr);
    if (slot) {
        slot->id = id;
        slot->kind = static_cast<std::uint8_t>(kind);
        slot->length = static_cast<std::uint8_t>(rawLength);
        slot->mark = static_cast<std::uint8_t>(mark - lt);
        slot->end = static_cast<std::uint8_t>(zEnd - lt);
        std::memcpy(slot->raw, s + lt, rawLength);
    }
    pos = mark;
    end = zEnd;
    return true;
}

}  // namespace polyknit
