// The real binary on folders built in the test: failures and their exit
// reports, and what is (not) left on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/nacl_fixture.hpp"
#include "common/report.hpp"
#include "common/run_tool.hpp"
#include "common/sanitizer.hpp"

namespace {

using test_support::is_report;
using test_support::listing;
using test_support::run_tool;
using test_support::TempDir;

// A reference to the shared NaCl cell text; cases below use it whole as a valid structure or
// append blocks to it with +.
const std::string& NACL = test_support::NACL_CELL;
// Writes Na_00PBE.usp and Cl_00PBE.usp into a TempDir, the two pseudopotential files a plain NaCl
// cell needs by default, as the listing in HiddenNamesAreNoStructures shows.
constexpr auto add_potentials = test_support::add_nacl_potentials;

// With no structure file at all the run fails at once: status 1, nothing on standard output, and a
// report with an empty place that gives the folder path in full.
TEST(RunFailures, EmptyFolder) {
    TempDir dir;
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(is_report(result.err, "", "no .cell, .cif, .mcif, .res, .vasp or .poscar files in " + dir.path().string()));
}

// Each failure of a folder's content: the report's place and what it says,
// and nothing written. An entry whose text is FOLDER is made a folder.
TEST(RunFailures, EachStopsTheRunWithItsReportAndWritesNothing) {
    // The length 7 keeps the leading NUL, where a plain literal would end; no entry text in the
    // table below starts with these bytes, so only marked entries match.
    const std::string FOLDER("\0folder", 7);
    // Pseudopotential texts that hold a FINE cutoff hint and nothing else, enough for the run to
    // get past the cutoffs.
    const std::string NA_HINT = "340 FINE\n";
    const std::string CL_HINT = "400 FINE\n";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string place;
        std::string says;
    } cases[] = {
        {"a folder named like a cell file", {{"x.cell", FOLDER}}, "x.cell", "cannot read: Is a directory"},
        {"a cell file that is not UTF-8", {{"a.cell", NACL + "! caf\xe9\n"}}, "a.cell", "UTF-8"},
        {"a missing pseudopotential file",
         {{"NaCl.cell", NACL}, {"Cl_00PBE.usp", CL_HINT}},
         "Na_00PBE.usp",
         "no such file in the working folder (needed by NaCl.cell)"},
        {"the pseudopotential files a cell file names are the ones needed",
         {{"NaCl.cell", NACL + "%BLOCK SPECIES_POT\nNa na.usp\nCl cl.usp\n%ENDBLOCK SPECIES_POT\n"},
          {"cl.usp", CL_HINT}},
         "na.usp",
         "no such file in the working folder (needed by NaCl.cell)"},
        {"a structure that fails after two that pass",
         {{"Na_00PBE.usp", NA_HINT},
          {"Cl_00PBE.usp", CL_HINT},
          {"a.cell", NACL},
          {"b.cell", NACL},
          {"c.cell", "%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n%ENDBLOCK LATTICE_CART\n"}},
         "c.cell",
         "positions"},
        {"a file in place of the seed folder",
         {{"Na_00PBE.usp", NA_HINT}, {"Cl_00PBE.usp", CL_HINT}, {"NaCl.cell", NACL}, {"NaCl", "not a folder"}},
         "NaCl",
         "not a folder"},
        {"a structure without ions",
         {{"empty.cell", "%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n%ENDBLOCK LATTICE_CART\n"
                         "%BLOCK POSITIONS_FRAC\n%ENDBLOCK POSITIONS_FRAC\n"}},
         "empty.cell:6:1",
         "no ions"},
        {"a binary pseudopotential file",
         {{"NaCl.cell", NACL},
          {"Na_00PBE.usp", std::string("\x7f" "ELF\x02\x01\x01\x00\xff\xff", 10)},
          {"Cl_00PBE.usp", CL_HINT}},
         "Na_00PBE.usp",
         "not valid UTF-8"},
        {"a cutoff hint of 0",
         {{"NaCl.cell", NACL}, {"Na_00PBE.usp", "  200 COARSE\n  +0 FINE\n"}, {"Cl_00PBE.usp", CL_HINT}},
         "Na_00PBE.usp",
         "the FINE cutoff hint is 0"},
    };
    // Each case runs in a fresh folder, and SCOPED_TRACE adds its name to any failure inside the
    // loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& [name, text] : c.entries) {
            if (text == FOLDER) {
                std::filesystem::create_directory(dir / name);
            } else {
                dir.write(name, text);
            }
        }
        // Taken after the folder is built and compared after the run, so any entry the run
        // creates, removes or changes, as far as the snapshot records it, fails the case.
        const auto before = test_support::snapshot(dir.path());
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(is_report(result.err, c.place, c.says));
        EXPECT_EQ(test_support::snapshot(dir.path()), before);
    }
}

