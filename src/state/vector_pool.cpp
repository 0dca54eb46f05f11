#include "state/vector_pool.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>

#include "text/format.h"

namespace polyknit {

namespace {

constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr unsigned kMaxFixedDecimals = 8;
constexpr unsigned kMaxDecimals = 22;     // 10^22 is the largest exact power of ten
constexpr unsigned kMaxSignificant = 15;  // any such decimal is the shortest form of its double

std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    h ^= h >> 32;
    return h;
}

std::uint64_t HashDigits(const DecimalDigits& d, std::uint16_t format) {
    const std::uint64_t a = d.digits[0] * 0x9e3779b97f4a7c15ull;
    const std::uint64_t b = d.digits[1] * 0xc2b2ae3d27d4eb4full;
    const std::uint64_t c = d.digits[2] * 0x165667b19e3779f9ull;
    return Mix(a ^ ((b << 21) | (b >> 43)) ^ ((c << 42) | (c >> 22)) ^
               (static_cast<std::uint64_t>(format) << 3) ^ d.negative);
}

// The digits of a decimal text's numbers: each |value| x 10^decimals is within a quarter of
// its integer digits (at most 15 significant digits and 10^22), so rounding gives them back.
DecimalDigits DigitsOf(const Vec3& values, std::uint16_t format) {
    const double v[3] = {values.x, values.y, values.z};
    DecimalDigits d{};
    for (int c = 0; c < 3; ++c) {
        const double magnitude = v[c] < 0 ? -v[c] : v[c];
        d.digits[c] =
            static_cast<std::uint64_t>(magnitude * kPowersOfTen[(format >> (5 * c)) & 31u] + 0.5);
        if (v[c] < 0) d.negative |= 1u << c;
    }
    return d;
}

std::uint64_t HashKey(const Vec3& key, std::uint16_t format) {
    return HashDigits(DigitsOf(key, format), format);
}

// FNV-1a over 8-byte words, for the texts kept as they are.
std::uint64_t HashText(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, text.size() - i);
    return Mix((h ^ w) * 0x100000001b3ull);
}

// A slot: the upper half of the hash above the id. The slot index comes from those same
// bits, so growing re-sorts the slots without hashing a text or its numbers again.
std::uint64_t Slot(std::uint64_t hash, std::uint32_t id) {
    return (hash & 0xFFFFFFFF00000000ull) | id;
}

std::size_t SlotIndex(std::uint64_t hash, std::size_t mask) { return (hash >> 32) & mask; }

bool SameKey(const Vec3& a, const Vec3& b) {
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
}

// A zero of either sign is the text "0.0", which stands for +0.
double Normalised(double v) { return v == 0 ? 0.0 : v; }

// One component of a decimal text: the number and its count of decimals. Gives the
// position after it, or npos when the characters there are not of that form.
std::size_t ReadDecimalComponent(std::string_view t, std::size_t i, double& value,
                                 unsigned& decimals) {
    const std::size_t n = t.size();
    bool negative = false;
    if (i < n && t[i] == '-') {
        negative = true;
        ++i;
    }
    const auto digit = [&](std::size_t k) { return k < n && t[k] >= '0' && t[k] <= '9'; };
    std::uint64_t mantissa = 0;
    unsigned significant = 0;
    const std::size_t intBegin = i;
    while (digit(i)) {
        if (significant > 0 || t[i] != '0') {
            if (++significant > kMaxSignificant) return std::string_view::npos;
        }
        mantissa = mantissa * 10 + static_cast<unsigned>(t[i] - '0');
        ++i;
    }
    if (i == intBegin || i >= n || t[i] != '.') return std::string_view::npos;
    ++i;
    const std::size_t fracBegin = i;
    std::uint64_t fraction = mantissa;
    unsigned fractionDigits = 0;
    while (digit(i)) {
        if (++significant > kMaxSignificant) return std::string_view::npos;
        fraction = fraction * 10 + static_cast<unsigned>(t[i] - '0');
        ++fractionDigits;
        ++i;
    }
    if (i == fracBegin) return std::string_view::npos;
    const bool pointZero = fractionDigits == 1 && t[fracBegin] == '0';
    if (i < n && t[i] == 'e') {  // d.ddd e-XX: mantissa digits, exponent below zero
        if (i - intBegin != fractionDigits + 2 || i + 3 > n || t[i + 1] != '-')
            return std::string_view::npos;
        i += 2;
        unsigned exponent = 0;
        const std::size_t expBegin = i;
        while (digit(i) && i - expBegin < 3) exponent = exponent * 10 + (t[i++] - '0');
        const unsigned digits = pointZero ? 1 : 1 + fractionDigits;
        if (pointZero) fraction = mantissa;
        decimals = exponent + digits - 1;
        if (i - expBegin < 2 || decimals > kMaxDecimals) return std::string_view::npos;
        mantissa = fraction;
    } else {
        decimals = pointZero ? 0 : fractionDigits;
        if (!pointZero) mantissa = fraction;
        if (decimals > kMaxFixedDecimals) return std::string_view::npos;
    }
    value = static_cast<double>(mantissa) / kPowersOfTen[decimals];
    if (negative) value = -value;
    value = Normalised(value);
    return i;
}

