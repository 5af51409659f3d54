// Runs at the same time over one folder, and runs killed part-way: the
// folder ends as a single run leaves it. These take seconds, and carry the
// label "slow".
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "common/nacl_fixture.hpp"
#include "common/run_tool.hpp"
#include "seeding/temporaries.hpp"

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::snapshot;
using test_support::TempDir;

const std::string& NACL = test_support::NACL_CELL;

// Gives the folder the potentials and `count` structures that all hold the same cell text,
// numbered from 1000 upward; the killed-run test reads its expected seed contents back from s1000,
// the first of those numbers.
void write_many(const TempDir& dir, int count) {
    test_support::add_nacl_potentials(dir);
    for (int i = 0; i < count; ++i) dir.write(test_support::numbered_name("s", 1000 + i, ".cell"), NACL);
}

// Starts the tool in `folder` without waiting for it.
pid_t start_tool(const std::filesystem::path& folder) {
    // Both the child and the parent return from fork; the child alone gets 0 and becomes the tool.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A child that cannot enter the folder exits with 127, so the parent sees a failing status
        // instead of a run in the test's own working folder.
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        // Output goes to /dev/null so that two children running at once do not mix their text into
        // the test log.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(127);
        ::execl(CASTEP_PREP_BIN, "castep-prep", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The parent returns at once; each pid must later be reaped through wait_status.
    return pid;
}

int wait_status(pid_t pid) {
    int wstatus = 0;
    // A failed wait gives -1, which never equals an exit code the tests expect.
    if (::waitpid(pid, &wstatus, 0) != pid) return -1;
    // A run ended by a signal maps to 128 plus its number, so SIGKILL (9) gives 137, as a shell
    // would report it.
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

TEST(ConcurrentRuns, TwoRunsAtOnceBothSucceedWithTheSingleRunTree) {
    TempDir reference;
    write_many(reference, 200);
    // A failing reference run stops the test, since every round is compared with its tree.
    ASSERT_EQ(run_tool(reference.path()).status, 0);
    const auto expected = snapshot(reference.path());
    // Several rounds give the race between the two runs more chances to land in different orders.
    for (int round = 0; round < 6; ++round) {
        TempDir dir;
        write_many(dir, 200);
        const pid_t a = start_tool(dir.path());
        // Both runs start before either is waited on, so they work on the same folder at the same
        // time.
        const pid_t b = start_tool(dir.path());
        EXPECT_EQ(wait_status(a), 0) << "round " << round;
        EXPECT_EQ(wait_status(b), 0) << "round " << round;
        EXPECT_EQ(snapshot(dir.path()), expected) << "round " << round;
    }
}

TEST(ConcurrentRuns, KilledRunLeavesNoPartialFileAndTheNextRunCompletesTheTree) {
    TempDir reference;
    write_many(reference, 1000);
    ASSERT_EQ(run_tool(reference.path()).status, 0);
    const auto want = snapshot(reference.path());
    // Every structure has the same input, so one seed's param and cell serve as the expected
    // contents of all seeds.
    const std::string param = read_file(reference / "s1000" / "s1000.param");
    const std::string cell = read_file(reference / "s1000" / "s1000.cell");

    // Kills at different delays stop the run at different stages of its work.
    for (const int delay_ms : {20, 50, 100, 150}) {
        TempDir dir;
        write_many(dir, 1000);
        const pid_t pid = start_tool(dir.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ::kill(pid, SIGKILL);
        // The status is ignored, since it is 137 or a clean exit if the run finished before the
        // signal.
        wait_status(pid);
        // Every seed file under its final name is complete; the run's
        // temporary folder holds no final name.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            // Skipped: links, non-files, the DOS variants (whose text differs from the plain
            // seed), anything under a folder whose name starts with the temporary prefix, and the
            // inputs at the top level.
            if (entry.is_symlink() || !entry.is_regular_file()) continue;
            if (name.ends_with("_DOS.param") || name.ends_with("_DOS.cell")) continue;
            const auto relative = entry.path().lexically_relative(dir.path());
            if (relative.begin()->string().starts_with(seeding::temporary_prefix)) continue;
            if (entry.path().parent_path() == dir.path()) continue;
            if (name.ends_with(".param")) {
                EXPECT_EQ(read_file(entry.path()), param) << entry.path();
            } else if (name.ends_with(".cell")) {
                EXPECT_EQ(read_file(entry.path()), cell) << entry.path();
            }
        }
        const auto rerun = run_tool(dir.path());
        EXPECT_EQ(rerun.status, 0) << rerun.err;
        EXPECT_EQ(rerun.err, "") << "killed after " << delay_ms << " ms";
        // The second run must finish the work silently and leave the same tree as one
        // uninterrupted run.
        EXPECT_EQ(snapshot(dir.path()), want) << "killed after " << delay_ms << " ms";
    }
}

}  // namespace
