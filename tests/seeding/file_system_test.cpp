#include "seeding/file_system.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "common/temp_dir.hpp"

namespace {

namespace fs = seeding::fs;
using test_support::TempDir;

// A file of `size` bytes that takes no disk space, with `head` at its start.
void make_sparse(const std::filesystem::path& path, std::uint64_t size, std::string_view head = {}) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

// Runs `body` in a forked child and returns the text it produced, so that
// limits set in the child (address space, file size) do not touch the tests.
std::string in_child(const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        const std::string text = body();
        const ssize_t written = ::write(pipe_fds[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " [child did not exit cleanly]";
    return text;
}

std::string message_of(const std::expected<std::string, support::IoError>& result) {
    return result ? "read " + std::to_string(result->size()) + " bytes" : result.error().message();
}

TEST(ReadToString, FileAboveTheLimitIsRefusedBeforeReading) {
    TempDir dir;
    // Bytes that are not UTF-8 would fail a read; the size is refused first.
    make_sparse(dir / "big.cell", fs::max_file_size_to_read + 1, "\xff");
    EXPECT_EQ(message_of(fs::read_to_string(dir / "big.cell")), "the file is larger than 256 MiB, the most that is read");
    make_sparse(dir / "huge.cell", 4ULL << 30);
    EXPECT_EQ(message_of(fs::read_to_string(dir / "huge.cell")), "the file is larger than 256 MiB, the most that is read");
}

TEST(ReadToString, AllocationFailureIsAnError) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#endif
    TempDir dir;
    make_sparse(dir / "a.cell", 200ULL << 20);
    const std::string text = in_child([&] {
        const rlimit limit{128ULL << 20, 128ULL << 20};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit failed");
        return message_of(fs::read_to_string(dir / "a.cell"));
    });
    EXPECT_EQ(text, "Cannot allocate memory (os error 12)");
}

}  // namespace
