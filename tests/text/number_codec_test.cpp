#include "text/number_codec.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>

namespace polyknit {
namespace {

TEST(CanonicalNumber, ChoosesFixedOrScientificByMagnitude) {
    EXPECT_EQ(CanonicalNumber(1), "1.0");
    EXPECT_EQ(CanonicalNumber(0.9999999999), "1.0e+00");
    EXPECT_EQ(CanonicalNumber(0), "0.0");
    EXPECT_EQ(CanonicalNumber(-0.0), "0.0");
    EXPECT_EQ(CanonicalNumber(-0.707107), "-7.07107e-01");
    EXPECT_EQ(CanonicalNumber(100), "100.0");
    EXPECT_EQ(CanonicalNumber(1e20), "100000000000000000000.0");
    EXPECT_EQ(CanonicalNumber(4.9e-324), "5.0e-324");
    EXPECT_EQ(CanonicalVector(1, -2.5, 3), "<1.0, -2.5, 3.0>");
    EXPECT_EQ(CanonicalVector(0.5, 12, 1e-5), "<5.0e-01, 12.0, 1.0e-05>");
}

// From 1e21 on the fixed form would run to 309 digits, more than POV-Ray reads in a token:
// those numbers, and an infinity saturated, take the scientific form of the numbers below 1.
TEST(CanonicalNumber, HugeNumbersAreScientific) {
    const double largest = std::numeric_limits<double>::max();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {9.999999999999999e20, "999999999999999900000.0"},  // the last double below stays fixed
        {1e21, "1.0e+21"},
        {-1e21, "-1.0e+21"},
        {largest, "1.79769313e+308"},
        {-largest, "-1.79769313e+308"},
        {infinity, "1.79769313e+308"},
        {-infinity, "-1.79769313e+308"},
        {1.234567895e25, "1.2345679e+25"},  // halfway ninth digit: up
        {1.2345678949e25, "1.23456789e+25"},
        {9.9999999951e99, "1.0e+100"},  // the carry moves the exponent
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(CanonicalNumber(value), text) << value;
    EXPECT_EQ(CanonicalVector(largest, 1e-5, -2.5e30), "<1.79769313e+308, 1.0e-05, -2.5e+30>");
}

// kMaxCanonicalNumber is room for every text: the longest forms, and doubles of every
// exponent.
TEST(CanonicalNumber, EveryTextFitsItsRoom) {
    EXPECT_EQ(CanonicalNumber(-9.999999999999999e20).size(), 24u);
    EXPECT_LE(CanonicalNumber(-123456789.12345678).size(), kMaxCanonicalNumber);
    EXPECT_LE(CanonicalNumber(-1.2345678912345678e-300).size(), kMaxCanonicalNumber);
    std::mt19937_64 random(5);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        char text[kMaxCanonicalNumber + 64];
        ASSERT_LE(WriteCanonicalNumber(value, text), kMaxCanonicalNumber) << value;
    }
}

// The digit helpers against std::to_chars, at the edges where their steps change: one digit
// and two, four and five (the four-digit table), eight and nine, 32 and 64 bits.
TEST(NumberCodec, WritesDigits) {
    for (const std::uint64_t v :
         {0ull, 7ull, 10ull, 99ull, 100ull, 9999ull, 10000ull, 99999999ull, 100000000ull,
          4294967295ull, 4294967296ull, 999999999999999ull, 18446744073709551615ull}) {
        char mine[24], theirs[24];
        const char* a = PutDigits(mine, v);
        const char* b = std::to_chars(theirs, theirs + sizeof theirs, v).ptr;
        const std::string expected(static_cast<const char*>(theirs), b);
        EXPECT_EQ(std::string(static_cast<const char*>(mine), a), expected);
        EXPECT_EQ(DigitCount(v), expected.size()) << v;
        if (v <= 0xFFFFFFFFull) {
            const auto small = static_cast<std::uint32_t>(v);
            const unsigned length = DigitCount32(small);
            char indexed[24];
            PutDigits32(indexed, small, length);
            EXPECT_EQ(std::string(indexed, length), expected);
        }
    }
    for (const std::int64_t v :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1234567},
          std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        char mine[24], theirs[24];
        const char* a = PutInteger(mine, v);
        const char* b = std::to_chars(theirs, theirs + sizeof theirs, v).ptr;
        EXPECT_EQ(std::string(static_cast<const char*>(mine), a),
                  std::string(static_cast<const char*>(theirs), b));
    }
}