// One component of a decimal text, laid out before it is written: its digits and how many
// characters it takes. The three components of a vector are laid out first and written after,
// so that their digit work runs side by side instead of each waiting for the one before.
struct Component {
    std::uint64_t mantissa;  // |v| x 10^decimals
    unsigned digits;         // of the mantissa
    unsigned decimals;
    bool negative;
    bool zero;
    unsigned length;  // characters of the text
};

Component LayOut(double v, unsigned decimals) {
    Component c{};
    c.decimals = decimals;
    c.zero = v == 0;
    if (c.zero) {
        c.length = 3;  // "0.0"
        return c;
    }
    c.negative = v < 0;
    const double magnitude = c.negative ? -v : v;
    c.mantissa = static_cast<std::uint64_t>(magnitude * kPowersOfTen[decimals] + 0.5);
    c.digits = DigitCount(c.mantissa);
    const unsigned sign = c.negative ? 1 : 0;
    if (c.digits > decimals) {  // |v| >= 1: fixed notation, "d.0" when there are no decimals
        c.length = sign + c.digits + 1 + (decimals == 0 ? 1 : 0);
    } else {  // 0 < |v| < 1: "d.ddde-XX", "d.0e-XX" for one digit
        c.length = sign + c.digits + 1 + (c.digits == 1 ? 1 : 0) + 4;
    }
    return c;
}

// Writes a laid-out component at `o`. The digits go one place to the right of where they
// belong, and those before the point (or the first one) move back over that place, leaving
// room for the point.
void WriteComponent(const Component& c, char* o) {
    if (c.zero) {
        std::memcpy(o, "0.0", 3);
        return;
    }
    if (c.negative) *o++ = '-';
    PutDigitsBefore(o + 1 + c.digits, c.mantissa);
    if (c.digits > c.decimals) {
        const unsigned whole = c.digits - c.decimals;
        for (unsigned k = 0; k < whole; ++k) o[k] = o[k + 1];
        o[whole] = '.';
        if (c.decimals == 0) o[whole + 1] = '0';
        return;
    }
    o[0] = o[1];
    o[1] = '.';
    if (c.digits == 1) {
        o[2] = '0';
        o += 3;
    } else {
        o += c.digits + 1;
    }
    const unsigned exponent = c.decimals - c.digits + 1;
    o[0] = 'e';
    o[1] = '-';
    o[2] = static_cast<char>('0' + exponent / 10);
    o[3] = static_cast<char>('0' + exponent % 10);
}

}  // namespace

bool DecimalForm(std::string_view text, Vec3& values, std::uint16_t& decimals) {
    if (text.size() < 2 || text[0] != '<') return false;
    double v[3];
    unsigned d[3];
    std::size_t i = 1;
    for (int c = 0; c < 3; ++c) {
        if (c > 0) {
            if (i + 2 > text.size() || text[i] != ',' || text[i + 1] != ' ') return false;
            i += 2;
        }
        i = ReadDecimalComponent(text, i, v[c], d[c]);
        if (i == std::string_view::npos) return false;
    }
    if (i + 1 != text.size() || text[i] != '>') return false;
    values = {v[0], v[1], v[2]};
    decimals = VectorPool::PackDecimals(d[0], d[1], d[2]);
    // The numbers must give back exactly these characters ("1.0e+00" or "-0.0", say, do not).
    char again[96];
    const std::size_t length = WriteDecimalText(values, decimals, again);
    return std::string_view(again, length) == text;
}

std::size_t WriteDecimalText(const Vec3& values, std::uint16_t decimals, char* out) {
    const Component x = LayOut(values.x, decimals & 31u);
    const Component y = LayOut(values.y, (decimals >> 5) & 31u);
    const Component z = LayOut(values.z, (decimals >> 10) & 31u);
    char* const yAt = out + 1 + x.length + 2;
    char* const zAt = yAt + y.length + 2;
    char* const end = zAt + z.length;
    out[0] = '<';
    WriteComponent(x, out + 1);
    yAt[-2] = ',';
    yAt[-1] = ' ';
    WriteComponent(y, yAt);
    zAt[-2] = ',';
    zAt[-1] = ' ';
    WriteComponent(z, zAt);
    *end = '>';
    return static_cast<std::size_t>(end + 1 - out);
}

std::uint32_t VectorPool::Intern(std::string_view text) {
    Vec3 key;
    std::uint16_t decimals = 0;
    if (DecimalForm(text, key, decimals))
        return InternKey(key, decimals, {}, HashKey(key, decimals));
    return InternKey(Vec3{}, kTextKept, text, HashText(text));
}

