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

struct FixedCase {
    double value;
    int precision;
    std::size_t width;
    const char* text;
};

TEST(NumberText, FixedIsCorrectlyRoundedAndPadded) {
    const double inf = std::numeric_limits<double>::infinity();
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
    char buffer[400];
    char* first = buffer;
    if (std::signbit(value)) *first++ = '-';
    const auto result = std::to_chars(first, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed,
                                      precision);
    return std::string(buffer, result.ptr);
}

// Values where digit arithmetic can go wrong: every binary exponent from
// subnormals to beyond 2^53, short decimals such as coordinates, exact ties
// between two last digits, and the edges of the range.
TEST(NumberText, FixedDigitsMatchTheGeneralConversion) {
    std::vector<double> values = {0.0, 0.5, 1.0, 9.5, 0.05, 0.0625, 0.9999999999999999, 4503599627370495.5,
                                  9007199254740991.0, 9007199254740992.0, 9007199254740993.0 * 3,
                                  std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(), 999999.99999999999, 0.5e-19, 1.5e-19};
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        // Any mantissa with a binary exponent between -1100 and 60.
        const std::uint64_t mantissa = random() & ((std::uint64_t{1} << 52) - 1);
        const int biased = 1023 - 1100 + static_cast<int>(random() % 1161);
        const std::uint64_t field = biased > 0 ? static_cast<std::uint64_t>(biased) << 52 : 0;  // else subnormal
        values.push_back(std::bit_cast<double>(field | mantissa));
        // A decimal of up to twelve digits, as position and lattice numbers are.
        values.push_back(static_cast<double>(random() % 1000000000000) / std::pow(10.0, random() % 13));
        // An exact tie: an odd multiple of 2^-k, halfway between two decimals of k-1 places.
        const int k = 1 + static_cast<int>(random() % 20);
        values.push_back(std::ldexp(static_cast<double>((random() % 1000) * 2 + 1), -k));
    }
    for (double magnitude : values) {
        for (double value : {magnitude, -magnitude}) {
            for (int precision : {0, 1, 2, 6, 10, 15, 16, 18, 19, 20}) {
                ASSERT_EQ(support::fixed(value, precision), reference_fixed(value, precision))
                    << std::bit_cast<std::uint64_t>(value) << " with " << precision << " decimals";
            }
        }
    }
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
    for (const auto& c : cases) EXPECT_EQ(support::exponent(c.value, 15, 20), c.text);
}

TEST(NumberText, IntegersPadOnTheLeft) {
    EXPECT_EQ(support::fixed(1.0, 6, 10), "  1.000000");
    std::string out;
    support::append_unsigned(out, 1, 5);
    support::append_signed(out, -12);
    support::append_unsigned(out, 18446744073709551615ULL);
    EXPECT_EQ(out, "    1-1218446744073709551615");
}

}  // namespace
