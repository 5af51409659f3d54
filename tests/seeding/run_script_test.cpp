/*
 * Checks render_run_script twice: as exact text against a stored script, and by running the script
 * it renders under bash in temporary study folders. The Seed helper builds a folder with a
 * geometry param, a DOS param, a launch.sh and the rendered run.sh. launch.sh records each launch
 * into launches.log and then hands off to a script chosen by the seed's name. Each test runs
 * run.sh one or more times and compares launches, output, exit status and leftover files. Expected
 * statuses come from run_script_status, tying each RunState to the script's exit code.
 */
#include "seeding/run_script.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/temp_dir.hpp"
#include "support/shell_text.hpp"

namespace {

using seeding::RunState;
using test_support::read_file;
using test_support::TempDir;

// A macro giving the source tree, below which the fixture scripts and outputs are read.
const std::filesystem::path source_dir = CASTEP_PREP_SOURCE_DIR;

TEST(RunScript, WholeText) {
    // The seed names hold a space and single quotes, so the stored text shows how run.sh quotes
    // them.
    EXPECT_EQ(seeding::render_run_script({"Fe 'bcc'", "Fe 'bcc'_DOS", "Fe 'bcc'_BS"},
                                         "srun --hint=nomultithread castep.mpi"),
              read_file(source_dir / "tests" / "data" / "expected" / "jobs" / "run.sh"));
}

// The indented lower-case reuse line shows in the log for a fresh launch. A continued launch shows
// CONTINUATION instead, and the file must read as this text again once run.sh is done.
constexpr std::string_view geometry_param = "TASK : GeometryOptimization\n  reuse = old.check\nGEOM_MAX_ITER : 30\n";

// A study folder with the seed SEED: its params and its run.sh, whose launch
// line logs each launch to launches.log (the task, its param's CONTINUATION
// and REUSE lines, the checkpoint it starts from) and then runs the stand-in
// CASTEP, which does what the seed's name asks for (castep_standin.sh).
struct Seed {
    explicit Seed(std::string seed_name) : name(std::move(seed_name)) {
        dir.write(name + "/" + name + ".param", geometry_param);
        dir.write(name + "/" + name + "_DOS.param", "TASK : Spectral\nCONTINUATION : default\n");
        // launch.sh takes the task name as $1 and runs inside the seed folder, hence
        // ../launches.log. It appends one line: the task, its CONTINUATION and REUSE lines joined
        // by '|', and the text of $1.check when one exists.
        dir.write("launch.sh",
                  "{ printf '%s|' \"$1\"; grep -i -E 'continuation|reuse' \"$1.param\" | tr '\\n' '|'\n"
                  "  if [ -e \"$1.check\" ]; then printf '%s' \"$(cat \"$1.check\")\"; fi; echo; } >>../launches.log\n"
                  "exec bash " + support::shell_quoted((source_dir / "tests" / "slurm" / "castep_standin.sh").string()) +
                      " \"$1\"\n");
        // run.sh appends the task name after this command, which is how launch.sh gets $1.
        const std::string launch = "bash " + support::shell_quoted((dir / "launch.sh").string());
        // Only two tasks are rendered: the geometry seed and its _DOS.
        dir.write(name + "/run.sh", seeding::render_run_script({name, name + "_DOS"}, launch));
    }

