// The real binary on files far larger than the memory it may use: it must
// refuse them with an exit report within seconds, never abort or swap.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "common/report.hpp"
#include "common/nacl_fixture.hpp"
#include "common/run_tool.hpp"
#include "common/sanitizer.hpp"

namespace {

using test_support::run_tool;
using test_support::TempDir;

// The address sanitizer reserves terabytes of shadow memory, so it cannot run
// under an address-space limit: those tests are built without it only.
#ifndef CASTEP_PREP_TEST_ASAN

constexpr std::uint64_t four_gib = 4ULL << 30;

// A file of `size` bytes of NUL, with no line break, that takes no disk space.
void make_sparse(const std::filesystem::path& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

// Runs the binary in `dir` with `address_space` bytes of address space and a
// 60-second alarm, and checks status 1 and the exit report: its place and the
// text it holds.
void expect_refusal_in_seconds(const TempDir& dir, const std::string& place, const std::string& text,
                               std::uint64_t address_space = 1ULL << 30) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = run_tool(dir.path(), {}, {.address_space = address_space, .seconds = 60});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(test_support::is_report(result.err, place, text));
    EXPECT_LT(elapsed, std::chrono::seconds(30));
}

TEST(RunLimits, HugeCellFileIsRefusedBeforeItIsRead) {
    TempDir dir;
    test_support::add_nacl_potentials(dir);
    make_sparse(dir / "NaCl.cell", four_gib);
    expect_refusal_in_seconds(dir, "NaCl.cell", "larger than 256 MiB");
}

TEST(RunLimits, AStructureFileTooLargeForTheMemoryEndsInAReportNamingIt) {
    TempDir dir;
    test_support::add_nacl_potentials(dir);
    make_sparse(dir / "NaCl.cell", 200ULL << 20);  // under the size limit, over the memory
    expect_refusal_in_seconds(dir, "NaCl.cell", "Cannot allocate memory", 128ULL << 20);
}

TEST(RunLimits, HugePseudopotentialFileWithoutLineBreaksIsReadInBoundedMemory) {
    TempDir dir;
    dir.write("NaCl.cell", test_support::NACL_CELL);
    dir.write("Cl_00PBE.usp", "  400 FINE\n");
    make_sparse(dir / "Na_00PBE.usp", four_gib);
    expect_refusal_in_seconds(dir, "Na_00PBE.usp", "no FINE cutoff hint");
}

#endif  // CASTEP_PREP_TEST_ASAN

TEST(RunLimits, FileSizeLimitEndsInAReport) {
    // Without care the process would die by SIGXFSZ with no word.
    TempDir dir;
    test_support::add_nacl_potentials(dir);
    dir.write("NaCl.cell", test_support::NACL_CELL);
    const auto result = run_tool(dir.path(), {}, {.file_size = 100});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Error: NaCl/NaCl.param: cannot write: File too large\n");
    EXPECT_EQ(test_support::listing(dir.path()),
              (std::vector<std::string>{"Cl_00PBE.usp", "NaCl.cell", "Na_00PBE.usp"}));

    // Over a seed folder written before, a run that cannot write one of its
    // files changes none: the folder keeps the whole old set, and the run
    // leaves nothing of its own.
    ASSERT_EQ(run_tool(dir.path()).status, 0);
    dir.write("NaCl.cell", test_support::NACL_CELL.substr(0, test_support::NACL_CELL.find("Cl 0.5")) +
                               "Cl 0.5 0.5 0.25\n%ENDBLOCK POSITIONS_FRAC\n");
    const auto seed = dir / "NaCl";
    const auto size = [&seed](const char* name) { return std::filesystem::file_size(seed / name); };
    // Written in this order; the limit lets all but the last one through.
    ASSERT_LT(size("NaCl.param"), size("NaCl_DOS.cell"));
    ASSERT_LT(size("NaCl_DOS.param"), size("NaCl_DOS.cell"));
    ASSERT_LT(size("NaCl.cell"), size("NaCl_DOS.cell"));
    const auto before = test_support::snapshot(dir.path());
    const auto again = run_tool(dir.path(), {}, {.file_size = size("NaCl_DOS.cell") - 1});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "Error: NaCl/NaCl_DOS.cell: cannot write: File too large\n");
    EXPECT_EQ(test_support::snapshot(dir.path()), before);
}

}  // namespace
