/*
 * Checks that build_cell_for_task turns a seed document and the species chosen for it into the
 * cell text a task writes. A small two-ion seed gets its species from choose_species, and the
 * result goes through to_string. The expected text comes from test_support::task_cell, which joins
 * the structure blocks with rows of mass, potential and LCAO count for each species. The seed
 * itself must come back unchanged, and the DOS task adds one path-spacing line. Rows set in the
 * seed win over the defaults, and every section written for each task must match the keyword
 * table's name, file and type.
 */
#include "seeding/task_cell.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell/writer.hpp"
#include "common/cell_fixture.hpp"
#include "param/keyword_table.hpp"

namespace {

using namespace cell;
using periodic_table::ElementSymbol;
using seeding::build_cell_for_task;

// Iron's table spin is 4: the seed's spin flag is carried over and shows.
CellDocument small_seed() {
    // A cube with edges of 2.87 Å. 2.87 has no exact binary form, so the expected text shows it at
    // full precision as 2.870000000000000107.
    const LatticeParamBlock lattice{LatticeCart{{{{2.87, 0.0, 0.0}, {0.0, 2.87, 0.0}, {0.0, 0.0, 2.87}}}},
                                    LengthUnit::Ang};
    IonicPositionBlock positions;
    // Fe keeps its default coordinates, which the expected text prints as the origin. O sits at
    // the body centre.
    positions.positions.resize(2);
    positions.positions[0].element = ElementSymbol::Fe;
    positions.positions[1].element = ElementSymbol::O;
    positions.positions[1].coordinates = {0.5, 0.5, 0.5};
    positions.write_spins = true;
    return CellDocument(lattice, positions);
}

std::vector<seeding::SpeciesChoice> species_of(const CellDocument& document) {
    // An error is reported through EXPECT_TRUE and an empty list is returned, so a failed lookup
    // still lets the test reach its comparisons.
    auto species = seeding::choose_species(document, "seed");
    EXPECT_TRUE(species.has_value()) << species.error().message();
    return species.value_or(std::vector<seeding::SpeciesChoice>{});
}

// The geometry optimisation's cell of small_seed(). The spacing line ends with a space.
const std::string GEOMETRY_TEXT = test_support::task_cell(
    "%BLOCK LATTICE_CART\n"
    "    2.870000000000000107     0.000000000000000000     0.000000000000000000\n"
    "    0.000000000000000000     2.870000000000000107     0.000000000000000000\n"
    "    0.000000000000000000     0.000000000000000000     2.870000000000000107\n"
    "%ENDBLOCK LATTICE_CART\n"
    "\n"
    "%BLOCK POSITIONS_FRAC\n"
    " Fe  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000\n"
    "  O  0.5000000000000000  0.5000000000000000  0.5000000000000000\n"
    "%ENDBLOCK POSITIONS_FRAC\n"
    "\n",
    "       O    15.9989995956\n      Fe    55.8470001221\n", "       O  O_00PBE.usp\n      Fe  Fe_00PBE.uspcc\n",
    "       O        2\n      Fe        3\n", false);

TEST(TaskCell, GeometryDocumentKeepsTheStructureAndTheTaskEntries) {
    const CellDocument seed = small_seed();
    // The copy is taken before the call, so the check below shows that build_cell_for_task left
    // its input untouched.
    const CellDocument before = seed;
    EXPECT_EQ(to_string(build_cell_for_task(seed, species_of(seed), seeding::geometry_task)), GEOMETRY_TEXT);
    EXPECT_EQ(seed, before);
}

TEST(TaskCell, DosDocumentAddsThePathSpacingSecond) {
    const CellDocument seed = small_seed();
    std::string expected = GEOMETRY_TEXT;
    const std::string spacing = "KPOINT_MP_SPACING : 0.07 \n\n";
    // The DOS line goes right after the MP spacing line and its blank line, so both texts must
    // agree everywhere else.
    expected.insert(expected.find(spacing) + spacing.size(), "BS_KPOINT_PATH_SPACING : 0.07\n\n");
    EXPECT_EQ(to_string(build_cell_for_task(seed, species_of(seed), seeding::dos_task)), expected);
}

TEST(TaskCell, SpeciesRowsAreTheChosenOnes) {
    CellDocument seed = small_seed();
    seed.ionic_positions.positions[1].label.push_back('a');  // not = "a": a GCC 12 -Wrestrict false positive
    // The seed's own entries name O only under label "a". They give Fe's potential as a string and
    // set an LCAO count only for Fe.
    seed.set_entries(std::vector<CellEntries>{
        SpeciesPotBlock{{{ElementSymbol::O, "pots/O_soft.usp", "a"}, {ElementSymbol::Fe, "2|1.4|10|12|13|20"}}},
        SpeciesMassBlock{{{ElementSymbol::O, 17.999, "a"}}},
        SpeciesLCAOStatesBlock{{{ElementSymbol::Fe, 9, ""}}},
    });
    const std::string text = to_string(build_cell_for_task(seed, species_of(seed), seeding::geometry_task));
    // Returns the rows between "%BLOCK name\n" and "%ENDBLOCK name", without either tag line.
    const auto block = [&text](std::string_view name) {
        const std::string open = "%BLOCK " + std::string(name) + "\n";
        const std::size_t start = text.find(open);
        return text.substr(start + open.size(), text.find("%ENDBLOCK " + std::string(name)) - start - open.size());
    };
    // O stands only with its label, so it has no bare row; a labelled
    // species' row is left-aligned.
    EXPECT_EQ(block("SPECIES_POT"), "O:a       O_soft.usp\n      Fe  2|1.4|10|12|13|20\n");
    // The mass of O:a comes from the seed's block, and Fe's comes from the table default.
    EXPECT_EQ(block("SPECIES_MASS"), "O:a         17.9990000000\n      Fe    55.8470001221\n");
    // The seed sets only Fe's LCAO count (9), so O:a keeps the table's count of 2.
    EXPECT_EQ(block("SPECIES_LCAO_STATES"), "O:a             2\n      Fe        9\n");
}

// Every section a written cell holds, the tool's own and a HUBBARD_U block
// from the settings, is a .cell keyword of the keyword table, a block exactly
// when written as one, and a logical when written true or false.
TEST(TaskCell, EveryWrittenSectionIsACellKeywordOfTheTableWithItsType) {
    const CellDocument seed = small_seed();
    auto species = species_of(seed);
    ASSERT_FALSE(species.empty());
    species.front().hubbard_u = "d: 6";
    // The HUBBARD_U block comes in as extra entries, standing for a block taken from the settings.
    const std::vector<CellEntries> extra{TextBlock{"HUBBARD_U", {"eV", "O d: 6"}}};
    for (const seeding::Task* task : seeding::all_tasks()) {
        const CellDocument written = build_cell_for_task(seed, species, *task, {}, nullptr, extra);
        // The lattice and positions are always blocks, so they are recorded with the bare "%BLOCK"
        // prefix instead of rendered text.
        std::vector<std::pair<std::string, std::string>> sections{
            {std::string(block_tag(written.lattice)), "%BLOCK"},
            {std::string(block_tag(written.ionic_positions)), "%BLOCK"}};
        for (const CellEntries& entry : *written.entries) {
            sections.emplace_back(entry_name(entry), cell::to_string(entry));
        }
        for (const auto& [name, text] : sections) {
            SCOPED_TRACE(name);
            const param::KeywordRow* row = param::find_keyword(name);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->name, name);
            EXPECT_EQ(row->file, param::KeywordFile::Cell);
            // A keyword typed as Block must be exactly one whose rendered text opens with %BLOCK.
            EXPECT_EQ(row->type == param::KeywordType::Block, text.starts_with("%BLOCK"));
            // Only entries rendered as true or false are tested as logicals; no other scalar type
            // is checked.
            if (text.ends_with(": true\n") || text.ends_with(": false\n")) {
                EXPECT_EQ(row->type, param::KeywordType::Logical);
            }
        }
    }
}

}  // namespace
