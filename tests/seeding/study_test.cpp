#include "seeding/study.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/nacl_fixture.hpp"
#include "common/temp_dir.hpp"

namespace {

using test_support::TempDir;

std::string nacl_cell(std::string_view extra = "") { return test_support::NACL_CELL + std::string(extra); }

TEST(ListStructureFiles, CellAndCifNamesInByteOrder) {
    TempDir dir;
    for (const char* name : {"b.cell", "a.cif", ".h.cell", "B.cell", "A.CELL", "x.cell.bak", "notes.txt", ".cell",
                             "\xc3\xa9.cell", "\xff.cell", "c\xfe.cif", "d.CIF"}) {
        dir.write(name, "");
    }
    std::filesystem::create_directory(dir / "x.cell");
    std::filesystem::create_directory(dir / ".castep-prep-tmp-x");
    std::filesystem::create_directory(dir / ".castep-prep-tmp-3-4");
    dir.write(".castep-prep-tmp-3-4.cell", "");  // its seed folder is no temporary folder
    auto listing = seeding::list_structure_files(dir.path());
    ASSERT_TRUE(listing.has_value()) << listing.error().message();
    EXPECT_EQ(listing->names, (std::vector<std::string>{".castep-prep-tmp-3-4.cell", ".cell", ".h.cell", "B.cell",
                                                        "a.cif", "b.cell", "x.cell", "\xc3\xa9.cell"}));
    using seeding::fs::ListedKind;
    const auto file = ListedKind::RegularFile;
    EXPECT_EQ(listing->kinds, (std::vector<ListedKind>{file, file, file, file, file, file, ListedKind::Folder, file}));
    EXPECT_EQ(listing->skipped, (std::vector<std::string>{"c\xfe.cif", "\xff.cell"}));
    EXPECT_EQ(listing->temporaries.foreign, std::vector<std::string>{".castep-prep-tmp-x"});
    EXPECT_EQ(listing->kind_of("x.cell"), seeding::fs::ListedKind::Folder);
    EXPECT_EQ(listing->kind_of("notes.txt"), seeding::fs::ListedKind::RegularFile);
    EXPECT_EQ(listing->kind_of("absent"), std::nullopt);
}

TEST(ListStructureFiles, RootPathIsTakenLiterally) {
    for (const char* folder : {"run[1]", "a*b", "q?", "[!x]", "{a,b}"}) {
        TempDir dir;
        std::filesystem::create_directory(dir / folder);
        dir.write(std::string(folder) + "/s.cell", "");
        auto listing = seeding::list_structure_files(dir / folder);
        ASSERT_TRUE(listing.has_value()) << folder << ": " << listing.error().message();
        EXPECT_EQ(listing->names, std::vector<std::string>{"s.cell"});
    }
}

TEST(ListStructureFiles, Failures) {
    TempDir dir;
    dir.write("A.CELL", "");
    auto none = seeding::list_structure_files(dir.path());
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->names.empty());

    auto not_utf8 = seeding::list_structure_files(dir / "\xff");
    ASSERT_FALSE(not_utf8.has_value());
    EXPECT_EQ(not_utf8.error().message(), "The glob match pattern has invalid UTF-8 characters");

    auto file_root = seeding::list_structure_files(dir / "A.CELL");
    ASSERT_FALSE(file_root.has_value());
    EXPECT_EQ(file_root.error().message(), "Path error during matching pattern: attempting to read `" +
                                               (dir / "A.CELL").string() +
                                               "` resulted in an error: Not a directory (os error 20)");
    ASSERT_NE(file_root.error().cause(), nullptr);
    EXPECT_EQ(file_root.error().cause()->cause(), nullptr);
}

TEST(ReadStructure, FailuresNameTheFile) {
    TempDir dir;
    std::filesystem::create_directory(dir / "x.cell");
    dir.write("bad.cell", "\xff\xfe");
    dir.write("line.cell", nacl_cell("KPOINT_MP_GRID : 4 4\n"));
    const struct {
        const char* name;
        const char* message;
    } rows[] = {
        {"x.cell", "x.cell: Error during reading given cell file path: Is a directory (os error 21)"},
        {"bad.cell", "bad.cell: Error during reading given cell file path: stream did not contain valid UTF-8"},
        {"missing.cell",
         "missing.cell: Error during reading given cell file path: No such file or directory (os error 2)"},
        {"line.cell", "line.cell:10: Error during parsing cell file: Unexpected length of data"},
    };
    for (const auto& row : rows) {
        auto structure = seeding::read_structure(dir.path(), row.name);
        ASSERT_FALSE(structure.has_value()) << row.name;
        EXPECT_EQ(structure.error().message(), row.message);
    }
}

