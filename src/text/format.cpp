#include "text/format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace polyknit {

namespace {

// A decimal number as digits with a point position: value = 0.digits x 10^point, that is
// digits[0 .. point) are the integer digits. Built from the shortest round-trip form of a
// double, so that equal doubles always give equal texts.
struct Decimal {
    bool negative = false;
    char digits[400];
    int count = 0;  // digits in use
    int point = 0;  // digits before the decimal point (may be <= 0 or > count)
};

Decimal ShortestDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0 || !std::isfinite(value)) {
        // The patterns that saturate do so before they get here; elsewhere a NaN or an
        // infinity is written like zero rather than as a text POV-Ray cannot read.
        d.digits[0] = '0';
        d.count = 1;
        d.point = 1;
        d.negative = false;
        return d;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    // buf holds d[.ddd]e(+|-)xx
    const char* p = buf;
    d.digits[d.count++] = *p++;
    if (*p == '.') {
        ++p;
        while (*p != 'e') d.digits[d.count++] = *p++;
    }
    ++p;  // 'e'
    int exponent = 0;
    std::from_chars(*p == '+' ? p + 1 : p, res.ptr, exponent);
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    d.point = exponent + 1;
    return d;
}

bool IsZero(const Decimal& d) {
    for (int i = 0; i < d.count; ++i)
        if (d.digits[i] != '0') return false;
    return true;
}

