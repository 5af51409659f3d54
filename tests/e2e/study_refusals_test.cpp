// Structures refused for what they would make of the study rather than for
// what their files hold: a cutoff no calculation needs, spins that sum past
// what a number holds, a seed folder that would take one of the tool's own
// names or files whose names are too long, a pseudopotential inside a seed
// folder this run writes. Each is found by --check and stops a run before
// anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/nacl_fixture.hpp"
#include "common/report.hpp"
#include "common/run_tool.hpp"

namespace {

using test_support::is_report;
using test_support::run_tool;
using test_support::run_tool_args;
using test_support::TempDir;

const std::string& NACL = test_support::NACL_CELL;

struct Case {
    const char* name;
    std::string file_name;   // the structure file written beside the NaCl potentials
    std::string text;        // its text
    std::string na_hint;     // the text of Na_00PBE.usp
    std::string place;       // of the report
    std::string quoted;      // text the report holds
};

TEST(StudyRefusals, EachIsFoundByCheckAndStopsARunBeforeAnyWrite) {
    const std::string stem_250(250, 's');
    const Case cases[] = {
        {"a hint far above any cutoff", "NaCl.cell", NACL, "4294967295 FINE\n", "NaCl.cell",
         "cutoff 4724464030 eV from the hint of Na, Na_00PBE.usp is above 100000 eV"},
        {"spins that sum to more than a number holds", "NaCl.cell",
         "%BLOCK LATTICE_CART\n5.6 0 0\n0 5.6 0\n0 0 5.6\n%ENDBLOCK LATTICE_CART\n"
         "%BLOCK POSITIONS_FRAC\nNa 0 0 0 SPIN=1e308\nCl 0.5 0.5 0.5 SPIN=1e308\n%ENDBLOCK POSITIONS_FRAC\n",
         "340 FINE\n", "NaCl.cell", "spins"},
        {"a seed folder named as the settings file", "castep-prep.toml.cell", NACL, "340 FINE\n",
         "castep-prep.toml.cell", "settings file"},
        {"a seed folder named as the job scripts' folder", "jobs.res",
         "TITL jobs\nCELL 1.0 5.6 5.6 5.6 90 90 90\nLATT -1\nSFAC Na Cl\nNa 1 0 0 0 1.0\nCl 2 0.5 0.5 0.5 1.0\nEND\n",
         "340 FINE\n", "jobs.res", "name jobs"},
        {"a seed name too long for its files", stem_250 + ".cell", NACL, "340 FINE\n", stem_250 + ".cell",
         "_DOS.param would have a name of 260 bytes"},
        // Refused whether or not an earlier run made the folder and the file.
        {"a pseudopotential inside a seed folder of the run", "NaCl.cell",
         NACL + "%BLOCK SPECIES_POT\nNa NaCl/Na_00PBE.usp\n%ENDBLOCK SPECIES_POT\n", "340 FINE\n",
         "NaCl/Na_00PBE.usp", "in the seed folder \"NaCl\""},
        {"a missing pseudopotential outside the working folder", "NaCl.cell",
         NACL + "%BLOCK SPECIES_POT\nNa ../elsewhere/Na_00PBE.usp\n%ENDBLOCK SPECIES_POT\n", "340 FINE\n",
         "../elsewhere/Na_00PBE.usp", "no such file (needed by NaCl.cell)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(c.file_name, c.text);
        dir.write("Na_00PBE.usp", c.na_hint);
        dir.write("Cl_00PBE.usp", "400 FINE\n");
        const auto before = test_support::snapshot(dir.path());
        const auto check = run_tool_args(dir.path(), {"--check"});
        EXPECT_EQ(check.status, 1);
        EXPECT_TRUE(is_report(check.err, c.place, c.quoted));
        const auto run = run_tool(dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(is_report(run.err, c.place, c.quoted));
        EXPECT_EQ(test_support::snapshot(dir.path()), before);
    }
}

}  // namespace
