// The real binary on a file system that runs out of room: the failure names
// the file or link it is about, and no seed file or folder is left behind
// under its final name. The small file system is a tmpfs mounted in a mount
// namespace of its own (needs root, as the continuous integration has).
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

TEST(FullDisk, TheEntryWithNoRoomIsNamedAndNothingIsLeft) {
    // The folder and the three inputs take four inodes; the run then makes
    // its temporary folder, its marker, the seed folder in it, the four files,
    // the two links and the seed folder's record, one inode each, in that
    // order.
    const std::string no_room = ": No space left on device\n";
    const struct {
        int inodes;
        std::string error;
    } rows[] = {
        {4, "Error: NaCl: cannot make the temporary folder to write the seed folder in" + no_room},
        {5, "Error: NaCl: cannot make the temporary folder to write the seed folder in" + no_room},
        {6, "Error: NaCl: cannot create the seed folder" + no_room},
        {7, "Error: NaCl/NaCl.param: cannot write" + no_room},
        {8, "Error: NaCl/NaCl_DOS.param: cannot write" + no_room},
        {9, "Error: NaCl/NaCl.cell: cannot write" + no_room},
        {10, "Error: NaCl/NaCl_DOS.cell: cannot write" + no_room},
        {11, "Error: NaCl/Na_00PBE.usp: cannot make the link" + no_room},
        {12, "Error: NaCl/Cl_00PBE.usp: cannot make the link" + no_room},
        {13, "Error: NaCl/.castep-prep: cannot write" + no_room},
    };
    for (const auto& row : rows) {
        test_support::TempDir dir;
        const auto result = run_on_small_tmpfs(dir.path().string(), row.inodes);
        ASSERT_NE(result.output.find("status="), std::string::npos) << "no tmpfs here (the test needs root): " << result.output;
        EXPECT_EQ(result.output, row.error +
                                     "status=1\n"
                                     "Cl_00PBE.usp\n"
                                     "NaCl.cell\n"
                                     "Na_00PBE.usp\n")
            << row.inodes << " inodes";
    }
    // With one more the run succeeds and leaves only the seed folder.
    test_support::TempDir dir;
    const auto result = run_on_small_tmpfs(dir.path().string(), 14);
    EXPECT_EQ(result.output,
              "Successfully created seed files for castep\n"
              "status=0\n"
              "Cl_00PBE.usp\n"
              "NaCl\n"
              "NaCl.cell\n"
              "Na_00PBE.usp\n");
}

}  // namespace
