// The real binary on structures that bring their own species rows: which
// pseudopotential, mass and LCAO count each species is written with, the
// links, the cutoff and the warnings.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "common/run_tool.hpp"
#include "common/refusal.hpp"

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::TempDir;

const std::string STRUCTURE =
    "%BLOCK LATTICE_CART\n5.43 0 0\n0 5.43 0\n0 0 5.43\n%ENDBLOCK LATTICE_CART\n"
    "%BLOCK POSITIONS_FRAC\nSi 0 0 0\nSi:c 0.25 0.25 0.25\nO 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n";

// The body of the block `name` in `text`.
std::string block(const std::string& text, const std::string& name) {
    // Returns the text between the opening line and "%ENDBLOCK name", or "(no block)" when the
    // block is absent. If the end marker is missing, npos minus body is huge, so substr takes the
    // rest of the text.
    const std::string open = "%BLOCK " + name + "\n";
    const std::size_t start = text.find(open);
    if (start == std::string::npos) return "(no block)";
    const std::size_t body = start + open.size();
    return text.substr(body, text.find("%ENDBLOCK " + name, body) - body);
}

// The line of `text` that starts with `key`.
std::string line_of(const std::string& text, const std::string& key) {
    // Because it searches for "\n" + key, it never finds a key on the very first line. The line is
    // returned without its newline; if no newline follows, it runs to the end of the text.
    const std::size_t at = text.find("\n" + key);
    if (at == std::string::npos) return "(no line)";
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// Holds one structure's expectations, each compared whole. An empty warnings means stderr must be
// empty, and empty links means the seed folder must hold no symlink at all.
struct Case {
    const char* name;
    std::string species_blocks;                  // appended to STRUCTURE
    std::map<std::string, std::string> files;    // beside the structure, besides the table files
    std::string pot_rows;                        // the written SPECIES_POT body
    std::string mass_rows;                       // the written SPECIES_MASS body; empty: the table's
    std::string cutoff_line;                     // in both params
    std::map<std::string, std::string> links;    // name → target text
    std::string warnings;
};

// The masses written when the structure gives none; Si:c takes the same mass as Si.
const std::string TABLE_MASSES = "       O    15.9989995956\n      Si    28.0849990845\nSi:c        28.0849990845\n";
// Relative links from the seed folder back to the potentials that sit beside the structure.
const std::map<std::string, std::string> TABLE_LINKS = {{"O_00PBE.usp", "../O_00PBE.usp"},
                                                        {"Si_00PBE.usp", "../Si_00PBE.usp"}};

TEST(SpeciesRun, TheStructuresOwnRowsAreWritten) {
    // The table files give FINE 400 (O) and 340 (Si): 440 eV.
    const std::vector<Case> cases = {
        {"no rows: the table", "", {},
         "       O  O_00PBE.usp\n      Si  Si_00PBE.usp\nSi:c      Si_00PBE.usp\n", TABLE_MASSES,
         "CUT_OFF_ENERGY :  440.000000000000000", TABLE_LINKS, ""},
        {"a file of the element: its link, its row and its hint",
         "%BLOCK SPECIES_POT\nSi Si_00.usp\n%ENDBLOCK SPECIES_POT\n", {{"Si_00.usp", " 900 FINE\n"}},
         "       O  O_00PBE.usp\n      Si  Si_00.usp\nSi:c      Si_00.usp\n", TABLE_MASSES,
         "CUT_OFF_ENERGY :  990.000000000000000", {{"O_00PBE.usp", "../O_00PBE.usp"}, {"Si_00.usp", "../Si_00.usp"}}, ""},
        {"a file in a sub-folder: the link names it there, the row the link",
         "%BLOCK SPECIES_POT\nSi pots/soft/Si_00.usp\nO ./pots/../O_00PBE.usp\n%ENDBLOCK SPECIES_POT\n",
         {{"pots/soft/Si_00.usp", " 900 FINE\n"}},
         "       O  O_00PBE.usp\n      Si  Si_00.usp\nSi:c      Si_00.usp\n", TABLE_MASSES,
         "CUT_OFF_ENERGY :  990.000000000000000",
         {{"O_00PBE.usp", "../O_00PBE.usp"}, {"Si_00.usp", "../pots/soft/Si_00.usp"}}, ""},
        {"a core-hole definition of its own beside the plain element",
         "%BLOCK SPECIES_POT\nSi:c 2|1.8|5|6|7|30:31:32{1s1}\n%ENDBLOCK SPECIES_POT\n", {},
         "       O  O_00PBE.usp\n      Si  Si_00PBE.usp\nSi:c      2|1.8|5|6|7|30:31:32{1s1}\n", TABLE_MASSES,
         "CUT_OFF_ENERGY :  440.000000000000000", TABLE_LINKS, ""},
        {"an on-the-fly definition gives its FINE field: 13 Ha is 354 eV",
         "%BLOCK SPECIES_POT\nO 2|1.4|10|12|13|20:21(qc=7)\nSi 2|1.4|10|12|13|20:21(qc=7)\n%ENDBLOCK SPECIES_POT\n",
         {},
         "       O  2|1.4|10|12|13|20:21(qc=7)\n      Si  2|1.4|10|12|13|20:21(qc=7)\n"
         "Si:c      2|1.4|10|12|13|20:21(qc=7)\n",
         TABLE_MASSES, "CUT_OFF_ENERGY :  390.000000000000000", {}, ""},
        {"libraries only: CASTEP takes the cutoff from the potentials it generates",
         "%BLOCK SPECIES_POT\nC19\n%ENDBLOCK SPECIES_POT\n", {},
         "       O  C19\n      Si  C19\nSi:c      C19\n", TABLE_MASSES, "BASIS_PRECISION : FINE", {}, ""},
        {"a library beside files: the hints only, and a warning",
         "%BLOCK SPECIES_POT\nO C19\n%ENDBLOCK SPECIES_POT\n", {},
         "       O  C19\n      Si  Si_00PBE.usp\nSi:c      Si_00PBE.usp\n", TABLE_MASSES,
         "CUT_OFF_ENERGY :  380.000000000000000", {{"Si_00PBE.usp", "../Si_00PBE.usp"}},
         "warning: x.cell: cutoff from the pseudopotential hints only; C19 for O gives none\n"},
        {"a library alone stands for every species without a row",
         "%BLOCK SPECIES_POT\nQC5\nSi Si_00.usp\n%ENDBLOCK SPECIES_POT\n", {{"Si_00.usp", " 300 FINE\n"}},
         "       O  QC5\n      Si  Si_00.usp\nSi:c      Si_00.usp\n", TABLE_MASSES,
         "CUT_OFF_ENERGY :  330.000000000000000", {{"Si_00.usp", "../Si_00.usp"}},
         "warning: x.cell: cutoff from the pseudopotential hints only; QC5 for O gives none\n"},
        {"masses and LCAO counts of the structure; rows of species it does not hold are dropped",
         "%BLOCK SPECIES_MASS\nO 17.999\nSi:c 29.0\nFe 1.0\n%ENDBLOCK SPECIES_MASS\n"
         "%BLOCK SPECIES_LCAO_STATES\nSi 9\n%ENDBLOCK SPECIES_LCAO_STATES\n",
         {}, "       O  O_00PBE.usp\n      Si  Si_00PBE.usp\nSi:c      Si_00PBE.usp\n",
         "       O    17.9990000000\n      Si    28.0849990845\nSi:c        29.0000000000\n",
         "CUT_OFF_ENERGY :  440.000000000000000", TABLE_LINKS, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // These two table files start every case. The expected cutoffs match the largest FINE hint
        // in use times 1.1, rounded up to a multiple of ten: 400 gives 440, 900 gives 990, and
        // Si's 340 alone gives 374, so 380.
        dir.write("O_00PBE.usp", " 400 FINE\n");
        dir.write("Si_00PBE.usp", " 340 FINE\n");
        for (const auto& [name, text] : c.files) {
            // create_directories first makes sub-folders such as pots/soft, so the write can
            // succeed; for a plain name it has nothing to make.
            std::filesystem::create_directories((dir / name).parent_path());
            dir.write(name, text);
        }
        dir.write("x.cell", STRUCTURE + c.species_blocks);
        const auto result = run_tool(dir.path());
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, c.warnings);
        // The geometry cell and the DOS cell must carry the same species rows.
        for (const char* cell : {"x.cell", "x_DOS.cell"}) {
            const std::string text = read_file(dir / "x" / cell);
            EXPECT_EQ(block(text, "SPECIES_POT"), c.pot_rows) << cell;
            EXPECT_EQ(block(text, "SPECIES_MASS"), c.mass_rows) << cell;
        }
        for (const char* param : {"x.param", "x_DOS.param"}) {
            const std::string text = read_file(dir / "x" / param);
            // The key is the first word of the expected line, CUT_OFF_ENERGY or BASIS_PRECISION,
            // so one check serves both kinds of case.
            EXPECT_EQ(line_of(text, c.cutoff_line.substr(0, c.cutoff_line.find(' '))), c.cutoff_line) << param;
            // A param may set the basis in only one way, so the keyword of the other way must be
            // absent.
            const bool other = c.cutoff_line.starts_with("CUT") ? text.find("BASIS_PRECISION") != std::string::npos
                                                                : text.find("CUT_OFF_ENERGY") != std::string::npos;
            EXPECT_FALSE(other) << param;
        }
        std::map<std::string, std::string> links;
        // Only symlinks are gathered, keyed by file name with the target text as read. A missing
        // link, an extra link or a changed target all fail the map comparison.
        for (const auto& entry : std::filesystem::directory_iterator(dir / "x")) {
            if (entry.is_symlink()) {
                links[entry.path().filename().string()] = std::filesystem::read_symlink(entry.path()).string();
            }
        }
        EXPECT_EQ(links, c.links);
    }
}

TEST(SpeciesRun, AnAbsoluteEntryIsLinkedAsGivenAndSurvivesAMove) {
    TempDir pots;
    pots.write("Si_abs.usp", " 200 FINE\n");
    // The potential sits in a separate temporary folder and is named by its absolute path.
    const std::string absolute = (pots / "Si_abs.usp").string();
    TempDir dir;
    std::filesystem::create_directory(dir / "study");
    const auto study = dir / "study";
    dir.write("study/O_00PBE.usp", " 400 FINE\n");
    dir.write("study/x.cell", STRUCTURE + "%BLOCK SPECIES_POT\nSi " + absolute + "\n%ENDBLOCK SPECIES_POT\n");
    const auto result = run_tool(study);
    ASSERT_EQ(result.status, 0) << result.err;
    // The absolute entry is linked to its path unchanged, while the table file gets the usual
    // relative link.
    EXPECT_EQ(std::filesystem::read_symlink(study / "x" / "Si_abs.usp"), absolute);
    EXPECT_EQ(std::filesystem::read_symlink(study / "x" / "O_00PBE.usp"), "../O_00PBE.usp");
    // Si's 200 hint is below O's 400, so the cutoff is still 440.
    EXPECT_EQ(line_of(read_file(study / "x" / "x.param"), "CUT_OFF_ENERGY"), "CUT_OFF_ENERGY :  440.000000000000000");

    // Moved elsewhere, every link still leads to its file.
    std::filesystem::rename(study, dir / "moved");
    // Both reads go through the links after the rename. The relative link moved together with its
    // target, and the absolute one never depended on where the study lies.
    EXPECT_EQ(read_file(dir / "moved" / "x" / "Si_abs.usp"), " 200 FINE\n");
    EXPECT_EQ(read_file(dir / "moved" / "x" / "O_00PBE.usp"), " 400 FINE\n");
}

TEST(SpeciesRun, AmbiguousRowsAreRefused) {
    // The species block starts on line 11.
    const struct {
        const char* name;
        std::string species_blocks;
        std::string place;
        std::string text;
    } cases[] = {
        {"two rows for one species", "%BLOCK SPECIES_POT\nSi a/Si.usp\nSi b/Si2.usp\n%ENDBLOCK SPECIES_POT\n",
         "x.cell:13:1", "\"Si\""},
        {"two files with one name", "%BLOCK SPECIES_POT\nSi a/Si.usp\nSi:c b/Si.usp\n%ENDBLOCK SPECIES_POT\n",
         "x.cell:13", "\"a/Si.usp\" (Si) and \"b/Si.usp\" (Si:c)"},
        {"a file named like a seed file", "%BLOCK SPECIES_POT\nSi x.param\n%ENDBLOCK SPECIES_POT\n", "x.cell:12",
         "\"x.param\""},
        {"a bad on-the-fly definition", "%BLOCK SPECIES_POT\nSi 2|1.8|5\n%ENDBLOCK SPECIES_POT\n", "x.cell",
         "\"2|1.8|5\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("O_00PBE.usp", " 400 FINE\n");
        dir.write("Si_00PBE.usp", " 340 FINE\n");
        dir.write("x.cell", STRUCTURE + c.species_blocks);
        // Gives the place and quoted text that each refusal must show.
        test_support::expect_refused_untouched(dir.path(), c.place, c.text);
    }
}

}  // namespace