TEST(RunFailures, SpecialFilesAreRefusedWithoutReading) {
    // A FIFO would block the run forever, a device such as /dev/zero never
    // ends: both are refused, whether named directly or through a link.
    {
        TempDir dir;
        // ASSERT stops the block if the FIFO cannot be made, rather than running the tool on a
        // folder without it.
        ASSERT_EQ(::mkfifo((dir / "pipe.cell").c_str(), 0600), 0);
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(is_report(result.err, "pipe.cell", "not a regular file"));
    }
    {
        TempDir dir;
        dir.write("NaCl.cell", NACL);
        dir.write("Cl_00PBE.usp", "400 FINE\n");
        // The link carries a pseudopotential name, so the report names the link, not its target.
        std::filesystem::create_symlink("/dev/zero", dir / "Na_00PBE.usp");
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(is_report(result.err, "Na_00PBE.usp", "not a regular file"));
    }
}

TEST(RunFailures, HiddenNamesAreNoStructures) {
    // "..cell" would write its seed files over itself, "...cell" into the
    // parent folder; an editor's lock file is no structure either.
    TempDir dir;
    add_potentials(dir);
    // Each name ends in .cell, and none holds a valid cell; the success later in the test shows
    // that none of them is taken as a structure.
    for (const char* name : {"..cell", "...cell", ".#NaCl.cell", "._NaCl.cell"}) dir.write(name, "junk");
    // With only hidden names present, the run reports no structure files, just as it does for an
    // empty folder.
    const auto alone = run_tool(dir.path());
    EXPECT_EQ(alone.status, 1);
    EXPECT_TRUE(is_report(alone.err, "", "no .cell, .cif, .mcif, .res, .vasp or .poscar files"));
    dir.write("NaCl.cell", NACL);
    const auto result = run_tool(dir.path());
    // The empty error stream shows that hidden names are skipped without a warning, unlike names
    // that are not UTF-8.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Expected in byte order: '#' sorts before '.', '.' before 'c' and '_', and uppercase before
    // '_', so NaCl precedes Na_00PBE.usp. NaCl is the only folder made, so no hidden name got a
    // seed.
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{".#NaCl.cell", "...cell", "..cell", "._NaCl.cell",
                                                             "Cl_00PBE.usp", "NaCl", "NaCl.cell", "Na_00PBE.usp"}));
}

// a.cell names its own k.usp and passes. b.cell maps Na to na_own.usp, while c.cell uses the
// default Na_00PBE.usp. Each run breaks one of the two Na files, and the report names the
// structure that uses it: b.cell first, then c.cell, since b.cell never uses the default.
TEST(RunFailures, NeededByNamesTheFirstStructureThatUsesTheFile) {
    TempDir dir;
    dir.write("k.usp", "300 FINE\n");
    dir.write("a.cell",
              "%BLOCK LATTICE_CART\n5 0 0\n0 5 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n"
              "%BLOCK POSITIONS_FRAC\nK 0 0 0\n%ENDBLOCK POSITIONS_FRAC\n"
              "%BLOCK SPECIES_POT\nK k.usp\n%ENDBLOCK SPECIES_POT\n");
    dir.write("b.cell", NACL + "%BLOCK SPECIES_POT\nNa na_own.usp\n%ENDBLOCK SPECIES_POT\n");
    dir.write("c.cell", NACL);
    dir.write("Cl_00PBE.usp", "400 FINE\n");
    dir.write("Na_00PBE.usp", "300 FINE\n");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    // Compared exactly: one line giving Error, the missing file, the text and the first structure
    // that needs the file; no second report follows.
    EXPECT_EQ(result.err, "Error: na_own.usp: no such file in the working folder (needed by b.cell)\n");

    std::filesystem::remove(dir / "Na_00PBE.usp");
    dir.write("na_own.usp", "300 FINE\n");
    const auto table = run_tool(dir.path());
    EXPECT_EQ(table.status, 1);
    EXPECT_EQ(table.err, "Error: Na_00PBE.usp: no such file in the working folder (needed by c.cell)\n");
}