std::uint32_t VectorPool::InternDecimal(const Vec3& values, std::uint16_t decimals) {
    const Vec3 key{Normalised(values.x), Normalised(values.y), Normalised(values.z)};
    return InternKey(key, decimals, {}, HashKey(key, decimals));
}

std::uint64_t VectorPool::PrepareDecimal(const DecimalDigits& digits,
                                         std::uint16_t decimals) const {
    const std::uint64_t hash = HashDigits(digits, decimals);
    if (!slots_.empty()) __builtin_prefetch(&slots_[SlotIndex(hash, slots_.size() - 1)]);
    return hash;
}

std::uint32_t VectorPool::InternPrepared(const Vec3& values, std::uint16_t decimals,
                                         std::uint64_t hash) {
    const Vec3 key{Normalised(values.x), Normalised(values.y), Normalised(values.z)};
    return InternKey(key, decimals, {}, hash);
}

std::uint32_t VectorPool::Find(std::string_view text) const {
    if (slots_.empty()) return kNoId;
    Vec3 key;
    std::uint16_t decimals = 0;
    if (DecimalForm(text, key, decimals)) return FindKey(key, decimals, {}, HashKey(key, decimals));
    return FindKey(Vec3{}, kTextKept, text, HashText(text));
}

std::uint32_t VectorPool::FindKey(const Vec3& key, std::uint16_t format, std::string_view text,
                                  std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t want = Slot(hash, 0);
    for (std::size_t i = SlotIndex(hash, mask);; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == kEmptySlot) return kNoId;
        if ((slot & 0xFFFFFFFF00000000ull) != want) continue;
        const auto id = static_cast<std::uint32_t>(slot);
        if (formats_[id] != format) continue;
        if (format == kTextKept ? KeptText(id) == text : SameKey(values_[id], key)) return id;
    }
}

std::uint32_t VectorPool::InternKey(const Vec3& key, std::uint16_t format, std::string_view text,
                                    std::uint64_t hash) {
    if ((values_.size() + 1) * 4 > slots_.size() * 3) Grow();
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t want = Slot(hash, 0);
    std::size_t i = SlotIndex(hash, mask);
    for (;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == kEmptySlot) break;
        if ((slot & 0xFFFFFFFF00000000ull) != want) continue;
        const auto id = static_cast<std::uint32_t>(slot);
        if (formats_[id] != format) continue;
        if (format == kTextKept ? KeptText(id) == text : SameKey(values_[id], key)) return id;
    }
    const auto id = static_cast<std::uint32_t>(values_.size());
    if (format == kTextKept) {
        assert(text.size() <= kMaxText);  // WriteText's room
        if (keptOffsets_.empty()) keptOffsets_.push_back(0);
        keptIds_.push_back(id);
        keptArena_.append(text.data(), text.size());
        keptOffsets_.push_back(keptArena_.size());
        values_.push_back(SplitVector(text));
    } else {
        values_.push_back(key);
    }
    formats_.push_back(format);
    slots_[i] = Slot(hash, id);
    return id;
}

std::string_view VectorPool::KeptText(std::uint32_t id) const {
    const auto at = std::lower_bound(keptIds_.begin(), keptIds_.end(), id) - keptIds_.begin();
    const auto k = static_cast<std::size_t>(at);
    return {keptArena_.data() + keptOffsets_[k], keptOffsets_[k + 1] - keptOffsets_[k]};
}

char* VectorPool::WriteText(std::uint32_t id, char* out) const {
    const std::uint16_t format = formats_[id];
    if (format == kTextKept) {
        const std::string_view kept = KeptText(id);
        std::memcpy(out, kept.data(), kept.size());
        return out + kept.size();
    }
    return out + WriteDecimalText(values_[id], format, out);
}

std::string VectorPool::Text(std::uint32_t id) const {
    char buffer[kMaxText];
    return std::string(buffer, static_cast<std::size_t>(WriteText(id, buffer) - buffer));
}

void VectorPool::Grow() {
    const std::size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
    PodVector<std::uint64_t> old;
    old.swap(slots_);
    slots_.reserve(size);
    slots_.AdviseLargePages();
    slots_.assign(size, kEmptySlot);
    const std::size_t mask = size - 1;
    for (const std::uint64_t slot : old) {
        if (slot == kEmptySlot) continue;
        std::size_t i = SlotIndex(slot, mask);
        while (slots_[i] != kEmptySlot) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void VectorPool::Clear() {
    values_.release();
    formats_.release();
    slots_.release();
    keptIds_.release();
    keptOffsets_.release();
    keptArena_.release();
}

std::size_t VectorPool::MemoryBytes() const {
    return values_.capacity() * sizeof(Vec3) + formats_.capacity() * sizeof(std::uint16_t) +
           slots_.capacity() * sizeof(std::uint64_t) + keptIds_.capacity() * 4 +
           keptOffsets_.capacity() * 8 + keptArena_.capacity();
}

}  // namespace polyknit
