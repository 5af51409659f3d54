// The real binary on cell files in the forms people write: units in any case,
// every spin form, sections read past. The written cell keeps the structure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/report.hpp"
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

namespace {

// Two atoms closer than 0.5 Å, periodic images included, are refused at the
// second atom's line; the members of one mixture share their site.
TEST(CellInput, AtomsOnTopOfEachOtherAreRefused) {
    const std::string lattice = "%BLOCK LATTICE_CART\n5 0 0\n0 5 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n";  // lines 1-5
    const auto positions = [](const std::string& rows) {
        return "%BLOCK POSITIONS_FRAC\n" + rows + "%ENDBLOCK POSITIONS_FRAC\n";  // rows from line 7
    };
    const struct {
        const char* name;
        std::string rows;
        std::string place;  // empty: seeded
        std::string text;
    } cases[] = {
        {"two atoms 0.10 Å apart", "Na 0 0 0\nCl 0.5 0.5 0.5\nNa 0.02 0 0\n", "a.cell:9",
         "atoms 1 (Na) and 3 (Na) are 0.10"},
        {"across the cell's face", "Na 0.995 0.5 0.5\nCl 0.005 0.5 0.5\n", "a.cell:8",
         "atoms 1 (Na) and 2 (Cl) are 0.05"},
        {"a mixture shares its site",
         "Na 0 0 0 MIXTURE:(1 0.5)\nCl 0 0 0 MIXTURE:(1 0.5)\nCl 0.5 0.5 0.5\n", "", ""},
        {"0.5 Å apart is far enough", "Na 0 0 0\nCl 0.1 0 0\n", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("Na_00PBE.usp", " 340 FINE\n");
        dir.write("Cl_00PBE.usp", " 400 FINE\n");
        dir.write("a.cell", lattice + positions(c.rows));
        const auto result = run_tool(dir.path());
        if (c.place.empty()) {
            EXPECT_EQ(result.status, 0) << result.err;
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_TRUE(test_support::is_report(result.err, c.place, c.text));
            EXPECT_FALSE(std::filesystem::exists(dir / "a"));
        }
    }
}

TEST(CellInput, CheckNamesEveryStructureWithAtomsOnTopOfEachOther) {
    TempDir dir;
    dir.write("Na_00PBE.usp", " 340 FINE\n");
    const std::string lattice = "%BLOCK LATTICE_ABC\n5 5 5\n90 90 90\n%ENDBLOCK LATTICE_ABC\n";
    dir.write("a.cell", lattice + "%BLOCK POSITIONS_ABS\nNa 0 0 0\nNa 0 0 0.2\n%ENDBLOCK POSITIONS_ABS\n");
    dir.write("b.cell", lattice + "%BLOCK POSITIONS_FRAC\nNa 0 0 0\n%ENDBLOCK POSITIONS_FRAC\n");
    dir.write("c.cell", lattice + "%BLOCK POSITIONS_ABS\nbohr\nNa 0 0 0\nNa 0 0 0.5\n%ENDBLOCK POSITIONS_ABS\n");
    const auto result = test_support::run_tool_args(dir.path(), {"--check"});
    EXPECT_EQ(result.status, 1);
    test_support::expect_reports(result.err,
                                 {{"a.cell:7", "are 0.20 \xc3\x85 apart"}, {"c.cell:8", "are 0.26 \xc3\x85 apart"}});
}

}  // namespace
