// The real binary with .param keywords of every kind in castep-prep.toml: the
// whole written .param files for the keywords it takes, and the place and the
// quoted text of each refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/param_fixture.hpp"
#include "common/report.hpp"
#include "common/run_tool.hpp"
#include "common/refusal.hpp"

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::run_tool_args;
using test_support::TempDir;
using test_support::with_line;

// A folder of NaCl (no spins) with the pseudopotentials of its elements, and
// `settings` as castep-prep.toml unless empty.
void prepare(const TempDir& dir, const std::string& settings) {
    // NaCl with no SPIN values. Na's hint of 400 is the larger, so the plain cutoff line reads
    // 440.
    dir.write("NaCl.cell",
              "%BLOCK LATTICE_CART\n5.6 0 0\n0 5.6 0\n0 0 5.6\n%ENDBLOCK LATTICE_CART\n"
              "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nCl 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n");
    dir.write("Na_00PBE.usp", " 400 FINE\n");
    dir.write("Cl_00PBE.usp", " 300 FINE\n");
    // When settings is empty, no castep-prep.toml is written, so the run uses defaults only.
    if (!settings.empty()) dir.write("castep-prep.toml", settings);
}

// Both written params of the NaCl seed, one for each task.
struct Params {
    std::string geometry;
    std::string dos;
};

Params written_params(const TempDir& dir) {
    return {read_file(dir / "NaCl" / "NaCl.param"), read_file(dir / "NaCl" / "NaCl_DOS.param")};
}

// The params of a run without settings.
const Params& plain() {
    // The baseline run happens once and is kept in a function-local static shared by all tests.
    // EXPECT_EQ is used because ASSERT_* cannot stand in a lambda that returns a value.
    static const Params params = [] {
        TempDir dir;
        prepare(dir, "");
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 0) << result.err;
        return written_params(dir);
    }();
    return params;
}

