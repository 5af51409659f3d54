// The real binary with a [run] table: jobs/ beside the seed folders, run.sh
// and RUN_TIME in each seed, re-runs, what stands in the way of jobs/, and
// `castep-prep status`.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/nacl_fixture.hpp"
#include "common/report.hpp"
#include "common/run_tool.hpp"
#include "seeding/job_scripts.hpp"
#include "seeding/run_script.hpp"
#include "support/sha256.hpp"

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::run_tool_args;
using test_support::TempDir;

// The [run] table every test here uses unless told otherwise; its SHA-256 fills the
// settings_sha256 column of manifest.tsv, so any change to this text also changes the expected
// manifest row.
const std::string SETTINGS =
    "[run]\n"
    "launch = \"srun castep.mpi\"\n"
    "time = \"1:00:00\"\n"
    "checkpoint_margin = \"20min\"\n"
    "max_running = 4\n";

// Only sets up the folder: the NaCl structure, its potentials and `settings` as castep-prep.toml.
// The tool is not run here, so a test can still place files or obstacles before the first run.
void prepare(const TempDir& dir, const std::string& settings = SETTINGS) {
    test_support::add_nacl_potentials(dir);
    dir.write("NaCl.cell", test_support::NACL_CELL);
    dir.write("castep-prep.toml", settings);
}