// Adds one in the last of `count` digits; true when the carry runs out of the first digit
// (all digits were 9 and are now 0).
bool AddOneCarries(char* digits, int count) {
    for (int i = count - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// Rounds to `decimals` places, halves away from zero (on the decimal digits, which for the
// shortest form is the same as rounding the value the user wrote). Afterwards the digits are
// exactly the integer digits followed by `decimals` fraction digits, point >= 1.
void RoundToPlaces(Decimal& d, int decimals) {
    if (d.point < 1) {  // shift in leading zeros so that there is one integer digit
        const int shift = 1 - d.point;
        if (shift + d.count >= static_cast<int>(sizeof d.digits)) {
            d.digits[0] = '0';
            d.count = 1;
        } else {
            std::memmove(d.digits + shift, d.digits, static_cast<std::size_t>(d.count));
            std::memset(d.digits, '0', static_cast<std::size_t>(shift));
            d.count += shift;
        }
        d.point = 1;
    }
    const int keep = d.point + decimals;
    bool roundUp = keep < d.count && d.digits[keep] >= '5';
    if (keep < d.count) d.count = keep;
    while (d.count < keep) d.digits[d.count++] = '0';
    if (roundUp && AddOneCarries(d.digits, d.count)) {  // 99.9|9 -> 100.0
        std::memmove(d.digits + 1, d.digits, static_cast<std::size_t>(d.count));
        d.digits[0] = '1';
        ++d.count;
        ++d.point;
    }
    // Drop leading zeros of the integer part, keeping one.
    int lead = 0;
    while (lead < d.point - 1 && d.digits[lead] == '0') ++lead;
    if (lead > 0) {
        std::memmove(d.digits, d.digits + lead, static_cast<std::size_t>(d.count - lead));
        d.count -= lead;
        d.point -= lead;
    }
}

// Writes the fixed form: integer digits, and when `alwaysPoint` or any decimal is shown, the
// point with at least `minDecimals` and at most `maxDecimals` decimals (trailing zeros beyond
// the minimum dropped).
std::size_t WriteFixed(double value, int minDecimals, int maxDecimals, bool alwaysPoint,
                       bool grouping, char* out) {
    Decimal d = ShortestDecimal(value);
    RoundToPlaces(d, maxDecimals);
    char* o = out;
    if (d.negative && !IsZero(d)) *o++ = '-';
    for (int i = 0; i < d.point; ++i) {
        if (grouping && i > 0 && (d.point - i) % 3 == 0) *o++ = ',';
        *o++ = d.digits[i];
    }
    int last = d.count;  // one past the last decimal shown
    while (last > d.point + minDecimals && d.digits[last - 1] == '0') --last;
    if (alwaysPoint || last > d.point) *o++ = '.';
    for (int i = d.point; i < last; ++i) *o++ = d.digits[i];
    return static_cast<std::size_t>(o - out);
}

// Scientific notation: one non-zero digit, the point, one to `maxDecimals` decimals (rounded
// half away from zero on the shortest digits, trailing zeros dropped), the exponent with its
// sign and at least two digits: "0.0#######e+00" for eight decimals.
std::size_t WriteScientific(double value, int maxDecimals, char* out) {
    Decimal d = ShortestDecimal(value);
    char* o = out;
    if (IsZero(d)) {
        std::memcpy(o, "0.0e+00", 7);
        return 7;
    }
    int exponent = d.point - 1;
    const int keep = 1 + maxDecimals;  // significant digits
    if (d.count > keep) {
        const bool roundUp = d.digits[keep] >= '5';
        d.count = keep;
        if (roundUp && AddOneCarries(d.digits, keep)) {  // 9.99999999|9 -> 1.0, one decade up
            d.digits[0] = '1';
            d.count = 1;
            ++exponent;
        }
    }
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    if (d.negative) *o++ = '-';
    *o++ = d.digits[0];
    *o++ = '.';
    if (d.count == 1) {
        *o++ = '0';
    } else {
        for (int i = 1; i < d.count; ++i) *o++ = d.digits[i];
    }
    *o++ = 'e';
    *o++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *o++ = '0';
    o = std::to_chars(o, o + 8, magnitude).ptr;
    return static_cast<std::size_t>(o - out);
}

// From this magnitude on, numbers are written in scientific notation: their fixed form would
// run to as many as 309 digits, and POV-Ray reads no token longer than 256 characters.
constexpr double kScientificFrom = 1e21;  // exactly representable

// A non-finite value as the largest finite double of its sign (of its sign bit for a NaN).
double Saturated(double value) {
    if (std::isfinite(value)) return value;
    const double largest = std::numeric_limits<double>::max();
    return std::signbit(value) ? -largest : largest;
}

// Room for a fixed text of any double: 309 integer digits, their group separators, the sign,
// the point and the decimals.
constexpr std::size_t kMaxFixedText = 512;

std::string Fixed(double value, int minDecimals, int maxDecimals, bool alwaysPoint, bool grouping) {
    char buf[kMaxFixedText];
    return {buf, WriteFixed(value, minDecimals, maxDecimals, alwaysPoint, grouping, buf)};
}

}  // namespace

std::size_t WriteCanonicalNumber(double value, char* out) {
    const double magnitude = std::fabs(value);
    if (magnitude > 0 && magnitude < 1) return WriteScientific(value, 8, out);
    // Also an infinity, which the reading never gives (it saturates), but which must not
    // turn into a zero.
    if (magnitude >= kScientificFrom) return WriteScientific(Saturated(value), 8, out);
    return WriteFixed(value, 1, 8, true, false, out);
}

std::string CanonicalNumber(double value) {
    char buf[kMaxCanonicalNumber];
    return {buf, WriteCanonicalNumber(value, buf)};
}

std::string CanonicalVector(double x, double y, double z) {
    char buf[3 * kMaxCanonicalNumber + 8];
    char* o = buf;
    *o++ = '<';
    o += WriteCanonicalNumber(x, o);
    *o++ = ',';
    *o++ = ' ';
    o += WriteCanonicalNumber(y, o);
    *o++ = ',';
    *o++ = ' ';
    o += WriteCanonicalNumber(z, o);
    *o++ = '>';
    return {buf, static_cast<std::size_t>(o - buf)};
}

std::string FormatValue(double value, std::string_view pattern) {
    if (pattern == "0.0#######") return Fixed(value, 1, 8, true, false);
    if (pattern == "0.0#######e+00") {
        char buf[64];
        return {buf, WriteScientific(value, 8, buf)};
    }
    if (pattern == "0.####") {
        // A huge or non-finite value in scientific notation with up to four decimals, saturated
        // to the largest double: never a text POV-Ray cannot read, never "0.".
        if (!(std::fabs(value) < kScientificFrom)) {
            char buf[64];
            return {buf, WriteScientific(Saturated(value), 4, buf)};
        }
        return Fixed(value, 0, 4, true, false);
    }
    if (pattern == "#,0") return Fixed(value, 0, 0, false, true);
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on literal + string + literal.
    std::string out;
    if (pattern == "#,0 bytes" || pattern == "#,0 bytes ") {
        out = Fixed(value, 0, 0, false, true);
        out.append(pattern.substr(3));
        return out;
    }
    if (pattern == "0%") {
        out = Fixed(value * 100, 0, 0, false, false);
        out.push_back('%');
        return out;
    }
    if (pattern == "(0.0%)" || pattern == " (0.0%)") {
        out.assign(pattern.substr(0, pattern.size() - 5));
        out.append(Fixed(value * 100, 1, 1, true, false));
        out.append("%)");
        return out;
    }
    if (pattern == "000") {
        std::string digits = Fixed(value, 0, 0, false, false);
        const bool negative = !digits.empty() && digits[0] == '-';
        if (negative) digits.erase(0, 1);
        if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
        if (negative) digits.insert(0, 1, '-');
        return digits;
    }
    throw std::invalid_argument("unknown pattern: " + std::string(pattern));
}

std::string FormatShare(std::int64_t part, std::int64_t whole, std::string_view pattern) {
    if (pattern != "(0.0%)" && pattern != " (0.0%)")
        throw std::invalid_argument("unknown share pattern: " + std::string(pattern));
    if (whole <= 0) throw std::invalid_argument("a share needs a whole above 0");
    // Tenths of a percent: part * 1000 / whole, rounded half away from zero by comparing twice
    // the remainder with the whole. 128 bits hold part * 1000 for any 64-bit part.
    __extension__ typedef unsigned __int128 Wide;
    const bool negative = part < 0;
    // The magnitude of the part, also of the most negative one.
    const Wide magnitude = negative ? Wide{0} - static_cast<Wide>(part) : static_cast<Wide>(part);
    const auto w = static_cast<Wide>(whole);
    Wide tenths = magnitude * 1000 / w;
    if (2 * (magnitude * 1000 % w) >= w) ++tenths;
    // Digits from the right: the tenth, the point, the whole percent (at least "0").
    char buf[48];
    char* p = buf + sizeof buf;
    *--p = static_cast<char>('0' + static_cast<int>(tenths % 10));
    *--p = '.';
    Wide percent = tenths / 10;
    do {
        *--p = static_cast<char>('0' + static_cast<int>(percent % 10));
        percent /= 10;
    } while (percent != 0);
    if (negative && tenths != 0) *--p = '-';
    std::string out(pattern.substr(0, pattern.size() - 5));
    out.append(p, static_cast<std::size_t>(buf + sizeof buf - p));
    out.append("%)");
    return out;
}

std::string FormatElapsed(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    auto whole = static_cast<std::int64_t>(std::floor(seconds + 0.5));
    whole %= 86400;  // the pattern shows a time of day
    const auto h = whole / 3600;
    const auto m = (whole / 60) % 60;
    const auto s = whole % 60;
    return std::to_string(h) + "h " + std::to_string(m) + "m " + std::to_string(s) + "s";
}

std::string FormatDate(int year, int month, int day) {
    char buf[16];
    auto two = [](char* o, int v) {
        o[0] = static_cast<char>('0' + (v / 10) % 10);
        o[1] = static_cast<char>('0' + v % 10);
    };
    two(buf, month);
    buf[2] = '/';
    two(buf + 3, day);
    buf[5] = '/';
    auto res = std::to_chars(buf + 6, buf + sizeof buf, year);
    // Years below 1000 keep four digits.
    std::string out(buf, res.ptr);
    while (out.size() < 10) out.insert(6, 1, '0');
    return out;
}

std::string PlainNumber(std::int64_t value) { return std::to_string(value); }

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

double LeadingNumber(std::string_view text) {
    // Blanks, tabs and line feeds are ignored wherever they stand.
    std::string compact;
    if (text.find_first_of(" \t\n") != std::string_view::npos) {
        compact.reserve(text.size());
        for (char c : text)
            if (c != ' ' && c != '\t' && c != '\n') compact += c;
        text = compact;
    }
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t numberStart = i;
    std::size_t intDigits = 0, fracDigits = 0, leadingZeros = 0, fracLeadingZeros = 0;
    bool significant = false;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        if (!significant && text[i] == '0') ++leadingZeros; else significant = true;
        ++intDigits;
        ++i;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            if (!significant && text[i] == '0') ++fracLeadingZeros; else significant = true;
            ++fracDigits;
            ++i;
        }
    }
    if (intDigits + fracDigits == 0) return 0;
    std::int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            ++j;
        }
        if (j < n && text[j] >= '0' && text[j] <= '9') {
            while (j < n && text[j] >= '0' && text[j] <= '9') {
                if (exponent < 100000000) exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            if (expNegative) exponent = -exponent;
            i = j;
        }
    }
    double value = 0;
    const auto res = std::from_chars(text.data() + numberStart, text.data() + i, value,
                                     std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        if (!significant) {
            value = 0;
        } else {
            // Decimal exponent of the first significant digit decides overflow or underflow.
            const std::int64_t magnitude =
                (intDigits > leadingZeros ? static_cast<std::int64_t>(intDigits - leadingZeros) - 1
                                          : -static_cast<std::int64_t>(fracLeadingZeros) - 1) +
                exponent;
            value = magnitude > 0 ? std::numeric_limits<double>::max() : 0.0;
        }
    } else if (res.ec != std::errc()) {
        value = 0;
    }
    return negative ? -value : value;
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