    // Runs run.sh from the study folder; its exit status.
    int run() const {
        // Both output streams accumulate in out across runs, and tests read it for run.sh's own
        // messages.
        const std::string command = "cd " + support::shell_quoted(dir.path().string()) + " && bash " +
                                    support::shell_quoted("./" + name + "/run.sh") + " >>out 2>&1";
        const int status = std::system(command.c_str());
        // -1 stands for a shell that did not exit normally, such as one killed by a signal, so it
        // never equals a real exit status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The launches so far, and forgets them.
    std::string launches() const {
        std::string log = read_file(dir / "launches.log");
        std::filesystem::remove(dir / "launches.log");
        return log;
    }
    [[nodiscard]] std::string file(const std::string& suffix) const { return read_file(dir / name / (name + suffix)); }
    [[nodiscard]] bool has(const std::string& suffix) const { return std::filesystem::exists(dir / name / (name + suffix)); }

    // The study folder; the seed's own folder is dir/name.
    TempDir dir;
    std::string name;
};

TEST(RunScript, RunsTheGeometryThenTheSpectralTaskFromItsCheckpoint) {
    const Seed seed("Na 'Cl'");
    EXPECT_EQ(seed.run(), 0) << read_file(seed.dir / "out");
    // The DOS launch reads a .check under its own name holding the geometry's checkpoint text, so
    // run.sh makes that checkpoint available under the DOS name before launching.
    EXPECT_EQ(seed.launches(), "Na 'Cl'|  reuse = old.check|\n"
                               "Na 'Cl'_DOS|CONTINUATION : default|checkpoint of Na 'Cl'\n");
    EXPECT_EQ(read_file(seed.dir / "out"), "run.sh: Na 'Cl': done\nrun.sh: Na 'Cl'_DOS: done\n");
    // Done tasks are not run again.
    EXPECT_EQ(seed.run(), 0);
    EXPECT_EQ(seed.launches(), "");
    // After a finished run the geometry param is back to its original text.
    EXPECT_EQ(seed.file(".param"), geometry_param);
}

TEST(RunScript, ContinuesACheckpointedGeometryAndPutsItsParamBack) {
    const Seed seed("Al time");
    // The first run stops at the run-time limit with a checkpoint and exits with the Checkpointed
    // status.
    EXPECT_EQ(seed.run(), seeding::run_script_status(RunState::Checkpointed));
    EXPECT_EQ(seed.launches(), "Al time|  reuse = old.check|\n");
    EXPECT_EQ(seed.run(), 0) << read_file(seed.dir / "out");
    // The second run relaunches the geometry with CONTINUATION and its own checkpoint, then starts
    // the DOS task from that checkpoint.
    EXPECT_EQ(seed.launches(), "Al time|CONTINUATION : default|checkpoint of Al time\n"
                               "Al time_DOS|CONTINUATION : default|checkpoint of Al time\n");
    EXPECT_EQ(seed.file(".param"), geometry_param);
    // .param.orig holds the saved original param, and none is left once the continuation ends.
    EXPECT_FALSE(seed.has(".param.orig"));
}

TEST(RunScript, PutsBackAParamAKilledJobLeft) {
    const Seed seed("NaCl");
    // A saved original beside a rewritten param is the state a killed job leaves. run.sh restores
    // the original first, so the geometry launches fresh with the reuse line.
    seed.dir.write("NaCl/NaCl.param.orig", geometry_param);
    seed.dir.write("NaCl/NaCl.param", "TASK : GeometryOptimization\nCONTINUATION : default\n");
    EXPECT_EQ(seed.run(), 0);
    EXPECT_EQ(seed.launches(), "NaCl|  reuse = old.check|\nNaCl_DOS|CONTINUATION : default|checkpoint of NaCl\n");
    EXPECT_EQ(seed.file(".param"), geometry_param);
}

TEST(RunScript, SetsEarlierErrorFilesAsideBeforeARetry) {
    const Seed seed("Cu fail");
    // An older attempt's .err already exists before this run.
    seed.dir.write("Cu fail/Cu fail.err", "Error from an older attempt\n");
    EXPECT_EQ(seed.run(), seeding::run_script_status(RunState::Failed));
    // The failing run sets the old .err aside as .err.old and leaves its own rank-numbered
    // .0001.err.
    EXPECT_TRUE(seed.has(".err.old"));
    EXPECT_TRUE(seed.has(".0001.err"));
    EXPECT_EQ(seed.run(), 0);
    // The retry first moves the failure's .0001.err to .0001.err.old, so no earlier error file is
    // left to decide a later state.
    EXPECT_EQ(seed.file(".0001.err.old").substr(0, 23), "Error check_elec_ground");
    EXPECT_FALSE(seed.has(".0001.err"));
}

TEST(RunScript, ExitStatusSaysHowTheSeedEnded) {
    const struct {
        const char* seed;
        RunState state;
        const char* launches;
    } cases[] = {
        {"Mg unconverged", RunState::NotConverged, "Mg unconverged|  reuse = old.check|\n"},
        {"Zn killed", RunState::CutOff, "Zn killed|  reuse = old.check|\n"},
    };
    // Unconverged and cut-off geometries each stop after a single launch, with their state's exit
    // status.
    for (const auto& c : cases) {
        const Seed seed(c.seed);
        EXPECT_EQ(seed.run(), seeding::run_script_status(c.state)) << c.seed;
        EXPECT_EQ(seed.launches(), c.launches) << c.seed;
    }
    // Done maps to a plain zero exit and NotStarted to 7.
    EXPECT_EQ(seeding::run_script_status(RunState::Done), 0);
    EXPECT_EQ(seeding::run_script_status(RunState::NotStarted), 7);
}

TEST(RunScript, SpectralTaskContinuesFromItsOwnCheckpointAfterATimeStop) {
    const Seed seed("NaCl");
    ASSERT_EQ(seed.run(), 0);
    seed.launches();
    // After a full run, a DOS output ending in a run-time stop plus a DOS checkpoint make the
    // rerun continue only the DOS task, from its own checkpoint rather than the geometry's.
    seed.dir.write("NaCl/NaCl_DOS.castep",
                   read_file(source_dir / "tests/data/castep_outputs/time_limit/019_Fe_runtime_lbfgs_v2011_a.castep"));
    seed.dir.write("NaCl/NaCl_DOS.check", "its own checkpoint");
    EXPECT_EQ(seed.run(), 0);
    EXPECT_EQ(seed.launches(), "NaCl_DOS|CONTINUATION : default|its own checkpoint\n");
}

TEST(RunScript, CannotWorkWithoutItsFiles) {
    const Seed seed("NaCl");
    // The geometry has a checkpoint but no param. The script exits with 2 before launching
    // anything.
    seed.dir.write("NaCl/NaCl.check", "a checkpoint");
    std::filesystem::remove(seed.dir / "NaCl" / "NaCl.param");
    EXPECT_EQ(seed.run(), 2);
    EXPECT_EQ(seed.launches(), "");
}

}  // namespace
