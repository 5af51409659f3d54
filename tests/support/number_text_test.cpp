#include "support/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
