// The real binary on a prepared folder: the exact files it writes, the links
// it makes, the order it works in, and a second run over its own output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "common/nacl_fixture.hpp"
#include "common/run_tool.hpp"

namespace {

using test_support::read_file;
using test_support::listing;
using test_support::run_tool;
using test_support::TempDir;

const std::string NACL_INPUT =
    "! rock salt\n"
    "%BLOCK LATTICE_CART\n5.64 0 0\n0 5.64 0\n0 0 5.64\n%ENDBLOCK LATTICE_CART\n"
    "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nCl 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n"
    "KPOINT_MP_GRID : 4 4 4\n"
    "%BLOCK SPECIES_POT\nNa Na_00PBE.usp\nCl Cl_00PBE.usp\n%ENDBLOCK SPECIES_POT\n";

// FINE hints 340 and 400 give max(380, 440) = 440.
constexpr auto add_potentials = test_support::add_nacl_potentials;

const std::string GEOM_CELL = R"(%BLOCK LATTICE_CART
    5.639999999999999680     0.000000000000000000     0.000000000000000000
    0.000000000000000000     5.639999999999999680     0.000000000000000000
    0.000000000000000000     0.000000000000000000     5.639999999999999680
%ENDBLOCK LATTICE_CART

%BLOCK POSITIONS_FRAC
 Na  0.0000000000000000  0.0000000000000000  0.0000000000000000
 Cl  0.5000000000000000  0.5000000000000000  0.5000000000000000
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
      Na    22.9899997711
      Cl    35.4529991150
%ENDBLOCK SPECIES_MASS


%BLOCK SPECIES_POT
      Na  Na_00PBE.usp
      Cl  Cl_00PBE.usp
%ENDBLOCK SPECIES_POT


%BLOCK SPECIES_LCAO_STATES
      Na        4
      Cl        2
%ENDBLOCK SPECIES_LCAO_STATES

)";

const std::string DOS_CELL = R"(%BLOCK LATTICE_CART
    5.639999999999999680     0.000000000000000000     0.000000000000000000
    0.000000000000000000     5.639999999999999680     0.000000000000000000
    0.000000000000000000     0.000000000000000000     5.639999999999999680
%ENDBLOCK LATTICE_CART

%BLOCK POSITIONS_FRAC
 Na  0.0000000000000000  0.0000000000000000  0.0000000000000000
 Cl  0.5000000000000000  0.5000000000000000  0.5000000000000000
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
      Na    22.9899997711
      Cl    35.4529991150
%ENDBLOCK SPECIES_MASS


%BLOCK SPECIES_POT
      Na  Na_00PBE.usp
      Cl  Cl_00PBE.usp
%ENDBLOCK SPECIES_POT


%BLOCK SPECIES_LCAO_STATES
      Na        4
      Cl        2
%ENDBLOCK SPECIES_LCAO_STATES

)";

const std::string GEOM_PARAM = R"(TASK : GeometryOptimization
COMMENT : CASTEP calculation from Orvane
OPT_STRATEGY : Speed
PAGE_WVFNS : 0
CALCULATE_STRESS : false
CALCULATE_DENSDIFF : false
CALCULATE_ELF : false
CALCULATE_HIRSHFELD : true
WRITE_ORBITALS : true
WRITE_FORMATTED_DENSITY : true
WRITE_FORMATTED_POTENTIAL : true
CUT_OFF_ENERGY :  440.000000000000000
FINE_GRID_SCALE :    1.500000000000000
FINITE_BASIS_CORR : 0
GRID_SCALE :    1.500000000000000
PERC_EXTRA_BANDS : 72
SPIN : 0
ELEC_ENERGY_TOL : 1.000000000000000e-5 
FIX_OCCUPANCY : false
MAX_SCF_CYCLES : 6000
METALS_METHOD : DM
NUM_DUMP_CYCLES : 0
SMEARING_WIDTH :    0.100000000000000 
SPIN_FIX : 6
MIXING_SCHEME : Pulay
MIX_CHARGE_AMP :    0.500000000000000
MIX_SPIN_AMP :    2.000000000000000
MIX_CHARGE_GMAX :    1.500000000000000 
MIX_SPIN_GMAX :    1.500000000000000 
MIX_HISTORY_LENGTH : 20
PDOS_CALCULATE_WEIGHTS : true
POPN_BOND_CUTOFF :    3.000000000000000 
POPN_CALCULATE : true
GEOM_DISP_TOL :    0.005000000000000 
GEOM_ENERGY_TOL :    0.000050000000000 
GEOM_FORCE_TOL :    0.100000000000000 
GEOM_MAX_ITER : 6000
GEOM_METHOD : BFGS
GEOM_STRESS_TOL :    0.200000000000000 
XC_FUNCTIONAL : PBE
SPIN_POLARISED : True)";

