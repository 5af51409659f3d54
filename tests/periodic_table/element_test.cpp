/*
 * Checks the element table and the conversion between element symbols and text. The table must
 * have 103 rows in atomic-number order, and sample rows fix exact masses, potential file names,
 * LCAO state counts and spins. from_str must accept only an exact-case symbol or an unpadded
 * decimal atomic number in range, and to_string must round-trip through it.
 */
#include "periodic_table/element.hpp"

#include <gtest/gtest.h>

namespace {

using periodic_table::ElementSymbol;

TEST(ElementTable, RowsAreCompleteAndInOrder) {
    // Row i holds atomic number i + 1, so a row can be found by indexing with the atomic number
    // minus one. atomic_number() of the row's symbol must agree.
    ASSERT_EQ(periodic_table::ELEMENT_TABLE.size(), 103U);
    for (std::size_t i = 0; i < periodic_table::ELEMENT_TABLE.size(); ++i) {
        const auto& row = periodic_table::ELEMENT_TABLE[i];
        EXPECT_EQ(row.atomic_number, i + 1);
        EXPECT_EQ(periodic_table::atomic_number(row.symbol), i + 1);
        EXPECT_FALSE(row.potential_file.empty());
    }
}

TEST(ElementTable, SampleRows) {
    const auto& fe = periodic_table::get_by_symbol(ElementSymbol::Fe);
    // Masses are compared with exact equality, so the expected literals must be the very doubles
    // the table stores.
    EXPECT_EQ(fe.mass, 55.8470001221);
    EXPECT_EQ(fe.potential_file, "Fe_00PBE.uspcc");
    EXPECT_EQ(fe.lcao_states, 3);
    EXPECT_EQ(fe.spin, 4);

    const auto& ac = periodic_table::get_by_symbol(ElementSymbol::Ac);
    EXPECT_EQ(ac.potential_file, "Ac_00.recpot");
    const auto& lr = periodic_table::get_by_symbol(ElementSymbol::Lr);
    EXPECT_EQ(lr.mass, 262.0);
    EXPECT_EQ(lr.lcao_states, 5);
    const auto& gd = periodic_table::get_by_symbol(ElementSymbol::Gd);
    EXPECT_EQ(gd.spin, 7);
    EXPECT_EQ(gd.potential_file, "Gd_00.usp");
    const auto& mg = periodic_table::get_by_symbol(ElementSymbol::Mg);
    EXPECT_EQ(mg.potential_file, "Mg_00PW91.usp");
    EXPECT_EQ(mg.mass, 24.3050003052);
}

TEST(ElementSymbolText, ParsesSymbolsAndAtomicNumbers) {
    const struct {
        const char* text;
        ElementSymbol symbol;
    } cases[] = {
        {"Fe", ElementSymbol::Fe}, {"26", ElementSymbol::Fe}, {"Lr", ElementSymbol::Lr},
        {"103", ElementSymbol::Lr}, {"1", ElementSymbol::H},  {"H", ElementSymbol::H},
        {"No", ElementSymbol::No}, {"In", ElementSymbol::In},
    };
    for (const auto& c : cases) {
        auto parsed = periodic_table::from_str(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.symbol) << c.text;
    }
}

TEST(ElementSymbolText, RefusesEverythingElse) {
    // Refused inputs: 0 and 104 out of range, a leading zero, wrong letter case, surrounding
    // spaces, the empty string, a plus sign, unknown symbols, an embedded NUL and trailing text.
    // The NUL case is built with an explicit length of 2 so the NUL is kept inside the string.
    const std::string texts[] = {"0", "104", "01", "fe", "FE", "HE", " Fe", "Fe ", "", "+1", "Q", "Hx",
                                 std::string("H\0", 2), "26x"};
    for (const auto& text : texts) {
        EXPECT_FALSE(periodic_table::from_str(text).has_value()) << text;
    }
}

TEST(ElementSymbolText, DisplayRoundTrips) {
    // Every symbol in the table must survive to_string followed by from_str.
    for (const auto& row : periodic_table::ELEMENT_TABLE) {
        auto text = periodic_table::to_string(row.symbol);
        auto parsed = periodic_table::from_str(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, row.symbol);
    }
    EXPECT_EQ(periodic_table::to_string(ElementSymbol::He), "He");
    EXPECT_EQ(periodic_table::to_string(ElementSymbol::Lr), "Lr");
}

}  // namespace
