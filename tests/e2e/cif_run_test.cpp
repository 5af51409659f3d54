// The real binary on folders of CIF files, alone and beside cell files:
// what it writes, and how it refuses what cannot be read or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "common/nacl_fixture.hpp"
#include "common/run_tool.hpp"
#include "common/refusal.hpp"

namespace {

using test_support::listing;
using test_support::read_file;
using test_support::run_tool;
using test_support::snapshot;
using test_support::TempDir;

// The test data's CIF folder, built from CASTEP_PREP_SOURCE_DIR rather than the working folder;
// every file in it is copied into a run's folder.
const std::filesystem::path CIF_DATA = std::filesystem::path(CASTEP_PREP_SOURCE_DIR) / "tests" / "data" / "cif";

// The lattice and positions every rock-salt CIF of the test data is written with.
const std::string ROCK_SALT_POSITIONS =
    read_file(std::filesystem::path(CASTEP_PREP_SOURCE_DIR) / "tests" / "data" / "expected" / "rock_salt_from_cif.cell");

// One run over every CIF of the test data, potentials for eleven elements and one cell file must
// seed them all with exactly the warnings below, in that order, so any added or reordered warning
// fails.
TEST(CifRun, EveryTestStructureSeedsBesideACellFile) {
    TempDir dir;
    for (const auto& entry : std::filesystem::directory_iterator(CIF_DATA)) {
        std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string());
    }
    for (const char* pot : {"Na_00PBE.usp", "Cl_00PBE.usp", "Ti_00PBE.usp", "O_00PBE.usp", "Cs_00PBE.usp",
                            "Zn_00PBE.usp", "Sr_00PBE.usp", "C_00PBE.usp", "H_00PBE.usp", "Fe_00PBE.uspcc",
                            "Ni_00PBE.uspcc"}) {
        dir.write(pot, "  400 FINE\n");
    }
    // A.cell stands beside the CIFs, so the run must seed cell files and CIF files together; A is
    // the first seed checked below.
    dir.write("A.cell", test_support::NACL_CELL);
    const auto result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "warning: density_peaks.cif: skipped site \"max\": not an atom\n"
              "warning: density_peaks.cif: skipped site \"min\": not an atom\n"
              "warning: density_peaks.cif: skipped site \"Q1\": not an atom\n"
              "warning: magnetic.cif: magnetic moments (_atom_site_moment) are not carried over; the spins written "
              "are the element table's\n"
              "warning: number_only_P21c.cif: space group given only by number 14; its standard setting P 1 21/c 1 "
              "was used\n");
    // D and T sites are the species H:D and H:T, with the isotopes' masses.
    const std::string heavy = read_file(dir / "deuterium" / "deuterium.cell");
    // Both checks use find, so they fix this row and this block exactly, padding included, but not
    // where in the file they sit.
    EXPECT_NE(heavy.find("H:D  0.1900000000000000  0.0000000000000000  0.0000000000000000\n"), std::string::npos);
    EXPECT_NE(heavy.find("%BLOCK SPECIES_MASS\n       H     1.0080000162\nH:D          2.0141017780\n"
                         "H:T          3.0160492800\n       O    15.9989995956\n%ENDBLOCK SPECIES_MASS\n"),
              std::string::npos)
        << heavy;
    // Fourteen seed folders, A from the cell file and the others from the CIF stems named here,
    // each of which must hold its DOS param file.
    for (const char* seed : {"A", "CsCl_P1", "NaCl", "SrTiO3_charged", "TiO2_rutile", "ZnO_wurtzite", "Ni_HM_ref",
                             "deuterium", "density_peaks", "duplicated_formula", "inversion_images", "magnetic",
                             "no_labels", "number_only_P21c"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / seed / (std::string(seed) + "_DOS.param"))) << seed;
    }
    // Rock salt from its two sites in Fm-3m: eight ions, lattice as lengths and angles.
    const std::string cell = read_file(dir / "NaCl" / "NaCl.cell");
    // Only the start of NaCl.cell, its lattice and positions, is compared; the rest of the file is
    // not checked here.
    EXPECT_EQ(cell.substr(0, ROCK_SALT_POSITIONS.size()), ROCK_SALT_POSITIONS);
    // The listing is sorted by byte, so ".castep-prep" comes first and "NaCl.cell" precedes
    // "NaCl_DOS.cell" because '.' sorts before '_'; of the eleven potentials, only the two rock
    // salt uses are copied into its seed.
    EXPECT_EQ(listing(dir / "NaCl"), (std::vector<std::string>{".castep-prep", "Cl_00PBE.usp", "NaCl.cell", "NaCl.param",
                                                               "NaCl_DOS.cell", "NaCl_DOS.param", "Na_00PBE.usp"}));
}

