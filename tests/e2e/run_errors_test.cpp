// The real binary on folders built in the test: failures and their exit
// reports, and what is (not) left on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/nacl_fixture.hpp"
#include "common/run_tool.hpp"

namespace {

using test_support::listing;
using test_support::run_tool;
using test_support::TempDir;

const std::string& NACL = test_support::NACL_CELL;
constexpr auto add_potentials = test_support::add_nacl_potentials;

TEST(RunFailures, EmptyFolder) {
    TempDir dir;
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: Did not find any matching results\n");
}

TEST(RunFailures, FolderNamedLikeACellFile) {
    TempDir dir;
    std::filesystem::create_directory(dir / "x.cell");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: x.cell: Error during reading given cell file path: Is a directory (os error 21)\n"
              "\n"
              "Caused by:\n"
              "    Is a directory (os error 21)\n");
}

TEST(RunFailures, CellFileNotUtf8) {
    TempDir dir;
    dir.write("a.cell", NACL + "! caf\xe9\n");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: a.cell: Error during reading given cell file path: stream did not contain valid UTF-8\n"
              "\n"
              "Caused by:\n"
              "    stream did not contain valid UTF-8\n");
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"a.cell"});
}

TEST(RunFailures, MissingPotentialFileStopsBeforeAnythingIsCreated) {
    TempDir dir;
    dir.write("NaCl.cell", NACL);
    dir.write("Cl_00PBE.usp", "400 FINE\n");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: Na_00PBE.usp (needed by NaCl.cell): Error during copy: No such file or directory (os error 2)\n");
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"Cl_00PBE.usp", "NaCl.cell"}));
}

TEST(RunFailures, ParseFailureAfterValidFilesWritesNothing) {
    TempDir dir;
    add_potentials(dir);
    dir.write("a.cell", NACL);
    dir.write("b.cell", NACL);
    dir.write("c.cell", "%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n%ENDBLOCK LATTICE_CART\n");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: c.cell: Error during parsing cell file: Missing lattice parameters and/or ionic positions!\n"
              "\n"
              "Caused by:\n"
              "    Missing lattice parameters and/or ionic positions!\n");
    EXPECT_EQ(listing(dir.path()),
              (std::vector<std::string>{"Cl_00PBE.usp", "Na_00PBE.usp", "a.cell", "b.cell", "c.cell"}));
}

TEST(RunFailures, RegularFileInPlaceOfTheSeedFolder) {
    TempDir dir;
    add_potentials(dir);
    dir.write("NaCl.cell", NACL);
    dir.write("NaCl", "not a folder");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: NaCl: Error during creating seed dir: the seed folder exists and is not a folder\n");
    EXPECT_EQ(test_support::read_file(dir / "NaCl"), "not a folder");
}

TEST(RunFailures, MissingTableFileForTheCutoff) {
    // The cell file names its own pseudopotential files, so the presence
    // check passes; the cutoff is read from the table's file, which is absent.
    TempDir dir;
    dir.write("NaCl.cell", NACL + "%BLOCK SPECIES_POT\nNa na.usp\nCl cl.usp\n%ENDBLOCK SPECIES_POT\n");
    dir.write("na.usp", "340 FINE\n");
    dir.write("cl.usp", "400 FINE\n");
    dir.write("Cl_00PBE.usp", "400 FINE\n");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: Na_00PBE.usp: Error getting cutoff energy: open potential file failed. No such file or "
              "directory (os error 2)\n"
              "\n"
              "Caused by:\n"
              "    0: open potential file failed. No such file or directory (os error 2)\n"
              "    1: No such file or directory (os error 2)\n");
    // Every cutoff is read before anything is written.
    EXPECT_FALSE(std::filesystem::exists(dir / "NaCl"));
}

TEST(RunFailures, StructureWithoutIons) {
    TempDir dir;
    dir.write("empty.cell",
              "%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n%ENDBLOCK LATTICE_CART\n"
              "%BLOCK POSITIONS_FRAC\n%ENDBLOCK POSITIONS_FRAC\n");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: empty.cell:6: Error during parsing cell file: no ions in the positions block\n"
              "\n"
              "Caused by:\n"
              "    no ions in the positions block\n");
}

