#include "seeding/task_cell.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell/writer.hpp"

namespace {

using namespace cell;
using periodic_table::ElementSymbol;
using seeding::build_cell_for_task;

// Iron's table spin is 4: the seed's spin flag is carried over and shows.
CellDocument small_seed() {
    const LatticeParamBlock lattice{LatticeCart{{{{2.87, 0.0, 0.0}, {0.0, 2.87, 0.0}, {0.0, 0.0, 2.87}}}},
                                    LengthUnit::Ang};
    IonicPositionBlock positions;
    positions.positions.resize(2);
    positions.positions[0].element = ElementSymbol::Fe;
    positions.positions[1].element = ElementSymbol::O;
    positions.positions[1].coordinates = {0.5, 0.5, 0.5};
    positions.write_spins = true;
    return CellDocument(lattice, positions);
}

std::vector<seeding::SpeciesChoice> species_of(const CellDocument& document) {
    auto species = seeding::choose_species(document, "seed");
    EXPECT_TRUE(species.has_value()) << species.error().message();
    return species.value_or(std::vector<seeding::SpeciesChoice>{});
}

// The geometry optimisation's cell of small_seed(). The spacing line ends with a space.
const std::string GEOMETRY_TEXT = R"(%BLOCK LATTICE_CART
    2.870000000000000107     0.000000000000000000     0.000000000000000000
    0.000000000000000000     2.870000000000000107     0.000000000000000000
    0.000000000000000000     0.000000000000000000     2.870000000000000107
%ENDBLOCK LATTICE_CART

%BLOCK POSITIONS_FRAC
 Fe  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000
  O  0.5000000000000000  0.5000000000000000  0.5000000000000000
%ENDBLOCK POSITIONS_FRAC

KPOINT_MP_SPACING : 0.07 

FIX_ALL_CELL : true

FIX_COM : false

%BLOCK IONIC_CONSTRAINTS
%ENDBLOCK IONIC_CONSTRAINTS


%BLOCK EXTERNAL_EFIELD
    0.0000000000    0.0000000000    0.0000000000
%ENDBLOCK EXTERNAL_EFIELD


%BLOCK EXTERNAL_PRESSURE
    0.0000000000    0.0000000000    0.0000000000
                    0.0000000000    0.0000000000
                                    0.0000000000
%ENDBLOCK EXTERNAL_PRESSURE


%BLOCK SPECIES_MASS
       O    15.9989995956
      Fe    55.8470001221
%ENDBLOCK SPECIES_MASS


%BLOCK SPECIES_POT
       O  O_00PBE.usp
      Fe  Fe_00PBE.uspcc
%ENDBLOCK SPECIES_POT


%BLOCK SPECIES_LCAO_STATES
       O        2
      Fe        3
%ENDBLOCK SPECIES_LCAO_STATES

)";

TEST(TaskCell, GeometryDocumentKeepsTheStructureAndTheTaskEntries) {
    const CellDocument seed = small_seed();
    const CellDocument before = seed;
    EXPECT_EQ(to_string(build_cell_for_task(seed, species_of(seed), true)), GEOMETRY_TEXT);
    EXPECT_EQ(seed, before);
}

TEST(TaskCell, DosDocumentAddsThePathSpacingSecond) {
    const CellDocument seed = small_seed();
    std::string expected = GEOMETRY_TEXT;
    const std::string spacing = "KPOINT_MP_SPACING : 0.07 \n\n";
    expected.insert(expected.find(spacing) + spacing.size(), "BS_KPOINT_PATH_SPACING : 0.07\n\n");
    EXPECT_EQ(to_string(build_cell_for_task(seed, species_of(seed), false)), expected);
}

TEST(TaskCell, SpeciesRowsAreTheChosenOnes) {
    CellDocument seed = small_seed();
    seed.ionic_positions.positions[1].label.push_back('a');  // not = "a": a GCC 12 -Wrestrict false positive
    seed.set_entries(std::vector<CellEntries>{
        SpeciesPotBlock{{{ElementSymbol::O, "pots/O_soft.usp", "a"}, {ElementSymbol::Fe, "2|1.4|10|12|13|20"}}},
        SpeciesMassBlock{{{ElementSymbol::O, 17.999, "a"}}},
        SpeciesLCAOStatesBlock{{{ElementSymbol::Fe, 9, ""}}},
    });
    const std::string text = to_string(build_cell_for_task(seed, species_of(seed), true));
    const auto block = [&text](std::string_view name) {
        const std::string open = "%BLOCK " + std::string(name) + "\n";
        const std::size_t start = text.find(open);
        return text.substr(start + open.size(), text.find("%ENDBLOCK " + std::string(name)) - start - open.size());
    };
    // The bare element keeps its row; a labelled species' row is left-aligned.
    EXPECT_EQ(block("SPECIES_POT"), "       O  O_00PBE.usp\nO:a       O_soft.usp\n      Fe  2|1.4|10|12|13|20\n");
    EXPECT_EQ(block("SPECIES_MASS"),
              "       O    15.9989995956\nO:a         17.9990000000\n      Fe    55.8470001221\n");
    EXPECT_EQ(block("SPECIES_LCAO_STATES"), "       O        2\nO:a             2\n      Fe        9\n");
}

}  // namespace
