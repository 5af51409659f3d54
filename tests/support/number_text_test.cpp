/*
 * Tests the number writers and reader of support: fixed decimals with left padding,
 * fixed_round_trip falling back to compact when fixed text would not read back, the shortest forms
 * with and without exponent, the exponent form, integer appends, and parse_real's grammar and
 * rejections. Exact cases pin down formatting; awkward_values supplies tens of thousands of hard
 * doubles that are checked against std::to_chars and against parse_real reading the written text
 * back. The writers and parse_real are thus checked against each other: every round-trip assertion
 * needs both to be exact.
 */
#include "support/number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// A width of 0 means no padding, and text longer than the width is never cut: 1e20 with 16
// decimals gives 38 characters for a width of 20.
struct FixedCase {
    double value;
    int precision;
    std::size_t width;
    const char* text;
};

TEST(NumberText, FixedIsCorrectlyRoundedAndPadded) {
    const double inf = std::numeric_limits<double>::infinity();
    // The cases show the exact binary value being printed (5.43 at 18 decimals), a minus kept on
    // values that round to zero ("-0.00"), NaN written without sign whatever its sign bit, and
    // ties to even in both directions: 0.125 goes down to 0.12, 0.375 up to 0.38.
    const FixedCase cases[] = {
        {5.43, 18, 24, "    5.429999999999999716"},
        {0.0, 18, 24, "    0.000000000000000000"},
        {-0.25, 16, 20, " -0.2500000000000000"},
        {-0.0, 16, 20, " -0.0000000000000000"},
        {-0.001, 2, 0, "-0.00"},
        {0.125, 2, 0, "0.12"},   // exact tie goes to even
        {0.375, 2, 0, "0.38"},
        {2.0, 10, 14, "  2.0000000000"},
        {1e20, 16, 20, "100000000000000000000.0000000000000000"},
        {std::nan(""), 16, 20, "                 NaN"},
        {-std::nan(""), 16, 20, "                 NaN"},
        {inf, 10, 16, "             inf"},
        {-inf, 10, 16, "            -inf"},
        {1.5, 15, 20, "   1.500000000000000"},
        {571.0, 15, 20, " 571.000000000000000"},
        {123456.0, 15, 20, "123456.000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(support::fixed(c.value, c.precision, c.width), c.text) << c.value;
    }
}

// The fixed form written through the general conversion of the standard
// library, the reference for the writers' own digit arithmetic.
std::string reference_fixed(double value, int precision) {
    // The longest text needed is the largest double's 309 integer digits plus sign, point and 20
    // decimals, 331 characters, which fits in 400.
    char buffer[400];
    char* first = buffer;
    // The sign comes from signbit and only the magnitude reaches to_chars, so negative zero is
    // written "-0..." just as the cases above expect of support::fixed.
    if (std::signbit(value)) *first++ = '-';
    const auto result = std::to_chars(first, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed,
                                      precision);
    // result.ptr is one past the last character written.
    return std::string(buffer, result.ptr);
}

// Values where digit arithmetic can go wrong: every binary exponent from
// subnormals to beyond 2^53, short decimals such as coordinates, exact ties
// between two last digits, and the edges of the range.
std::vector<double> awkward_values() {
    std::vector<double> values = {0.0, 0.5, 1.0, 9.5, 0.05, 0.0625, 0.9999999999999999, 4503599627370495.5,
                                  9007199254740991.0, 9007199254740992.0, 9007199254740993.0 * 3,
                                  std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(), 999999.99999999999, 0.5e-19, 1.5e-19};
    // A fixed seed gives the same values on every run, so a failing value can be reproduced.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        // Any mantissa with a binary exponent between -1100 and 60.
        const std::uint64_t mantissa = random() & ((std::uint64_t{1} << 52) - 1);
        // biased lies in -77..1083; less the bias of 1023 that is an exponent of -1100..60.
        const int biased = 1023 - 1100 + static_cast<int>(random() % 1161);
        // Any biased exponent of 0 or below leaves the exponent field zero, so every exponent
        // under -1022 collapses into the subnormal range.
        const std::uint64_t field = biased > 0 ? static_cast<std::uint64_t>(biased) << 52 : 0;  // else subnormal
        values.push_back(std::bit_cast<double>(field | mantissa));
        // A decimal of up to twelve digits, as position and lattice numbers are.
        values.push_back(static_cast<double>(random() % 1000000000000) / std::pow(10.0, random() % 13));
        // An exact tie: an odd multiple of 2^-k, halfway between two decimals of k-1 places.
        const int k = 1 + static_cast<int>(random() % 20);
        // Numerator 2n+1 is odd, so the value needs exactly k decimals: with n = 0 and k = 3 it is
        // 0.125, a tie between 0.12 and 0.13.
        values.push_back(std::ldexp(static_cast<double>((random() % 1000) * 2 + 1), -k));
    }
    // The doubles on either side of a power of two, where their spacing
    // halves, and of short decimals.
    for (int e = -1074; e < 80; e += 7) {
        const double power = std::ldexp(1.0, e);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(power);
        values.push_back(std::nextafter(power, 1e300));
    }
    for (int i = 0; i < 2000; ++i) {
        // The neighbours one step below and above a short decimal sit just off it, so printing
        // them with many decimals must not collapse onto the decimal itself.
        const double decimal = static_cast<double>(random() % 100000000) / std::pow(10.0, random() % 19);
        values.push_back(std::nextafter(decimal, 0.0));
        values.push_back(std::nextafter(decimal, 1e300));
    }
    return values;
}