TEST(RunFailures, BinaryPseudopotentialFile) {
    TempDir dir;
    dir.write("NaCl.cell", NACL);
    dir.write("Na_00PBE.usp", std::string("\x7f" "ELF\x02\x01\x01\x00\xff\xff", 10));
    dir.write("Cl_00PBE.usp", "400 FINE\n");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: Na_00PBE.usp: Error getting cutoff energy: read potential file failed. stream did not "
              "contain valid UTF-8\n"
              "\n"
              "Caused by:\n"
              "    0: read potential file failed. stream did not contain valid UTF-8\n"
              "    1: stream did not contain valid UTF-8\n");
}

TEST(RunFailures, SpecialFilesAreRefusedWithoutReading) {
    // A FIFO would block the run forever, a device such as /dev/zero never
    // ends: both are refused, whether named directly or through a link.
    {
        TempDir dir;
        ASSERT_EQ(::mkfifo((dir / "pipe.cell").c_str(), 0600), 0);
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "Error: pipe.cell: Error during reading given cell file path: not a regular file\n\nCaused by:\n"
                  "    not a regular file\n");
    }
    {
        TempDir dir;
        dir.write("NaCl.cell", NACL);
        dir.write("Cl_00PBE.usp", "400 FINE\n");
        std::filesystem::create_symlink("/dev/zero", dir / "Na_00PBE.usp");
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "Error: Na_00PBE.usp: Error getting cutoff energy: open potential file failed. not a regular "
                  "file\n\nCaused by:\n"
                  "    0: open potential file failed. not a regular file\n"
                  "    1: not a regular file\n");
    }
}

TEST(RunFailures, DotStemsDoNotNameASeedFolder) {
    // "..cell" would write its seed files over itself, "...cell" into the parent folder.
    for (const char* name : {"..cell", "...cell"}) {
        TempDir dir;
        add_potentials(dir);
        dir.write(name, NACL);
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 1);
        const std::string stem = std::string(name).substr(0, std::string(name).size() - 5);
        EXPECT_EQ(result.err, "Error: " + stem + ": Error during creating seed dir: the seed name `" + stem +
                                  "` does not name a folder of its own\n");
        EXPECT_EQ(test_support::read_file(dir / name), NACL);
        EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{name, "Cl_00PBE.usp", "Na_00PBE.usp"}));
    }
}

TEST(RunFailures, NeededByNamesTheFirstFileThatHoldsTheElement) {
    // b.cell has no SPECIES_POT block, so the table files of every element of
    // the folder are needed, K's among them; b does not hold K, a does.
    TempDir dir;
    add_potentials(dir);
    dir.write("k.usp", "300 FINE\n");
    dir.write("a.cell",
              "%BLOCK LATTICE_CART\n5 0 0\n0 5 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n"
              "%BLOCK POSITIONS_FRAC\nK 0 0 0\n%ENDBLOCK POSITIONS_FRAC\n"
              "%BLOCK SPECIES_POT\nK k.usp\n%ENDBLOCK SPECIES_POT\n");
    dir.write("b.cell", NACL);
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: K_00PBE.usp (needed by a.cell): Error during copy: No such file or directory (os error 2)\n");

    // A file named in a SPECIES_POT block is needed by the file that names it.
    TempDir named;
    add_potentials(named);
    named.write("a.cell", NACL);
    named.write("b.cell", NACL + "%BLOCK SPECIES_POT\nNa na_own.usp\n%ENDBLOCK SPECIES_POT\n");
    const auto own = run_tool(named.path());
    EXPECT_EQ(own.status, 1);
    EXPECT_EQ(own.err,
              "Error: na_own.usp (needed by b.cell): Error during copy: No such file or directory (os error 2)\n");
}

TEST(RunFailures, BadPseudopotentialFileLeavesTheFolderUntouched) {
    // The cutoffs of every seed are read before the first seed folder is made.
    TempDir dir;
    add_potentials(dir);
    dir.write("a.cell", NACL);
    dir.write("b.cell",
              "%BLOCK LATTICE_CART\n5 0 0\n0 5 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n"
              "%BLOCK POSITIONS_FRAC\nK 0 0 0\n%ENDBLOCK POSITIONS_FRAC\n");
    dir.write("K_00PBE.usp", "");
    const auto before = test_support::snapshot(dir.path());
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: K_00PBE.usp: Error getting cutoff energy: Failed to parse fine energy from pseudopotential "
              "file.\n"
              "\n"
              "Caused by:\n"
              "    Failed to parse fine energy from pseudopotential file.\n");
    EXPECT_EQ(test_support::snapshot(dir.path()), before);
}