const std::string DOS_PARAM = R"(TASK : BandStructure
COMMENT : CASTEP calculation from Orvane
CONTINUATION : Default
OPT_STRATEGY : Speed
PAGE_WVFNS : 0
CALCULATE_STRESS : false
CALCULATE_DENSDIFF : false
CALCULATE_ELF : false
CALCULATE_HIRSHFELD : true
WRITE_ORBITALS : true
WRITE_FORMATTED_DENSITY : true
WRITE_FORMATTED_POTENTIAL : true
BS_EIGENVALUE_TOL : 1.000000000000000e-5 
BS_PERC_EXTRA_BANDS : 72
BS_XC_FUNCTIONAL : PBE
BS_WRITE_EIGENVALUES : true
CUT_OFF_ENERGY :  440.000000000000000
FINE_GRID_SCALE :    1.500000000000000
FINITE_BASIS_CORR : 0
GRID_SCALE :    1.500000000000000
PERC_EXTRA_BANDS : 72
SPIN : 0
ELEC_ENERGY_TOL : 1.000000000000000e-5 
FIX_OCCUPANCY : false
MAX_SCF_CYCLES : 6000
METALS_METHOD : DM
NUM_DUMP_CYCLES : 0
SMEARING_WIDTH :    0.100000000000000 
SPIN_FIX : 6
MIXING_SCHEME : Pulay
MIX_CHARGE_AMP :    0.500000000000000
MIX_SPIN_AMP :    2.000000000000000
MIX_CHARGE_GMAX :    1.500000000000000 
MIX_SPIN_GMAX :    1.500000000000000 
MIX_HISTORY_LENGTH : 20
PDOS_CALCULATE_WEIGHTS : true
POPN_BOND_CUTOFF :    3.000000000000000 
POPN_CALCULATE : true
XC_FUNCTIONAL : PBE
SPIN_POLARISED : True)";

TEST(RunSuccess, WritesTheFourFilesAndTheLinks) {
    TempDir dir;
    add_potentials(dir);
    dir.write("NaCl.cell", NACL_INPUT);
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Successfully created seed files for castep\n");
    EXPECT_EQ(result.err, "warning: NaCl.cell: not carried over: KPOINT_MP_GRID\n");

    const auto seed = dir / "NaCl";
    EXPECT_EQ(listing(seed), (std::vector<std::string>{"Cl_00PBE.usp", "NaCl.cell", "NaCl.param", "NaCl_DOS.cell",
                                                       "NaCl_DOS.param", "Na_00PBE.usp"}));
    EXPECT_EQ(read_file(seed / "NaCl.cell"), GEOM_CELL);
    EXPECT_EQ(read_file(seed / "NaCl_DOS.cell"), DOS_CELL);
    EXPECT_EQ(read_file(seed / "NaCl.param"), GEOM_PARAM);
    EXPECT_EQ(read_file(seed / "NaCl_DOS.param"), DOS_PARAM);
    for (const char* pot : {"Na_00PBE.usp", "Cl_00PBE.usp"}) {
        ASSERT_TRUE(std::filesystem::is_symlink(seed / pot)) << pot;
        EXPECT_EQ(std::filesystem::read_symlink(seed / pot), std::filesystem::path("..") / pot);
    }
}

