#include "periodic_table/element.hpp"

#include <gtest/gtest.h>

namespace {

using periodic_table::ElementSymbol;

TEST(ElementTable, RowsAreCompleteAndInOrder) {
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
    EXPECT_EQ(fe.mass, 55.8470001221);
    EXPECT_EQ(fe.potential_file, "Fe_00PBE.uspcc");
    EXPECT_EQ(fe.lcao_states, 3);
    EXPECT_EQ(fe.spin, 4);
    EXPECT_EQ(fe.covalent_radius, 1.16);

    const auto& ac = periodic_table::get_by_symbol(ElementSymbol::Ac);
    EXPECT_EQ(ac.potential_file, "Ac_00.recpot");
    const auto& lr = periodic_table::get_by_symbol(ElementSymbol::Lr);
    EXPECT_FALSE(lr.covalent_radius.has_value());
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

TEST(ElementSymbolText, RejectsWithExactMessage) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"0", R"(invalid value: string "0", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {"104", R"(invalid value: string "104", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {"01", R"(invalid value: string "01", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {"fe", R"(invalid value: string "fe", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {"FE", R"(invalid value: string "FE", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {"HE", R"(invalid value: string "HE", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {" Fe", R"(invalid value: string " Fe", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {"Fe ", R"(invalid value: string "Fe ", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {"", R"(invalid value: string "", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {"+1", R"(invalid value: string "+1", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {"Q", R"(invalid value: string "Q", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {"Hx", R"(invalid value: string "Hx", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {std::string("H\0", 2),
         R"(invalid value: string "H\0", expected Expect valid str of `ElementSymbol` or atomic number)"},
        {"a\"b\\c\td\n\x01",
         R"(invalid value: string "a\"b\\c\td\n\u{1}", expected Expect valid str of `ElementSymbol` or atomic number)"},
    };
    for (const auto& c : cases) {
        auto parsed = periodic_table::from_str(c.text);
        ASSERT_FALSE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed.error().message(), c.message);
        EXPECT_TRUE(std::holds_alternative<periodic_table::SymbolError::Message>(parsed.error().value()));
        EXPECT_EQ(parsed.error().cause(), nullptr);
    }
}

TEST(ElementSymbolText, DisplayRoundTrips) {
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