// A multiset of lines: two texts compare equal when they hold the same lines in any order, and a
// line that appears twice still counts twice.
std::multiset<std::string> lines_of(const std::string& text) {
    std::multiset<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

TEST(JobsRun, WritesJobsBesideTheSeedsAndRunTimeInTheParams) {
    // A run without castep-prep.toml gives the baseline that each param of the [run] run is
    // compared with below.
    TempDir plain;
    test_support::add_nacl_potentials(plain);
    plain.write("NaCl.cell", test_support::NACL_CELL);
    ASSERT_EQ(run_tool(plain.path()).status, 0);

    TempDir dir;
    prepare(dir);
    const auto result = run_tool(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Successfully created seed files for castep\n"
                          "Job scripts in jobs/: submit them with bash jobs/submit.sh\n");
    EXPECT_EQ(test_support::listing(dir / "jobs"),
              (std::vector<std::string>{".castep-prep", "array.sbatch", "logs", "manifest.tsv", "submit.sh"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "jobs" / "logs"));
    EXPECT_EQ(read_file(dir / "jobs" / "manifest.tsv"),
              "index\tseed\tstructure\tatoms\tcutoff_ev\tcutoff_from\ttotal_spin\ttasks\tstructure_sha256\t"
              "settings_sha256\n"
              "1\tNaCl\tNaCl.cell\t2\t440\tNaCl.cell/Cl/Cl_00PBE.usp\t0\tgeometry,dos\t" +
                  support::sha256_hex(test_support::NACL_CELL) + "\t" + support::sha256_hex(SETTINGS) + "\n");
    // The expected scripts come from a RunSettings with only time and max_running set, so the
    // written array.sbatch must match what these two give with every other field at its default.
    seeding::RunSettings run;
    run.time = "1:00:00";
    run.max_running = 4;
    const auto scripts = seeding::render_array_scripts(1, run);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(read_file(dir / "jobs" / "array.sbatch"), scripts[0].text);
    EXPECT_EQ(read_file(dir / "jobs" / "submit.sh"), seeding::render_submit_script({"array.sbatch"}));
    EXPECT_EQ(read_file(dir / "NaCl" / "run.sh"),
              seeding::render_run_script({"NaCl", "NaCl_DOS"}, "srun castep.mpi"));
    // Each param is the one of a run without [run], with one more line:
    // CASTEP stops 20 minutes before the job's hour is up.
    for (const char* name : {"NaCl.param", "NaCl_DOS.param"}) {
        SCOPED_TRACE(name);
        auto lines = lines_of(read_file(dir / "NaCl" / name));
        // 1:00:00 is 3600 s, and the 20min margin takes 1200 s off, which leaves 2400.
        const auto found = lines.find("RUN_TIME : 2400");
        ASSERT_NE(found, lines.end());
        lines.erase(found);
        // Once RUN_TIME is taken out, the rest must be the baseline's lines, compared without
        // regard to order.
        EXPECT_EQ(lines, lines_of(read_file(plain / "NaCl" / name)));
    }
    // The cells are compared byte for byte: the [run] table changes nothing in them.
    for (const char* name : {"NaCl.cell", "NaCl_DOS.cell"}) {
        EXPECT_EQ(read_file(dir / "NaCl" / name), read_file(plain / "NaCl" / name)) << name;
    }
}

TEST(JobsRun, ARunTimeOfTheSettingsIsKept) {
    TempDir dir;
    // A run_time under [param] replaces the computed value rather than being written beside it, so
    // there is exactly one RUN_TIME line and it holds 99.
    prepare(dir, SETTINGS + "[param]\nrun_time = 99\n");
    ASSERT_EQ(run_tool(dir.path()).status, 0);
    const auto lines = lines_of(read_file(dir / "NaCl" / "NaCl.param"));
    EXPECT_EQ(lines.count("RUN_TIME : 99"), 1u);
    EXPECT_EQ(lines.count("RUN_TIME : 2400"), 0u);
}

TEST(JobsRun, AReRunKeepsJobsAndRefusesAnEditedScript) {
    TempDir dir;
    prepare(dir);
    ASSERT_EQ(run_tool(dir.path()).status, 0);
    const std::string manifest = read_file(dir / "jobs" / "manifest.tsv");
    // Files the tool did not make, in jobs/ and jobs/logs, must neither stop a re-run nor be
    // touched by it.
    dir.write("jobs/status.tsv", "made by status\n");
    dir.write("jobs/logs/1_1.out", "a log\n");
    ASSERT_EQ(run_tool(dir.path()).status, 0);
    // Structure and settings are unchanged, so the re-run must leave the manifest byte-identical.
    EXPECT_EQ(read_file(dir / "jobs" / "manifest.tsv"), manifest);
    EXPECT_EQ(read_file(dir / "jobs" / "logs" / "1_1.out"), "a log\n");

    std::string script = read_file(dir / "jobs" / "array.sbatch");
    const std::string edited = script.substr(0, script.find('\n') + 1) + "#SBATCH --mem=4G\n" +
                               script.substr(script.find('\n') + 1);
    dir.write("jobs/array.sbatch", edited);
    const auto refused = run_tool(dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with("Error: jobs/array.sbatch:2:")) << refused.err;
    EXPECT_NE(refused.err.find("#SBATCH --mem=4G"), std::string::npos) << refused.err;
    // A refused run leaves the edited script as it was.
    EXPECT_EQ(read_file(dir / "jobs" / "array.sbatch"), edited);

    // --overwrite-edits lets the tool write over the edit, which brings back the script of the
    // first run.
    const auto overwritten = run_tool_args(dir.path(), {"--overwrite-edits"});
    EXPECT_EQ(overwritten.status, 0) << overwritten.err;
    EXPECT_EQ(read_file(dir / "jobs" / "array.sbatch"), script);
}

TEST(JobsRun, WhatStandsInTheWayOfJobsIsRefusedBeforeAnyWrite) {
    // Each case puts one thing in the way of jobs/. The run must then exit 1 with an error that
    // starts at that path, and no NaCl folder may exist, which shows the check comes before any
    // seed is written.
    const struct {
        const char* name;
        void (*arrange)(const TempDir&);
        const char* place;
    } cases[] = {
        {"a file named jobs", [](const TempDir& d) { d.write("jobs", "mine\n"); }, "Error: jobs: "},
        {"a link named jobs",
         [](const TempDir& d) {
             std::filesystem::create_directory(d / "elsewhere");
             // A symlink that points to a real directory is still refused, not followed as jobs/.
             std::filesystem::create_directory_symlink("elsewhere", d / "jobs");
         },
         "Error: jobs: "},
        {"a file at jobs/logs", [](const TempDir& d) { d.write("jobs/logs", "mine\n"); }, "Error: jobs/logs: "},
        {"a file at jobs/manifest.tsv the tool did not write",
         [](const TempDir& d) { d.write("jobs/manifest.tsv", "mine\n"); }, "Error: jobs/manifest.tsv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        prepare(dir);
        c.arrange(dir);
        const auto result = run_tool(dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.starts_with(c.place)) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "NaCl")) << "a seed folder was written";
    }
}

TEST(JobsRun, StatusReadsTheSeedsOutputs) {
    TempDir dir;
    prepare(dir);
    // KCl gets the NaCl structure, so the manifest holds two seeds. Its folder is removed after
    // the run to produce the "no seed folder" state.
    dir.write("KCl.cell", test_support::NACL_CELL);
    ASSERT_EQ(run_tool(dir.path()).status, 0);
    const std::filesystem::path outputs = std::filesystem::path(CASTEP_PREP_SOURCE_DIR) / "tests/data/castep_outputs";
    // Finished CASTEP outputs from the test data are copied under NaCl's two task names, so status
    // finds both of that seed's tasks done.
    std::filesystem::copy_file(outputs / "geom_completed/008_Cdia_lbfgs_v1911.castep", dir / "NaCl" / "NaCl.castep");
    std::filesystem::copy_file(outputs / "spectral_completed/045_Si_bands_fresh_v231.castep",
                               dir / "NaCl" / "NaCl_DOS.castep");
    std::filesystem::remove_all(dir / "KCl");

    const auto status = run_tool_args(dir.path(), {"status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_NE(status.out.find("2 seeds: 1 done, 1 not_started\n"), std::string::npos) << status.out;
    const std::string tsv = read_file(dir / "jobs" / "status.tsv");
    // Rows follow the manifest index, with KCl as 1 and NaCl as 2. A done seed names its last
    // task, NaCl_DOS, and its message is left unchecked.
    EXPECT_TRUE(tsv.starts_with("index\tseed\tstate\ttask\tmessage\n"
                                "1\tKCl\tnot_started\tKCl\tno seed folder\n"
                                "2\tNaCl\tdone\tNaCl_DOS\t"))
        << tsv;

    const auto retry = run_tool_args(dir.path(), {"status", "--retry"});
    EXPECT_EQ(retry.status, 0) << retry.err;
    EXPECT_TRUE(retry.out.ends_with("Wrote jobs/retry-1.sbatch: submit with bash jobs/submit.sh "
                                    "jobs/retry-1.sbatch\n"))
        << retry.out;
    // The retry array holds only index 1, the seed that never started, and %4 comes from
    // max_running.
    EXPECT_NE(read_file(dir / "jobs" / "retry-1.sbatch").find("#SBATCH --array=1%4\n"), std::string::npos);
}

TEST(JobsRun, StatusNeedsAManifestAndRetryARunTable) {
    TempDir dir;
    // An empty folder has no manifest at all.
    const auto none = run_tool_args(dir.path(), {"status"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.err.starts_with("Error: jobs/manifest.tsv: no such file")) << none.err;

    prepare(dir);
    ASSERT_EQ(run_tool(dir.path()).status, 0);
    // An empty castep-prep.toml has no [run] table, and --retry needs one to render its script.
    dir.write("castep-prep.toml", "");
    const auto retry = run_tool_args(dir.path(), {"status", "--retry"});
    EXPECT_EQ(retry.status, 1);
    EXPECT_TRUE(retry.err.starts_with("Error: castep-prep.toml: no [run] table")) << retry.err;

    // A manifest cut to a two-column header is refused at its first line.
    dir.write("jobs/manifest.tsv", "index\tseed\n");
    const auto damaged = run_tool_args(dir.path(), {"status"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(damaged.err.starts_with("Error: jobs/manifest.tsv:1:")) << damaged.err;
}

}  // namespace
