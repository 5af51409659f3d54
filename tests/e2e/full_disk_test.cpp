// The real binary on a file system that runs out of room: the failure names
// the file or link it is about, and no seed file or folder is left behind
// under its final name. The small file system is a tmpfs mounted in a mount
// namespace of its own (needs root; skipped elsewhere).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/temp_dir.hpp"

namespace {

struct ShellResult {
    int status = -1;
    std::string output;
};

ShellResult shell(const std::string& script) {
    ShellResult result;
    FILE* pipe = ::popen(script.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    result.status = ::pclose(pipe);
    return result;
}

// Runs the tool in a fresh tmpfs of `inodes` inodes holding NaCl.cell and its
// two pseudopotential files; prints the tool's standard error, its status and
// what the folder holds afterwards.
ShellResult run_on_small_tmpfs(const std::string& folder, int inodes) {
    const std::string script =
        "unshare --mount --propagation private sh -c '"
        "mount -t tmpfs -o size=1m,nr_inodes=" + std::to_string(inodes) + " tmpfs " + folder + " || exit 77; "
        "cd " + folder + " && "
        "printf \"%%BLOCK LATTICE_CART\\n5.6 0 0\\n0 5.6 0\\n0 0 5.6\\n%%ENDBLOCK LATTICE_CART\\n"
        "%%BLOCK POSITIONS_FRAC\\nNa 0 0 0\\nCl 0.5 0.5 0.5\\n%%ENDBLOCK POSITIONS_FRAC\\n\" > NaCl.cell && "
        "echo \"340 FINE\" > Na_00PBE.usp && echo \"400 FINE\" > Cl_00PBE.usp && "
        "" CASTEP_PREP_BIN " 2>&1; echo \"status=$?\"; ls -A' 2>&1";
    return shell(script);
}

TEST(FullDisk, NoRoomForALinkNamesTheLinkAndLeavesNothing) {
    test_support::TempDir dir;
    // The folder, three inputs, the run's temporary folder with its marker,
    // the seed folder being built in it and its four files take eleven
    // inodes: the first link finds none left.
    const auto result = run_on_small_tmpfs(dir.path().string(), 11);
    if (result.output.find("status=") == std::string::npos) GTEST_SKIP() << "no tmpfs here: " << result.output;
    EXPECT_EQ(result.output,
              "Error: NaCl/Na_00PBE.usp: cannot make the link: No space left on device\n"
              "status=1\n"
              "Cl_00PBE.usp\n"
              "NaCl.cell\n"
              "Na_00PBE.usp\n");
}

TEST(FullDisk, NoRoomForAFileNamesTheFileAndLeavesNothing) {
    test_support::TempDir dir;
    // Room for the two params only: the geometry cell, third in writing
    // order, finds no inode left.
    const auto result = run_on_small_tmpfs(dir.path().string(), 9);
    if (result.output.find("status=") == std::string::npos) GTEST_SKIP() << "no tmpfs here: " << result.output;
    EXPECT_EQ(result.output,
              "Error: NaCl/NaCl.cell: cannot write: No space left on device\n"
              "status=1\n"
              "Cl_00PBE.usp\n"
              "NaCl.cell\n"
              "Na_00PBE.usp\n");
}

}  // namespace
