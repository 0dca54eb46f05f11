#include "text/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace polyknit {

namespace {

std::string Fixed(double value, int minDecimals, int maxDecimals, bool alwaysPoint, bool grouping) {
    char buf[kMaxFixedText];
    return {buf, WriteRoundedFixed(value, minDecimals, maxDecimals, alwaysPoint, grouping, buf)};
}

std::string Scientific(double value, int maxDecimals) {
    char buf[kMaxScientificText];
    return {buf, WriteRoundedScientific(value, maxDecimals, buf)};
}

}  // namespace

std::string FormatValue(double value, std::string_view pattern) {
    if (pattern == "0.0#######") return Fixed(value, 1, 8, true, false);
    if (pattern == "0.0#######e+00") return Scientific(value, 8);
    if (pattern == "0.####") {
        // A huge or non-finite value in scientific notation with up to four decimals, saturated
        // to the largest double: never a text POV-Ray cannot read, never "0.".
        if (!(std::fabs(value) < kScientificFrom)) return Scientific(Saturated(value), 4);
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
        if (!std::signbit(value) && value < 1e15 && value == std::floor(value)) {
            // A count (a mesh's number in its name): its digits, at least three.
            char buffer[24];
            const std::size_t length = static_cast<std::size_t>(
                PutDigits(buffer, static_cast<std::uint64_t>(value)) - buffer);
            out.assign(length < 3 ? 3 - length : 0, '0');
            out.append(buffer, length);
            return out;
        }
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
    return PlainNumber(h) + "h " + PlainNumber(m) + "m " + PlainNumber(s) + "s";
}

std::string FormatDate(int year, int month, int day) {
    char buf[32];
    auto two = [](char* o, int v) {
        o[0] = static_cast<char>('0' + (v / 10) % 10);
        o[1] = static_cast<char>('0' + v % 10);
    };
    two(buf, month);
    buf[2] = '/';
    two(buf + 3, day);
    buf[5] = '/';
    char* const end = PutInteger(buf + 6, year);
    // Years below 1000 keep four digits.
    std::string out(buf, end);
    while (out.size() < 10) out.insert(6, 1, '0');
    return out;
}

std::string PlainNumber(std::int64_t value) {
    char buf[24];
    return {buf, PutInteger(buf, value)};
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

double LeadingNumber(std::string_view text) {
    // Blanks, tabs and line feeds are ignored wherever they stand (looked for by a plain loop:
    // find_first_of searches the set once per character).
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    std::string compact;
    if (std::any_of(text.begin(), text.end(), blank)) {
        compact.reserve(text.size());
        for (char c : text)
            if (!blank(c)) compact += c;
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
        if (!significant && text[i] == '0')
            ++leadingZeros;
        else
            significant = true;
        ++intDigits;
        ++i;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            if (!significant && text[i] == '0')
                ++fracLeadingZeros;
            else
                significant = true;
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
    constexpr auto npos = std::string_view::npos;
    Vec3 v;
    double* const components[3] = {&v.x, &v.y, &v.z};
    std::size_t a = text.find('<');
    a = a == npos ? 0 : a + 1;
    for (int c = 0; c < 3; ++c) {
        if (c > 0) {  // the next number starts after the blank that follows the ","
            a = text.find(' ', a);
            if (a == npos) return v;
            ++a;
        }
        const std::size_t b = text.find(c == 2 ? '>' : ',', a);
        *components[c] = LeadingNumber(text.substr(a, b == npos ? npos : b - a));
        if (b == npos) return v;
        a = b;
    }
    return v;
}

}  // namespace polyknit