struct PlainCase {
    const char* text;
    std::size_t length;  // read, or 0 for a text the fast path refuses
    std::uint64_t digits;
    unsigned decimals;
    bool negative;
};

// The exporters' form and where the fast path ends: 15 significant digits, 8 decimals once
// trailing zeros are dropped, 19 digits written; each text ends in a character that stops
// the reader.
TEST(NumberCodec, ParsesPlainDecimals) {
    const PlainCase cases[] = {
        {"1.5>", 3, 15, 1, false},
        {"-0.707107,", 9, 707107, 6, true},
        {"+3 ", 2, 3, 0, false},
        {"007.50>", 6, 75, 1, false},
        {"5.>", 2, 5, 0, false},
        {"-.25>", 4, 25, 2, true},
        {"-0>", 2, 0, 0, false},
        {"0.000>", 5, 0, 0, false},
        {"1.5e3>", 3, 15, 1, false},  // the exponent is not the reader's
        {"1.2.3>", 3, 12, 1, false},
        {"123456789012345>", 15, 123456789012345, 0, false},
        {"1234567.12345678>", 16, 123456712345678, 8, false},
        {"0.12345678000>", 13, 12345678, 8, false},
        {"1234567890123456>", 0, 0, 0, false},       // 16 significant digits
        {"1234567.123456789>", 0, 0, 0, false},      // 16 significant digits
        {"0.123456789>", 0, 0, 0, false},            // 9 decimals
        {"0.0000000010000000000>", 0, 0, 0, false},  // 20 digits written
        {"00000000000000000001>", 0, 0, 0, false},
        {".>", 0, 0, 0, false},
        {"->", 0, 0, 0, false},
        {"+-1>", 0, 0, 0, false},
        {"e5>", 0, 0, 0, false},
    };
    for (const PlainCase& c : cases) {
        PlainDecimal number{};
        const char* end = ParsePlainDecimal(c.text, number);
        if (c.length == 0) {
            EXPECT_EQ(end, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(end, nullptr) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.length) << c.text;
        EXPECT_EQ(number.digits, c.digits) << c.text;
        EXPECT_EQ(number.decimals, c.decimals) << c.text;
        EXPECT_EQ(number.negative, c.negative) << c.text;
        double expected = 0;
        std::from_chars(c.text + (c.text[0] == '+' ? 1 : 0), end, expected);
        EXPECT_EQ(std::memcmp(&number.value, &expected, sizeof expected), 0) << c.text;
    }
}

// The text the fast path writes. Not inlined: GCC 12 otherwise takes the random ranges of the
// callers for possible lengths and warns falsely (-Wstringop-overflow) of the fixed branch.
[[gnu::noinline]] std::string FastText(std::uint64_t digits, unsigned decimals, bool negative) {
    char text[kMaxCanonicalNumber];
    return {text, WriteDecimal(digits, decimals, negative, text)};
}

// The fast path against the general one: for random plain decimals within its limits, the
// value is the double from_chars reads, and the text written from the digits is the
// canonical text of that double; below 1 also for the longer decimal counts the pool keeps.
TEST(NumberCodec, TheFastPathAgreesWithTheGeneralWriter) {
    std::mt19937_64 random(20261222);
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 3 == 0 ? "-" : "";
        const auto intDigits = static_cast<int>(random() % 8);  // 15 digits at most in all
        for (int k = 0; k < intDigits; ++k) text += static_cast<char>('0' + random() % 10);
        text += '.';
        const auto decimals = static_cast<int>(random() % 9);
        for (int k = 0; k < decimals; ++k) text += static_cast<char>('0' + random() % 10);
        if (intDigits + decimals == 0) text += '7';
        text += '>';
        PlainDecimal number{};
        const char* end = ParsePlainDecimal(text.c_str(), number);
        ASSERT_EQ(end, text.c_str() + text.size() - 1) << text;
        double expected = 0;
        std::from_chars(text.c_str(), end, expected);
        ASSERT_EQ(number.value, expected) << text;
        ASSERT_EQ(FastText(number.digits, number.decimals, number.negative),
                  CanonicalNumber(number.value))
            << text;
        ASSERT_EQ(ExactDigits(number.value < 0 ? -number.value : number.value, number.decimals),
                  number.digits)
            << text;
    }
    for (int i = 0; i < 100000; ++i) {
        std::uint64_t digits = random() % 1000000000;
        while (digits % 10 == 0) digits = random() % 1000000000;
        const unsigned decimals = DigitCount(digits) + static_cast<unsigned>(random() % 14);
        if (decimals > kMaxExactPowerOfTen) continue;
        const double value = ClingerFastPath(digits, decimals);
        ASSERT_EQ(FastText(digits, decimals, false), CanonicalNumber(value))
            << digits << "e-" << decimals;
        ASSERT_EQ(ExactDigits(value, decimals), digits) << digits << "e-" << decimals;
    }
}