TEST(NumberText, FixedDigitsMatchTheGeneralConversion) {
    const std::vector<double> values = awkward_values();
    for (double magnitude : values) {
        for (double value : {magnitude, -magnitude}) {
            // Precisions 15 to 20 reach past the 17 significant digits that identify a double,
            // where only exact arithmetic gives the right trailing digits.
            for (int precision : {0, 1, 2, 6, 10, 15, 16, 18, 19, 20}) {
                // ASSERT stops at the first mismatch instead of flooding the log over thousands of
                // values; the message gives the value's bits for exact reproduction.
                ASSERT_EQ(support::fixed(value, precision), reference_fixed(value, precision))
                    << std::bit_cast<std::uint64_t>(value) << " with " << precision << " decimals";
            }
        }
    }
}

// The fixed text where it reads back as the same double, else the compact
// one: whichever is written reads back as the value.
TEST(NumberText, FixedRoundTripKeepsEveryValue) {
    // 1e-300 at 10 decimals would print as all zeros and not read back, so the compact "1e-300" is
    // padded to the width instead; 1/3 at 6 decimals falls back to 18 characters, wider than 10,
    // so it has no padding.
    const FixedCase cases[] = {
        {0.5, 6, 10, "  0.500000"},
        {5.43, 18, 24, "    5.429999999999999716"},
        {-0.0, 6, 0, "-0.000000"},
        {1e20, 2, 0, "100000000000000000000.00"},
        {1e-300, 10, 14, "        1e-300"},
        {1.0 / 3.0, 6, 10, "0.3333333333333333"},
        {-1e-20, 16, 0, "-1e-20"},
        {0.1 + 0.2, 16, 20, " 0.30000000000000004"},
        {6.123233995736766e-17, 18, 24, "   6.123233995736766e-17"},
        {std::nan(""), 6, 10, "       NaN"},
        {-std::numeric_limits<double>::infinity(), 6, 0, "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(support::fixed_round_trip(c.value, c.precision, c.width), c.text) << c.text;

    for (double magnitude : awkward_values()) {
        for (double value : {magnitude, -magnitude}) {
            for (int precision : {6, 10, 16, 18, 20}) {
                const std::string fixed = support::fixed(value, precision);
                // Comparing the optional with the double is false for an empty result, and treats
                // 0.0 and -0.0 as equal, so the sign of zero is not checked here.
                const bool fixed_reads_back = support::parse_real(fixed) == value;
                const std::string written = support::fixed_round_trip(value, precision);
                ASSERT_EQ(support::parse_real(written), value) << written;
                // The rule is exact: fixed text whenever it reads back, compact text only
                // otherwise, and in both cases text that reads back as the value.
                ASSERT_EQ(written, fixed_reads_back ? fixed : support::compact(value))
                    << std::bit_cast<std::uint64_t>(value) << " with " << precision << " decimals";
            }
        }
    }
}

TEST(NumberText, CompactIsTheShortestRoundTrip) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},         {-0.0, "-0"},      {123456.0, "123456"},   {100000.0, "1e5"},
        {0.0001, "1e-4"},   {0.00012, "0.00012"}, {1.0 / 3.0, "0.3333333333333333"},
        {1e-300, "1e-300"}, {-2.5e20, "-2.5e20"}, {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {std::nan(""), "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(support::compact(c.value), c.text);
    // Every awkward value, written compactly, must parse back to the same double.
    for (double value : awkward_values()) ASSERT_EQ(support::parse_real(support::compact(value)), value) << value;
}

TEST(NumberText, ShortestRoundTripsWithoutExponent) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},
        {0.07, "0.07"},
        {1e-7, "0.0000001"},
        {-2.0, "-2"},
        {-0.0, "-0"},
        {72.0, "72"},
        {1.5, "1.5"},
        {1e21, "1000000000000000000000"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    // Without an exponent small and large values spell out every zero: 1e-7 takes seven decimals
    // and 1e21 twenty-two digits.
    for (const auto& c : cases) EXPECT_EQ(support::shortest(c.value), c.text);
}

TEST(NumberText, ExponentHasNoPlusOrLeadingZeros) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.00001, "1.000000000000000e-5"},
        {2e-6, "2.000000000000000e-6"},
        {1e-10, "1.000000000000000e-10"},
        {0.0, " 0.000000000000000e0"},
        {12345.0, " 1.234500000000000e4"},
        {-1.5e300, "-1.500000000000000e300"},
    };
    // Fifteen mantissa decimals and a width of 20: non-negative values get one leading space,
    // while "-1.500000000000000e300" has 22 characters and is not cut.
    for (const auto& c : cases) EXPECT_EQ(support::exponent(c.value, 15, 20), c.text);
}

