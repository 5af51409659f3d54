// The keyword table the program holds: row for row what the tables of
// param/keywords/ say, found by name as CASTEP finds keywords, and holding
// every keyword the tool itself writes with the type it writes it as.
#include "param/keyword_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cell/writer.hpp"
#include "common/temp_dir.hpp"
#include "param/set_keyword.hpp"
#include "support/number_text.hpp"

namespace {

using param::KeywordRow;
using param::KeywordType;

// The rows of a tab-separated table, each split into its cells, the header
// first.
std::vector<std::vector<std::string>> read_table(std::string_view name) {
    // Checks that the keyword and unit tables built into the program match the tab-separated files
    // under param/keywords, row for row. It also checks that aliases, synonyms and replacements
    // lead to the right rows. It checks that every keyword the param and cell writers emit is held
    // with a fitting type. read_table and column turn a file into cells addressed by header name,
    // and joined and type_text turn a held row back into the same text for comparison. The row
    // test walks one index across both keyword files, so keyword_rows must hold the param rows
    // first and then the cell rows, each in file order.
    const std::string text =
        test_support::read_file(std::filesystem::path(CASTEP_PREP_SOURCE_DIR) / "param" / "keywords" / name);
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        // find gives npos when the last line has no newline, and min clamps that to the text's end
        // so that line is still read.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::vector<std::string> cells;
        // Splits one line at tabs: each cell runs from start to the next tab or to the line's end.
        // A line without tabs gives one cell, and an empty line gives one empty cell.
        for (std::size_t start = at;;) {
            const std::size_t tab = std::min(text.find('\t', start), end);
            cells.emplace_back(text.substr(start, tab - start));
            if (tab == end) break;
            start = tab + 1;
        }
        rows.push_back(std::move(cells));
        // Steps past the newline. After the last line, at becomes size or size+1 and the loop
        // stops, so a trailing newline adds no empty row. For example, "a\tb\nc" gives {"a","b"}
        // and {"c"}.
        at = end + 1;
    }
    return rows;
}

// Gives the index of the header cell with this name; a missing name records a failure.
std::size_t column(const std::vector<std::string>& header, std::string_view name) {
    const auto at = std::find(header.begin(), header.end(), name);
    EXPECT_NE(at, header.end()) << name;
    return static_cast<std::size_t>(at - header.begin());
}

// Joins with commas and no spaces, the form of list cells in the files. An empty list gives "",
// which matches an empty cell.
std::string joined(std::span<const std::string_view> texts) {
    std::string out;
    for (const auto text : texts) {
        if (!out.empty()) out += ',';
        out += text;
    }
    return out;
}

// The cast indexes by the enumerator's value, so these words must stay in the order in which the
// KeywordType enumerators are declared.
std::string_view type_text(KeywordType type) {
    static constexpr std::string_view texts[] = {"string",         "integer",     "real",  "logical", "physical",
                                                 "integer_vector", "real_vector", "block", "defined"};
    return texts[static_cast<std::size_t>(type)];
}

// Works like find_keyword, but a missing name fails the test and yields the first row, so the
// caller still has a reference.
const KeywordRow& row(std::string_view name) {
    const KeywordRow* found = param::find_keyword(name);
    if (found == nullptr) {
        ADD_FAILURE() << name << " is not in the table";
        return param::keyword_rows().front();
    }
    return *found;
}

