// The real binary on folders of .res and POSCAR files beside cell files: what
// it writes, what it warns about, and how it refuses what cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/nacl_fixture.hpp"
#include "common/run_tool.hpp"

namespace {

using test_support::listing;
using test_support::read_file;
using test_support::run_tool;
using test_support::run_tool_args;
using test_support::snapshot;
using test_support::TempDir;

// The tests/data folder under the source tree given by the CASTEP_PREP_SOURCE_DIR macro.
const std::filesystem::path DATA = std::filesystem::path(CASTEP_PREP_SOURCE_DIR) / "tests" / "data";

// Copies only the regular files at the top of `from`, skipping SOURCES.tsv. Sub-folders such as
// shelx and refused are left out of the copy.
void copy_folder_files(const std::filesystem::path& from, const TempDir& to) {
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        if (entry.is_regular_file() && entry.path().filename() != "SOURCES.tsv") {
            std::filesystem::copy_file(entry.path(), to / entry.path().filename().string());
        }
    }
}

// Gives each element the test structures use a potential with the same hint. Fe's file ends in
// .uspcc, and the listing below expects the link under that name.
void add_potentials(const TempDir& dir) {
    for (const char* pot : {"Li_00PBE.usp", "C_00PBE.usp", "N_00PBE.usp", "O_00PBE.usp", "Si_00PBE.usp", "Ti_00PBE.usp",
                            "Fe_00PBE.uspcc", "Zn_00PBE.usp", "Cs_00PBE.usp", "Cl_00PBE.usp", "Na_00PBE.usp"}) {
        dir.write(pot, "  400 FINE\n");
    }
}

TEST(ResPoscarRun, MixedFolderSeedsEveryStructure) {
    TempDir dir;
    // The res and poscar files and a .cell file share one folder.
    copy_folder_files(DATA / "res", dir);
    copy_folder_files(DATA / "poscar", dir);
    add_potentials(dir);
    dir.write("A.cell", test_support::NACL_CELL);
    const auto result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Successfully created seed files for castep\n");
    // Exactly these warnings and no others: one per file, each naming what was read but is not
    // carried into the cell.
    EXPECT_EQ(result.err,
              "warning: CNO_hand_outside.res: not carried over: pressure 1.0 GPa (TITL)\n"
              "warning: FeO_selective_contcar.vasp: not carried over: Selective dynamics, the lines after the "
              "positions (velocities, predictor-corrector data)\n"
              "warning: LiFeSiO_airss_spins.res: not carried over: pressure 0.0822 GPa (TITL)\n"
              "warning: LiZn_matador_tab.res: not carried over: pressure 0.0106 GPa (TITL)\n"
              "warning: ZnO_pymatgen_labels.vasp: not carried over: per-atom labels\n");
    // Every structure, whatever its format, must get its seed folder complete with the DOS param.
    for (const char* seed : {"A", "CNO_hand_outside", "LiFeSiO_airss_spins", "LiZn_matador_tab", "TiO2_direct",
                             "NaCl_cartesian_scaled", "CsCl_negative_scale", "FeO_selective_contcar",
                             "ZnO_pymatgen_labels"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / seed / (std::string(seed) + "_DOS.param"))) << seed;
    }
    // Besides .castep-prep and the four seed files, the folder holds one link per element of the
    // structure: Fe, Li, O and Si.
    EXPECT_EQ(listing(dir / "LiFeSiO_airss_spins"),
              (std::vector<std::string>{".castep-prep", "Fe_00PBE.uspcc", "LiFeSiO_airss_spins.cell", "LiFeSiO_airss_spins.param",
                                        "LiFeSiO_airss_spins_DOS.cell", "LiFeSiO_airss_spins_DOS.param",
                                        "Li_00PBE.usp", "O_00PBE.usp", "Si_00PBE.usp"}));

    // The spins of the .res spin column, a coordinate outside the cell, and
    // Cartesian POSCAR positions as absolute positions in Å.
    const std::string res_cell = read_file(dir / "LiFeSiO_airss_spins" / "LiFeSiO_airss_spins.cell");
    // The lattice is written as lengths, then angles. The first atom's spin from the .res column
    // appears as SPIN=, and its negative fractions are kept as they are.
    const std::string res_head =
        "%BLOCK LATTICE_ABC\n"
        "    5.412560000000000038     5.412560000000000038     7.714550000000000018\n"
        "  110.536349999999998772   110.536349999999998772    90.000000000000000000\n"
        "%ENDBLOCK LATTICE_ABC\n\n"
        "%BLOCK POSITIONS_FRAC\n"
        " Li -0.1231400000000000 -0.4414150000000000 -0.3462770000000000 SPIN= -0.0300000000\n";
    EXPECT_EQ(res_cell.substr(0, res_head.size()), res_head);
    EXPECT_NE(res_cell.find(" Si  0.3666400000000000  0.3666400000000000 -0.2667200000000000\n"), std::string::npos);
    EXPECT_NE(res_cell.find(" Fe  0.1046450000000000 -0.3953550000000000  0.2092910000000000 SPIN=  3.7100000000\n"),
              std::string::npos);
    EXPECT_NE(read_file(dir / "CNO_hand_outside" / "CNO_hand_outside.cell")
                  .find("  O  1.1000000000000001  0.0000000000000000  1.1000000000000001\n"),
              std::string::npos);
    const std::string poscar_cell = read_file(dir / "NaCl_cartesian_scaled" / "NaCl_cartesian_scaled.cell");
    // The lattice and positions the POSCAR reader's own test expects.
    const std::string poscar_head = read_file(std::filesystem::path(CASTEP_PREP_SOURCE_DIR) / "tests" / "data" /
                                              "expected" / "rock_salt_from_cartesian_poscar.cell");
    // Only the head of the written cell is compared with the expected file, so whatever follows it
    // is not checked here.
    EXPECT_EQ(poscar_cell.substr(0, poscar_head.size()), poscar_head);
}

