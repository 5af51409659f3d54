// The real binary's command line: help, version, check and wrong arguments,
// none of which may change the folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "common/report.hpp"
#include "common/nacl_fixture.hpp"
#include "common/run_tool.hpp"

namespace {

using test_support::run_tool_args;
using test_support::snapshot;
using test_support::TempDir;

// One invocation of the binary: its arguments, the exit status it must end with, and the exact
// text it must print to standard output and standard error.
struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

// Usage errors end with status 2 and print nothing to standard output; the message names the first
// argument that does not fit, then the help hint. Options take no further argument, so "--help
// --check" is refused over '--check', and an empty string counts as an argument. Each case must
// leave the folder unchanged, including --check.
TEST(CommandLine, OptionsAndWrongArgumentsLeaveTheFolderAsItIs) {
    const std::string try_help = "Try 'castep-prep --help'.\n";
    const std::vector<Case> cases = {
        {{"--help"}, 0, app::usage_text(), ""},
        {{"-h"}, 0, app::usage_text(), ""},
        {{"--version"}, 0, "castep-prep 0.2.0\n", ""},
        {{"--check"}, 0, "1 structure file ready\n", ""},
        {{"--frobnicate"}, 2, "", "castep-prep: unknown option '--frobnicate'\n" + try_help},
        {{"-x"}, 2, "", "castep-prep: unknown option '-x'\n" + try_help},
        {{"NaCl.cell"}, 2, "", "castep-prep: unexpected argument 'NaCl.cell'\n" + try_help},
        {{"--check", "now"}, 2, "", "castep-prep: unexpected argument 'now'\n" + try_help},
        {{"--help", "--check"}, 2, "", "castep-prep: unexpected argument '--check'\n" + try_help},
        {{""}, 2, "", "castep-prep: unexpected argument ''\n" + try_help},
    };
    // Each case gets its own fresh folder with NaCl.cell and its potentials, so --check sees
    // exactly one ready structure file and no case can see another's leftovers.
    for (const auto& c : cases) {
        TempDir dir;
        test_support::add_nacl_potentials(dir);
        dir.write("NaCl.cell", test_support::NACL_CELL);
        const auto before = snapshot(dir.path());
        const auto result = run_tool_args(dir.path(), c.args);
        // Every case has at least one argument, so front() is valid; the empty-argument case is
        // labelled by an empty string.
        const std::string label = c.args.front();
        EXPECT_EQ(result.status, c.status) << label;
        EXPECT_EQ(result.out, c.out) << label;
        EXPECT_EQ(result.err, c.err) << label;
        EXPECT_EQ(snapshot(dir.path()), before) << label;
    }
}

// Only substrings are checked, so the help may be reworded freely as long as these options, input
// suffixes, the DOS parameter file and the exit-status section stay named.
TEST(CommandLine, HelpNamesWhatTheToolReadsAndWrites) {
    const std::string usage = app::usage_text();
    for (const char* word : {"--check", "--help", "--version", ".cell", ".cif", ".res", ".vasp", ".poscar",
                             "S_DOS.param", "Exit status"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

// The --check reports must arrive in a set order: the faulty structure files b.cell and c.cell,
// then the potentials d.cell needs, then d's seed folder. Standard output stays empty and the
// status is 1.
TEST(CommandLine, CheckReportsEveryProblemInRunOrderAndWritesNothing) {
    TempDir dir;
    test_support::add_nacl_potentials(dir);
    dir.write("a.cell", test_support::NACL_CELL);
    // Lattice only, no positions block.
    dir.write("b.cell", "%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n%ENDBLOCK LATTICE_CART\n");
    // A lone 0xE9 byte followed by a newline is not valid UTF-8.
    dir.write("c.cell", test_support::NACL_CELL + "! caf\xe9\n");
    // K_00PBE.usp is missing; Ca_00PBE.usp has no hint; d's seed folder is a file.
    dir.write("d.cell",
              "%BLOCK LATTICE_CART\n5 0 0\n0 5 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n"
              "%BLOCK POSITIONS_FRAC\nK 0 0 0\nCa 0.5 0.5 0.5\nCl 0 0.5 0\n%ENDBLOCK POSITIONS_FRAC\n");
    dir.write("Ca_00PBE.usp", "no hint here\n");
    // A plain file takes the name d.cell's seed folder needs.
    dir.write("d", "in the way");
    const auto before = snapshot(dir.path());

    const auto result = run_tool_args(dir.path(), {"--check"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    test_support::expect_reports(result.err, {{"b.cell", "positions"},
                                              {"c.cell", "UTF-8"},
                                              {"K_00PBE.usp", "no such file in the working folder (needed by d.cell)"},
                                              {"Ca_00PBE.usp", "no FINE cutoff hint"},
                                              {"d", "not a folder"}});
    EXPECT_EQ(snapshot(dir.path()), before);

    // The run itself stops at the first of them, with nothing written.
    const auto run = test_support::run_tool(dir.path());
    EXPECT_EQ(run.status, 1);
    test_support::expect_reports(run.err, {{"b.cell", "positions"}});
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(CommandLine, CheckOverAThousandStructuresNamesEveryFault) {
    TempDir dir;
    test_support::add_nacl_potentials(dir);
    for (int i = 0; i < 1000; ++i) {
        // Adding 10000 and then erasing the character at index 1 gives four-digit names. For
        // example, i = 100 gives "s10100.cell", which becomes "s0100.cell", so name order matches
        // i.
        std::string name = test_support::numbered_name("s", 10000 + i, ".cell").erase(1, 1);
        std::string text = test_support::NACL_CELL;
        // Positions but no lattice.
        if (i == 100) text = "%BLOCK POSITIONS_FRAC\nNa 0 0 0\n%ENDBLOCK POSITIONS_FRAC\n";
        // 0xFF never occurs in UTF-8.
        if (i == 500) text += "! \xff\n";
        if (i == 900) text = "%BLOCK LATTICE_CART\n5 0 0\n0 5 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n";
        // K has no potential file in the folder, so only a missing-file report can come from this
        // one.
        if (i == 700) {
            text = "%BLOCK LATTICE_CART\n5 0 0\n0 5 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n"
                   "%BLOCK POSITIONS_FRAC\nK 0 0 0\n%ENDBLOCK POSITIONS_FRAC\n";
        }
        dir.write(name, text);
    }
    const auto result = run_tool_args(dir.path(), {"--check"});
    EXPECT_EQ(result.status, 1);
    test_support::expect_reports(result.err, {{"s0100.cell", "lattice"},
                                              {"s0500.cell", "UTF-8"},
                                              {"s0900.cell", "positions"},
                                              {"K_00PBE.usp", "no such file in the working folder (needed by s0700.cell)"}});
    // 1000 structure files plus the two potentials: --check made no entry.
    EXPECT_EQ(test_support::listing(dir.path()).size(), 1002U);
}

TEST(CommandLine, CheckCountsTheReadyFiles) {
    TempDir dir;
    test_support::add_nacl_potentials(dir);
    for (const char* name : {"a.cell", "b.cell", "c.cell"}) dir.write(name, test_support::NACL_CELL);
    const auto result = run_tool_args(dir.path(), {"--check"});
    EXPECT_EQ(result.status, 0);
    // The plural form is checked here; the single-file case expects "1 structure file ready".
    EXPECT_EQ(result.out, "3 structure files ready\n");
    EXPECT_EQ(result.err, "");
}

}  // namespace