TEST(RunFailures, BadPseudopotentialFileLeavesTheFolderUntouched) {
    // The cutoffs of every seed are read before the first seed folder is made.
    TempDir dir;
    // a.cell is a complete NaCl structure that sorts first, so the unchanged snapshot shows its
    // seed folder was not made even though only b.cell's K_00PBE.usp is empty.
    add_potentials(dir);
    dir.write("a.cell", NACL);
    dir.write("b.cell",
              "%BLOCK LATTICE_CART\n5 0 0\n0 5 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n"
              "%BLOCK POSITIONS_FRAC\nK 0 0 0\n%ENDBLOCK POSITIONS_FRAC\n");
    dir.write("K_00PBE.usp", "");
    const auto before = test_support::snapshot(dir.path());
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(is_report(result.err, "K_00PBE.usp", "no FINE cutoff hint"));
    EXPECT_EQ(test_support::snapshot(dir.path()), before);
}

TEST(RunFailures, SeedFileThatCannotBeWrittenIsNamed) {
    TempDir dir;
    add_potentials(dir);
    dir.write("NaCl.cell", NACL);
    // create_directories makes both the seed folder NaCl and a folder where the DOS param file
    // belongs; the report's place is the path relative to the working folder.
    std::filesystem::create_directories(dir / "NaCl" / "NaCl_DOS.param");
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(is_report(result.err, "NaCl/NaCl_DOS.param", "a folder is in the way"));
}

TEST(RunFailures, NamesThatAreNotUtf8AreSkippedWithAWarning) {
    TempDir dir;
    add_potentials(dir);
    dir.write("NaCl.cell", NACL);
    // \xff is never valid in UTF-8, and \xc3 starts a two-byte sequence that '.' cannot finish.
    dir.write("b\xff\xc3.cell", NACL);
    // \xe9 starts a three-byte sequence that 't' breaks, while \xc3\xa9 is a complete two-byte
    // sequence.
    dir.write("a\xe9t\xc3\xa9.cell", NACL);
    // Invalid bytes appear as uppercase \xHH escapes and valid sequences stay as they are; the a
    // name's warning comes before the b name's, in byte order.
    const std::string warnings =
        "warning: a\\xE9t\xc3\xa9.cell: file name is not valid UTF-8; skipped\n"
        "warning: b\\xFF\\xC3.cell: file name is not valid UTF-8; skipped\n";
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, warnings);
    // NaCl.cell, the two skipped names, the two pseudopotentials and the folder NaCl make six
    // entries; the skipped names get no seed folder.
    EXPECT_EQ(listing(dir.path()).size(), 6U);  // the inputs and the one seed folder NaCl

    // They come first also when the run then fails.
    std::filesystem::remove(dir / "NaCl.cell");
    const auto failed = run_tool(dir.path());
    EXPECT_EQ(failed.status, 1);
    // ASSERT guards the substr below, which assumes the warnings form a prefix.
    ASSERT_TRUE(failed.err.starts_with(warnings));
    EXPECT_TRUE(is_report(failed.err.substr(warnings.size()), "", "no .cell, .cif, .mcif, .res, .vasp or .poscar files"));
}