TEST(KeywordTable, HoldsEveryRowOfTheTables) {
    std::size_t at = 0;
    for (const auto& [file, kind] : {std::pair{"param_keywords.tsv", param::KeywordFile::Param},
                                     std::pair{"cell_keywords.tsv", param::KeywordFile::Cell}}) {
        const auto table = read_table(file);
        // Requiring more than 100 rows guards against reading an empty or wrong file, which would
        // otherwise pass with no rows checked.
        ASSERT_GT(table.size(), 100u) << file;
        const auto& header = table.front();
        const std::size_t name = column(header, "keyword"), type = column(header, "type"),
                          dimension = column(header, "dimension"), allowed = column(header, "allowed"),
                          aliases = column(header, "aliases"), section = column(header, "section"),
                          obsolete = column(header, "obsolete");
        for (std::size_t i = 1; i < table.size(); ++i, ++at) {
            const auto& cells = table[i];
            ASSERT_LT(at, param::keyword_rows().size());
            const KeywordRow& held = param::keyword_rows()[at];
            SCOPED_TRACE(cells[name]);
            EXPECT_EQ(held.name, cells[name]);
            EXPECT_EQ(type_text(held.type), cells[type]);
            EXPECT_EQ(held.dimension, cells[dimension]);
            EXPECT_EQ(joined(held.allowed), cells[allowed]);
            EXPECT_EQ(joined(held.aliases), cells[aliases]);
            EXPECT_EQ(held.section, cells[section]);
            // The obsolete column holds "yes" for obsolete rows, "legacy" for legacy ones and
            // nothing otherwise.
            const std::string_view status = held.status == param::KeywordStatus::Obsolete ? "yes"
                                            : held.status == param::KeywordStatus::Legacy ? "legacy"
                                                                                          : "";
            EXPECT_EQ(status, cells[obsolete]);
            EXPECT_EQ(held.file, kind);
        }
    }
    // After both files, every held row must have been matched, so the table holds nothing the
    // files lack.
    EXPECT_EQ(at, param::keyword_rows().size());

    const auto units = read_table("units.tsv");
    // The file has one row more than the table, for its header. ASSERT stops the test before
    // unit_rows would be indexed past its end.
    ASSERT_EQ(units.size(), param::unit_rows().size() + 1);
    const auto& header = units.front();
    for (std::size_t i = 1; i < units.size(); ++i) {
        const auto& cells = units[i];
        const param::UnitRow& held = param::unit_rows()[i - 1];
        SCOPED_TRACE(cells[column(header, "unit")]);
        EXPECT_EQ(held.dimension, cells[column(header, "dimension")]);
        EXPECT_EQ(held.unit, cells[column(header, "unit")]);
        EXPECT_EQ(held.default_unit, cells[column(header, "default_unit")]);
        const std::string& factor = cells[column(header, "factor")];
        // An empty factor cell means no factor (nullopt). Otherwise the cell is parsed with
        // parse_real and must equal the held value exactly.
        EXPECT_EQ(held.factor, factor.empty() ? std::nullopt : support::parse_real(factor));
    }
}

