/*
 * Exercises seeding::RootFolder and its helpers against real files in temporary folders.
 * get_cell_paths lists the root's entries whose names end in lower-case ".cell", hidden ones and
 * directories included, sorted by byte value, and reports glob failures with fixed messages.
 * fetch_potential_files parses every listed cell file, then copies the potential files they need
 * from a given folder into the root. get_all_elements unions the elements across files. The file
 * also checks cell::names_potential_file, which decides which SPECIES_POT entries name files, and
 * Seed's derived name, folder and file writing.
 */
#include "seeding/root_folder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nacl_fixture.hpp"
#include "common/temp_dir.hpp"
#include "seeding/seed.hpp"

namespace {

using test_support::TempDir;

// Appends extra text, such as a SPECIES_POT block, to the shared NaCl cell text, so every test
// starts from the same parseable structure.
std::string nacl_cell(std::string_view extra = "") { return test_support::NACL_CELL + std::string(extra); }

// Reduces each path to its last component, so expectations can be bare names whatever the
// temporary folder's location.
std::vector<std::string> names(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename().string());
    return out;
}

TEST(GetCellPaths, MatchesCellNamesInByteOrder) {
    TempDir dir;
    // Covers mixed case, a hidden name, a bare ".cell", a backup suffix and a non-cell file, plus
    // two non-ASCII names: one with valid UTF-8 bytes, and one with a lone \xff byte that is not
    // valid UTF-8.
    for (const char* name : {"b.cell", "a.cell", ".h.cell", "B.cell", "A.CELL", "x.cell.bak", "notes.txt", ".cell",
                             "\xc3\xa9.cell", "\xff.cell"}) {
        dir.write(name, "");
    }
    // A directory with a matching name is listed as well, as the expected list shows.
    std::filesystem::create_directory(dir / "x.cell");
    auto paths = seeding::RootFolder(dir.path()).get_cell_paths();
    ASSERT_TRUE(paths.has_value()) << paths.error().message();
    // Byte order puts '.' (0x2E) before upper case (0x41 to 0x5A), upper case before lower case,
    // and the multi-byte name last because its lead byte is above 0x7F. A.CELL, x.cell.bak,
    // notes.txt and the \xff name are absent.
    const std::vector<std::string> expected = {".cell", ".h.cell", "B.cell", "a.cell", "b.cell", "x.cell",
                                               "\xc3\xa9.cell"};
    EXPECT_EQ(names(*paths), expected);
    // Results are the root joined with each name, not bare names.
    EXPECT_EQ(paths->front(), dir / ".cell");
}

TEST(GetCellPaths, RootPathIsTakenLiterally) {
    // Each folder name holds glob metacharacters. The root must be used as literal text, or these
    // folders would match nothing or the wrong entries.
    for (const char* folder : {"run[1]", "a*b", "q?", "[!x]", "{a,b}"}) {
        // A fresh TempDir per name keeps the folders apart.
        TempDir dir;
        std::filesystem::create_directory(dir / folder);
        dir.write(std::string(folder) + "/s.cell", "");
        auto paths = seeding::RootFolder(dir / folder).get_cell_paths();
        ASSERT_TRUE(paths.has_value()) << folder << ": " << paths.error().message();
        EXPECT_EQ(*paths, std::vector<std::filesystem::path>{dir / folder / "s.cell"});
    }
}

TEST(GetCellPaths, Failures) {
    TempDir dir;
    // Only an upper-case extension exists, so nothing matches. An empty match is reported as an
    // error, not as an empty vector.
    dir.write("A.CELL", "");
    auto none = seeding::RootFolder(dir.path()).get_cell_paths();
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().message(), "Did not find any matching results");

    // This root does not exist, yet it is refused for its invalid UTF-8 byte, with a message about
    // the pattern built from it.
    auto not_utf8 = seeding::RootFolder(dir / "\xff").get_cell_paths();
    ASSERT_FALSE(not_utf8.has_value());
    EXPECT_EQ(not_utf8.error().message(), "The glob match pattern has invalid UTF-8 characters");

    // A regular file used as the root fails when it is read as a folder. The message embeds the
    // path and the OS error text with its number.
    auto file_root = seeding::RootFolder(dir / "A.CELL").get_cell_paths();
    ASSERT_FALSE(file_root.has_value());
    EXPECT_EQ(file_root.error().message(), "Path error during matching pattern: attempting to read `" +
                                               (dir / "A.CELL").string() +
                                               "` resulted in an error: Not a directory (os error 20)");
    // The error carries exactly one level of cause beneath it.
    ASSERT_NE(file_root.error().cause(), nullptr);
    EXPECT_EQ(file_root.error().cause()->cause(), nullptr);
}