TEST(CifRun, RefusalsNameTheFileAndWriteNothing) {
    const std::string head =
        "data_x\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\n_atom_site_occupancy\n";
    std::string no_b = head;
    // 17 is the length of "_cell_length_b 4\n", so the whole line goes and length b is missing.
    no_b.erase(no_b.find("_cell_length_b 4\n"), 17);
    std::string second = head;
    // Renames the block to data_y, so appending it after a first block with its sites gives a
    // second data block with sites of its own.
    second.replace(0, 6, "data_y");
    struct Row {
        std::string text;
        std::string place;
        std::string message;
    };
    // Each row is a.cif's text, the place its report must name (the file alone when no single line
    // is at fault) and the text the report must quote. In the overlapping-sites row, x values of
    // 0.99 and 0 on a 4 Å axis lie 0.01 × 4 = 0.04 Å apart across the cell's face.
    const std::vector<Row> rows = {
        {head + "Na1 Na 0 0 0 0.5\n", "a.cif:15",
         "site \"Na1\" has occupancy \"0.5\"; a partly occupied site cannot be written as one ion"},
        {head + "X1 Qq 0 0 0 1\n", "a.cif:15", "site \"X1\": element \"Qq\" is not in the element table"},
        {no_b + "Na1 Na 0 0 0 1\n", "a.cif", "the cell length _cell_length_b is missing"},
        {head + "Na1 Na 0.1(x 0 0 1\n", "a.cif:15", "site \"Na1\": coordinate \"0.1(x\" is not a number"},
        {head + "Na1 Na 0 0 0 1\n" + second + "Cl1 Cl 0 0 0 1\n", "a.cif",
         "the file holds 2 data blocks with atom sites; one is needed"},
        {"data_x\n_cell_length_a 4\n", "a.cif", "no data block with atom sites"},
        {"%BLOCK LATTICE_CART\n", "a.cif:1", "expected block header (data_)"},
        {head + "Na1 Na 0 0 'unterminated\n", "a.cif:15", "unterminated 'string'"},
        // Two elements on one point, and a repeated tag that describes the structure.
        {head + "Na1 Na 0 0 0 1\nCl1 Cl 0.99 0 0 1\n", "a.cif:16", "sites \"Na1\" and \"Cl1\" are 0.04 Å apart"},
        {head + "Na1 Na 0 0 0 1\n_cell_angle_beta 91\n", "a.cif:16",
         "the tag \"_cell_angle_beta\" is given twice (first on line 6); it describes the structure, so the file "
               "is ambiguous"},
        {"data_x\n_title caf\xe9\n", "a.cif", "UTF-8"},
    };
    // A readable b.cell sits beside each bad a.cif and the folder must not change, so a refusal
    // stops the whole run before b.cell's seed is written.
    for (const auto& row : rows) {
        TempDir dir;
        test_support::add_nacl_potentials(dir);
        dir.write("a.cif", row.text);
        dir.write("b.cell", test_support::NACL_CELL);
        SCOPED_TRACE(row.message);
        test_support::expect_refused_untouched(dir.path(), row.place, row.message);
    }
}

TEST(CifRun, FolderNamedLikeACifFileAndOneStemTwice) {
    {
        // A folder named like a CIF is refused at its name, with the system's message for a
        // directory.
        TempDir dir;
        std::filesystem::create_directory(dir / "x.cif");
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(test_support::is_report(result.err, "x.cif", "Is a directory"));
    }
    {
        // NaCl.cell and NaCl.cif share the stem NaCl and are refused at NaCl.cell, with NaCl.cif
        // named; NaCl.cello.cell has the stem NaCl.cello, which only begins with NaCl.
        TempDir dir;
        test_support::add_nacl_potentials(dir);
        dir.write("NaCl.cell", test_support::NACL_CELL);
        std::filesystem::copy_file(CIF_DATA / "NaCl.cif", dir / "NaCl.cif");
        dir.write("NaCl.cello.cell", test_support::NACL_CELL);
        const auto before = snapshot(dir.path());
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(test_support::is_report(result.err, "NaCl.cell", "NaCl.cif too"));
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

}  // namespace
