// The real binary with a castep-prep.toml beside the structures: each setting
// changes exactly the lines it should in the written files, mistakes stop the
// run at their line and column, and --init writes a file that changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "common/run_tool.hpp"

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::run_tool_args;
using test_support::TempDir;

const std::string FEO =
    "%BLOCK LATTICE_CART\n4.3 0 0\n0 4.3 0\n0 0 4.3\n%ENDBLOCK LATTICE_CART\n"
    "%BLOCK POSITIONS_FRAC\nFe 0 0 0\nO 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n";
const char* const SEED_FILES[] = {"FeO.cell", "FeO_DOS.cell", "FeO.param", "FeO_DOS.param"};

// A folder of FeO and the table files of its elements (FINE 400 and 470: a
// cutoff of 520 eV), with `settings` as castep-prep.toml unless empty.
void prepare(const TempDir& dir, const std::string& settings, const std::string& structure = FEO) {
    dir.write("FeO.cell", structure);
    dir.write("Fe_00PBE.uspcc", " 400 FINE\n");
    dir.write("O_00PBE.usp", " 470 FINE\n");
    dir.write("my_Fe.usp", " 600 FINE\n");
    if (!settings.empty()) dir.write("castep-prep.toml", settings);
}

std::map<std::string, std::string> seed_files(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const char* name : SEED_FILES) files[name] = read_file(dir / "FeO" / name);
    return files;
}

// The written files of a run without settings.
const std::map<std::string, std::string>& plain_files() {
    static const std::map<std::string, std::string> files = [] {
        TempDir dir;
        prepare(dir, "");
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 0) << result.err;
        return seed_files(dir);
    }();
    return files;
}

// A change of one written file: the whole line `from` becomes `to` (an empty
// `to` removes the line).
struct LineChange {
    std::string file;
    std::string from;
    std::string to;
};

std::string with_line_changed(std::string text, const LineChange& change) {
    const std::string line = "\n" + change.from + "\n";
    const std::size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << change.file << " has no line \"" << change.from << "\"";
    if (at == std::string::npos) return text;
    text.replace(at + 1, line.size() - 1, change.to.empty() ? "" : change.to + "\n");
    return text;
}