TEST(ParamKeywordsRun, EachKindOfValueIsWrittenExactly) {
    const Params& base = plain();
    // Keys under [param] reach both params, and keys under [param.geometry] or [param.dos] reach
    // only that task's param. New keywords are appended, while with_line swaps an existing line in
    // place. Any other difference in the whole file fails the case.
    const struct {
        const char* name;
        std::string settings;
        std::string geometry;  // the whole written NaCl.param
        std::string dos;       // the whole written NaCl_DOS.param
    } cases[] = {
        {"an enumeration, in any case", "[param]\nsedc_scheme = \"ts\"\n", base.geometry + "SEDC_SCHEME : TS\n",
         base.dos + "SEDC_SCHEME : TS\n"},
        {"an enumeration value with a space", "[param.geometry]\ndipole_correction = \"Self Consistent\"\n",
         base.geometry + "DIPOLE_CORRECTION : SELF CONSISTENT\n", base.dos},
        {"an integer", "[param.geometry]\nmd_num_iter = 500\n", base.geometry + "MD_NUM_ITER : 500\n", base.dos},
        {"a real", "[param]\nsedc_s6_g06 = 0.75\n", base.geometry + "SEDC_S6_G06 : 0.75\n",
         base.dos + "SEDC_S6_G06 : 0.75\n"},
        {"logicals", "[param]\nwrite_cell_structure = true\n[param.dos]\nwrite_bib = false\n",
         base.geometry + "WRITE_CELL_STRUCTURE : true\n",
         base.dos + "WRITE_CELL_STRUCTURE : true\nWRITE_BIB : false\n"},
        {"a physical value without a unit", "[param]\nelec_force_tol = 0.010\n",
         base.geometry + "ELEC_FORCE_TOL : 0.01\n", base.dos + "ELEC_FORCE_TOL : 0.01\n"},
        {"a physical value with a unit, kept as given", "[param.geometry]\nmd_delta_t = \"1.5 FS\"\n",
         base.geometry + "MD_DELTA_T : 1.5 FS\n", base.dos},
        {"a keyword of the model, by a spelling of its own",
         "[param]\n\"CutOff.Energy\" = 600\n",
         with_line(base.geometry, "CUT_OFF_ENERGY", "CUT_OFF_ENERGY :  600.000000000000000"),
         with_line(base.dos, "CUT_OFF_ENERGY", "CUT_OFF_ENERGY :  600.000000000000000")},
        {"an alias, written under its own name", "[param]\ncalculate_polarisation = true\n",
         base.geometry + "CALCULATE_POLARISATION : true\n", base.dos + "CALCULATE_POLARISATION : true\n"},
        {"an alias of a keyword of the model, in its place",
         "[param.dos]\nspectral_xc_functional = \"hf\"\n", base.geometry,
         with_line(base.dos, "BS_XC_FUNCTIONAL", "SPECTRAL_XC_FUNCTIONAL : HF")},
        {"an obsolete keyword, taken", "[param.geometry]\nmd_nose_t = \"0.5 ps\"\n",
         base.geometry + "MD_NOSE_T : 0.5 ps\n", base.dos},
        {"the task's table wins, and the order is the settings'",
         "[param]\nsedc_apply = true\nsedc_scheme = \"TS\"\nspin_orbit_coupling = false\n"
         "[param.dos]\nsedc_scheme = \"D2\"\n",
         base.geometry + "SEDC_APPLY : true\nSEDC_SCHEME : TS\nSPIN_ORBIT_COUPLING : false\n",
         base.dos + "SEDC_APPLY : true\nSPIN_ORBIT_COUPLING : false\nSEDC_SCHEME : D2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        prepare(dir, c.settings);
        const auto result = run_tool(dir.path());
        // A failed run ends the whole test here, because the params it would read were never
        // written.
        ASSERT_EQ(result.status, 0) << result.err;
        const Params written = written_params(dir);
        EXPECT_EQ(written.geometry, c.geometry);
        EXPECT_EQ(written.dos, c.dos);
    }
}

TEST(ParamKeywordsRun, AnObsoleteKeywordIsWarnedOfAtItsPlace) {
    TempDir dir;
    prepare(dir, "[param.geometry]\nmd_nose_t = \"0.5 ps\"\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--check"}}) {
        const auto result = test_support::run_tool_args(dir.path(), args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.err.starts_with("warning: castep-prep.toml:2:1: ")) << result.err;
        EXPECT_NE(result.err.find("MD_ION_T"), std::string::npos) << result.err;
    }
}

TEST(ParamKeywordsRun, ASynonymOfTheModelsSpinSwitchRemovesTheSpins) {
    TempDir dir;
    prepare(dir, "[param]\nspin_polarized = false\n");
    // FeO borrows the Na and Cl files through its SPECIES_POT rows, so no Fe or O potentials are
    // needed.
    dir.write("FeO.cell", "%BLOCK LATTICE_CART\n4.3 0 0\n0 4.3 0\n0 0 4.3\n%ENDBLOCK LATTICE_CART\n"
                          "%BLOCK POSITIONS_FRAC\nFe 0 0 0\nO 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n"
                          "%BLOCK SPECIES_POT\nFe Na_00PBE.usp\nO Cl_00PBE.usp\n%ENDBLOCK SPECIES_POT\n");
    const auto result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string param = read_file(dir / "FeO" / "FeO.param");
    // The synonym gives SPIN : 0 and SPIN_POLARIZED : False under its own spelling. No
    // SPIN_POLARISED line may appear, and no SPIN= may appear on the cell's atoms.
    EXPECT_NE(param.find("\nSPIN : 0\n"), std::string::npos) << param;
    EXPECT_NE(param.find("\nSPIN_POLARIZED : False\n"), std::string::npos) << param;
    EXPECT_EQ(param.find("SPIN_POLARISED"), std::string::npos) << param;
    EXPECT_EQ(read_file(dir / "FeO" / "FeO.cell").find("SPIN="), std::string::npos);
}

