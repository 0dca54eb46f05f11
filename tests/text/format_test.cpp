/*
 * Pins down the exact characters and doubles that the text functions give for numbers, shares,
 * times, dates and vectors. The two large tables, for FormatValue and LeadingNumber, are
 * parameterized tests: a case struct is the parameter of a fixture, one TEST_P body checks a
 * single case, and the instantiation below it supplies the rows. The other tests call the
 * functions directly. Comparisons are exact, with no tolerance, so a change of one digit, sign or
 * space in a result fails.
 */
#include "text/format.h"

#include <gtest/gtest.h>

#include <limits>

namespace polyknit {
namespace {

struct PatternCase {
    double value;
    const char* pattern;
    const char* text;
};

// Empty on purpose: it only ties the parameter type to the suite name that TEST_P and the
// instantiation share.
class FormatValueTest : public testing::TestWithParam<PatternCase> {};

TEST_P(FormatValueTest, RendersThePattern) {
    const auto& c = GetParam();
    EXPECT_EQ(FormatValue(c.value, c.pattern), c.text) << c.value << " with " << c.pattern;
}

// The rows fix these rules. "0.0#######" keeps one to eight decimals, while "0.####" keeps up to
// four and leaves its point even when none remain, as in "3.". A value that rounds to zero loses
// its minus sign. With "0.####", numbers from 1e21 on turn scientific, and infinities and NaN are
// shown as the largest double. A mantissa that rounds up to ten moves into the exponent:
// 0.9999999999 gives "1.0e+00", not "10.0e-01". Percent patterns multiply by 100 before rounding,
// so 0.4567 gives "45.7%".
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatValueTest,
    testing::Values(
        PatternCase{1, "0.0#######", "1.0"}, PatternCase{0, "0.0#######", "0.0"},
        PatternCase{-3.25, "0.0#######", "-3.25"}, PatternCase{10, "0.0#######", "10.0"},
        PatternCase{1.123456789, "0.0#######", "1.12345679"},
        PatternCase{250.5, "0.0#######", "250.5"},
        PatternCase{1.000000005, "0.0#######", "1.00000001"},
        PatternCase{-0.0, "0.0#######", "0.0"}, PatternCase{0.5, "0.0#######e+00", "5.0e-01"},
        PatternCase{-0.125, "0.0#######e+00", "-1.25e-01"},
        PatternCase{0.000012, "0.0#######e+00", "1.2e-05"},
        PatternCase{0.123456789123, "0.0#######e+00", "1.23456789e-01"},
        PatternCase{0.1234567895, "0.0#######e+00", "1.2345679e-01"},
        PatternCase{1e-100, "0.0#######e+00", "1.0e-100"},
        PatternCase{1.5e-10, "0.0#######e+00", "1.5e-10"},
        PatternCase{0.9999999999, "0.0#######e+00", "1.0e+00"}, PatternCase{2.5, "0.####", "2.5"},
        PatternCase{0.123456, "0.####", "0.1235"}, PatternCase{3, "0.####", "3."},
        PatternCase{-1.00004, "0.####", "-1."}, PatternCase{-0.00001, "0.####", "0."},
        PatternCase{999999999999999900000.0, "0.####", "999999999999999900000."},
        PatternCase{1e21, "0.####", "1.0e+21"}, PatternCase{-1.23456e22, "0.####", "-1.2346e+22"},
        PatternCase{1.79769e308, "0.####", "1.7977e+308"},
        PatternCase{9.99995e30, "0.####", "1.0e+31"},
        PatternCase{std::numeric_limits<double>::infinity(), "0.####", "1.7977e+308"},
        PatternCase{-std::numeric_limits<double>::infinity(), "0.####", "-1.7977e+308"},
        PatternCase{std::numeric_limits<double>::quiet_NaN(), "0.####", "1.7977e+308"},
        PatternCase{0, "#,0", "0"}, PatternCase{7, "#,0", "7"}, PatternCase{999, "#,0", "999"},
        PatternCase{1000, "#,0", "1,000"}, PatternCase{10545, "#,0", "10,545"},
        PatternCase{1234567890123, "#,0", "1,234,567,890,123"},
        PatternCase{10545, "#,0 bytes", "10,545 bytes"}, PatternCase{0, "#,0 bytes", "0 bytes"},
        PatternCase{10545, "#,0 bytes ", "10,545 bytes "}, PatternCase{0.423, "0%", "42%"},
        PatternCase{1, "0%", "100%"}, PatternCase{0, "0%", "0%"},
        PatternCase{0.4567, "(0.0%)", "(45.7%)"}, PatternCase{1.5, "(0.0%)", "(150.0%)"},
        PatternCase{0.25, " (0.0%)", " (25.0%)"}, PatternCase{4.0 / 6.0, " (0.0%)", " (66.7%)"},
        PatternCase{1.0 / 6.0, " (0.0%)", " (16.7%)"}, PatternCase{0, "000", "000"},
        PatternCase{7, "000", "007"}, PatternCase{42, "000", "042"},
        PatternCase{1000, "000", "1000"}, PatternCase{41.6, "000", "042"}));

TEST(FormatValue, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(FormatValue(2.5, "#,0"), "3");
    EXPECT_EQ(FormatValue(-2.5, "0.####"), "-2.5");
    EXPECT_EQ(FormatValue(0.125, "(0.0%)"), "(12.5%)");
    // Not a half: 0.00125 is 0.125%, which at one decimal is nearer to 0.1 than to 0.2.
    EXPECT_EQ(FormatValue(0.00125, "(0.0%)"), "(0.1%)");
    EXPECT_EQ(FormatValue(1.000000015, "0.0#######"), "1.00000002");
    EXPECT_EQ(FormatValue(-1.000000015, "0.0#######"), "-1.00000002");
    // The carry runs through all the digits: the half in the ninth decimal lifts 9.99999999 to 10,
    // and of the zeros after the point only the required one stays.
    EXPECT_EQ(FormatValue(9.999999995, "0.0#######"), "10.0");
}

// Shares of two counts are rounded from the exact ratio: 123 of 240 is 51.25%, whose double
// quotient lies just below the half.
TEST(FormatShare, RoundsTheExactRatioHalfAwayFromZero) {
    // The largest 64-bit count, for ratios whose scaled numerator no longer fits in 64 bits.
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t part, whole;
        const char* pattern;
        const char* text;
    };
    // One decimal of a percent is a thousandth of the whole: 1 of 2000 is exactly 0.05% and goes
    // up to 0.1, while 1 of 2001 lies just below and goes to 0.0. The last row takes the smallest
    // count, whose magnitude has no positive 64-bit counterpart.
    const Case cases[] = {
        {123, 240, "(0.0%)", "(51.3%)"},
        {122, 240, " (0.0%)", " (50.8%)"},
        {1, 2000, "(0.0%)", "(0.1%)"},
        {1, 2001, "(0.0%)", "(0.0%)"},
        {0, 7, "(0.0%)", "(0.0%)"},
        {7, 9, " (0.0%)", " (77.8%)"},
        {3, 2, "(0.0%)", "(150.0%)"},
        {-123, 240, "(0.0%)", "(-51.3%)"},
        {most, most, "(0.0%)", "(100.0%)"},
        {most - 1, most, "(0.0%)", "(100.0%)"},
        {most / 2 + 1, most, "(0.0%)", "(50.0%)"},
        {most, 1, "(0.0%)", "(922337203685477580700.0%)"},
        {std::numeric_limits<std::int64_t>::min(), 3, "(0.0%)", "(-307445734561825860266.7%)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatShare(c.part, c.whole, c.pattern), c.text) << c.part << " of " << c.whole;
    EXPECT_EQ(FormatValue(123.0 / 240.0, "(0.0%)"), "(51.2%)");  // why the doubles will not do
    EXPECT_THROW(FormatShare(1, 0, "(0.0%)"), std::invalid_argument);
    // "0%" is a pattern FormatValue takes, but FormatShare refuses it.
    EXPECT_THROW(FormatShare(1, 2, "0%"), std::invalid_argument);
}

TEST(FormatValue, RefusesUnknownPatterns) {
    // A pattern outside the known set throws, even one that looks as plain as this, rather than
    // being read by general rules.
    EXPECT_THROW(FormatValue(1, "0.00"), std::invalid_argument);
}

struct NumberCase {
    const char* text;
    double value;
};

class LeadingNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(LeadingNumberTest, ReadsTheLeadingNumber) {
    // The quotes in the failure message make empty texts and outer spaces visible.
    EXPECT_EQ(LeadingNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Reading stops at the first character that cannot continue the number, and a text with no number
// at its start gives 0, as do "inf" and "nan". White space is skipped even between digits, so
// "1\t5" is 15. An exponent without digits is dropped: "1e+" is 1. Too large a result becomes the
// largest double with its sign, too small a one 0. The range is judged on the whole number, so
// "0.0001e310" is 1e306 although its exponent alone would overflow.
INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingNumberTest,
    testing::Values(NumberCase{"1.5", 1.5}, NumberCase{"-.25", -0.25}, NumberCase{"+3", 3},
                    NumberCase{"1e-3", 0.001}, NumberCase{"2.5E2", 250}, NumberCase{"1.2.3", 1.2},
                    NumberCase{"3/4", 3}, NumberCase{"1,5", 1}, NumberCase{"x", 0},
                    NumberCase{"", 0}, NumberCase{"-", 0}, NumberCase{"1\t5", 15},
                    NumberCase{" 1 2\n", 12}, NumberCase{"5.", 5}, NumberCase{".5", 0.5},
                    NumberCase{"2.5f", 2.5}, NumberCase{"1e", 1}, NumberCase{"1e+", 1},
                    NumberCase{"inf", 0}, NumberCase{"nan", 0}, NumberCase{".", 0},
                    NumberCase{"1e400", 1.7976931348623157e308},
                    NumberCase{"-1e400", -1.7976931348623157e308}, NumberCase{"1e-400", 0},
                    NumberCase{"0e999", 0}, NumberCase{"0.0001e310", 1e306}));

TEST(FormatElapsed, ShowsHoursMinutesSeconds) {
    EXPECT_EQ(FormatElapsed(65), "0h 1m 5s");
    // 3725 is 3600 + 2 * 60 + 5.
    EXPECT_EQ(FormatElapsed(3725), "1h 2m 5s");
    EXPECT_EQ(FormatElapsed(0), "0h 0m 0s");
    EXPECT_EQ(FormatElapsed(0.4), "0h 0m 0s");
    // Seconds are rounded to the nearest whole one, and a negative time is shown as zero.
    EXPECT_EQ(FormatElapsed(0.6), "0h 0m 1s");
    EXPECT_EQ(FormatElapsed(-5), "0h 0m 0s");
}

TEST(FormatDate, IsMonthDayYear) {
    EXPECT_EQ(FormatDate(2002, 5, 15), "05/15/2002");
    EXPECT_EQ(FormatDate(2026, 12, 22), "12/22/2026");
}

TEST(UpperCase, ChangesOnlyAsciiLetters) {
    // The accented letter must come through with its bytes unchanged.
    EXPECT_EQ(UpperCase("chrome_2 é"), "CHROME_2 é");
    EXPECT_EQ(PlainNumber(-1), "-1");
    EXPECT_EQ(PlainNumber(123 / 3), "41");
}

TEST(SplitVector, ReadsTheCanonicalNumbersBack) {
    const Vec3 v = SplitVector("<5.0e-01, 12.0, 1.0e-05>");
    EXPECT_EQ(v.x, 0.5);
    EXPECT_EQ(v.y, 12);
    // 0.00001 has no exact binary form, so equality here asks for the very double the compiler
    // makes of the literal.
    EXPECT_EQ(v.z, 0.00001);
    const Vec3 w = SplitVector("<-1.25e-01, 0.0, -3.25>");
    EXPECT_EQ(w.x, -0.125);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(w.z, -3.25);
}

}  // namespace
}  // namespace polyknit
