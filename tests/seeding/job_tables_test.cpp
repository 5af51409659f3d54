/*
 * Tests the tab-separated manifest and status tables and the padded status summary. In the TSV
 * output a tab, newline, carriage return or backslash inside a field is written as \t, \n, \r or
 * \\, so each row stays on one line. In the human-readable table a tab is shown as '?' instead.
 */
#include "seeding/job_tables.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using seeding::RunState;

TEST(Manifest, OneLinePerSeedWithEscapedFields) {
    const std::vector<seeding::ManifestRow> rows = {
        {"NaCl", "NaCl.cell", 8, 440, seeding::CutoffOrigin{"NaCl.cell", "Cl", "Cl_00PBE.usp"}, 0,
         {"geometry", "dos"}, std::string(64, 'a')},
        {"Fe\tbcc", "Fe\tbcc.cif", 2, 610, seeding::CutoffOrigin{"NaCl.cell", "Fe:1", "pot/Fe_00PBE.usp"}, -2.5,
         {"geometry", "dos", "bs"}, std::string(64, 'b')},
        {"a\\b\nc\r", "a\\b\nc\r.res", 1, 300, std::nullopt, 1e-7, {"geometry"}, std::string(64, 'c')},
        {"Si", "Si.vasp", 2, std::nullopt, std::nullopt, 0.1, {"geometry", "dos"}, std::string(64, 'd')},
    };
    const std::string expected =
        "index\tseed\tstructure\tatoms\tcutoff_ev\tcutoff_from\ttotal_spin\ttasks\tstructure_sha256\tsettings_sha256\n"
        "1\tNaCl\tNaCl.cell\t8\t440\tNaCl.cell/Cl/Cl_00PBE.usp\t0\tgeometry,dos\t" + std::string(64, 'a') + "\t" +
        std::string(64, 'e') + "\n" +
        "2\tFe\\tbcc\tFe\\tbcc.cif\t2\t610\tNaCl.cell/Fe:1/pot/Fe_00PBE.usp\t-2.5\tgeometry,dos,bs\t" +
        std::string(64, 'b') + "\t" + std::string(64, 'e') + "\n" +
        "3\ta\\\\b\\nc\\r\ta\\\\b\\nc\\r.res\t1\t300\tsettings\t0.0000001\tgeometry\t" + std::string(64, 'c') + "\t" +
        std::string(64, 'e') + "\n" +
        "4\tSi\tSi.vasp\t2\t-\t-\t0.1\tgeometry,dos\t" + std::string(64, 'd') + "\t" + std::string(64, 'e') + "\n";
    EXPECT_EQ(seeding::render_manifest(rows, std::string(64, 'e')), expected);
    // One row appended on its own; no settings file is "-".
    std::string one;
    // The row index is passed in rather than counted, and an empty settings hash is written as
    // "-".
    seeding::append_manifest_row(one, 7, rows[3], "");
    EXPECT_EQ(one, "7\tSi\tSi.vasp\t2\t-\t-\t0.1\tgeometry,dos\t" + std::string(64, 'd') + "\t-\n");
}

std::vector<seeding::StatusRow> study() {
    return {
        {"NaCl", {RunState::Done, "NaCl_DOS", "Total time = 43.95 s"}},
        {"Fe\tbcc", {RunState::Failed, "Fe\tbcc", "Error with dsytrf in nlpot_prepare_precon_ks"}},
        {"Ga'As time", {RunState::Checkpointed, "Ga'As time", "Insufficient time for another iteration."}},
        {"Ünï", {RunState::Done, "Ünï_DOS", "Total time = 1.88 s"}},
        {"Si", {RunState::NotStarted, "Si", "no Si.castep yet"}},
    };
}

TEST(Status, TsvTableAndCounts) {
    EXPECT_EQ(seeding::render_status_tsv(study()),
              "index\tseed\tstate\ttask\tmessage\n"
              "1\tNaCl\tdone\tNaCl_DOS\tTotal time = 43.95 s\n"
              "2\tFe\\tbcc\tfailed\tFe\\tbcc\tError with dsytrf in nlpot_prepare_precon_ks\n"
              "3\tGa'As time\tcheckpointed\tGa'As time\tInsufficient time for another iteration.\n"
              "4\tÜnï\tdone\tÜnï_DOS\tTotal time = 1.88 s\n"
              "5\tSi\tnot_started\tSi\tno Si.castep yet\n");
    // Each column is as wide as its longest entry plus two spaces: "Ga'As time" has 10 characters,
    // so its column is 12 wide. Width counts characters, not bytes, which is why "Ünï" gets 9
    // spaces. The final line counts the seeds in each state.
    EXPECT_EQ(seeding::render_status_table(study()),
              "seed        state         last message\n"
              "NaCl        done          NaCl_DOS: Total time = 43.95 s\n"
              "Fe?bcc      failed        Fe?bcc: Error with dsytrf in nlpot_prepare_precon_ks\n"
              "Ga'As time  checkpointed  Ga'As time: Insufficient time for another iteration.\n"
              "Ünï         done          Ünï_DOS: Total time = 1.88 s\n"
              "Si          not_started   Si: no Si.castep yet\n"
              "5 seeds: 2 done, 1 checkpointed, 1 failed, 1 not_started\n");
    EXPECT_EQ(seeding::render_state_counts({}), "0 seeds\n");
    // A single seed uses the singular "seed".
    EXPECT_EQ(seeding::render_state_counts({study()[0]}), "1 seed: 1 done\n");
}

}  // namespace