// The forms of the refinement programs and databases: SHELXL .res files in
// P 1 and in a centred group, a CIF whose operations write decimal
// translations, and a magnetic CIF named .mcif.
TEST(ResPoscarRun, RefinementAndDatabaseForms) {
    TempDir dir;
    copy_folder_files(DATA / "res" / "shelx", dir);
    // This file is removed from the folder, so the only warning expected below is for
    // SiO2_shelxl_p1.res.
    std::filesystem::remove(dir / "CuO_shelxl_part_peak.res");
    add_potentials(dir);
    // A cubic cell with sides of 2.87 and a single Fe site; the two files differ only in how the
    // body centring is written.
    const std::string bcc =
        "data_fe\n_cell_length_a 2.87\n_cell_length_b 2.87\n_cell_length_c 2.87\n_cell_angle_alpha 90\n"
        "_cell_angle_beta 90\n_cell_angle_gamma 90\n";
    const std::string site = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                             "Fe1 0 0 0\n";
    // The centring translation is written with decimals, 0.500 and .5, instead of 1/2.
    dir.write("Fe_decimal.cif", bcc + "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n0.500+x,0.500+y,.5+z\n" + site);
    // In the magnetic CIF, the centring operation carries time reversal -1.
    dir.write("Fe.mcif", bcc +
                             "loop_\n_space_group_symop_magn_operation.xyz\nx,y,z,+1\n"
                             "loop_\n_space_group_symop_magn_centering.xyz\nx,y,z,+1\nx+1/2,y+1/2,z+1/2,-1\n" +
                             site);
    const auto result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "warning: SiO2_shelxl_p1.res: skipped 2 residual-density peaks (\"Q1\" to \"Q2\"): not atoms\n");
    // Both files must yield this same block: Fe at the origin and at the body centre, each with
    // SPIN= 4.
    const std::string two_fe =
        "%BLOCK POSITIONS_FRAC\n"
        " Fe  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000\n"
        " Fe  0.5000000000000000  0.5000000000000000  0.5000000000000000 SPIN=  4.0000000000\n"
        "%ENDBLOCK POSITIONS_FRAC\n";
    EXPECT_NE(read_file(dir / "Fe_decimal" / "Fe_decimal.cell").find(two_fe), std::string::npos);
    EXPECT_NE(read_file(dir / "Fe" / "Fe.cell").find(two_fe), std::string::npos);
    const std::string c2m = read_file(dir / "NaClO_shelxl_C2m" / "NaClO_shelxl_C2m.cell");
    EXPECT_NE(c2m.find("  O  0.3000000000000000  0.5000000000000000  0.7000000000000000\n"), std::string::npos) << c2m;
    const std::string quartz = read_file(dir / "SiO2_shelxl_p1" / "SiO2_shelxl_p1.cell");
    EXPECT_NE(quartz.find(" Si  0.4697000000000000  0.0000000000000000  0.0000000000000000\n"), std::string::npos)
        << quartz;
}

