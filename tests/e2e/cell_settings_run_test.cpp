// The real binary with [cell] tables, kept sections and HUBBARD_U values in
// castep-prep.toml: each changes exactly its lines of the whole written cells;
// settings that contradict each other are refused at their place before
// anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "common/run_tool.hpp"
#include "common/refusal.hpp"

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::TempDir;

// NaCl with sections of its own the written cells leave out unless kept.
constexpr const char* NACL =
    "%BLOCK LATTICE_CART\n5.6 0 0\n0 5.6 0\n0 0 5.6\n%ENDBLOCK LATTICE_CART\n"
    "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nCl 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n"
    "%block Hubbard_U  ! U on Na\n  eV\n\nNa s: 1.5\n%endblock hubbard_u\n"
    "SYMMETRY_TOL : 0.02 ang\n"
    "%BLOCK EXTERNAL_PRESSURE\n5 0 0\n5 0\n5\n%ENDBLOCK EXTERNAL_PRESSURE\n";

// Lays out the one structure every test here runs on, with its two potentials, so cases differ
// only in the settings text; an empty settings string writes no castep-prep.toml at all, which is
// how the baseline in plain() runs on the tool's defaults rather than on an empty settings file.
void prepare(const TempDir& dir, const std::string& settings) {
    dir.write("NaCl.cell", NACL);
    dir.write("Na_00PBE.usp", " 400 FINE\n");
    dir.write("Cl_00PBE.usp", " 300 FINE\n");
    if (!settings.empty()) dir.write("castep-prep.toml", settings);
}

// The whole written cells of the baseline runs, which each case of
// EachKeyAndKeptNameChangesExactlyItsLines edits into what it expects.
struct Cells {
    std::string geometry;
    std::string dos;
    std::string bands;  // of a run with [tasks] bands = true
};

// `text` with `from` replaced by `to` once; unchanged (and the comparison
// fails) when `from` is not in it.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first match is replaced, so replaced("a b a", "a", "c") gives "c b a"; a "from"
    // that could also match earlier in a cell must be long enough to pick the intended line.
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

const Cells& plain() {
    // A function-local static, so the two baseline runs happen once per test process, on the first
    // call, and later calls reuse the strings; both TempDirs are removed when the lambda returns,
    // after their files have been read.
    static const Cells cells = [] {
        TempDir dir;
        prepare(dir, "");
        const auto result = run_tool(dir.path());
        // EXPECT, not ASSERT: gtest's fatal assertions need a function returning void and cannot
        // stand in a lambda that returns Cells; a failure here is reported against whichever test
        // first calls plain().
        EXPECT_EQ(result.status, 0) << result.err;
        // A second run with bands on, since only such a run writes NaCl_BS.cell; the other cells
        // of this run are not kept.
        TempDir with_bands;
        prepare(with_bands, "[tasks]\nbands = true\n");
        const auto banded = run_tool(with_bands.path());
        EXPECT_EQ(banded.status, 0) << banded.err;
        // A missing file reads as an empty string, so a failed baseline run gives empty cells that
        // make every later comparison fail.
        return Cells{read_file(dir / "NaCl" / "NaCl.cell"), read_file(dir / "NaCl" / "NaCl_DOS.cell"),
                     read_file(with_bands / "NaCl" / "NaCl_BS.cell")};
    }();
    return cells;
}

// The EXTERNAL_PRESSURE block, with its padding and the blank line after it, exactly as the
// baseline cells hold it; cases that set or keep the block swap this whole text, so any change to
// the written spacing must be made here too.
const std::string ZERO_PRESSURE =
    "%BLOCK EXTERNAL_PRESSURE\n    0.0000000000    0.0000000000    0.0000000000\n"
    "                    0.0000000000    0.0000000000\n                                    0.0000000000\n"
    "%ENDBLOCK EXTERNAL_PRESSURE\n\n";
// NACL's own HUBBARD_U block character for character, with its lower-case end line, inline comment
// and blank line, which a kept section must reproduce as written.
const std::string KEPT_HUBBARD = "%block Hubbard_U  ! U on Na\n  eV\n\nNa s: 1.5\n%endblock hubbard_u\n";

