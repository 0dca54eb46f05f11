// The canonical number codec: the one place where numbers become scene text and plain
// decimals become numbers.
//
// - The general writers: the shortest round-trip digits of a double, rounded half away from
//   zero, in fixed or scientific notation (WriteRoundedFixed, WriteRoundedScientific), and the
//   canonical form built on them (WriteCanonicalNumber).
// - The fast path: the plain decimals exporters write are read in one pass
//   (ParsePlainDecimal); when their digits are exactly the shortest form of their double, the
//   value is one exact division (ClingerFastPath) and the canonical text is those digits as
//   they stand (LayOutDecimal, PutDecimal), the same characters WriteCanonicalNumber writes.
// - The digit helpers and the one table of powers of ten.
// Nothing here depends on the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace polyknit {

// ---- powers of ten ------------------------------------------------------------------------

// 10^0 .. 10^22 as doubles, each exact (10^22 = 2^22 x 5^22 with 5^22 < 2^53; 10^23 is not),
// and 10^0 .. 10^19 as 64-bit integers.
struct PowersOfTenTable {
    double exact[23];
    std::uint64_t integer[20];
};

constexpr PowersOfTenTable MakePowersOfTen() {
    PowersOfTenTable table{};
    table.exact[0] = 1;
    table.integer[0] = 1;
    for (int k = 1; k < 23; ++k) table.exact[k] = table.exact[k - 1] * 10;  // exact products
    for (int k = 1; k < 20; ++k) table.integer[k] = table.integer[k - 1] * 10;
    return table;
}

inline constexpr PowersOfTenTable kPowersOfTen = MakePowersOfTen();
inline constexpr unsigned kMaxExactPowerOfTen = 22;
static_assert(kPowersOfTen.exact[kMaxExactPowerOfTen] == 1e22);
static_assert(kPowersOfTen.integer[19] == 10000000000000000000ull);

// ---- the exact-division fast path ---------------------------------------------------------

// Digits below this are exact doubles.
inline constexpr std::uint64_t kMaxFastPathDigits = std::uint64_t{1} << 53;

// digits / 10^decimals, correctly rounded, by one division. Exact when the mantissa < 2^53 and
// the power of ten <= 10^22, as in Clinger's fast path: both operands are then exact doubles
// and the division rounds the exact quotient once, which is the double from_chars gives.
inline double ClingerFastPath(std::uint64_t digits, unsigned decimals) {
    return static_cast<double>(digits) / kPowersOfTen.exact[decimals];
}

// The digits back from a magnitude that ClingerFastPath made of at most 15 significant
// digits: magnitude x 10^decimals lies within a quarter of them (two roundings of 2^-53 each
// on a number below 10^15), so rounding to the nearest integer gives them exactly.
inline std::uint64_t ExactDigits(double magnitude, unsigned decimals) {
    return static_cast<std::uint64_t>(magnitude * kPowersOfTen.exact[decimals] + 0.5);
}

// ---- digit helpers ------------------------------------------------------------------------

// The four digits of every number below 10000 ("0000" to "9999") and room to read past the
// last; the last two of entry v < 100 are v's two digits.
struct DigitQuads {
    char digits[4 * 10000 + 4];
};

constexpr DigitQuads MakeDigitQuads() {
    DigitQuads table{};
    for (int v = 0; v < 10000; ++v) {
        table.digits[4 * v] = static_cast<char>('0' + v / 1000);
        table.digits[4 * v + 1] = static_cast<char>('0' + v / 100 % 10);
        table.digits[4 * v + 2] = static_cast<char>('0' + v / 10 % 10);
        table.digits[4 * v + 3] = static_cast<char>('0' + v % 10);
    }
    return table;
}

inline constexpr DigitQuads kDigitQuads = MakeDigitQuads();

// The two digits of v < 100.
inline const char* DigitPair(unsigned v) { return kDigitQuads.digits + 4 * v + 2; }