TEST(RunSuccess, SecondRunRewritesFilesAndKeepsLinks) {
    TempDir dir;
    add_potentials(dir);
    dir.write("NaCl.cell", NACL_INPUT);
    ASSERT_EQ(run_tool(dir.path()).status, 0);

    const auto seed = dir / "NaCl";
    dir.write("NaCl/NaCl.param", "stale content that is longer than nothing at all\n");
    std::filesystem::remove(seed / "NaCl_DOS.cell");
    struct stat before {};
    ASSERT_EQ(::lstat((seed / "Na_00PBE.usp").c_str(), &before), 0);

    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Successfully created seed files for castep\n");
    EXPECT_EQ(read_file(seed / "NaCl.param"), GEOM_PARAM);
    EXPECT_EQ(read_file(seed / "NaCl_DOS.cell"), DOS_CELL);
    struct stat after {};
    ASSERT_EQ(::lstat((seed / "Na_00PBE.usp").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(RunSuccess, WarnsOfWhatIsNotCarriedOver) {
    TempDir dir;
    add_potentials(dir);
    dir.write("b.cell", "\xEF\xBB\xBF" + NACL_INPUT +
                            "%block hubbard_u\n  Na d: 2.0\n%endblock hubbard_u\n"
                            "symmetry_generate\n"
                            "FIX_ALL_CELL = false\n"
                            "kpoints_mp_offset : 0.25 0.25 0.25\n"
                            "%BLOCK HUBBARD_U\n%ENDBLOCK HUBBARD_U\n");
    dir.write("a.cell", NACL_INPUT + "Cell_Constraints_Placeholder : 1\n");
    dir.write("c.cell", NACL_INPUT);
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Successfully created seed files for castep\n");
    EXPECT_EQ(result.err,
              "warning: a.cell: not carried over: KPOINT_MP_GRID, CELL_CONSTRAINTS_PLACEHOLDER\n"
              "warning: b.cell: not carried over: KPOINT_MP_GRID, HUBBARD_U, SYMMETRY_GENERATE, FIX_ALL_CELL, "
              "KPOINTS_MP_OFFSET\n"
              "warning: c.cell: not carried over: KPOINT_MP_GRID\n");
    // The byte-order mark is no part of the structure.
    EXPECT_EQ(read_file(dir / "b" / "b.cell"), GEOM_CELL);
}

TEST(RunSuccess, SeedsGoInByteOrder) {
    // A regular file in the place of a's and of b's seed folder makes the
    // report name a, the first of them; nothing is written before.
    TempDir dir;
    add_potentials(dir);
    for (const char* name : {"b.cell", "a.cell", "B.cell"}) dir.write(name, NACL_INPUT);
    dir.write("b", "in the way");
    dir.write("a", "in the way");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(test_support::is_report(result.err, "a", "not a folder"));
    EXPECT_FALSE(std::filesystem::exists(dir / "B"));
}

TEST(RunSuccess, LanthanideSwitchesBothParamFilesToEnsembleDft) {
    TempDir dir;
    dir.write("CeO2.cell",
              "%BLOCK LATTICE_ABC\n5.411 5.411 5.411\n90 90 90\n%ENDBLOCK LATTICE_ABC\n"
              "%BLOCK POSITIONS_FRAC\nCe 0 0 0\nO 0.25 0.25 0.25\nO 0.75 0.75 0.75\n%ENDBLOCK POSITIONS_FRAC\n");
    dir.write("Ce_00PBE.usp", " 440 FINE\n");
    dir.write("O_00PBE.usp", " 470 FINE\n");
    ASSERT_EQ(run_tool(dir.path()).status, 0);
    for (const char* name : {"CeO2.param", "CeO2_DOS.param"}) {
        const std::string text = read_file(dir / "CeO2" / name);
        EXPECT_NE(text.find("\nCUT_OFF_ENERGY :  520.000000000000000\n"), std::string::npos) << name;
        EXPECT_NE(text.find("\nSPIN : 1\n"), std::string::npos) << name;
        EXPECT_NE(text.find("\nMETALS_METHOD : EDFT\nNUM_DUMP_CYCLES : 0\nNUM_OCC_CYCLES : 6\n"), std::string::npos)
            << name;
    }
}

}  // namespace

namespace {

// The text of a task cell from its lattice and positions blocks and its three
// species blocks' bodies; the entries between are those of every task cell.
std::string task_cell(const std::string& structure, const std::string& masses, const std::string& pots,
                      const std::string& lcao, bool dos) {
    return structure + "KPOINT_MP_SPACING : 0.07 \n\n" + (dos ? "BS_KPOINT_PATH_SPACING : 0.07\n\n" : "") +
           "FIX_ALL_CELL : true\n\nFIX_COM : false\n\n"
           "%BLOCK IONIC_CONSTRAINTS\n%ENDBLOCK IONIC_CONSTRAINTS\n\n\n"
           "%BLOCK EXTERNAL_EFIELD\n    0.0000000000    0.0000000000    0.0000000000\n%ENDBLOCK EXTERNAL_EFIELD\n\n\n"
           "%BLOCK EXTERNAL_PRESSURE\n"
           "    0.0000000000    0.0000000000    0.0000000000\n"
           "                    0.0000000000    0.0000000000\n"
           "                                    0.0000000000\n"
           "%ENDBLOCK EXTERNAL_PRESSURE\n\n\n"
           "%BLOCK SPECIES_MASS\n" + masses + "%ENDBLOCK SPECIES_MASS\n\n\n"
           "%BLOCK SPECIES_POT\n" + pots + "%ENDBLOCK SPECIES_POT\n\n\n"
           "%BLOCK SPECIES_LCAO_STATES\n" + lcao + "%ENDBLOCK SPECIES_LCAO_STATES\n\n";
}

// A param text of the NaCl run (cutoff 440) with another SPIN value.
std::string with_spin(std::string text, const std::string& spin) {
    const std::string line = "\nSPIN : 0\n";
    text.replace(text.find(line), line.size(), "\nSPIN : " + spin + "\n");
    return text;
}

struct SpinSeed {
    std::string name;
    std::string input;
    std::string structure;  // the written lattice and positions blocks
    std::string masses, pots, lcao;
    std::string spin;  // the param SPIN text
};

// The user's spins are kept (the sum goes to the param files, integral sums
// as integers, others as their shortest text), and labelled species keep
// their labels in the positions and get rows of their own in the species
// blocks, after their element's row.
TEST(RunSuccess, SpinsAndLabelsAreKept) {
    const std::string cube3 =
        "%BLOCK LATTICE_CART\n"
        "    3.000000000000000000     0.000000000000000000     0.000000000000000000\n"
        "    0.000000000000000000     3.000000000000000000     0.000000000000000000\n"
        "    0.000000000000000000     0.000000000000000000     3.000000000000000000\n"
        "%ENDBLOCK LATTICE_CART\n\n";
    const std::vector<SpinSeed> seeds = {
        {"NiO",
         "%block lattice_cart\n4.17 2.085 2.085\n2.085 4.17 2.085\n2.085 2.085 4.17\n%endblock lattice_cart\n"
         "%block positions_frac\nNi 0 0 0 SPIN=  2.0\nNi 0.5 0.5 0.5 SPIN= -2.0\nO 0.25 0.25 0.25\n"
         "O 0.75 0.75 0.75\n%endblock positions_frac\n",
         "%BLOCK LATTICE_CART\n"
         "    4.169999999999999929     2.084999999999999964     2.084999999999999964\n"
         "    2.084999999999999964     4.169999999999999929     2.084999999999999964\n"
         "    2.084999999999999964     2.084999999999999964     4.169999999999999929\n"
         "%ENDBLOCK LATTICE_CART\n\n"
         "%BLOCK POSITIONS_FRAC\n"
         " Ni  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  2.0000000000\n"
         " Ni  0.5000000000000000  0.5000000000000000  0.5000000000000000 SPIN= -2.0000000000\n"
         "  O  0.2500000000000000  0.2500000000000000  0.2500000000000000\n"
         "  O  0.7500000000000000  0.7500000000000000  0.7500000000000000\n"
         "%ENDBLOCK POSITIONS_FRAC\n\n",
         "       O    15.9989995956\n      Ni    58.7099990845\n",
         "       O  O_00PBE.usp\n      Ni  Ni_00PBE.uspcc\n",
         "       O        2\n      Ni        3\n",
         "0"},
        {"FeO",
         "%BLOCK LATTICE_CART\n3 0 0\n0 3 0\n0 0 3\n%ENDBLOCK LATTICE_CART\n"
         "%BLOCK POSITIONS_FRAC\nFe:1 0 0 0\nFe:2 0.5 0.5 0.5\nO -0.25 0.25 0.25\nO:a2 0.75 0.75 0.75\n"
         "Fe:1 0.5 0 0\n%ENDBLOCK POSITIONS_FRAC\n",
         cube3 +
             "%BLOCK POSITIONS_FRAC\n"
             "Fe:1 0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000\n"
             "Fe:2 0.5000000000000000  0.5000000000000000  0.5000000000000000 SPIN=  4.0000000000\n"
             "  O -0.2500000000000000  0.2500000000000000  0.2500000000000000\n"
             "O:a2 0.7500000000000000  0.7500000000000000  0.7500000000000000\n"
             "Fe:1 0.5000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000\n"
             "%ENDBLOCK POSITIONS_FRAC\n\n",
         "       O    15.9989995956\nO:a2        15.9989995956\n      Fe    55.8470001221\n"
         "Fe:1        55.8470001221\nFe:2        55.8470001221\n",
         "       O  O_00PBE.usp\nO:a2      O_00PBE.usp\n      Fe  Fe_00PBE.uspcc\nFe:1      Fe_00PBE.uspcc\n"
         "Fe:2      Fe_00PBE.uspcc\n",
         "       O        2\nO:a2            2\n      Fe        3\nFe:1            3\nFe:2            3\n",
         "12"},
        {"Mixed",
         "%BLOCK LATTICE_CART\n3 0 0\n0 3 0\n0 0 3\n%ENDBLOCK LATTICE_CART\n"
         "%BLOCK POSITIONS_FRAC\nFe:up 0 0 0 SPIN=0.5\nFe 0.5 0.5 0.5\nO:x 1/4 1/4 1/4 SPIN=-0\n"
         "8 3/4 3/4 3/4 spin = -1.25d0\n%ENDBLOCK POSITIONS_FRAC\nkpoint_mp_grid = 2 2 2\n",
         cube3 +
             "%BLOCK POSITIONS_FRAC\n"
             "Fe:up 0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  0.5000000000\n"
             " Fe  0.5000000000000000  0.5000000000000000  0.5000000000000000 SPIN=  4.0000000000\n"
             "O:x  0.2500000000000000  0.2500000000000000  0.2500000000000000\n"
             "  O  0.7500000000000000  0.7500000000000000  0.7500000000000000 SPIN= -1.2500000000\n"
             "%ENDBLOCK POSITIONS_FRAC\n\n",
         "       O    15.9989995956\nO:x         15.9989995956\n      Fe    55.8470001221\n"
         "Fe:up       55.8470001221\n",
         "       O  O_00PBE.usp\nO:x       O_00PBE.usp\n      Fe  Fe_00PBE.uspcc\nFe:up     Fe_00PBE.uspcc\n",
         "       O        2\nO:x             2\n      Fe        3\nFe:up           3\n",
         "3.25"},
    };
    TempDir dir;
    for (const SpinSeed& seed : seeds) dir.write(seed.name + ".cell", seed.input);
    // FINE hints of 400 give the cutoff of the NaCl run.
    for (const char* file : {"O_00PBE.usp", "Ni_00PBE.uspcc", "Fe_00PBE.uspcc"}) dir.write(file, "  400 FINE\n");
    const auto result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    for (const SpinSeed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const auto folder = dir / seed.name;
        EXPECT_EQ(read_file(folder / (seed.name + ".cell")),
                  task_cell(seed.structure, seed.masses, seed.pots, seed.lcao, false));
        EXPECT_EQ(read_file(folder / (seed.name + "_DOS.cell")),
                  task_cell(seed.structure, seed.masses, seed.pots, seed.lcao, true));
        EXPECT_EQ(read_file(folder / (seed.name + ".param")), with_spin(GEOM_PARAM, seed.spin));
        EXPECT_EQ(read_file(folder / (seed.name + "_DOS.param")), with_spin(DOS_PARAM, seed.spin));
    }
}

}  // namespace