// Each case seeds a fresh folder and compares the written cells whole against the baseline with
// only the expected edits, so a setting that also disturbs any other line fails.
TEST(CellSettingsRun, EachKeyAndKeptNameChangesExactlyItsLines) {
    const Cells& base = plain();
    const auto both = [](const std::string& text, const std::string& from, const std::string& to) {
        return replaced(text, from, to);
    };
    // Keywords and blocks the baseline cells do not hold are expected at their end, each after a
    // blank line.
    const auto appended = [](const std::string& text, const std::string& tail) { return text + tail; };
    // Because bands defaults to empty, only a case that turns on the band-structure task has to
    // give it.
    const struct {
        const char* name;
        std::string settings;
        std::string geometry;
        std::string dos;
        std::string bands = {};  // none: the study writes no band-structure task
    } cases[] = {
        {"a logical the cells hold, in its place", "[cell]\nfix_all_cell = false\n",
         both(base.geometry, "FIX_ALL_CELL : true", "FIX_ALL_CELL : false"),
         both(base.dos, "FIX_ALL_CELL : true", "FIX_ALL_CELL : false")},
        {"a task's own table", "[cell.dos]\nfix_com = true\n", base.geometry,
         both(base.dos, "FIX_COM : false", "FIX_COM : true")},
        {"the task's table wins", "[cell]\nfix_com = true\n[cell.geometry]\nfix_com = false\n", base.geometry,
         both(base.dos, "FIX_COM : false", "FIX_COM : true")},
        {"keywords present or absent, and false for absent",
         "[cell]\nsymmetry_generate = true\nsnap_to_symmetry = true\n[cell.dos]\nsnap_to_symmetry = false\n",
         appended(base.geometry, "\nSYMMETRY_GENERATE\n\nSNAP_TO_SYMMETRY\n"),
         appended(base.dos, "\nSYMMETRY_GENERATE\n")},
        {"a physical value with its unit, and a vector",
         "[cell]\nsymmetry_tol = \"0.01 Ang\"\nkpoint_mp_offset = [0.25, 0.25, 0]\n",
         appended(base.geometry, "\nSYMMETRY_TOL : 0.01 Ang\n\nKPOINT_MP_OFFSET : 0.25 0.25 0\n"),
         appended(base.dos, "\nSYMMETRY_TOL : 0.01 Ang\n\nKPOINT_MP_OFFSET : 0.25 0.25 0\n")},
        {"a block the cells hold, as rows with a unit line",
         "[cell.geometry]\nexternal_pressure = [\"GPa\", [10, 0, 0], [10, 0.5], [10]]\n",
         both(base.geometry, ZERO_PRESSURE, "%BLOCK EXTERNAL_PRESSURE\nGPa\n10 0 0\n10 0.5\n10\n"
                                            "%ENDBLOCK EXTERNAL_PRESSURE\n\n"),
         base.dos},
        {"a block of words and numbers", "[cell]\ncell_constraints = [[1, 1, 1], [0, 0, 0]]\n",
         appended(base.geometry, "\n%BLOCK CELL_CONSTRAINTS\n1 1 1\n0 0 0\n%ENDBLOCK CELL_CONSTRAINTS\n\n"),
         appended(base.dos, "\n%BLOCK CELL_CONSTRAINTS\n1 1 1\n0 0 0\n%ENDBLOCK CELL_CONSTRAINTS\n\n")},
        {"a kept section the cells hold, in its place, as written", "[cell]\nkeep = [\"external_pressure\"]\n",
         both(base.geometry, ZERO_PRESSURE, "%BLOCK EXTERNAL_PRESSURE\n5 0 0\n5 0\n5\n%ENDBLOCK EXTERNAL_PRESSURE\n"),
         both(base.dos, ZERO_PRESSURE, "%BLOCK EXTERNAL_PRESSURE\n5 0 0\n5 0\n5\n%ENDBLOCK EXTERNAL_PRESSURE\n")},
        {"kept sections the cells do not hold, with their comments and blank lines",
         "[cell.geometry]\nkeep = [\"HUBBARD_U\", \"SYMMETRY_TOL\"]\n",
         appended(base.geometry, "\n" + KEPT_HUBBARD + "\nSYMMETRY_TOL : 0.02 ang\n"), base.dos},
        {"a kept name the structure does not have", "[cell]\nkeep = [\"SYMMETRY_OPS\"]\n", base.geometry,
         base.dos},
        {"U values of the elements",
         "[elements.Cl]\nhubbard_u = { p = 2, s = 0.5 }\n",
         appended(base.geometry, "\n%BLOCK HUBBARD_U\neV\nCl s: 0.5 p: 2\n%ENDBLOCK HUBBARD_U\n\n"),
         appended(base.dos, "\n%BLOCK HUBBARD_U\neV\nCl s: 0.5 p: 2\n%ENDBLOCK HUBBARD_U\n\n")},
        {"the band-structure task's own table, on top of [cell]",
         "[tasks]\nbands = true\n[cell]\nfix_all_cell = false\n"
         "[cell.bands]\nfix_com = true\nsymmetry_generate = true\n",
         both(base.geometry, "FIX_ALL_CELL : true", "FIX_ALL_CELL : false"),
         both(base.dos, "FIX_ALL_CELL : true", "FIX_ALL_CELL : false"),
         appended(both(both(base.bands, "FIX_ALL_CELL : true", "FIX_ALL_CELL : false"), "FIX_COM : false",
                       "FIX_COM : true"),
                  "\nSYMMETRY_GENERATE\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        prepare(dir, c.settings);
        const auto result = run_tool(dir.path());
        // ASSERT ends the whole test at the first failed run, skipping the remaining cases, since
        // the cells of a refused run would only add noise.
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_file(dir / "NaCl" / "NaCl.cell"), c.geometry);
        EXPECT_EQ(read_file(dir / "NaCl" / "NaCl_DOS.cell"), c.dos);
        // An empty expectation demands that the file be absent; a missing file also reads as an
        // empty string, so comparing strings alone could not tell.
        if (c.bands.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dir / "NaCl" / "NaCl_BS.cell"));
        } else {
            EXPECT_EQ(read_file(dir / "NaCl" / "NaCl_BS.cell"), c.bands);
        }
    }
}