// The count of decimal digits of `value` (1 for 0).
inline unsigned DigitCount(std::uint64_t value) {
    // From the bit length: log10(2) ~ 1233 / 4096.
    const auto bits = static_cast<unsigned>(64 - __builtin_clzll(value | 1));
    const unsigned guess = (bits * 1233) >> 12;
    return guess - ((value | 1) < kPowersOfTen.integer[guess] ? 1 : 0) + 1;
}

// The count of decimal digits of a 32-bit value, quicker than DigitCount for small ones.
inline unsigned DigitCount32(std::uint32_t value) {
    const auto below10000 = [](std::uint32_t v) -> unsigned {
        return v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1;
    };
    if (value < 10000) return below10000(value);
    if (value < 100000000) return 4 + below10000(value / 10000);
    return DigitCount(value);
}

// Writes the decimal digits of `value` so that they end just before `end`, two at a time
// from the right, and gives where they begin.
inline char* PutDigitsBefore(char* end, std::uint64_t value) {
    char* p = end;
    while (value >= (std::uint64_t{1} << 32)) {  // 64-bit steps only while needed
        const char* pair = DigitPair(static_cast<unsigned>(value % 100));
        value /= 100;
        *--p = pair[1];
        *--p = pair[0];
    }
    auto small = static_cast<std::uint32_t>(value);
    while (small >= 100) {
        const char* pair = DigitPair(small % 100);
        small /= 100;
        *--p = pair[1];
        *--p = pair[0];
    }
    if (small >= 10) {
        *--p = DigitPair(small)[1];
        *--p = DigitPair(small)[0];
    } else {
        *--p = static_cast<char>('0' + small);
    }
    return p;
}

// Writes the plain decimal digits of `value` at `out` (room for 20) and gives their end.
inline char* PutDigits(char* out, std::uint64_t value) {
    char* end = out + DigitCount(value);
    PutDigitsBefore(end, value);
    return end;
}

// Writes the plain decimal digits of `value`, "-" in front when negative, at `out` (room for
// 20) and gives their end.
inline char* PutInteger(char* out, std::int64_t value) {
    auto magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = std::uint64_t{0} - magnitude;
    }
    return PutDigits(out, magnitude);
}

// Writes the `length` (DigitCount32) digits of `value` at `o`. Four characters go down at a
// time, so up to three past the digits are overwritten: the caller has room there.
inline void PutDigits32(char* o, std::uint32_t value, unsigned length) {
    if (length <= 4) {
        std::memcpy(o, kDigitQuads.digits + 4 * value + 4 - length, 4);
    } else if (length <= 8) {
        const std::uint32_t high = value / 10000;
        std::memcpy(o, kDigitQuads.digits + 4 * high + 8 - length, 4);
        std::memcpy(o + length - 4, kDigitQuads.digits + 4 * (value % 10000), 4);
    } else {
        PutDigitsBefore(o + length, value);
    }
}

// ---- plain decimals: reading ---------------------------------------------------------------

// A plain decimal as ParsePlainDecimal reads it: |value| = digits / 10^decimals.
struct PlainDecimal {
    double value;          // -0.0 for a zero written with "-"
    std::uint64_t digits;  // without sign, leading zeros and trailing zeros of the decimals
    unsigned decimals;     // the decimals without their trailing zeros
    bool negative;         // below zero (a zero is not, whatever its sign)
};

// The most significant digits and decimals a plain decimal may have for the fast path: within
// them its digits are exactly the shortest form of its double and need no rounding in the
// canonical form ("0.0#######").
inline constexpr unsigned kMaxPlainSignificant = 15;
inline constexpr unsigned kMaxPlainDecimals = 8;

