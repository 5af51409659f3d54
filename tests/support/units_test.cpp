/*
 * Checks how unit words are read and written and how masses convert to atomic mass units: each
 * parsed unit must render back through unit_text as its single written text, near-miss words must
 * yield no unit, and to_amu results are compared against fixed factors.
 */
#include "support/units.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace support;

// Every spelling CASTEP takes of a length or mass unit reads in any ASCII
// case, and writes back as the one written text of its unit.
TEST(Units, EverySpellingReadsInAnyCaseAndWritesItsOneText) {
    struct Row {
        std::string word;
        std::string written;
    };
    const Row lengths[] = {{"ang", "ang"}, {"ANG", "ang"}, {"Ang", "ang"}, {"bohr", "bohr"}, {"Bohr", "bohr"},
                           {"a0", "bohr"}, {"A0", "bohr"},  {"nm", "nm"},   {"NM", "nm"},     {"cm", "cm"},
                           {"Cm", "cm"},   {"m", "m"},      {"M", "m"}};
    for (const Row& row : lengths) {
        SCOPED_TRACE(row.word);
        const auto unit = parse_length_unit(row.word);
        ASSERT_TRUE(unit.has_value());
        EXPECT_EQ(unit_text(*unit), row.written);
    }
    const Row masses[] = {{"amu", "amu"}, {"AMU", "amu"}, {"kg", "kg"}, {"KG", "kg"},
                          {"g", "g"},     {"G", "g"},     {"me", "me"}, {"ME", "me"}};
    for (const Row& row : masses) {
        SCOPED_TRACE(row.word);
        const auto unit = parse_mass_unit(row.word);
        ASSERT_TRUE(unit.has_value());
        EXPECT_EQ(unit_text(*unit), row.written);
    }
}

TEST(Units, OtherWordsAreNoUnit) {
    // Surrounding spaces and a bare or unknown "1/" prefix are rejected, as are misspellings and
    // plurals.
    for (const std::string word : {"", "Bhor", "angstrom", "bohrs", "a", "1/ang ", " ang", "mm", "1/", "1/x"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(parse_length_unit(word).has_value());
    }
    // "m" is a length unit only, so it must not parse as a mass.
    for (const std::string word : {"u", "amus", "kgs", "gram", "m"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(parse_mass_unit(word).has_value());
    }
}

TEST(Units, MassesConvertToAtomicMassUnits) {
    // Exact equality: a value already in amu passes through unchanged, with no rounding from a
    // factor.
    EXPECT_EQ(to_amu(2.014, MassUnit::AtomicMassUnit), 2.014);
    EXPECT_DOUBLE_EQ(to_amu(1.66053906660e-27, MassUnit::Kilogram), 1.0);
    // A gram is a thousandth of a kilogram, so the divisor is the kilogram factor times 1000.
    EXPECT_DOUBLE_EQ(to_amu(3.3444e-24, MassUnit::Gram), 3.3444e-24 / 1.66053906660e-24);
    EXPECT_DOUBLE_EQ(to_amu(206.7682830, MassUnit::ElectronMass), 206.7682830 * 5.48579909065e-4);
}

}  // namespace
