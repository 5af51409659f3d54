/*
 * Tests the path from a folder of structure files to seeds: list_structure_files sorts the
 * folder's entries into structure names, skipped names and temporaries, and read_structure reads
 * one of them. A Study built from a listing then checks every structure and the potential files it
 * needs, passing each problem to a callback in a fixed run order. The check's outcome holds the
 * structures that passed, and seed() takes one of them later, refusing it if its bytes differ from
 * what the check read. Seed names are file names without their last extension.
 */
#include "seeding/study.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/nacl_fixture.hpp"
#include "common/temp_dir.hpp"
#include "seeding/structures.hpp"
#include "seeding/warnings.hpp"

namespace {

using test_support::TempDir;

// Appends extra lines to the NaCl fixture cell.
std::string nacl_cell(std::string_view extra = "") { return test_support::NACL_CELL + std::string(extra); }

TEST(ListStructureFiles, StructureNamesInByteOrderHiddenOnesSkipped) {
    TempDir dir;
    for (const char* name : {"b.cell", "a.cif", ".h.cell", ".#b.cell", "._b.cell", "B.cell", "A.CELL", "x.cell.bak",
                             "notes.txt", ".cell", "\xc3\xa9.cell", "\xff.cell", "c\xfe.cif", "d.CIF"}) {
        dir.write(name, "");
    }
    std::filesystem::create_directory(dir / "x.cell");
    std::filesystem::create_directory(dir / ".castep-prep-tmp-x");
    // Only lower-case .cell and .cif names are listed, in byte order, so B.cell precedes a.cif and
    // the UTF-8 name comes last; A.CELL, d.CIF, x.cell.bak and every name starting with a dot are
    // left out.
    auto listing = seeding::list_structure_files(dir.path());
    ASSERT_TRUE(listing.has_value()) << listing.error().message();
    EXPECT_EQ(listing->names, (std::vector<std::string>{"B.cell", "a.cif", "b.cell", "x.cell", "\xc3\xa9.cell"}));
    using seeding::fs::ListedKind;
    const auto file = ListedKind::RegularFile;
    // A folder with a structure name is listed too, marked Folder.
    EXPECT_EQ(listing->kinds, (std::vector<ListedKind>{file, file, file, ListedKind::Folder, file}));
    // Names that are not valid UTF-8 are kept apart in skipped, also in byte order.
    EXPECT_EQ(listing->skipped, (std::vector<std::string>{"c\xfe.cif", "\xff.cell"}));
    // The folder .castep-prep-tmp-x is recorded as a foreign temporary rather than listed.
    EXPECT_EQ(listing->temporaries.foreign, std::vector<std::string>{".castep-prep-tmp-x"});
    // kind_of answers for any entry in the folder, listed or hidden, and gives nullopt for a name
    // that is not there.
    EXPECT_EQ(listing->kind_of("x.cell"), ListedKind::Folder);
    EXPECT_EQ(listing->kind_of("notes.txt"), file);
    EXPECT_EQ(listing->kind_of(".h.cell"), file);
    EXPECT_EQ(listing->kind_of("absent"), std::nullopt);
}

TEST(ListStructureFiles, RootPathIsTakenLiterally) {
    // Glob characters, braces and a non-UTF-8 byte in the root are used as they stand and never
    // expanded.
    for (const char* folder : {"run[1]", "a*b", "q?", "[!x]", "{a,b}", "\xff"}) {
        TempDir dir;
        std::filesystem::create_directory(dir / folder);
        dir.write(std::string(folder) + "/s.cell", "");
        auto listing = seeding::list_structure_files(dir / folder);
        ASSERT_TRUE(listing.has_value()) << folder << ": " << listing.error().message();
        EXPECT_EQ(listing->names, std::vector<std::string>{"s.cell"});
    }
}

TEST(ListStructureFiles, AFolderThatCannotBeListedIsNamed) {
    TempDir dir;
    dir.write("A.CELL", "");
    auto file_root = seeding::list_structure_files(dir / "A.CELL");
    ASSERT_FALSE(file_root.has_value());
    // The message names the full root path and the system's reason.
    EXPECT_EQ(file_root.error().message(), (dir / "A.CELL").string() + ": cannot list the folder: Not a directory");
}

TEST(ReadStructure, FailuresNameTheFileAndLine) {
    TempDir dir;
    std::filesystem::create_directory(dir / "x.cell");
    dir.write("bad.cell", "\xff\xfe");
    dir.write("line.cell", nacl_cell("%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n%ENDBLOCK LATTICE_CART\n"));
    dir.write("NaCl.txt", test_support::NACL_CELL);
    const struct {
        const char* name;
        const char* place;
        const char* what;
    } rows[] = {
        {"x.cell", "x.cell", "cannot read"},
        {"bad.cell", "bad.cell", "cannot read"},
        {"missing.cell", "missing.cell", "cannot read"},
        {"line.cell", "line.cell:10:8", "a second lattice block"},
        // A name of no format is never read, whatever it holds.
        {"NaCl.txt", "NaCl.txt", "not a structure file"},
    };
    // A folder, undecodable bytes and a missing file all fail as cannot read, placed at the file
    // name alone; a parse error adds line and column.
    for (const auto& row : rows) {
        auto structure = seeding::read_structure(dir.path(), row.name);
        ASSERT_FALSE(structure.has_value()) << row.name;
        EXPECT_EQ(structure.error().place(), row.place);
        EXPECT_TRUE(structure.error().what.starts_with(row.what)) << structure.error().what;
    }
}

// The messages of every problem the checks find, in order.
std::vector<std::string> problems_of(const std::filesystem::path& root) {
    auto listing = seeding::list_structure_files(root);
    // A listing failure becomes the only problem.
    if (!listing) return {listing.error().message()};
    seeding::Study study(root, std::move(*listing));
    std::vector<std::string> problems;
    const auto outcome = study.check([&problems](support::Error e) {
        problems.push_back(e.message());
        return true;
    });
    // The outcome is clean exactly when no problem was reported.
    EXPECT_EQ(outcome.clean, problems.empty());
    return problems;
}

TEST(CheckStructures, OnlyTheFilesTheSpeciesUseAreNeeded) {
    TempDir dir;
    dir.write("a.cell", nacl_cell("%BLOCK SPECIES_POT\nNa pots/Na_custom.usp\n%ENDBLOCK SPECIES_POT\n"));
    test_support::add_nacl_potentials(dir);
    std::filesystem::remove(dir / "Na_00PBE.usp");
    // Na_00PBE.usp is not needed once SPECIES_POT names another file for Na, so only the missing
    // custom file is reported, by its path relative to the folder.
    EXPECT_EQ(problems_of(dir.path()), std::vector<std::string>{"pots/Na_custom.usp: no such file "
                                                                "in the working folder (needed by a.cell)"});
    std::filesystem::create_directory(dir / "pots");
    // The potential must hold a FINE cutoff hint; one without it is a problem, as the next test
    // shows.
    dir.write("pots/Na_custom.usp", "900 FINE\n");
    EXPECT_TRUE(problems_of(dir.path()).empty());

    // Library names and definitions generated on the fly are never looked for.
    dir.write("a.cell", nacl_cell("%BLOCK SPECIES_POT\nNa 2|1.2|23|26|31|20NN:21NN(qc=9)\nCl c19\n"
                                  "%ENDBLOCK SPECIES_POT\n"));
    // Cl c19 names a library and the Na line is generated on the fly, so neither needs a file and
    // Cl_00PBE.usp can go.
    std::filesystem::remove(dir / "Cl_00PBE.usp");
    EXPECT_TRUE(problems_of(dir.path()).empty());
}

TEST(CheckStructures, EveryKindOfProblemInRunOrder) {
    TempDir dir;
    dir.write("a.cell", nacl_cell());
    dir.write("b.cell", "no structure here\n");
    dir.write("c.cell", nacl_cell("%BLOCK SPECIES_POT\nNa 2|1.2|23\n%ENDBLOCK SPECIES_POT\n"));
    dir.write("d.cell", nacl_cell());
    dir.write("d.cif", "");
    dir.write("Na_00PBE.usp", "no hint\n");
    // The link "a" stands where the seed folder of a.cell, whose seed name is a, would go.
    std::filesystem::create_directory_symlink(".", dir / "a");
    const auto problems = problems_of(dir.path());
    // Problems of single files come first, in listing order, then missing potentials, then
    // potentials without a hint, then seed folders; Cl_00PBE.usp is needed by both a.cell and
    // d.cell yet reported once, naming a.cell.
    ASSERT_EQ(problems.size(), 6U) << ::testing::PrintToString(problems);
    EXPECT_TRUE(problems[0].starts_with("b.cell: ")) << problems[0];
    EXPECT_TRUE(problems[1].starts_with("c.cell: ") && problems[1].find("\"2|1.2|23\"") != std::string::npos)
        << problems[1];
    EXPECT_TRUE(problems[2].starts_with("d.cif: ")) << problems[2];
    EXPECT_EQ(problems[3], "Cl_00PBE.usp: no such file in the working folder (needed by a.cell)");
    EXPECT_TRUE(problems[4].starts_with("Na_00PBE.usp: no FINE cutoff hint")) << problems[4];
    EXPECT_TRUE(problems[5].starts_with("a: the seed folder is a symbolic link")) << problems[5];
}

TEST(CheckStructures, TwoFilesWithOneStemAreNamedTogetherOnce) {
    TempDir dir;
    test_support::add_nacl_potentials(dir);
    dir.write("NaCl.cell", nacl_cell());
    dir.write("NaCl.cif", "data_x\n_cell_length_a 5.6\n_cell_length_b 5.6\n_cell_length_c 5.6\n"
                          "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                          "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                          "_atom_site_fract_y\n_atom_site_fract_z\nNa1 Na 0 0 0\n");
    // The clash is reported once, under the .cell name, naming the other file and the shared seed
    // folder.
    EXPECT_EQ(problems_of(dir.path()),
              std::vector<std::string>{
                  "NaCl.cell: has the stem of NaCl.cif too, so they would share the seed folder \"NaCl\"; rename all but one of them"});
}

TEST(SeedNames, StemOfTheStructureFile) {
    EXPECT_EQ(seeding::seed_name_of("a.b.cell"), "a.b");
    EXPECT_EQ(seeding::seed_name_of("NaCl.cif"), "NaCl");
    // Bytes that are not valid UTF-8 are written as \xHH in upper-case hex, while the valid
    // two-byte sequence between them is kept as it is.
    EXPECT_EQ(seeding::skipped_name_warning("a\xe9t\xc3\xa9\xff.cell"),
              "warning: a\\xE9t\xc3\xa9\\xFF.cell: file name is not valid UTF-8; skipped\n");
}

}  // namespace

namespace {

// What is written is what was checked: a file whose bytes change between the
// checks and the writing is refused, even when it still reads.
TEST(SeedStructures, AFileChangedSinceTheChecksIsRefused) {
    TempDir dir;
    test_support::add_nacl_potentials(dir);
    dir.write("NaCl.cell", nacl_cell());
    auto listing = seeding::list_structure_files(dir.path());
    ASSERT_TRUE(listing.has_value());
    seeding::Study study(dir.path(), std::move(*listing));
    const auto outcome = study.check([](support::Error) { return true; });
    ASSERT_TRUE(outcome.clean);
    ASSERT_EQ(outcome.structures.size(), 1U);
    // The first seed succeeds on the unchanged file.
    EXPECT_TRUE(study.seed(outcome.structures[0]).has_value());

    // Appending a comment keeps the cell readable, yet seed() refuses it because its bytes differ
    // from those checked.
    dir.write("NaCl.cell", nacl_cell("! one more comment\n"));
    const auto changed = study.seed(outcome.structures[0]);
    ASSERT_FALSE(changed.has_value());
    EXPECT_EQ(changed.error().message(), "NaCl.cell: changed while castep-prep was running; run again");
}

}  // namespace