const std::string CUTOFF_520 = "CUT_OFF_ENERGY :  520.000000000000000";
std::vector<LineChange> in_both_params(const std::string& from, const std::string& to) {
    return {{"FeO.param", from, to}, {"FeO_DOS.param", from, to}};
}
std::vector<LineChange> in_both_cells(const std::string& from, const std::string& to) {
    return {{"FeO.cell", from, to}, {"FeO_DOS.cell", from, to}};
}
std::vector<LineChange> joined(std::vector<std::vector<LineChange>> parts) {
    std::vector<LineChange> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(SettingsRun, EachKeyChangesExactlyItsLines) {
    const std::string fe_spin4 =
        " Fe  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000";
    const std::string fe_plain = " Fe  0.0000000000000000  0.0000000000000000  0.0000000000000000";
    const struct {
        const char* name;
        std::string settings;
        std::vector<LineChange> changes;
    } cases[] = {
        {"no keys at all", "# nothing set\n", {}},
        {"k-point spacing", "[kpoints]\nspacing = 0.05\n",
         in_both_cells("KPOINT_MP_SPACING : 0.07 ", "KPOINT_MP_SPACING : 0.05 ")},
        {"DOS path spacing", "[kpoints]\ndos_path_spacing = 0.03\n",
         {{"FeO_DOS.cell", "BS_KPOINT_PATH_SPACING : 0.07", "BS_KPOINT_PATH_SPACING : 0.03"}}},
        {"precise: 1.2 x 470 + 10 %", "[cutoff]\nlevel = \"precise\"\n",
         in_both_params(CUTOFF_520, "CUT_OFF_ENERGY :  620.000000000000000")},
        {"no margin", "[cutoff]\nmargin = 0\n", in_both_params(CUTOFF_520, "CUT_OFF_ENERGY :  470.000000000000000")},
        {"rounded to 100", "[cutoff]\nround_to = 100\n",
         in_both_params(CUTOFF_520, "CUT_OFF_ENERGY :  600.000000000000000")},
        {"a floor", "[cutoff]\nminimum = 800\n", in_both_params(CUTOFF_520, "CUT_OFF_ENERGY :  800.000000000000000")},
        {"a fixed energy", "[cutoff]\nenergy = 300\n",
         in_both_params(CUTOFF_520, "CUT_OFF_ENERGY :  300.000000000000000")},
        {"a functional, which the band-structure one follows", "[param]\nxc_functional = \"PBESOL\"\n",
         joined({in_both_params("XC_FUNCTIONAL : PBE", "XC_FUNCTIONAL : PBESOL"),
                 {{"FeO_DOS.param", "BS_XC_FUNCTIONAL : PBE", "BS_XC_FUNCTIONAL : PBESOL"}}})},
        {"no spin polarisation", "[param]\nspin_polarised = false\n",
         joined({in_both_params("SPIN_POLARISED : True", "SPIN_POLARISED : False"),
                 in_both_params("SPIN : 4", "SPIN : 0"), in_both_cells(fe_spin4, fe_plain)})},
        {"a keyword of one task", "[param.geometry]\ngeom_max_iter = 300\n",
         {{"FeO.param", "GEOM_MAX_ITER : 6000", "GEOM_MAX_ITER : 300"}}},
        {"the task's table wins over [param]", "[param]\nmax_scf_cycles = 50\n[param.dos]\nmax_scf_cycles = 70\n",
         {{"FeO.param", "MAX_SCF_CYCLES : 6000", "MAX_SCF_CYCLES : 50"},
          {"FeO_DOS.param", "MAX_SCF_CYCLES : 6000", "MAX_SCF_CYCLES : 70"}}},
        {"a spin", "[elements.Fe]\nspin = -2\n",
         joined({in_both_cells(fe_spin4,
                               " Fe  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN= -2.0000000000"),
                 in_both_params("SPIN : 4", "SPIN : -2")})},
        {"a mass and an LCAO count", "[elements.O]\nmass = 17.999\nlcao_states = 4\n",
         joined({in_both_cells("       O    15.9989995956", "       O    17.9990000000"),
                 in_both_cells("       O        2", "       O        4")})},
        {"a pseudopotential file, its link and its hint", "[elements.Fe]\npotential = \"my_Fe.usp\"\n",
         joined({in_both_cells("      Fe  Fe_00PBE.uspcc", "      Fe  my_Fe.usp"),
                 in_both_params(CUTOFF_520, "CUT_OFF_ENERGY :  660.000000000000000")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        prepare(dir, c.settings);
        const auto result = run_tool(dir.path());
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        auto expected = plain_files();
        for (const auto& change : c.changes) expected[change.file] = with_line_changed(expected[change.file], change);
        const auto written = seed_files(dir);
        for (const char* name : SEED_FILES) EXPECT_EQ(written.at(name), expected.at(name)) << name;
    }
}

TEST(SettingsRun, TheStructuresOwnValuesWinOverTheSettings) {
    TempDir dir;
    prepare(dir, "[elements.Fe]\nspin = -2\npotential = \"my_Fe.usp\"\n",
            "%BLOCK LATTICE_CART\n4.3 0 0\n0 4.3 0\n0 0 4.3\n%ENDBLOCK LATTICE_CART\n"
            "%BLOCK POSITIONS_FRAC\nFe 0 0 0 SPIN=3\nFe 0.5 0.5 0\nO 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n"
            "%BLOCK SPECIES_POT\nFe Fe_00PBE.uspcc\n%ENDBLOCK SPECIES_POT\n");
    const auto result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string cell = read_file(dir / "FeO" / "FeO.cell");
    EXPECT_NE(cell.find("0.0000000000000000 SPIN=  3.0000000000\n"), std::string::npos) << cell;
    EXPECT_NE(cell.find("0.0000000000000000 SPIN= -2.0000000000\n"), std::string::npos) << cell;
    EXPECT_NE(cell.find("      Fe  Fe_00PBE.uspcc\n"), std::string::npos) << cell;
    const std::string param = read_file(dir / "FeO" / "FeO.param");
    EXPECT_NE(param.find("\nSPIN : 1\n"), std::string::npos);
    EXPECT_NE(param.find(CUTOFF_520), std::string::npos);
}

TEST(SettingsRun, OneCutoffForTheWholeStudy) {
    TempDir dir;
    prepare(dir, "[cutoff]\ncommon = true\n");
    dir.write("Fe.cell", "%BLOCK LATTICE_CART\n2.87 0 0\n0 2.87 0\n0 0 2.87\n%ENDBLOCK LATTICE_CART\n"
                         "%BLOCK POSITIONS_FRAC\nFe 0 0 0\n%ENDBLOCK POSITIONS_FRAC\n");
    dir.write("C.cell", "%BLOCK LATTICE_CART\n3 0 0\n0 3 0\n0 0 3\n%ENDBLOCK LATTICE_CART\n"
                        "%BLOCK POSITIONS_FRAC\nC 0 0 0\n%ENDBLOCK POSITIONS_FRAC\n"
                        "%BLOCK SPECIES_POT\nC 2|1.4|10|12|13|20:21(qc=7)\n%ENDBLOCK SPECIES_POT\n");
    // Library potentials give no hint: alone, Si would get BASIS_PRECISION.
    dir.write("Si.cell", "%BLOCK LATTICE_CART\n3 0 0\n0 3 0\n0 0 3\n%ENDBLOCK LATTICE_CART\n"
                         "%BLOCK POSITIONS_FRAC\nSi 0 0 0\n%ENDBLOCK POSITIONS_FRAC\n"
                         "%BLOCK SPECIES_POT\nC19\n%ENDBLOCK SPECIES_POT\n");
    const auto result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "cutoff 520 eV for 4 structures: from FeO.cell, O, O_00PBE.usp\n"
                          "Successfully created seed files for castep\n");
    EXPECT_EQ(result.err, "warning: Si.cell: cutoff 520 eV, the study's one cutoff, though C19 for Si gives no hint\n");
    EXPECT_EQ(run_tool_args(dir.path(), {"--check"}).out,
              "cutoff 520 eV for 4 structures: from FeO.cell, O, O_00PBE.usp\n4 structure files ready\n");
    // Alone, Fe would have 440 eV and C 390; together they take FeO's 520.
    for (const char* seed : {"Fe", "C", "FeO", "Si"}) {
        for (const char* task : {".param", "_DOS.param"}) {
            const std::string param = read_file(dir / seed / (std::string(seed) + task));
            EXPECT_NE(param.find(CUTOFF_520), std::string::npos) << seed << task;
        }
    }
}

TEST(SettingsRun, MistakesStopTheRunAtTheirLineAndColumn) {
    TempDir dir;
    prepare(dir, "[kpoints]\nspacng = 0.05\n[param]\nxc_functional = \"PBEsoll\"\n");
    const auto before = test_support::snapshot(dir.path());
    const auto run = run_tool(dir.path());
    EXPECT_EQ(run.status, 1);
    test_support::expect_reports(run.err, {{"castep-prep.toml:2:1", "did you mean spacing"}});
    EXPECT_EQ(test_support::snapshot(dir.path()), before);

    const auto check = run_tool_args(dir.path(), {"--check"});
    EXPECT_EQ(check.status, 1);
    test_support::expect_reports(check.err, {{"castep-prep.toml:2:1", "did you mean spacing"},
                                             {"castep-prep.toml:4:17", "did you mean \"PBESOL\""}});
    EXPECT_EQ(test_support::snapshot(dir.path()), before);
}

TEST(SettingsRun, InitThenARunEqualsARunWithoutSettings) {
    TempDir dir;
    prepare(dir, "");
    const auto init = run_tool_args(dir.path(), {"--init"});
    ASSERT_EQ(init.status, 0) << init.err;
    ASSERT_TRUE(std::filesystem::is_regular_file(dir / "castep-prep.toml"));
    const auto result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(seed_files(dir), plain_files());

    // A second --init leaves the file as it is.
    dir.write("castep-prep.toml", "# mine\n");
    const auto again = run_tool_args(dir.path(), {"--init"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(test_support::is_report(again.err, "castep-prep.toml", "already exists"));
    EXPECT_EQ(read_file(dir / "castep-prep.toml"), "# mine\n");
}

}  // namespace