// Reads the plain decimal [+-]digits[.digits] (at least one digit) that starts at `p` in one
// pass and gives the position just after it, or nullptr when it is not one or is beyond the
// fast path: more than kMaxPlainSignificant significant digits or kMaxPlainDecimals decimals
// once trailing zeros are dropped, or more than 19 digits written. Within those limits the
// value is ClingerFastPath(digits, decimals). Reading stops at the first character that is
// no digit and no point after the digits, without a bound: the text must end in such a
// character (a ">", say). Reading past an expected end is the caller's to check.
inline const char* ParsePlainDecimal(const char* p, PlainDecimal& out) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    const char* const intBegin = p;
    std::uint64_t digits = 0;
    while (isDigit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    const char* const intEnd = p;
    const char* fracBegin = p;
    const char* fracEnd = p;
    if (*p == '.') {
        fracBegin = ++p;
        // At most 19 digits in all keep the digits exact; longer texts go the general way.
        while (isDigit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        fracEnd = p;
        if (fracEnd - intBegin > 20) return nullptr;
        while (fracEnd > fracBegin && fracEnd[-1] == '0') {  // trailing zeros
            --fracEnd;
            digits /= 10;
        }
    } else if (intEnd - intBegin > 19) {
        return nullptr;
    }
    if (intEnd == intBegin && p == fracBegin) return nullptr;  // no digit
    const auto decimals = static_cast<unsigned>(fracEnd - fracBegin);
    if (decimals > kMaxPlainDecimals) return nullptr;
    const char* a = intBegin;
    while (a < intEnd && *a == '0') ++a;  // leading zeros
    if (a<intEnd&& static_cast<unsigned>(intEnd - a) + decimals> kMaxPlainSignificant)
        return nullptr;
    const double magnitude = ClingerFastPath(digits, decimals);
    out.value = negative ? -magnitude : magnitude;
    out.digits = digits;
    out.decimals = decimals;
    out.negative = negative && digits != 0;
    return p;
}

// ---- decimals known exactly from their digits: writing -------------------------------------

// The canonical text of digits / 10^decimals, laid out before it is written: its digit count
// and length. A caller with several numbers lays them all out first and writes them after, so
// that their digit work runs side by side instead of each waiting for the one before.
struct DecimalLayout {
    std::uint64_t digits;
    unsigned digitCount;
    unsigned decimals;
    bool negative;
    unsigned length;  // characters of the text
};

// Lays out the canonical text of (negative ? -1 : 1) x digits / 10^decimals: fixed for 1 or
// more ("d.0" when there are no decimals), "d.ddde-XX" below 1, "0.0" for no digits. It is the
// text WriteCanonicalNumber writes for that number when the digits have at most 15
// significant digits, the last decimal is not 0, and there are at most 8 decimals for a
// number of 1 or more and at most 9 digits and 99 decimals below.
inline DecimalLayout LayOutDecimal(std::uint64_t digits, unsigned decimals, bool negative) {
    DecimalLayout l{};
    l.digits = digits;
    l.decimals = decimals;
    if (digits == 0) {
        l.length = 3;  // "0.0"
        return l;
    }
    l.negative = negative;
    l.digitCount = DigitCount(digits);
    const unsigned sign = negative ? 1 : 0;
    if (l.digitCount > decimals) {  // >= 1: fixed notation, "d.0" when there are no decimals
        l.length = sign + l.digitCount + 1 + (decimals == 0 ? 1 : 0);
    } else {  // below 1: "d.ddde-XX", "d.0e-XX" for one digit
        l.length = sign + l.digitCount + 1 + (l.digitCount == 1 ? 1 : 0) + 4;
    }
    return l;
}

// Writes a laid-out text at `o` (its length characters). The digits go one place to the right
// of where they belong, and those before the point (or the first one) move back over that
// place, leaving room for the point.
inline void PutDecimal(const DecimalLayout& l, char* o) {
    if (l.digits == 0) {
        std::memcpy(o, "0.0", 3);
        return;
    }
    if (l.negative) *o++ = '-';
    PutDigitsBefore(o + 1 + l.digitCount, l.digits);
    if (l.digitCount > l.decimals) {
        const unsigned whole = l.digitCount - l.decimals;
        for (unsigned k = 0; k < whole; ++k) o[k] = o[k + 1];
        o[whole] = '.';
        if (l.decimals == 0) o[whole + 1] = '0';
        return;
    }
    o[0] = o[1];
    o[1] = '.';
    if (l.digitCount == 1) {
        o[2] = '0';
        o += 3;
    } else {
        o += l.digitCount + 1;
    }
    const unsigned exponent = l.decimals - l.digitCount + 1;
    o[0] = 'e';
    o[1] = '-';
    o[2] = DigitPair(exponent)[0];
    o[3] = DigitPair(exponent)[1];
}

// LayOutDecimal and PutDecimal in one: writes the text at `out` and gives its length.
inline std::size_t WriteDecimal(std::uint64_t digits, unsigned decimals, bool negative, char* out) {
    const DecimalLayout l = LayOutDecimal(digits, decimals, negative);
    PutDecimal(l, out);
    return l.length;
}

// ---- the general writers ------------------------------------------------------------------

// From this magnitude on, numbers are written in scientific notation: their fixed form would
// run to as many as 309 digits, and POV-Ray reads no token longer than 256 characters.
inline constexpr double kScientificFrom = 1e21;  // exactly representable

// A non-finite value as the largest finite double of its sign (of its sign bit for a NaN).
double Saturated(double value);

// Room for a fixed text of any double: 309 integer digits, their group separators, the sign,
// the point and the decimals.
inline constexpr std::size_t kMaxFixedText = 512;
// Room for a scientific text.
inline constexpr std::size_t kMaxScientificText = 64;

// `value` in fixed notation from its shortest round-trip digits, rounded half away from zero
// to `maxDecimals` places: the integer digits (grouped by "," in threes when `grouping`),
// and when `alwaysPoint` or any decimal is shown, the point with at least `minDecimals`
// decimals and no trailing zeros beyond them; "-" only when a digit shown is not 0. A NaN or
// an infinity is written as 0. Writes at most kMaxFixedText characters and gives how many.
std::size_t WriteRoundedFixed(double value, int minDecimals, int maxDecimals, bool alwaysPoint,
                              bool grouping, char* out);

// `value` in scientific notation from its shortest round-trip digits: one non-zero digit, the
// point, one to `maxDecimals` decimals (rounded half away from zero, trailing zeros dropped),
// the exponent with its sign and at least two digits: "0.0#######e+00" for eight decimals.
// Zero, a NaN and an infinity are "0.0e+00". Writes at most kMaxScientificText characters.
std::size_t WriteRoundedScientific(double value, int maxDecimals, char* out);

// ---- the canonical form --------------------------------------------------------------------

// The canonical number text of `value`: scientific ("0.0#######e+00") when 0 < |v| < 1 or
// |v| >= 1e21 (an infinity as the largest double of its sign: "1.79769313e+308"), fixed
// ("0.0#######") otherwise; negative zero is written 0.0. Writes at most kMaxCanonicalNumber
// characters to `out` and gives how many: the longest fixed texts are those of 21 integer
// digits ("-999999999999999900000.0", 24 characters).
inline constexpr std::size_t kMaxCanonicalNumber = 32;
std::size_t WriteCanonicalNumber(double value, char* out);
std::string CanonicalNumber(double value);

// The canonical text of `value` (WriteCanonicalNumber) as a component of a decimal text (see
// VectorPool), found from the shortest round-trip digits without writing it: |value|'s canonical
// text stands for digits / 10^decimals (below 1 its exponent's places counted in the decimals),
// LayOutDecimal(digits, decimals, value < 0) writes exactly that text, and ClingerFastPath reads
// it back. False where the canonical text is of no such form: more than kMaxPlainSignificant
// significant digits, more than kMaxExactPowerOfTen decimals, a positive exponent (from 1e21 on,
// and just below 1 where the digits round up to "1.0e+00"), an infinity. A NaN is "0.0", as
// WriteCanonicalNumber writes it.
bool CanonicalDecimal(double value, std::uint64_t& digits, unsigned& decimals);

// Room for the longest canonical vector text "<x, y, z>".
inline constexpr std::size_t kMaxCanonicalVector = 3 * kMaxCanonicalNumber + 8;

// "<x, y, z>" with each component's canonical number text: written at `out` (room for
// kMaxCanonicalVector characters) with its length given, or as a string.
std::size_t WriteCanonicalVector(double x, double y, double z, char* out);
std::string CanonicalVector(double x, double y, double z);

}  // namespace polyknit