// The canonical text found from the digits (CanonicalDecimal) where it rounds, carries, changes
// notation or leaves the decimal form: the text its digits write is WriteCanonicalNumber's, and
// ClingerFastPath reads back the number that text stands for.
TEST(NumberCodec, CanonicalDecimalIsTheCanonicalText) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        bool decimal;
    } cases[] = {
        {0.0, true},
        {-0.0, true},
        {1.0, true},
        {-2.5, true},
        {1.000000005, true},          // the ninth decimal rounds half away from zero
        {1.0000000049999, true},      // and down below the half
        {9.999999995, true},          // carries into a new integer digit: 10.0
        {-99999.999999999, true},     // -100000.0
        {123456.12345678, true},      // 14 digits
        {1234567.12345678, true},     // 15 significant digits
        {12345678.12345678, false},   // 16
        {123456789012345.0, true},    // 15 integer digits
        {1234567890123456.0, false},  // 16
        {1e20, false},                // 21 integer digits, fixed
        {1e21, false},                // scientific with "e+21"
        {0.5, true},                  // 5.0e-01
        {0.1234567895, true},         // nine significant digits, rounded up
        {0.99999999949, true},        // 9.99999999e-01
        {0.9999999995, false},        // rounds up to 1.0e+00
        {0.0999999999999, true},      // 1.0e-01 once rounded
        {1.23456789e-14, true},       // 22 decimals
        {1.23456789e-15, false},      // 23
        {1e-22, true},
        {9.9999999999e-23, true},  // rounds up to 1.0e-22
        {5e-324, false},
        {0.30000000000000004, true},  // 3.0e-01
        {-3.7083, true},
        {inf, false},
        {-inf, false},
        {std::numeric_limits<double>::quiet_NaN(), true},  // written as 0.0
    };
    for (const auto& c : cases) {
        std::uint64_t digits = 0;
        unsigned decimals = 0;
        ASSERT_EQ(CanonicalDecimal(c.value, digits, decimals), c.decimal) << c.value;
        if (!c.decimal) continue;
        const std::string text = CanonicalNumber(c.value);
        EXPECT_EQ(FastText(digits, decimals, c.value < 0), text) << c.value;
        double read = 0;
        std::from_chars(text.data(), text.data() + text.size(), read);
        EXPECT_EQ(
            c.value < 0 ? -ClingerFastPath(digits, decimals) : ClingerFastPath(digits, decimals),
            read)
            << text;
    }
}

// Clinger's fast path at the edges of its precondition: the largest exact digits and powers.
TEST(NumberCodec, ClingerFastPathIsCorrectlyRounded) {
    const std::pair<std::uint64_t, unsigned> cases[] = {{(std::uint64_t{1} << 53) - 1, 22},
                                                        {(std::uint64_t{1} << 53) - 1, 0},
                                                        {9007199254740991, 15},
                                                        {1, 22},
                                                        {3, 1},
                                                        {123456789012345, 8},
                                                        {7, 22}};
    for (const auto& [digits, decimals] : cases) {
        ASSERT_LT(digits, kMaxFastPathDigits);
        const std::string text = std::to_string(digits) + "e-" + std::to_string(decimals);
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        EXPECT_EQ(ClingerFastPath(digits, decimals), expected) << text;
    }
}

}  // namespace
}  // namespace polyknit
