// The real binary with [tasks] in castep-prep.toml: the band-structure seed
// with the crystal's path, the DOS on a finer mesh, the structures that get a
// warning or are refused, and re-runs that turn a task off and on again.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "common/run_tool.hpp"

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::TempDir;

// CsCl-type FeO (Pm-3m): its path is that of cP2.
const std::string FEO =
    "%BLOCK LATTICE_CART\n4.3 0 0\n0 4.3 0\n0 0 4.3\n%ENDBLOCK LATTICE_CART\n"
    "%BLOCK POSITIONS_FRAC\nFe 0 0 0\nO 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n";

void prepare(const TempDir& dir, const std::string& settings, const std::string& structure = FEO) {
    dir.write("FeO.cell", structure);
    dir.write("Fe_00PBE.uspcc", " 400 FINE\n");
    dir.write("O_00PBE.usp", " 470 FINE\n");
    if (!settings.empty()) dir.write("castep-prep.toml", settings);
}

std::map<std::string, std::string> files_of(const TempDir& dir, const std::vector<std::string>& names) {
    std::map<std::string, std::string> files;
    for (const auto& name : names) files[name] = read_file(dir / "FeO" / name);
    return files;
}

const std::vector<std::string> PLAIN_FILES = {"FeO.cell", "FeO.param", "FeO_DOS.cell", "FeO_DOS.param"};

// The files of a run without settings.
const std::map<std::string, std::string>& plain_files() {
    static const std::map<std::string, std::string> files = [] {
        TempDir dir;
        prepare(dir, "");
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 0) << result.err;
        return files_of(dir, PLAIN_FILES);
    }();
    return files;
}

