// Formatting patterns and the leading-number rule: every number, date and time the program
// shows is made here from the number codec's writers (number_codec.h, which also writes the
// canonical number texts of the output), and every number it reads in general goes through
// LeadingNumber. Nothing here depends on the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/number_codec.h"
#include "text/vec3.h"

namespace polyknit {

// Renders `value` by one of the program's number patterns:
//   "0.0#######", "0.0#######e+00", "0.####", "#,0", "#,0 bytes", "#,0 bytes ", "0%",
//   "(0.0%)", " (0.0%)", "000".
// Rounding is half away from zero, applied to the shortest round-trip decimal form of the
// double. "0.####" writes a value of magnitude 1e21 or more, and a non-finite one saturated to
// the largest double of its sign, in scientific notation with up to four decimals
// ("1.7977e+308"). Throws std::invalid_argument for any other pattern.
std::string FormatValue(double value, std::string_view pattern);

// The share part / whole in the pattern "(0.0%)" or " (0.0%)", rounded half away from zero
// from the exact ratio of the two counts (123 of 240 is "(51.3%)"), not from a quotient of
// doubles that may fall just below a half. Throws std::invalid_argument for another pattern
// or a whole that is not above 0.
std::string FormatShare(std::int64_t part, std::int64_t whole, std::string_view pattern);

// The elapsed-time pattern "h\h n\m s\s": whole seconds (rounded, never negative) shown as
// hours, minutes and seconds of the time of day, e.g. 3725 -> "1h 2m 5s".
std::string FormatElapsed(double seconds);

// The date pattern "mm/dd/yyyy".
std::string FormatDate(int year, int month, int day);

// Plain conversion of a whole number: its digits, "-" in front when negative, no grouping.
std::string PlainNumber(std::int64_t value);

// Upper-casing: a..z become A..Z, every other character stays.
std::string UpperCase(std::string_view text);

// The leading-number rule: blanks, tabs and line feeds are ignored; an optional sign, digits
// with at most one point, an optional exponent; reading stops at the first character that
// does not fit. No digit gives 0. A value beyond the range of a double saturates to the
// largest finite double of its sign; one too small to represent gives 0.
double LeadingNumber(std::string_view text);

// The three numbers of a canonical vector text ("<x, y, z>"), each by LeadingNumber.
Vec3 SplitVector(std::string_view text);

}  // namespace polyknit