TEST(RunFailures, ReaderErrorsNameTheFileLineAndColumn) {
    const std::string lattice = "%BLOCK LATTICE_CART\n5 0 0\n0 5 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n";  // lines 1-5
    const std::string positions = "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nCl 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n";
    struct Row {
        std::string text;
        std::string place;
        std::string message;
    };
    const std::vector<Row> rows = {
        // A bad line inside a block: that line and the column of the word at
        // fault (or where a missing word belongs), quoting what is wrong.
        {lattice + "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nCl 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n", "NaCl.cell:8:11",
         "expected 3 coordinates, found 2"},
        {lattice + "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nXx 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n", "NaCl.cell:8:1",
         "unknown element \"Xx\""},
        {lattice + "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nCl 0.5 0.5 0,5\n%ENDBLOCK POSITIONS_FRAC\n", "NaCl.cell:8:12",
         "\"0,5\" is not a number"},
        {"%BLOCK LATTICE_CART\nBhor\n5 0 0\n0 5 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n" + positions, "NaCl.cell:2:1",
         "unknown unit \"Bhor\""},
        {"%BLOCK LATTICE_CART\n5 0 0\n0 5 0\n0 0 5 x\n%ENDBLOCK LATTICE_CART\n" + positions, "NaCl.cell:4:7",
         "\"x\" is not a number"},
        // A block without its end line: its header line, at %BLOCK.
        {lattice + positions + "%BLOCK SPECIES_MASS\nNa 22.99\n", "NaCl.cell:10:1",
         "%BLOCK SPECIES_MASS has no %ENDBLOCK SPECIES_MASS"},
        {lattice + positions + "%BLOCK SPECIES_POTS\nNa na.usp\n%ENDBLOCK SPECIES_POTS\n", "NaCl.cell:10:8",
         "unknown block \"SPECIES_POTS\"; did you mean SPECIES_POT?"},
        // Values that cannot be right.
        {"%BLOCK LATTICE_CART\n5 0 0\n0 1e309 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n" + positions, "NaCl.cell:3:3",
         "\"1e309\" is not a finite number"},
        {lattice + "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nCl nan 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n", "NaCl.cell:8:4",
         "\"nan\" is not a finite number"},
        {lattice + positions + "%BLOCK LATTICE_ABC\n5 5 5\n90 90 90\n%ENDBLOCK LATTICE_ABC\n", "NaCl.cell:10:8",
         "a second lattice block (LATTICE_ABC)"},
        {lattice + positions + positions, "NaCl.cell:10:8", "a second positions block (POSITIONS_FRAC)"},
        {lattice + "%BLOCK POSITIONS_FRAC\nang\n%ENDBLOCK POSITIONS_FRAC\n", "NaCl.cell:6:1", "no ions in POSITIONS_FRAC"},
        // Missing sections: the file alone.
        {lattice, "NaCl.cell", "no positions block (POSITIONS_FRAC or POSITIONS_ABS)"},
        {positions, "NaCl.cell", "no lattice block (LATTICE_CART or LATTICE_ABC)"},
    };
    // Each row gets a fresh folder with both pseudopotentials, so the cell text is the only cause
    // of failure; the place is streamed with the status and snapshot checks to tell the rows
    // apart.
    for (const auto& row : rows) {
        TempDir dir;
        add_potentials(dir);
        dir.write("NaCl.cell", row.text);
        const auto before = test_support::snapshot(dir.path());
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 1) << row.place;
        EXPECT_TRUE(is_report(result.err, row.place, row.message));
        EXPECT_EQ(test_support::snapshot(dir.path()), before) << row.place;
    }
}

TEST(RunFailures, SuccessLineThatCannotBeWritten) {
    TempDir dir;
    add_potentials(dir);
    dir.write("NaCl.cell", NACL);
    // With /dev/full as run_tool's second argument, writing the success line fails, and the test
    // expects status 1 and a report without a place instead of status 0.
    const auto result = run_tool(dir.path(), "/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(is_report(result.err, "", "No space left on device"));
}

}  // namespace

namespace {

// Built without the address sanitizer only, which cannot run under an
// address-space limit.
#ifndef CASTEP_PREP_TEST_ASAN
TEST(RunFailures, MemoryThatRunsOutNamesTheStructureAtHand) {
    // About 40 MB of positions: the file is read, but the structure does not
    // fit in 64 MiB of address space.
    TempDir dir;
    add_potentials(dir);
    // a.cell is valid and sorts before b.cell; the unchanged listing shows that it got no seed
    // folder either.
    dir.write("a.cell", NACL);
    std::string big = "%BLOCK LATTICE_CART\n500 0 0\n0 500 0\n0 0 500\n%ENDBLOCK LATTICE_CART\n%BLOCK POSITIONS_FRAC\n";
    // 41 MiB covers the 40 MiB loop target plus the closing line, so the string does not need to
    // grow while it is built.
    big.reserve(41 << 20);
    while (big.size() < (40 << 20)) big += "Na 0.1234567890 0.1234567890 0.1234567890\n";
    big += "%ENDBLOCK POSITIONS_FRAC\n";
    dir.write("b.cell", big);
    const auto before = listing(dir.path());
    // The run gets 64 MiB of address space and 60 seconds, and the second argument is passed
    // empty.
    const auto result = test_support::run_tool(dir.path(), {}, {.address_space = 64ULL << 20, .seconds = 60});
    EXPECT_EQ(result.status, 1);
    // The report names b.cell, the structure being built when allocation failed, so the run does
    // not end without a report.
    EXPECT_TRUE(is_report(result.err, "b.cell", "Cannot allocate memory"));
    EXPECT_EQ(listing(dir.path()), before);
}
#endif  // CASTEP_PREP_TEST_ASAN

}  // namespace
