#include "text/number_codec.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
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
    auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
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

}  // namespace

std::size_t WriteRoundedFixed(double value, int minDecimals, int maxDecimals, bool alwaysPoint,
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

std::size_t WriteRoundedScientific(double value, int maxDecimals, char* out) {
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
    o = PutDigits(o, static_cast<std::uint64_t>(magnitude));
    return static_cast<std::size_t>(o - out);
}

double Saturated(double value) {
    if (std::isfinite(value)) return value;
    const double largest = std::numeric_limits<double>::max();
    return std::signbit(value) ? -largest : largest;
}

std::size_t WriteCanonicalNumber(double value, char* out) {
    const double magnitude = std::fabs(value);
    if (magnitude > 0 && magnitude < 1) return WriteRoundedScientific(value, 8, out);
    // Also an infinity, which the reading never gives (it saturates), but which must not
    // turn into a zero.
    if (magnitude >= kScientificFrom) return WriteRoundedScientific(Saturated(value), 8, out);
    return WriteRoundedFixed(value, 1, 8, true, false, out);
}

bool CanonicalDecimal(double value, std::uint64_t& digits, unsigned& decimals) {
    const double magnitude = std::fabs(value);
    if (magnitude == 0 || std::isnan(value)) {  // "0.0", whatever the sign, as is a NaN
        digits = 0;
        decimals = 0;
        return true;
    }
    if (!(magnitude < kScientificFrom)) return false;
    // The shortest round-trip digits as ShortestDecimal takes them: d[.ddd]e(+|-)xx, at most
    // 17 digits, as one integer of `count` digits with the first at 10^exponent.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const char* p = buffer;
    std::uint64_t d = static_cast<unsigned>(*p++ - '0');
    int count = 1;
    if (*p == '.') {
        for (++p; *p != 'e'; ++p, ++count) d = d * 10 + static_cast<unsigned>(*p - '0');
    }
    ++p;  // 'e'
    const bool below = *p++ == '-';
    int exponent = 0;
    for (; p < written.ptr; ++p) exponent = exponent * 10 + (*p - '0');
    if (below) exponent = -exponent;
    while (count > 1 && d % 10 == 0) {
        d /= 10;
        --count;
    }
    // Drops the last `drop` digits, rounding half away from zero on the first one dropped (as
    // RoundToPlaces and WriteRoundedScientific round the digits).
    const auto roundOff = [&](int drop) {
        const std::uint64_t unit = kPowersOfTen.integer[drop - 1];
        const bool up = d / unit % 10 >= 5;
        d = d / (unit * 10) + (up ? 1 : 0);
        count -= drop;
    };
    if (exponent >= 0) {
        // Fixed: rounded to 8 decimals, trailing zeros dropped ("d.0" for none).
        if (exponent + 1 > static_cast<int>(kMaxPlainSignificant)) return false;
        int places = count - 1 - exponent;
        if (places < 0) {  // integer digits stripped of their trailing zeros
            d *= kPowersOfTen.integer[-places];
            places = 0;
        } else if (places > 8) {
            roundOff(places - 8);
            places = 8;
            while (places > 0 && d % 10 == 0) {
                d /= 10;
                --places;
            }
        }
        if (DigitCount(d) > kMaxPlainSignificant) return false;
        digits = d;
        decimals = static_cast<unsigned>(places);
        return true;
    }
    // Scientific below 1: nine significant digits at most, trailing zeros dropped.
    if (count > 9) {
        roundOff(count - 9);
        if (d == kPowersOfTen.integer[9]) {  // 9.99999999|9e-XX -> 1.0e-(XX-1)
            d = 1;
            count = 1;
            if (++exponent == 0) return false;  // "1.0e+00"
        }
    }
    while (count > 1 && d % 10 == 0) {
        d /= 10;
        --count;
    }
    const int places = count - 1 - exponent;
    if (places > static_cast<int>(kMaxExactPowerOfTen)) return false;
    digits = d;
    decimals = static_cast<unsigned>(places);
    return true;
}

std::string CanonicalNumber(double value) {
    char buf[kMaxCanonicalNumber];
    return {buf, WriteCanonicalNumber(value, buf)};
}

std::size_t WriteCanonicalVector(double x, double y, double z, char* out) {
    char* o = out;
    *o++ = '<';
    o += WriteCanonicalNumber(x, o);
    *o++ = ',';
    *o++ = ' ';
    o += WriteCanonicalNumber(y, o);
    *o++ = ',';
    *o++ = ' ';
    o += WriteCanonicalNumber(z, o);
    *o++ = '>';
    return static_cast<std::size_t>(o - out);
}

std::string CanonicalVector(double x, double y, double z) {
    char buf[kMaxCanonicalVector];
    return {buf, WriteCanonicalVector(x, y, z, buf)};
}

}  // namespace polyknit