// `text` with each `from` replaced by its `to`; every `from` must be there.
std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& changes) {
    for (const auto& [from, to] : changes) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" in\n" << text;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

// The DOS template's band keywords under their current names.
const std::vector<std::pair<std::string, std::string>> SPECTRAL_NAMES = {
    {"\nBS_EIGENVALUE_TOL :", "\nSPECTRAL_EIGENVALUE_TOL :"},
    {"\nBS_PERC_EXTRA_BANDS :", "\nSPECTRAL_PERC_EXTRA_BANDS :"},
    {"\nBS_XC_FUNCTIONAL :", "\nSPECTRAL_XC_FUNCTIONAL :"},
    {"\nBS_WRITE_EIGENVALUES :", "\nSPECTRAL_WRITE_EIGENVALUES :"},
};

std::vector<std::pair<std::string, std::string>> spectral_param(const std::string& what) {
    auto changes = SPECTRAL_NAMES;
    changes.insert(changes.begin(), {"TASK : BandStructure\n", "TASK : Spectral\nSPECTRAL_TASK : " + what + "\n"});
    return changes;
}

// The path of cP2 (GAMMA-X-M-GAMMA-R-X|R-M) on the cubic cell's reciprocal
// vectors, X = (0, 1/2, 0), M = (1/2, 1/2, 0), R = (1/2, 1/2, 1/2).
const std::string CUBIC_PATH =
    "%BLOCK SPECTRAL_KPOINT_PATH\n"
    "  0.0000000000000000  0.0000000000000000  0.0000000000000000 ! GAMMA\n"
    "  0.0000000000000000  0.5000000000000000  0.0000000000000000 ! X\n"
    "  0.5000000000000000  0.5000000000000000  0.0000000000000000 ! M\n"
    "  0.0000000000000000  0.0000000000000000  0.0000000000000000 ! GAMMA\n"
    "  0.5000000000000000  0.5000000000000000  0.5000000000000000 ! R\n"
    "  0.0000000000000000  0.5000000000000000  0.0000000000000000 ! X\n"
    "BREAK\n"
    "  0.5000000000000000  0.5000000000000000  0.5000000000000000 ! R\n"
    "  0.5000000000000000  0.5000000000000000  0.0000000000000000 ! M\n"
    "%ENDBLOCK SPECTRAL_KPOINT_PATH\n";

TEST(TasksRun, BandsAndAFineDosWriteTheirSeedsWhole) {
    const auto& plain = plain_files();
    const std::string dos_cell = plain.at("FeO_DOS.cell");
    const std::string dos_param = plain.at("FeO_DOS.param");
    const struct {
        const char* name;
        std::string settings;
        std::map<std::string, std::string> expected;  // beyond FeO.cell and FeO.param, which stay as they are
        std::string err;
    } cases[] = {
        {"the band structure, with the DOS as it is",
         "[tasks]\nbands = true\n",
         {{"FeO_DOS.cell", dos_cell},
          {"FeO_DOS.param", dos_param},
          {"FeO_BS.cell",
           replaced(dos_cell, {{"BS_KPOINT_PATH_SPACING : 0.07\n",
                                "SPECTRAL_KPOINT_PATH_SPACING : 0.03\n\n" + CUBIC_PATH + "\n"}})},
          {"FeO_BS.param", replaced(dos_param, spectral_param("BandStructure"))}},
         ""},
        {"a DOS on a finer mesh, its spacing set; no band structure",
         "[tasks]\ndos = \"fine\"\n[kpoints]\ndos_spacing = 0.02\n",
         {{"FeO_DOS.cell",
           replaced(dos_cell, {{"BS_KPOINT_PATH_SPACING : 0.07\n", "SPECTRAL_KPOINT_MP_SPACING : 0.02\n"}})},
          {"FeO_DOS.param", replaced(dos_param, spectral_param("DOS"))}},
         ""},
        {"both, with the path spacing and keywords of the band structure alone",
         "[tasks]\ndos = \"fine\"\nbands = true\n[kpoints]\nbands_path_spacing = 0.05\n"
         "[param.bands]\nspectral_nbands = 40\nbs_write_eigenvalues = false\n",
         {{"FeO_DOS.cell",
           replaced(dos_cell, {{"BS_KPOINT_PATH_SPACING : 0.07\n", "SPECTRAL_KPOINT_MP_SPACING : 0.03\n"}})},
          {"FeO_DOS.param", replaced(dos_param, spectral_param("DOS"))},
          {"FeO_BS.cell",
           replaced(dos_cell, {{"BS_KPOINT_PATH_SPACING : 0.07\n",
                                "SPECTRAL_KPOINT_PATH_SPACING : 0.05\n\n" + CUBIC_PATH + "\n"}})},
          // A keyword named by the settings keeps the name they give it.
          {"FeO_BS.param",
           replaced(dos_param, {{"TASK : BandStructure\n", "TASK : Spectral\nSPECTRAL_TASK : BandStructure\n"},
                                {"\nBS_EIGENVALUE_TOL :", "\nSPECTRAL_EIGENVALUE_TOL :"},
                                {"\nBS_PERC_EXTRA_BANDS : 72\n", "\nSPECTRAL_NBANDS : 40\n"},
                                {"\nBS_XC_FUNCTIONAL :", "\nSPECTRAL_XC_FUNCTIONAL :"},
                                {"\nBS_WRITE_EIGENVALUES : true", "\nBS_WRITE_EIGENVALUES : false"}})}},
         "warning: castep-prep.toml:8:1: [param.bands] bs_write_eigenvalues: obsolete (no longer in CASTEP's "
         "documentation); use SPECTRAL_WRITE_EIGENVALUES instead\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        prepare(dir, c.settings);
        const auto result = run_tool(dir.path());
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, c.err);
        std::vector<std::string> names = {"FeO.cell", "FeO.param"};
        for (const auto& [name, text] : c.expected) names.push_back(name);
        const auto written = files_of(dir, names);
        EXPECT_EQ(written.at("FeO.cell"), plain.at("FeO.cell"));
        EXPECT_EQ(written.at("FeO.param"), plain.at("FeO.param"));
        for (const auto& [name, text] : c.expected) EXPECT_EQ(written.at(name), text) << name;
        EXPECT_EQ(test_support::listing(dir / "FeO").size(), names.size() + 3) << "the files, two links, the record";
    }
}

// Two cubic cells side by side along a: a supercell, unless the spins of the
// cell that carries them tell the two iron atoms apart.
const std::string FEO_DOUBLED =
    "%BLOCK LATTICE_CART\n8.6 0 0\n0 4.3 0\n0 0 4.3\n%ENDBLOCK LATTICE_CART\n"
    "%BLOCK POSITIONS_FRAC\nFe 0 0 0 SPIN=4\nFe 0.5 0 0 SPIN=S1\nO 0.25 0.5 0.5\nO 0.75 0.5 0.5\n"
    "%ENDBLOCK POSITIONS_FRAC\n";

TEST(TasksRun, ASupercellGetsAWarningAndAStructureWithoutSymmetryIsRefused) {
    const std::string folded = "warning: FeO.cell: the cell holds 2 primitive cells; the band structure is folded\n";
    const struct {
        const char* name;
        std::string spin;  // of the second iron atom
        std::string settings;
        std::string err;
    } cases[] = {
        {"a ferromagnet: one primitive cell twice", "4", "", folded},
        {"an antiferromagnet: the magnetic cell is primitive", "-4", "", ""},
        {"an antiferromagnet whose band structure carries no spins", "-4",
         "[param.bands]\nspin_polarised = false\n", folded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string structure = FEO_DOUBLED;
        structure.replace(structure.find("S1"), 2, c.spin);
        prepare(dir, "[tasks]\nbands = true\n" + c.settings, structure);
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, c.err);
    }

    // Two iron atoms 0.65 Å apart are one to a tolerance of 1 Å.
    TempDir dir;
    prepare(dir, "[tasks]\nbands = true\n[kpoints]\nsymprec = 1\n",
            "%BLOCK LATTICE_CART\n4.3 0 0\n0 4.3 0\n0 0 4.3\n%ENDBLOCK LATTICE_CART\n"
            "%BLOCK POSITIONS_FRAC\nFe 0 0 0\nFe 0.15 0 0\nO 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n");
    const auto before = test_support::snapshot(dir.path());
    const auto result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    test_support::expect_reports(result.err, {{"FeO.cell", "no band-structure path"}});
    EXPECT_NE(result.err.find("too close distance between atoms"), std::string::npos) << result.err;
    EXPECT_EQ(test_support::snapshot(dir.path()), before);
}

// A task turned off leaves its files as they are; turned on again, it
// replaces them as the tool's own, unless they were changed by hand.
TEST(TasksRun, ATaskTurnedOffKeepsItsFilesAndTakesThemBack) {
    TempDir dir;
    prepare(dir, "[tasks]\nbands = true\n");
    ASSERT_EQ(run_tool(dir.path()).status, 0);
    const auto bands = files_of(dir, {"FeO_BS.cell", "FeO_BS.param"});

    dir.write("castep-prep.toml", "[tasks]\nbands = false\n");
    auto result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(files_of(dir, {"FeO_BS.cell", "FeO_BS.param"}), bands);

    dir.write("castep-prep.toml", "[tasks]\nbands = true\n[kpoints]\nbands_path_spacing = 0.05\n");
    result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(read_file(dir / "FeO" / "FeO_BS.cell").find("\nSPECTRAL_KPOINT_PATH_SPACING : 0.05\n"),
              std::string::npos);

    // Changed by hand while the task is off: the user's, refused when it is on again.
    dir.write("castep-prep.toml", "[tasks]\nbands = false\n");
    ASSERT_EQ(run_tool(dir.path()).status, 0);
    const std::string param = read_file(dir / "FeO" / "FeO_BS.param");
    dir.write("FeO/FeO_BS.param", param + "SPECTRAL_NBANDS : 60\n");
    ASSERT_EQ(run_tool(dir.path()).status, 0);
    dir.write("castep-prep.toml", "[tasks]\nbands = true\n[kpoints]\nbands_path_spacing = 0.05\n");
    result = run_tool(dir.path());
    EXPECT_EQ(result.status, 1);
    const auto added_line = std::count(param.begin(), param.end(), '\n') + 1;
    test_support::expect_reports(result.err, {{"FeO/FeO_BS.param:" + std::to_string(added_line),
                                               "(\"SPECTRAL_NBANDS : 60\")"}});
}

}  // namespace