// Keeping HUBBARD_U takes it off the warning, while the two sections NACL holds and nothing keeps
// are still named, in the order NACL holds them; find is used because other lines may share
// standard error.
TEST(CellSettingsRun, KeptSectionsLeaveTheNotCarriedOverWarning) {
    TempDir dir;
    prepare(dir, "[cell]\nkeep = [\"HUBBARD_U\"]\n");
    const auto result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("warning: NaCl.cell: not carried over: SYMMETRY_TOL, EXTERNAL_PRESSURE\n"),
              std::string::npos)
        << result.err;
}

TEST(CellSettingsRun, ASpinTheStructuresSpinsDoNotSumToIsWarnedOfNamingTheStructure) {
    TempDir dir;
    prepare(dir, "[param]\nspin = 3\n");
    const auto result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("warning: NaCl.cell: its spins sum to 0, but [param] spin (castep-prep.toml:2:1) "
                              "sets SPIN 3"),
              std::string::npos)
        << result.err;
    // With the one Na carrying an element spin of 2, the sum is 2 and matches the geometry task's
    // SPIN of 2, so no warning mentions spin sums.
    TempDir agreeing;
    prepare(agreeing, "[param.geometry]\nspin = 2\n[elements.Na]\nspin = 2\n");
    const auto quiet = run_tool(agreeing.path());
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find("spins sum"), std::string::npos) << quiet.err;
}

