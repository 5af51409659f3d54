// Folders laid out to make the run write where it must not: through links
// and hard links, outside the working folder, over its own input. The whole
// tree (and the folder outside) is compared before and after.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/nacl_fixture.hpp"
#include "common/run_tool.hpp"

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::snapshot;
using test_support::TempDir;

const std::string& NACL = test_support::NACL_CELL;

struct Folder {
    TempDir work;
    TempDir outside;
    Folder() {
        test_support::add_nacl_potentials(work);
        work.write("NaCl.cell", NACL);
        outside.write("keep.txt", "outside\n");
    }
};

TEST(HostileFolders, SeedFolderThatIsALinkIsRefusedBeforeAnythingIsWritten) {
    for (const bool to_outside : {true, false}) {
        Folder f;
        std::filesystem::create_symlink(to_outside ? f.outside.path() : std::filesystem::path("."), f.work / "NaCl");
        const auto work_before = snapshot(f.work.path());
        const auto outside_before = snapshot(f.outside.path());
        const auto result = run_tool(f.work.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Error: NaCl: the seed folder is a symbolic link; move it away, or rename the structure file\n");
        EXPECT_EQ(snapshot(f.work.path()), work_before);
        EXPECT_EQ(snapshot(f.outside.path()), outside_before);
    }
}

TEST(HostileFolders, DanglingLinkAsSeedFolderIsRefused) {
    Folder f;
    std::filesystem::create_symlink(f.outside / "not-there", f.work / "NaCl");
    const auto result = run_tool(f.work.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: NaCl: the seed folder is a symbolic link; move it away, or rename the structure file\n");
    EXPECT_FALSE(std::filesystem::exists(f.outside / "not-there"));
}

TEST(HostileFolders, SeedFilesAreReplacedNeverWrittenThrough) {
    Folder f;
    ASSERT_EQ(run_tool(f.work.path()).status, 0);
    const auto clean = snapshot(f.work.path());

    // A seed file that links to the input, one that links outside, and one
    // that is a hard link of a file outside.
    std::filesystem::remove(f.work / "NaCl" / "NaCl.cell");
    std::filesystem::create_symlink("../NaCl.cell", f.work / "NaCl" / "NaCl.cell");
    std::filesystem::remove(f.work / "NaCl" / "NaCl_DOS.cell");
    std::filesystem::create_symlink(f.outside / "keep.txt", f.work / "NaCl" / "NaCl_DOS.cell");
    std::filesystem::remove(f.work / "NaCl" / "NaCl.param");
    f.outside.write("hard.param", "the other name\n");
    std::filesystem::create_hard_link(f.outside / "hard.param", f.work / "NaCl" / "NaCl.param");
    const auto outside_before = snapshot(f.outside.path());

    const auto result = run_tool(f.work.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(snapshot(f.work.path()), clean);
    EXPECT_EQ(snapshot(f.outside.path()), outside_before);
}

TEST(HostileFolders, DanglingPseudopotentialLinkIsReplacedReachableOnesStay) {
    Folder f;
    std::filesystem::create_directory(f.work / "NaCl");
    std::filesystem::create_symlink(f.outside / "gone.usp", f.work / "NaCl" / "Na_00PBE.usp");
    std::filesystem::create_symlink(f.outside / "keep.txt", f.work / "NaCl" / "Cl_00PBE.usp");
    const auto result = run_tool(f.work.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(std::filesystem::read_symlink(f.work / "NaCl" / "Na_00PBE.usp"), f.work / "Na_00PBE.usp");
    EXPECT_EQ(std::filesystem::read_symlink(f.work / "NaCl" / "Cl_00PBE.usp"), f.outside / "keep.txt");
    EXPECT_FALSE(std::filesystem::exists(f.outside / "gone.usp"));
}

void write_many(const TempDir& dir, int count) {
    test_support::add_nacl_potentials(dir);
    for (int i = 0; i < count; ++i) dir.write(test_support::numbered_name("s", 1000 + i, ".cell"), NACL);
}

// Starts the tool in `folder` without waiting for it.
pid_t start_tool(const std::filesystem::path& folder) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(127);
        ::execl(CASTEP_PREP_BIN, "castep-prep", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

int wait_status(pid_t pid) {
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) != pid) return -1;
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

TEST(HostileFolders, TwoRunsAtOnceBothSucceedWithTheSingleRunTree) {
    TempDir reference;
    write_many(reference, 200);
    ASSERT_EQ(run_tool(reference.path()).status, 0);
    // Links hold absolute paths; compare them relative to each folder.
    const auto relative = [](const std::filesystem::path& root) {
        auto tree = snapshot(root);
        for (auto& [name, value] : tree) {
            if (value.starts_with("-> " + root.string())) value = "-> " + value.substr(3 + root.string().size());
        }
        return tree;
    };
    const auto expected = relative(reference.path());
    for (int round = 0; round < 6; ++round) {
        TempDir dir;
        write_many(dir, 200);
        const pid_t a = start_tool(dir.path());
        const pid_t b = start_tool(dir.path());
        EXPECT_EQ(wait_status(a), 0) << "round " << round;
        EXPECT_EQ(wait_status(b), 0) << "round " << round;
        EXPECT_EQ(relative(dir.path()), expected) << "round " << round;
    }
}

TEST(HostileFolders, KilledRunLeavesNoPartialFileAndTheNextRunCompletesTheTree) {
    TempDir reference;
    write_many(reference, 1000);
    ASSERT_EQ(run_tool(reference.path()).status, 0);
    const std::string param = read_file(reference / "s1000" / "s1000.param");
    const std::string cell = read_file(reference / "s1000" / "s1000.cell");

    for (const int delay_ms : {20, 50, 100}) {
        TempDir dir;
        write_many(dir, 1000);
        const pid_t pid = start_tool(dir.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ::kill(pid, SIGKILL);
        wait_status(pid);
        // Every seed file under its final name is complete.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_symlink() || !entry.is_regular_file()) continue;
            if (name.ends_with("_DOS.param") || name.ends_with("_DOS.cell")) continue;
            if (entry.path().parent_path() == dir.path()) continue;
            // A seed folder still under its temporary name is no final name.
            if (entry.path().parent_path().filename().string().starts_with(".castep-prep-tmp-")) continue;
            if (name.ends_with(".param")) {
                EXPECT_EQ(read_file(entry.path()), param) << entry.path();
            } else if (name.ends_with(".cell")) {
                EXPECT_EQ(read_file(entry.path()), cell) << entry.path();
            }
        }
        const auto rerun = run_tool(dir.path());
        EXPECT_EQ(rerun.status, 0) << rerun.err;
        auto tree = snapshot(dir.path());
        auto want = snapshot(reference.path());
        // Links hold absolute paths of their own working folder.
        for (auto* t : {&tree, &want}) {
            for (auto& [name, value] : *t) {
                if (value.starts_with("-> ")) value = "-> " + std::filesystem::path(value.substr(3)).filename().string();
            }
        }
        EXPECT_EQ(tree, want) << "killed after " << delay_ms << " ms";
    }
}

}  // namespace