// Shows the three unreadable cases of parse_cell_doc_from_path: a directory, bytes that are not
// UTF-8, and an absent file. All three share one message prefix.
TEST(ParseCellDocFromPath, ReadFailures) {
    TempDir dir;
    std::filesystem::create_directory(dir / "x.cell");
    dir.write("bad.cell", "\xff\xfe");
    const struct {
        const char* name;
        const char* message;
    } rows[] = {
        {"x.cell", "Error during reading given cell file path: Is a directory (os error 21)"},
        {"bad.cell", "Error during reading given cell file path: stream did not contain valid UTF-8"},
        {"missing.cell", "Error during reading given cell file path: No such file or directory (os error 2)"},
    };
    for (const auto& row : rows) {
        auto document = seeding::parse_cell_doc_from_path(dir / row.name);
        ASSERT_FALSE(document.has_value()) << row.name;
        EXPECT_EQ(document.error().message(), row.message);
    }
}

TEST(FetchPotentialFiles, PresentFilesStayAndMissingOnesFail) {
    TempDir dir;
    dir.write("NaCl.cell", nacl_cell());
    dir.write("Na_00PBE.usp", "na");
    dir.write("Cl_00PBE.usp", "cl");
    const seeding::RootFolder root(dir.path());
    // Source and target are the same folder here, and the file contents stay as they were.
    ASSERT_TRUE(root.fetch_potential_files(dir.path()).has_value());
    EXPECT_EQ(test_support::read_file(dir / "Na_00PBE.usp"), "na");

    std::filesystem::remove(dir / "Na_00PBE.usp");
    // With one needed file gone, the copy fails with a single-level error.
    auto missing = root.fetch_potential_files(dir.path());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "Error during copy: No such file or directory (os error 2)");
    EXPECT_EQ(missing.error().cause(), nullptr);
}

TEST(FetchPotentialFiles, CopiesFromAnotherFolderWithPermissions) {
    TempDir dir;
    TempDir pots;
    dir.write("NaCl.cell", nacl_cell());
    pots.write("Na_00PBE.usp", "na");
    pots.write("Cl_00PBE.usp", "cl");
    // The 0640 mode is set on the source so the test can check that the copy carries the same bits
    // as well as the content.
    std::filesystem::permissions(pots / "Cl_00PBE.usp", std::filesystem::perms(0640));
    ASSERT_TRUE(seeding::RootFolder(dir.path()).fetch_potential_files(pots.path()).has_value());
    EXPECT_EQ(test_support::read_file(dir / "Cl_00PBE.usp"), "cl");
    EXPECT_EQ(std::filesystem::status(dir / "Cl_00PBE.usp").permissions(), std::filesystem::perms(0640));
}

TEST(FetchPotentialFiles, SpeciesPotBlockNamesAreNeededToo) {
    TempDir dir;
    // The block maps only Na, to a custom file. The existing comment below shows that Cl then
    // needs no table file either.
    dir.write("a.cell", nacl_cell("%BLOCK SPECIES_POT\nNa Na_custom.usp\n%ENDBLOCK SPECIES_POT\n"));
    dir.write("Na_custom.usp", "");
    // With the block alone, only the named file is needed.
    ASSERT_TRUE(seeding::RootFolder(dir.path()).fetch_potential_files(dir.path()).has_value());

    // A second cell file without the block needs the table files of every
    // element of the folder.
    dir.write("b.cell", nacl_cell());
    auto missing = seeding::RootFolder(dir.path()).fetch_potential_files(dir.path());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "Error during copy: No such file or directory (os error 2)");
    // Adding both table files satisfies b.cell, while a.cell still finds Na_custom.usp, so the
    // fetch over both files succeeds.
    dir.write("Na_00PBE.usp", "");
    dir.write("Cl_00PBE.usp", "");
    EXPECT_TRUE(seeding::RootFolder(dir.path()).fetch_potential_files(dir.path()).has_value());
}

