// Runs over thousands of structures: memory that does not grow with their
// number, and the progress line shown only on a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/nacl_fixture.hpp"
#include "common/run_tool.hpp"
#include "common/sanitizer.hpp"

namespace {

using test_support::run_tool;
using test_support::TempDir;

void write_structures(const TempDir& dir, int count) {
    test_support::add_nacl_potentials(dir);
    for (int i = 0; i < count; ++i) dir.write(test_support::numbered_name("s", 100000 + i, ".cell"), test_support::NACL_CELL);
}

// Built without the address sanitizer only: it keeps freed memory in
// quarantine, so peaks grow with the work done.
#ifndef CASTEP_PREP_TEST_ASAN
TEST(Scale, PeakMemoryDoesNotGrowWithTheNumberOfStructures) {
    TempDir small;
    write_structures(small, 500);
    TempDir large;
    write_structures(large, 5000);
    const auto few = run_tool(small.path());
    const auto many = run_tool(large.path());
    ASSERT_EQ(few.status, 0) << few.err;
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_LE(many.max_rss_kib * 2, few.max_rss_kib * 3)
        << "500 structures: " << few.max_rss_kib << " KiB, 5,000: " << many.max_rss_kib << " KiB";
}
#endif  // CASTEP_PREP_TEST_ASAN

// Runs the tool with standard error on a pseudo-terminal; returns what the
// terminal received and the exit status.
std::pair<std::string, int> run_on_terminal(const std::filesystem::path& folder) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {"openpty failed", -1};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (::dup2(null, 1) < 0 || ::dup2(slave, 2) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
        ::close(master);
        ::execl(CASTEP_PREP_BIN, "castep-prep", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(slave);
    std::string seen;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the child has closed its side
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(master);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    return {seen, WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1};
}

TEST(Scale, ProgressLineOnATerminalOnly) {
    TempDir dir;
    write_structures(dir, 2500);
    const auto [terminal, status] = run_on_terminal(dir.path());
    EXPECT_EQ(status, 0);
    // The line starts each pass at zero, counts up to the total, and is wiped
    // with blanks at the end.
    EXPECT_NE(terminal.find("\rchecking 0/2500 structures"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("\rwriting 2500/2500 structures, "), std::string::npos) << terminal;
    const std::size_t last = terminal.rfind('\r', terminal.size() - 2);
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(terminal.back(), '\r');
    EXPECT_EQ(terminal.substr(last + 1, terminal.size() - last - 2).find_first_not_of(' '), std::string::npos)
        << terminal.substr(last);

    // Without a terminal, standard error stays empty.
    const auto plain = run_tool(dir.path());
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
}

}  // namespace
