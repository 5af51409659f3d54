#include "seeding/task_cell.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "cell/writer.hpp"

namespace {

using namespace cell;
using periodic_table::ElementSymbol;
using seeding::build_cell_for_task;

// Ions Si, O, O with non-default keyword, spin flag and units, and entries that
// neither task keeps (spacings, a custom potential, constraints, a pressure).
CellDocument seed_with_entries() {
    const LatticeParamBlock lattice{LatticeABC{{0.4, 0.4, 0.5}, {90.0, 90.0, 120.0}}, LengthUnit::Nanometer};
    const IonicPositionBlock positions{{{ElementSymbol::Si, {0.0, 0.0, 0.0}, std::nullopt},
                                        {ElementSymbol::O, {1.0, 2.0, 3.0}, Mixture{1, 0.5}},
                                        {ElementSymbol::O, {-1.0, 0.5, 2.0}, std::nullopt}},
                                       PositionsKeywords::POSITIONS_ABS,
                                       true,
                                       LengthUnit::Bohr};
    return CellDocument(
        lattice, positions,
        std::vector<CellEntries>{
            KpointMPSpacing{0.5, InvLengthUnit::Nanometer},
            BSKpointPathSpacing{0.1, InvLengthUnit::Bohr},
            SpeciesPotBlock{{{ElementSymbol::Si, "Si_custom.usp"}}},
            FixAllCell{false},
            IonicConstraintsBlock{},
            ExtPressureBlock{{1.0, 0.0, 0.0, 1.0, 0.0, 1.0}, PressureUnit::Atm},
        });
}

// The nine entries of the geometry optimisation, for oxygen and silicon.
std::vector<CellEntries> geometry_entries() {
    return {
        KpointMPSpacing{0.07, InvLengthUnit::Ang},
        FixAllCell{true},
        FixCom{false},
        IonicConstraintsBlock{},
        ExtEFieldBlock{{0.0, 0.0, 0.0}, EFieldUnit{ChargeUnit::ElementaryCharge, ForceUnit::EvPerAng}},
        ExtPressureBlock{{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, PressureUnit::Gpa},
        SpeciesMassBlock{{{ElementSymbol::O, 15.9989995956}, {ElementSymbol::Si, 28.0849990845}}},
        SpeciesPotBlock{{{ElementSymbol::O, "O_00PBE.usp"}, {ElementSymbol::Si, "Si_00PBE.usp"}}},
        SpeciesLCAOStatesBlock{{{ElementSymbol::O, 2}, {ElementSymbol::Si, 2}}},
    };
}

TEST(TaskCell, GeometryDocumentKeepsStructureAndReplacesEntries) {
    const CellDocument seed = seed_with_entries();
    const CellDocument before = seed;
    const CellDocument expected(seed.lattice, seed.ionic_positions, geometry_entries());
    EXPECT_EQ(build_cell_for_task(seed, true), expected);
    EXPECT_EQ(seed, before);
}

TEST(TaskCell, DosDocumentAddsThePathSpacingSecond) {
    const CellDocument seed = seed_with_entries();
    const CellDocument before = seed;
    std::vector<CellEntries> entries = geometry_entries();
    entries.insert(entries.begin() + 1, BSKpointPathSpacing{0.07, InvLengthUnit::Ang});
    const CellDocument expected(seed.lattice, seed.ionic_positions, entries);
    EXPECT_EQ(build_cell_for_task(seed, false), expected);
    EXPECT_EQ(seed, before);
}

TEST(TaskCell, NoIonsGiveEmptySpeciesBlocks) {
    const CellDocument seed(LatticeParamBlock{LatticeCart{}, LengthUnit::Ang}, IonicPositionBlock{});
    const CellDocument expected(seed.lattice, seed.ionic_positions,
                                std::vector<CellEntries>{
                                    KpointMPSpacing{0.07, InvLengthUnit::Ang},
                                    FixAllCell{true},
                                    FixCom{false},
                                    IonicConstraintsBlock{},
                                    ExtEFieldBlock{},
                                    ExtPressureBlock{},
                                    SpeciesMassBlock{},
                                    SpeciesPotBlock{},
                                    SpeciesLCAOStatesBlock{},
                                });
    EXPECT_EQ(build_cell_for_task(seed, true), expected);
}

// Iron's table spin is 4: the seed's spin flag is carried over and shows.
CellDocument small_seed() {
    const LatticeParamBlock lattice{LatticeCart{{{{2.87, 0.0, 0.0}, {0.0, 2.87, 0.0}, {0.0, 0.0, 2.87}}}},
                                    LengthUnit::Ang};
    const IonicPositionBlock positions{{{ElementSymbol::Fe, {0.0, 0.0, 0.0}, std::nullopt},
                                        {ElementSymbol::O, {0.5, 0.5, 0.5}, std::nullopt}},
                                       PositionsKeywords::POSITIONS_FRAC,
                                       true,
                                       LengthUnit::Ang};
    return CellDocument(lattice, positions,
                        std::vector<CellEntries>{KpointMPSpacing{0.5, InvLengthUnit::Ang}});
}

TEST(TaskCell, GeometryDocumentText) {
    // The spacing line ends with a space.
    EXPECT_EQ(to_string(build_cell_for_task(small_seed(), true)), R"(%BLOCK LATTICE_CART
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

)");
}

TEST(TaskCell, DosDocumentText) {
    // The spacing line ends with a space.
    EXPECT_EQ(to_string(build_cell_for_task(small_seed(), false)), R"(%BLOCK LATTICE_CART
    2.870000000000000107     0.000000000000000000     0.000000000000000000
    0.000000000000000000     2.870000000000000107     0.000000000000000000
    0.000000000000000000     0.000000000000000000     2.870000000000000107
%ENDBLOCK LATTICE_CART

%BLOCK POSITIONS_FRAC
 Fe  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000
  O  0.5000000000000000  0.5000000000000000  0.5000000000000000
%ENDBLOCK POSITIONS_FRAC

KPOINT_MP_SPACING : 0.07 

BS_KPOINT_PATH_SPACING : 0.07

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

)");
}

}  // namespace