// Library names and definitions generated on the fly are never looked for,
// and a block of nothing else still stands for the file's own block: no table
// files are needed for it.
TEST(FetchPotentialFiles, EntriesThatAreNoFilesAreNeverLookedFor) {
    TempDir dir;
    // QC5 and c19 are library names, and Na's entry is a definition generated on the fly. None
    // names a file, so the fetch succeeds without copying anything.
    dir.write("a.cell", nacl_cell("%BLOCK SPECIES_POT\nQC5\nNa 2|1.2|23|26|31|20NN:21NN(qc=9)\nCl c19\n"
                                  "%ENDBLOCK SPECIES_POT\n"));
    ASSERT_TRUE(seeding::RootFolder(dir.path()).fetch_potential_files(dir.path()).has_value());
    // Nothing named after the entries appears in the root.
    EXPECT_FALSE(std::filesystem::exists(dir / "QC5"));
    EXPECT_FALSE(std::filesystem::exists(dir / "c19"));

    // Rewrites a.cell: NCP is not a file, but Cl_custom.usp is one and does not exist, so the copy
    // fails.
    dir.write("a.cell", nacl_cell("%BLOCK SPECIES_POT\nNa NCP\nCl Cl_custom.usp\n%ENDBLOCK SPECIES_POT\n"));
    auto missing = seeding::RootFolder(dir.path()).fetch_potential_files(dir.path());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "Error during copy: No such file or directory (os error 2)");
}

// Names with an extension or a directory part count as files, and so does QC6. NCP, qc5, Hard, the
// listed C and NCP names in either case, and strings with '|' or a "(qc=" suffix do not.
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
    // Each entry is streamed on failure so the failing row can be found.
    for (const auto& row : rows) EXPECT_EQ(cell::names_potential_file(row.entry), row.file) << row.entry;
}

TEST(FetchPotentialFiles, ParseFailureComesFirst) {
    TempDir dir;
    dir.write("a.cell", nacl_cell());
    // b.cell has no lattice or positions. a.cell parses, but its table files are absent. The parse
    // error still comes back, not the copy error, so every file is parsed before any copy.
    dir.write("b.cell", "no structure here\n");
    auto result = seeding::RootFolder(dir.path()).fetch_potential_files(dir.path());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "Error during parsing cell file: Missing lattice parameters and/or ionic positions!");
}

TEST(GetAllElements, UnionOverAllFiles) {
    TempDir dir;
    dir.write("a.cell", nacl_cell());
    // a.cell gives Na and Cl and b.cell gives Si and Na. The shared Na appears once in the set.
    dir.write("b.cell",
              "%BLOCK LATTICE_ABC\n3 3 3\n90 90 90\n%ENDBLOCK LATTICE_ABC\n"
              "%BLOCK POSITIONS_FRAC\nSi 0 0 0\nNa 0.5 0 0\n%ENDBLOCK POSITIONS_FRAC\n");
    auto elements = seeding::RootFolder(dir.path()).get_all_elements();
    ASSERT_TRUE(elements.has_value());
    using periodic_table::ElementSymbol;
    EXPECT_EQ(*elements, (std::set<ElementSymbol>{ElementSymbol::Na, ElementSymbol::Si, ElementSymbol::Cl}));
}

TEST(SeedFolder, NamesAndFiles) {
    TempDir dir;
    dir.write("a.b.cell", nacl_cell());
    // Only the final ".cell" is dropped, so a.b.cell gives seed name a.b. The seed folder is that
    // name beside the cell file.
    auto seed = seeding::Seed::from_cell_path(dir / "a.b.cell");
    ASSERT_TRUE(seed.has_value()) << seed.error().message();
    EXPECT_EQ(seed->seed_name(), "a.b");
    EXPECT_EQ(seed->seed_dir(), dir / "a.b");

    // The folder must exist already.
    auto no_folder = seed->create_seed_file("x.param", "text");
    ASSERT_FALSE(no_folder.has_value());
    EXPECT_EQ(no_folder.error().message(), "Error during writing: No such file or directory (os error 2)");

    std::filesystem::create_directory(dir / "a.b");
    ASSERT_TRUE(seed->create_seed_file("x.param", "a long first content\n").has_value());
    // Writing a shorter text over a longer one leaves only "short", so the file is truncated on
    // write rather than overwritten in place.
    ASSERT_TRUE(seed->create_seed_file("x.param", "short").has_value());
    EXPECT_EQ(test_support::read_file(dir / "a.b" / "x.param"), "short");
}

}  // namespace