TEST(RunFailures, SeedFileThatCannotBeWrittenIsNamed) {
    TempDir dir;
    add_potentials(dir);
    dir.write("NaCl.cell", NACL);
    std::filesystem::create_directories(dir / "NaCl" / "NaCl_DOS.param");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: NaCl/NaCl_DOS.param: a folder is in the way of the seed file; move it away\n");
}

TEST(RunFailures, NamesThatAreNotUtf8AreSkippedWithAWarning) {
    TempDir dir;
    add_potentials(dir);
    dir.write("NaCl.cell", NACL);
    dir.write("b\xff\xc3.cell", NACL);
    dir.write("a\xe9t\xc3\xa9.cell", NACL);
    const std::string warnings =
        "warning: a\\xE9t\xc3\xa9.cell: file name is not valid UTF-8; skipped\n"
        "warning: b\\xFF\\xC3.cell: file name is not valid UTF-8; skipped\n";
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, warnings);
    EXPECT_EQ(listing(dir.path()).size(), 6U);  // the inputs and the one seed folder NaCl

    // They come first also when the run then fails.
    std::filesystem::remove(dir / "NaCl.cell");
    const auto failed = run_tool(dir.path());
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, warnings + "Error: Did not find any matching results\n");
}

TEST(RunFailures, ReaderErrorsNameTheFileAndLine) {
    const std::string lattice = "%BLOCK LATTICE_CART\n5 0 0\n0 5 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n";  // lines 1-5
    const std::string positions = "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nCl 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n";
    struct Row {
        std::string text;
        std::string place;
        std::string message;
    };
    const std::vector<Row> rows = {
        // A bad line inside a block: that line.
        {lattice + "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nCl 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n", "NaCl.cell:8",
         "Not valid keywords or data in `.cell`"},
        // A bad field: its line.
        {lattice + positions + "\nKPOINT_MP_GRID : 4 4 x\n", "NaCl.cell:11", "Unexpected value type"},
        // A block without its end line: its header line.
        {lattice + positions + "%BLOCK SPECIES_MASS\nNa 22.99\n", "NaCl.cell:10", "Fail to get block data"},
        // Values that cannot be right.
        {"%BLOCK LATTICE_CART\n5 0 0\n0 1e309 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n" + positions, "NaCl.cell:3",
         "a lattice or position value that is not finite"},
        {lattice + "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nCl nan 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n", "NaCl.cell:8",
         "a lattice or position value that is not finite"},
        {lattice + positions + "%BLOCK LATTICE_ABC\n5 5 5\n90 90 90\n%ENDBLOCK LATTICE_ABC\n", "NaCl.cell:10",
         "a second lattice block"},
        {lattice + positions + positions, "NaCl.cell:10", "a second positions block"},
        {lattice + "%BLOCK POSITIONS_FRAC\nang\n%ENDBLOCK POSITIONS_FRAC\n", "NaCl.cell:6",
         "no ions in the positions block"},
        // Missing sections: the file alone.
        {lattice, "NaCl.cell", "Missing lattice parameters and/or ionic positions!"},
    };
    for (const auto& row : rows) {
        TempDir dir;
        add_potentials(dir);
        dir.write("NaCl.cell", row.text);
        const auto before = test_support::snapshot(dir.path());
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 1) << row.place;
        EXPECT_EQ(result.err, "Error: " + row.place + ": Error during parsing cell file: " + row.message +
                                  "\n\nCaused by:\n    " + row.message + "\n");
        EXPECT_EQ(test_support::snapshot(dir.path()), before) << row.place;
    }
}

TEST(RunFailures, ZeroCutoffHintIsRefused) {
    TempDir dir;
    dir.write("NaCl.cell", NACL);
    dir.write("Na_00PBE.usp", "  200 COARSE\n  +0 FINE\n");
    dir.write("Cl_00PBE.usp", "400 FINE\n");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: Na_00PBE.usp: Error getting cutoff energy: the FINE cutoff hint is 0\n"
              "\n"
              "Caused by:\n"
              "    the FINE cutoff hint is 0\n");
}

TEST(RunFailures, SuccessLineThatCannotBeWritten) {
    TempDir dir;
    add_potentials(dir);
    dir.write("NaCl.cell", NACL);
    const auto result = run_tool(dir.path(), "/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: No space left on device (os error 28)\n");
}

}  // namespace