// --check names every file that cannot be read, at its line and column, quoting the
// text, and writes nothing; a run stops at the first.
TEST(ResPoscarRun, RefusalsNameTheFileLineAndColumn) {
    TempDir dir;
    test_support::add_nacl_potentials(dir);
    dir.write("a.cell", test_support::NACL_CELL);
    dir.write("b.res",
              "TITL b\nCELL 1.0 5.6 5.6 5.6 90 90 90\nLATT -1\nSFAC Na Cl\nNa 1 0 0 0 1.0\nXe 2 0.5 0.5 0.5 1.0\n"
              "END\n");
    std::filesystem::copy_file(DATA / "poscar" / "refused" / "NaCl_vasp4.vasp", dir / "c.vasp");
    dir.write("d.poscar", "NaCl\n5.6\n1 0 0\n0 1 0\n0 0 1\nNa Cl\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n0.1 0.1 0.1\n");
    // The same atoms as a valid file, but with no END line.
    dir.write("e.res",
              "TITL e\nCELL 1.0 5.6 5.6 5.6 90 90 90\nLATT -1\nSFAC Na Cl\nNa 1 0 0 0 1.0\nCl 2 0.5 0.5 0.5 1.0\n");
    // Snapshots taken before and after both runs show that nothing was written.
    const auto before = snapshot(dir.path());

    const auto check = run_tool_args(dir.path(), {"--check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "");
    // --check reports all four files, one block each with a blank line between, exits 1 and prints
    // nothing to stdout.
    EXPECT_EQ(check.err,
              "Error: b.res:6:1: element \"Xe\" is not in SFAC\n"
              "\n"
              "Error: c.vasp:6:3: the species line is missing (a VASP 4 file?): found the counts \"1 1\"; add a line of "
              "element symbols above them\n"
              "\n"
              "Error: d.poscar:11:1: more position lines than the counts \"1 1\" give (2)\n"
              "\n"
              "Error: e.res: no END line: the file may be cut short\n");
    EXPECT_EQ(snapshot(dir.path()), before);

    const auto run = run_tool(dir.path());
    EXPECT_EQ(run.status, 1);
    // A plain run stops at b.res, the first refusal, and reports only that one.
    EXPECT_EQ(run.err, "Error: b.res:6:1: element \"Xe\" is not in SFAC\n");
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(ResPoscarRun, StructureFilesWithOneStemAreRefused) {
    TempDir dir;
    test_support::add_nacl_potentials(dir);
    const std::string res =
        "TITL\nCELL 1.0 5.6 5.6 5.6 90 90 90\nLATT -1\nSFAC Na Cl\nNa 1 0 0 0 1.0\nCl 2 0.5 0.5 0.5 1.0\nEND\n";
    const std::string poscar = "NaCl\n5.6\n1 0 0\n0 1 0\n0 0 1\nNa Cl\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n";
    dir.write("NaCl.cell", test_support::NACL_CELL);
    dir.write("NaCl.res", res);
    dir.write("NaCl.vasp", poscar);
    dir.write("NaCl.cello.res", res);  // the stem NaCl.cello, a folder of its own
    dir.write("x.poscar", poscar);
    dir.write("x.res", res);
    const auto before = snapshot(dir.path());
    const auto result = run_tool_args(dir.path(), {"--check"});
    EXPECT_EQ(result.status, 1);
    // Each clash is reported once, under the first of its files. NaCl.cello.res has a stem of its
    // own, so it is not named.
    EXPECT_EQ(result.err,
              "Error: NaCl.cell: has the stem of NaCl.res and NaCl.vasp too, so they would share the seed folder "
              "\"NaCl\"; rename all but one of them\n"
              "\n"
              "Error: x.poscar: has the stem of x.res too, so they would share the seed folder \"x\"; rename all but one of "
              "them\n");
    EXPECT_EQ(snapshot(dir.path()), before);
}

}  // namespace
