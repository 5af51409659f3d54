// The real binary on cell files in the forms people write: units in any case,
// every spin form, sections read past. The written cell keeps the structure.
#include <gtest/gtest.h>

#include <string>

#include "common/run_tool.hpp"
#include "common/temp_dir.hpp"

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::TempDir;

// An antiferromagnet in bohr, with two spellings of a spin; the k-point path
// with labels and BREAK, and a Fortran number without its E, are read past.
const std::string FEO_INPUT =
    "%BLOCK LATTICE_CART\nBOHR\n8 0 0\n0 8 0\n0 0 8\n%ENDBLOCK LATTICE_CART\n"
    "%BLOCK POSITIONS_FRAC\nFe 0 0 0 SPIN : -4\nFe 0.5 0.5 0.5 magmom=4\nO 0.5 0 0\nO 0 0.5 0.5\n"
    "%ENDBLOCK POSITIONS_FRAC\n"
    "%BLOCK BS_KPOINT_PATH\n0 0 0 G\nBREAK\n0.5 0 0 X\n%ENDBLOCK BS_KPOINT_PATH\n"
    "KPOINT_MP_SPACING 1.000000000000000-105\n";

// The geometry-optimisation cell: the line after KPOINT_MP_SPACING's value
// ends with a space.
const std::string FEO_GEOM_CELL = R"(%BLOCK LATTICE_CART
bohr
    8.000000000000000000     0.000000000000000000     0.000000000000000000
    0.000000000000000000     8.000000000000000000     0.000000000000000000
    0.000000000000000000     0.000000000000000000     8.000000000000000000
%ENDBLOCK LATTICE_CART

%BLOCK POSITIONS_FRAC
 Fe  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN= -4.0000000000
 Fe  0.5000000000000000  0.5000000000000000  0.5000000000000000 SPIN=  4.0000000000
  O  0.5000000000000000  0.0000000000000000  0.0000000000000000
  O  0.0000000000000000  0.5000000000000000  0.5000000000000000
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

TEST(CellInput, AnAntiferromagnetKeepsItsUnitAndTheSignsOfItsSpins) {
    TempDir dir;
    dir.write("FeO.cell", FEO_INPUT);
    dir.write("Fe_00PBE.uspcc", "  500 FINE\n");
    dir.write("O_00PBE.usp", "  400 FINE\n");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "warning: FeO.cell: not carried over: BS_KPOINT_PATH, KPOINT_MP_SPACING\n");
    EXPECT_EQ(read_file(dir / "FeO" / "FeO.cell"), FEO_GEOM_CELL);
    // The spins cancel: the total the params ask for is 0, not 8.
    for (const char* param : {"FeO.param", "FeO_DOS.param"}) {
        const std::string text = read_file(dir / "FeO" / param);
        EXPECT_NE(text.find("\nSPIN : 0\n"), std::string::npos) << param;
    }
}

}  // namespace