TEST(NumberText, IntegersPadOnTheLeft) {
    EXPECT_EQ(support::fixed(1.0, 6, 10), "  1.000000");
    std::string out;
    support::append_unsigned(out, 1, 5);
    support::append_signed(out, -12);
    support::append_unsigned(out, 18446744073709551615ULL);
    // Appends join with no separator: 1 padded to width 5, then -12, then the largest 64-bit
    // unsigned value with no padding.
    EXPECT_EQ(out, "    1-1218446744073709551615");
}

// ---- Reading ----------------------------------------------------------------

constexpr double INF = std::numeric_limits<double>::infinity();

// Same value, and same sign of zero.
void expect_same(double got, double expected) {
    // Bits are compared because == cannot tell -0.0 from 0.0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
        << "got " << got << ", expected " << expected;
}

TEST(ParseReal, AcceptsTheGrammarWithCorrectRounding) {
    struct Row {
        std::string text;
        double value;
    };
    // "9007199254740993" is 2^53 + 1, halfway between the doubles 2^53 and 2^53 + 2, so it goes to
    // the even 2^53. Exponents with more digits than any integer type holds still give infinity or
    // zero, and leading fraction zeros offset against "e400" still leave a value beyond the
    // largest double. A denominator of 3e21 exceeds the 64-bit range.
    const Row rows[] = {
        {"0", 0.0},
        {"-0", -0.0},
        {"1", 1.0},
        {"+1", 1.0},
        {"-1", -1.0},
        {"1.", 1.0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"+0.25", 0.25},
        {"00001", 1.0},
        {"1.5e3", 1500.0},
        {"1.5E+3", 1500.0},
        {"15e-1", 1.5},
        {"1.e2", 100.0},
        {".5e1", 5.0},
        {"0.1", 0.1},
        {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
        {"9007199254740993", 9007199254740992.0},  // a tie rounds to even
        {"2.4703282292062328e-324", std::numeric_limits<double>::denorm_min()},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"1.7976931348623159e308", INF},
        {"1e400", INF},
        {"-1e400", -INF},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0.0001e-320", 0.0},
        {"100000e-330", 0.0},
        {"0.001e-321", 0.0},
        {"1000e305", 1e308},
        {"10000e305", INF},
        {"0e99999999999999999999999", 0.0},
        {"1e99999999999999999999999", INF},
        {"-1e-99999999999999999999999", -0.0},
        {"0.00000000000000000000000000000000000000000000000000001e400", INF},
        {"inf", INF},
        {"INF", INF},
        {"+inf", INF},
        {"-Infinity", -INF},
        {"iNfInItY", INF},
        {"1.5d-3", 0.0015},  // Fortran exponents
        {"2.81D1", 28.1},
        {"-5.4d+0", -5.4},
        {"1d400", INF},
        {"1/3", 1.0 / 3.0},  // fractions
        {"-1/4", -0.25},
        {"+2/1", 2.0},
        {"0/5", 0.0},
        {"-0/5", -0.0},
        {"007/0002", 3.5},
        {"1/3000000000000000000000", 1.0 / 3e21},
        // Fortran's three-digit exponent without its letter, after a point.
        {"1.000000000000000-105", 1e-105},
        {"-2.5+100", -2.5e100},
        {".5-100", 0.5e-100},
        {"1.-320", 1e-320},
        {"1.0+400", INF},
        {"1.0-400", 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<double> value = support::parse_real(row.text);
        // ASSERT stops the row before an empty optional would be dereferenced; SCOPED_TRACE names
        // the text in any failure.
        ASSERT_TRUE(value.has_value());
        expect_same(*value, row.value);
    }
    // NaN never equals itself, so these rows check only isnan, for either sign.
    for (const std::string text : {"nan", "NaN", "-nan", "+NAN"}) {
        SCOPED_TRACE(text);
        const std::optional<double> value = support::parse_real(text);
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(std::isnan(*value));
    }
}

TEST(ParseReal, RejectsEverythingElse) {
    // Rejected: any surrounding space or newline, a trailing or repeated point or exponent, a zero
    // or signed denominator, fractions with points or exponents, commas, hex, partial or extended
    // words, and the letterless exponent unless it has exactly three digits after a point.
    for (const std::string text : {"", "+", "-", ".", "+.", "1..2", "1.2.3", "1e", "1e+", "1E-", "e5", ".e5",
                                   "1.5d", "1.5D+", "1.5done", "1/0", "1/00", "1/", "1/x", "1/-2", "1/+2",
                                   "/2", "1/2.5", "1.5/2", "1/2e3", "1/2/3", "1 /2", "1e2/3", "1,5", " 1", "1 ", "1\n", "0x10", "infinit", "infinityy",
                                   "nana", "in", "n", "1_000", "++1", "+-1", "--1", "1e5.0", "\xD9\xA1",
                                   "1\xC2\xA0",
                                   // whole words only, and the letterless exponent only in its one form
                                   "0,25", "0.25,0.1", "1/4x", "0.5.", "1-105", "1.0-10", "1.0-1050", "1.0--105",
                                   "1.0-10a", "1/4-105", "1.0e-105-105"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(support::parse_real(text).has_value());
    }
}

}  // namespace