// Each case must stop the run with status 1 and a one-line report at its place that quotes its
// text. Places are line:column of castep-prep.toml: column 1 where a key is at fault, otherwise
// where the bad value or kept name starts, e.g. the 1 of "fix_com = 1" at column 11 and the e of
// "hubbard_u = { e = 1 }" at column 15.
TEST(CellSettingsRun, RefusalsAndContradictionsStopTheRunAtTheirPlace) {
    // The band-structure task's table is checked even when [tasks] leaves that task off, so NUP
    // there still contradicts SPIN.
    const struct {
        const char* name;
        std::string settings;
        std::string place;
        std::string text;
    } cases[] = {
        // [cell] keys and values
        {"the structure itself", "[cell]\nlattice_cart = [[1, 0, 0]]\n", "castep-prep.toml:2:1",
         "[cell] lattice_cart: LATTICE_CART is the structure itself"},
        {"the k-points the tool writes, by another name", "[cell.dos]\nbs_kpoints_path = [[0, 0, 0]]\n",
         "castep-prep.toml:2:1", "BS_KPOINTS_PATH would replace the band-structure path"},
        {"a species block", "[cell]\nspecies_pot = [[\"Na\", \"Na.usp\"]]\n", "castep-prep.toml:2:1",
         "SPECIES_POT is written from the structure files and [elements.SYMBOL] potential"},
        {"an unknown keyword, with the nearest .cell keyword", "[cell]\nsymmetry_generat = true\n",
         "castep-prep.toml:2:1", "[cell] symmetry_generat: not a .cell keyword; did you mean symmetry_generate?"},
        {"a .param keyword", "[cell]\ngeom_max_iter = 10\n", "castep-prep.toml:2:1",
         "GEOM_MAX_ITER is a .param keyword"},
        {"a value of the wrong type", "[cell]\nfix_com = 1\n", "castep-prep.toml:2:11", "[cell] fix_com: "},
        {"a block given one value", "[cell]\nexternal_pressure = 10\n", "castep-prep.toml:2:21",
         "expected an array of rows"},
        {"a row item that is neither number nor word", "[cell]\ncell_constraints = [[1, true, 1]]\n",
         "castep-prep.toml:2:25", "expected a number or a word, found true"},
        {"an unknown kept name", "[cell]\nkeep = [\"HUBARD_U\"]\n", "castep-prep.toml:2:9",
         "\"HUBARD_U\": not a .cell keyword; did you mean HUBBARD_U?"},
        {"a U of no orbital", "[elements.Na]\nhubbard_u = { e = 1 }\n", "castep-prep.toml:2:15",
         "e: not an orbital (s, p, d or f)"},
        // two names of one keyword, and a setting both set and kept
        {"two names of one keyword", "[cell]\nkpoint_mp_offset = [0, 0, 0]\nkpoints_mp_offset = [0, 0, 0]\n",
         "castep-prep.toml:3:1", "KPOINTS_MP_OFFSET and KPOINT_MP_OFFSET are one setting (line 2)"},
        {"set and kept in one table", "[cell]\nexternal_pressure = [[1, 0, 0], [1, 0], [1]]\n"
                                      "keep = [\"EXTERNAL_PRESSURE\"]\n",
         "castep-prep.toml:3:9", "EXTERNAL_PRESSURE is named twice in this table"},
        {"kept in [cell], set for a task", "[cell]\nkeep = [\"EXTERNAL_PRESSURE\"]\n[cell.dos]\n"
                                           "external_pressure = [[1, 0, 0], [1, 0], [1]]\n",
         "castep-prep.toml:4:1", "[cell.dos] EXTERNAL_PRESSURE: [cell] keep: EXTERNAL_PRESSURE (line 2) gives it too"},
        {"HUBBARD_U kept and given by the elements", "[cell]\nkeep = [\"HUBBARD_U\"]\n[elements.Na]\n"
                                                     "hubbard_u = { s = 1 }\n",
         "castep-prep.toml:2:9", "[elements.Na] hubbard_u writes HUBBARD_U too"},
        // the param's contradictions
        {"NUP beside SPIN", "[param]\nspin = 1\n[param.geometry]\nnup = 3\n", "castep-prep.toml:4:1",
         "[param.geometry] nup: NUP and SPIN (line 2) both set the spin"},
        {"in the band-structure task's table, which [tasks] has not turned on",
         "[param]\nspin = 1\n[param.bands]\nnup = 3\n", "castep-prep.toml:4:1",
         "[param.bands] nup: NUP and SPIN (line 2) both set the spin"},
        {"a spin without spin polarisation", "[param]\nspin_polarized = false\nspin = 2\n",
         "castep-prep.toml:3:1", "[param] spin: SPIN and SPIN_POLARIZED (line 2) contradict each other"},
        {"element spins without spin polarisation", "[param.dos]\nspin_polarised = false\n[elements.Na]\nspin = 1\n",
         "castep-prep.toml:2:1", "[param.dos] spin_polarised: SPIN_POLARISED is false, but [elements.Na] spin"},
        {"a cutoff beside a basis precision", "[param]\ncut_off_energy = 500\n[param.dos]\nbasis_precision = \"fine\"\n",
         "castep-prep.toml:4:1", "BASIS_PRECISION and CUT_OFF_ENERGY (line 2) both set the basis"},
        {"[cutoff] energy beside a basis precision", "[cutoff]\nenergy = 500\n[param]\nbasis_precision = \"fine\"\n",
         "castep-prep.toml:4:1", "BASIS_PRECISION takes the place of the cutoff energy [cutoff] energy sets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        prepare(dir, c.settings);
        // The folder is snapshotted before the run and compared after it, so a refusal that left
        // even an empty seed folder behind would fail.
        test_support::expect_refused_untouched(dir.path(), c.place, c.text);
    }
}

}  // namespace