// Lookup ignores case, underscores and dots, but not hyphens, spaces or extra letters.
// "Cut.Off.Energy" and "cutoffenergy" find CUT_OFF_ENERGY, while "cut-off-energy" and
// "xc_functionals" find nothing. So do "" and "_._", which squeeze to nothing.
TEST(KeywordTable, FindsNamesWithoutRegardToCaseAndPunctuation) {
    const struct {
        std::string_view name;
        std::string_view found;  // empty: none
    } cases[] = {
        {"CUT_OFF_ENERGY", "CUT_OFF_ENERGY"}, {"cutoff_energy", "CUT_OFF_ENERGY"}, {"Cut.Off.Energy", "CUT_OFF_ENERGY"},
        {"cutoffenergy", "CUT_OFF_ENERGY"},   {"spin", "SPIN"},                    {"spin_polarized", "SPIN_POLARIZED"},
        {"kpoint_mp_spacing", "KPOINT_MP_SPACING"}, {"xc_functionals", ""},       {"cut-off-energy", ""},
        {"", ""},                             {"_._", ""},                         {"spin orbit coupling", ""},
    };
    for (const auto& c : cases) {
        const KeywordRow* found = param::find_keyword(c.name);
        EXPECT_EQ(found != nullptr ? found->name : std::string_view{}, c.found) << c.name;
    }
    // No two rows meet once case and punctuation are dropped.
    for (const KeywordRow& each : param::keyword_rows()) {
        std::string squeezed;
        // Squeezes each name the way lookup compares names, e.g. CUT_OFF_ENERGY to "cutoffenergy".
        // Getting back the very same row shows that no other name squeezes to the same text.
        for (const char c : each.name) {
            if (c != '_') squeezed += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        EXPECT_EQ(param::find_keyword(squeezed), &each) << each.name;
    }
}

// Every alias must resolve, sit in the same file and share the setting row, which is how one
// setting with two names is treated as one.
TEST(KeywordTable, AliasesLinkTheNamesOfOneSetting) {
    for (const KeywordRow& each : param::keyword_rows()) {
        for (const std::string_view alias : each.aliases) {
            const KeywordRow* other = param::find_keyword(alias);
            ASSERT_NE(other, nullptr) << each.name << " lists " << alias;
            EXPECT_EQ(other->file, each.file) << each.name << " lists " << alias;
            EXPECT_EQ(&param::setting_row(*other), &param::setting_row(each)) << each.name << " lists " << alias;
        }
    }
    EXPECT_TRUE(param::synonyms(row("SPIN_POLARISED"), row("SPIN_POLARIZED")));
    EXPECT_TRUE(param::synonyms(row("SPECTRAL_XC_FUNCTIONAL"), row("BS_XC_FUNCTIONAL")));
    // A replacement listed on the old keyword alone is no synonym, but one setting.
    EXPECT_FALSE(param::synonyms(row("MD_NOSE_T"), row("MD_ION_T")));
    // Two old names that share a setting need not be synonyms. SPIN and SPIN_POLARISED, though
    // alike in name, are separate settings.
    EXPECT_EQ(&param::setting_row(row("MD_NOSE_T")), &param::setting_row(row("MD_LANGEVIN_T")));
    EXPECT_NE(&param::setting_row(row("SPIN")), &param::setting_row(row("SPIN_POLARISED")));

    // replacement points from an old keyword to the row that takes its place, and gives null for a
    // keyword that has none.
    EXPECT_EQ(param::replacement(row("MD_NOSE_T")), &row("MD_ION_T"));
    EXPECT_EQ(param::replacement(row("BS_XC_FUNCTIONAL")), &row("SPECTRAL_XC_FUNCTIONAL"));
    EXPECT_EQ(param::replacement(row("PHONON_SUM_RULE")), &row("PHONON_SUM_RULE_METHOD"));
    EXPECT_EQ(param::replacement(row("BS_MAX_CG_STEPS")), nullptr);
    EXPECT_EQ(param::replacement(row("SPIN")), nullptr);
}

TEST(KeywordTable, UnitsOfEveryDimension) {
    for (const KeywordRow& each : param::keyword_rows()) {
        // Each physical keyword that has a dimension must have at least one unit to be written
        // with.
        if (each.type == KeywordType::Physical && !each.dimension.empty()) {
            EXPECT_FALSE(param::units_of(each.dimension).empty()) << each.name << ": " << each.dimension;
        }
    }
    // find_unit matches without regard to case and returns the table's spelling. It does not match
    // across dimensions or by prefix: "ev" is no length unit, and "e" is no energy unit.
    const param::UnitRow* force = param::find_unit("force", "eV/Ang");
    ASSERT_NE(force, nullptr);
    EXPECT_EQ(force->unit, "ev/ang");
    ASSERT_NE(param::find_unit("energy", "HA"), nullptr);
    // The factor is compared with ==, so the table's factor text must parse to exactly this
    // double.
    EXPECT_EQ(param::find_unit("energy", "HA")->factor, 27.211386245988034);
    EXPECT_EQ(param::find_unit("length", "ev"), nullptr);
    EXPECT_EQ(param::find_unit("energy", "e"), nullptr);
}

// Whether the table's type of a keyword is one the model's kind of value
// writes: whole numbers as integers, reals as reals or bare physical values,
// enumerations as strings, integer lists or True/False.
bool written_as(const KeywordRow& held, param::ValueKind kind) {
    using param::ValueKind;
    switch (kind) {
        case ValueKind::Boolean: return held.type == KeywordType::Logical;
        case ValueKind::Whole: return held.type == KeywordType::Integer;
        // A plain number may also go to a physical keyword, where it stands bare in the default
        // unit.
        case ValueKind::Number: return held.type == KeywordType::RealNumber || held.type == KeywordType::Physical;
        case ValueKind::Quantity: return held.type == KeywordType::Physical;
        // A member may be a string or a logical, or an integer only when the row lists allowed
        // values.
        case ValueKind::Member:
            return held.type == KeywordType::String || held.type == KeywordType::Logical ||
                   (held.type == KeywordType::Integer && !held.allowed.empty());
        case ValueKind::FreeText: return held.type == KeywordType::String;
        case ValueKind::Bare: return held.type == KeywordType::Defined;
        case ValueKind::Block: return held.type == KeywordType::Block;
        // InBlock is judged by section, not by type, since such keywords are written inside the
        // xc_definition block.
        case ValueKind::InBlock: return held.section == "xc_definition_block";
    }
    return false;
}

TEST(KeywordTable, HoldsEveryKeywordTheToolWritesWithItsType) {
    // Each name the param writer knows must be found under its own exact spelling, in the .param
    // file, with a kind that written_as pairs with the table's type.
    for (const std::string_view text : param::keyword_texts()) {
        const KeywordRow* held = param::find_keyword(text);
        ASSERT_NE(held, nullptr) << text;
        EXPECT_EQ(held->name, text);
        EXPECT_EQ(held->file, param::KeywordFile::Param) << text;
        const auto kind = param::value_kind(text);
        ASSERT_TRUE(kind) << text;
        EXPECT_TRUE(written_as(*held, *kind)) << text;
    }
    // The tag depends on what a block holds, so the lattice block is also tried in its a-b-c form
    // and the positions block with absolute positions.
    const cell::LatticeParamBlock abc{cell::LatticeABC{}};
    cell::IonicPositionBlock absolute;
    absolute.keyword = cell::PositionsKeywords::POSITIONS_ABS;
    const struct {
        std::string_view text;
        bool block;
    } cell_keywords[] = {
        {cell::block_tag(cell::LatticeParamBlock{}), true},
        {cell::block_tag(abc), true},
        {cell::block_tag(cell::IonicPositionBlock{}), true},
        {cell::block_tag(absolute), true},
        {cell::block_tag(cell::IonicConstraintsBlock{}), true},
        {cell::block_tag(cell::ExtEFieldBlock{}), true},
        {cell::block_tag(cell::ExtPressureBlock{}), true},
        {cell::block_tag(cell::SpeciesMassBlock{}), true},
        {cell::block_tag(cell::SpeciesPotBlock{}), true},
        {cell::block_tag(cell::SpeciesLCAOStatesBlock{}), true},
        {cell::field_tag(cell::KpointMPSpacing{}), false},
        {cell::field_tag(cell::BSKpointPathSpacing{}), false},
        {cell::field_tag(cell::FixAllCell{}), false},
        {cell::field_tag(cell::FixCom{}), false},
    };
    // Cell keywords must sit in the .cell file, and must be blocks exactly when they are written
    // as blocks.
    for (const auto& written : cell_keywords) {
        const KeywordRow* held = param::find_keyword(written.text);
        ASSERT_NE(held, nullptr) << written.text;
        EXPECT_EQ(held->name, written.text);
        EXPECT_EQ(held->file, param::KeywordFile::Cell) << written.text;
        EXPECT_EQ(held->type == KeywordType::Block, written.block) << written.text;
    }
    EXPECT_EQ(row("KPOINT_MP_SPACING").type, KeywordType::Physical);
    EXPECT_EQ(row("FIX_ALL_CELL").type, KeywordType::Logical);
}

}  // namespace