TEST(ParamKeywordsRun, RefusalsStopTheRunAtTheirPlaceQuotingTheFault) {
    // Column 1 marks a fault in the key, and a later column marks the value. "sedc_scheme = " is
    // 14 characters, so "TSS" starts at column 15, and -1e-5 after "elec_energy_tol = " starts at
    // 19.
    const struct {
        const char* name;
        std::string settings;
        std::string place;
        std::string text;
    } cases[] = {
        {"an unknown keyword, with the nearest", "[param]\nspin_orbit_couplin = true\n", "castep-prep.toml:2:1",
         "spin_orbit_couplin: not a .param keyword; did you mean spin_orbit_coupling?"},
        {"an enumeration value that is none", "[param]\nsedc_scheme = \"TSS\"\n", "castep-prep.toml:2:15",
         "found \"TSS\"; did you mean \"TS\"?"},
        {"a keyword the tool sets", "[param.geometry]\ntask = \"SinglePoint\"\n", "castep-prep.toml:2:1",
         "[param.geometry] task: TASK is set by castep-prep itself"},
        {"another keyword the tool sets", "[param.dos]\nspectral_task = \"DOS\"\n", "castep-prep.toml:2:1",
         "[param.dos] spectral_task: SPECTRAL_TASK is set by castep-prep itself"},
        {"a .cell keyword", "[param]\nfix_all_cell = false\n", "castep-prep.toml:2:1",
         "[param] fix_all_cell: FIX_ALL_CELL is a .cell keyword"},
        {"a negative tolerance", "[param]\nelec_energy_tol = -1e-5\n", "castep-prep.toml:2:19",
         "[param] elec_energy_tol: expected a value of 0 or more (ELEC_ENERGY_TOL is never negative), found "
         "-0.00001"},
        {"an array for a keyword of one value", "[param]\nmd_num_iter = [1, 2, 3]\n", "castep-prep.toml:2:15",
         "[param] md_num_iter: expected a whole number, found an array"},
        {"a unit of another dimension", "[param]\nelec_force_tol = \"0.01 eV\"\n", "castep-prep.toml:2:18",
         "unknown unit \"eV\" in \"0.01 eV\""},
        {"an alias beside its keyword", "[param]\ncalculate_berry_phase = true\ncalculate_polarization = true\n",
         "castep-prep.toml:3:1", "CALCULATE_POLARIZATION and CALCULATE_BERRY_PHASE (line 2) set one setting"},
        {"a block", "[param]\nxc_definition = \"PBE\"\n", "castep-prep.toml:2:1",
         "XC_DEFINITION is a block (%BLOCK XC_DEFINITION)"},
    };
    // Each refusal must name its place and leave the folder untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        prepare(dir, c.settings);
        test_support::expect_refused_untouched(dir.path(), c.place, c.text);
    }
}

TEST(ParamKeywordsRun, CheckListsEveryRefusal) {
    TempDir dir;
    prepare(dir, "[param]\nsedc_sheme = \"TS\"\ntask = \"MD\"\n[param.dos]\nkpoint_mp_grid = [4, 4, 4]\n"
                 "geom_force_tol = \"-0.05 eV/ang\"\n");
    const auto check = run_tool_args(dir.path(), {"--check"});
    EXPECT_EQ(check.status, 1);
    // --check keeps going past the first refusal and reports all four, each at its own place.
    test_support::expect_reports(check.err, {{"castep-prep.toml:2:1", "did you mean sedc_scheme?"},
                                             {"castep-prep.toml:3:1", "TASK is set by castep-prep itself"},
                                             {"castep-prep.toml:5:1", "KPOINT_MP_GRID is a .cell keyword"},
                                             {"castep-prep.toml:6:18", "found \"-0.05 eV/ang\""}});
}

}  // namespace