// The messages of every problem the checks find, in order.
std::vector<std::string> problems_of(const std::filesystem::path& root) {
    auto listing = seeding::list_structure_files(root);
    if (!listing) return {listing.error().message()};
    const seeding::Configurator configurator(root, true);
    std::vector<std::string> problems;
    const auto outcome = seeding::check_structures(root, *listing, configurator, [&problems](seeding::SeedingErrors e) {
        problems.push_back(e.message());
        return true;
    });
    EXPECT_EQ(outcome.clean, problems.empty());
    return problems;
}

TEST(CheckStructures, SpeciesPotBlockNamesAreNeededToo) {
    TempDir dir;
    dir.write("a.cell", nacl_cell("%BLOCK SPECIES_POT\nNa Na_custom.usp\n%ENDBLOCK SPECIES_POT\n"));
    test_support::add_nacl_potentials(dir);
    EXPECT_EQ(problems_of(dir.path()),
              std::vector<std::string>{
                  "Na_custom.usp (needed by a.cell): Error during copy: No such file or directory (os error 2)"});
    dir.write("Na_custom.usp", "");
    EXPECT_TRUE(problems_of(dir.path()).empty());

    // A second cell file without the block needs the table files of every
    // element of the folder.
    std::filesystem::remove(dir / "Cl_00PBE.usp");
    dir.write("b.cell", nacl_cell());
    EXPECT_EQ(problems_of(dir.path()),
              std::vector<std::string>{
                  "Cl_00PBE.usp (needed by a.cell): Error during copy: No such file or directory (os error 2)"});
}

// Library names and definitions generated on the fly are never looked for,
// and a block of nothing else still stands for the file's own block: no table
// files are needed for it (the cutoffs still read them).
TEST(CheckStructures, EntriesThatAreNoFilesAreNeverLookedFor) {
    TempDir dir;
    test_support::add_nacl_potentials(dir);
    dir.write("a.cell", nacl_cell("%BLOCK SPECIES_POT\nQC5\nNa 2|1.2|23|26|31|20NN:21NN(qc=9)\nCl c19\n"
                                  "%ENDBLOCK SPECIES_POT\n"));
    EXPECT_TRUE(problems_of(dir.path()).empty());

    dir.write("a.cell", nacl_cell("%BLOCK SPECIES_POT\nNa NCP\nCl Cl_custom.usp\n%ENDBLOCK SPECIES_POT\n"));
    EXPECT_EQ(problems_of(dir.path()),
              std::vector<std::string>{
                  "Cl_custom.usp (needed by a.cell): Error during copy: No such file or directory (os error 2)"});
}

TEST(CheckStructures, EveryKindOfProblemInRunOrder) {
    TempDir dir;
    dir.write("a.cell", nacl_cell());
    dir.write("b.cell", "no structure here\n");
    dir.write("Na_00PBE.usp", "no hint\n");
    std::filesystem::create_directory_symlink(".", dir / "a");
    EXPECT_EQ(problems_of(dir.path()),
              (std::vector<std::string>{
                  "b.cell: Error during parsing cell file: Missing lattice parameters and/or ionic positions!",
                  "Cl_00PBE.usp (needed by a.cell): Error during copy: No such file or directory (os error 2)",
                  "Na_00PBE.usp: Error getting cutoff energy: Failed to parse fine energy from pseudopotential file.",
                  "a: Error during creating seed dir: the seed folder is a symbolic link",
              }));
}

TEST(PotentialEntries, FilesLibrariesAndGeneratedDefinitions) {
    const struct {
        const char* entry;
        bool file;
    } rows[] = {
        {"Si_00.usp", true},        {"o-optlda1.recpot", true}, {"../Cr.upf", true},    {"NCP.usp", true},
        {"QC6", true},              {"NCP", false},             {"qc5", false},         {"Hard", false},
        {"C7", false},              {"c8", false},              {"C9", false},          {"C17", false},
        {"C18", false},             {"C19", false},             {"NCP9", false},        {"ncp17", false},
        {"NCP18", false},           {"NCP19", false},           {"3|1.5|13", false},    {"x(qc=6)", false},
        {"2|1.2|23|26|31|20NN:21NN(qc=9)", false},
    };
    for (const auto& row : rows) EXPECT_EQ(cell::names_potential_file(row.entry), row.file) << row.entry;
}

TEST(SeedNames, StemOfTheStructureFile) {
    EXPECT_EQ(seeding::seed_name_of("a.b.cell"), "a.b");
    EXPECT_EQ(seeding::seed_name_of("NaCl.cif"), "NaCl");
    EXPECT_EQ(seeding::seed_name_of(".h.cell"), ".h");
    EXPECT_EQ(seeding::skipped_name_warning("a\xe9t\xc3\xa9\xff.cell"),
              "warning: a\\xE9t\xc3\xa9\\xFF.cell: file name is not valid UTF-8; skipped\n");
}

}  // namespace
