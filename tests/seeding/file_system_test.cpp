/*
 * Tests seeding::fs: read_to_string's size cap and its allocation failures, and the Dir handle's
 * no-follow opening, atomic writes, temporary-file cleanup, entry kinds, name checks and folder
 * lock. Large files are made sparse so their size costs no disk. Tests that lower process limits
 * run their body in a forked child, which sends back text through a pipe. Results are turned into
 * message strings so each assertion compares one piece of text. open_dir is the precondition step:
 * it throws if the folder cannot be opened, which fails the test with the OS message.
 */
#include "seeding/file_system.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/temp_dir.hpp"

namespace {

namespace fs = seeding::fs;
using test_support::TempDir;

// A file of `size` bytes that takes no disk space, with `head` at its start.
void make_sparse(const std::filesystem::path& path, std::uint64_t size, std::string_view head = {}) {
    // O_TRUNC lets the helper be called again on an existing path and still yield exactly `size`
    // bytes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    // Extending past the written head leaves a hole, so the reported length is `size` while blocks
    // are allocated only for `head`.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

// Runs `body` in a forked child and returns the text it produced, so that
// limits set in the child (address space, file size) do not touch the tests.
std::string in_child(const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "pipe failed";
    // In the child, limits such as RLIMIT_AS and a lowered hard limit cannot be raised back, so
    // they must never be set in the test process itself.
    const pid_t pid = ::fork();
    // The child closes its read end, runs the body, sends the text in one write, and leaves with
    // _exit so that atexit handlers and buffered stdio of the copied test process do not run
    // twice.
    if (pid == 0) {
        ::close(pipe_fds[0]);
        const std::string text = body();
        const ssize_t written = ::write(pipe_fds[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    // Reads until read returns 0 (the child closed the pipe by exiting) or -1.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The marker is appended rather than replacing the text, so a failure shows both what the body
    // produced and that the child failed, for example after a short write.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " [child did not exit cleanly]";
    return text;
}

std::string message_of(const std::expected<std::string, support::IoError>& result) {
    // Success is reduced to a byte count, so both outcomes compare as one string.
    return result ? "read " + std::to_string(result->size()) + " bytes" : result.error().message();
}

TEST(ReadToString, FileAboveTheLimitIsRefusedBeforeReading) {
    TempDir dir;
    // Bytes that are not UTF-8 would fail a read; the size is refused first.
    make_sparse(dir / "big.cell", fs::max_file_size_to_read + 1, "\xff");
    // One byte over max_file_size_to_read is enough for refusal, and the message names the 256 MiB
    // cap.
    EXPECT_EQ(message_of(fs::read_to_string(dir / "big.cell")), "the file is larger than 256 MiB, the most that is read");
    // 4ULL << 30 is 4294967296 bytes (4 GiB), more than 32 bits can hold; it gets the same refusal
    // text.
    make_sparse(dir / "huge.cell", 4ULL << 30);
    EXPECT_EQ(message_of(fs::read_to_string(dir / "huge.cell")), "the file is larger than 256 MiB, the most that is read");
}

// The 200 MiB file (209715200 bytes) is under the 256 MiB cap, so a read is attempted. In the
// child the address space is capped at 128 MiB, so the buffer allocation fails, and read_to_string
// must report ENOMEM as an error value instead of ending the process.
TEST(ReadToString, AllocationFailureIsAnError) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#endif
    TempDir dir;
    make_sparse(dir / "a.cell", 200ULL << 20);
    const std::string text = in_child([&] {
        // Soft and hard limits are both 128 MiB (134217728 bytes).
        const rlimit limit{128ULL << 20, 128ULL << 20};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit failed");
        return message_of(fs::read_to_string(dir / "a.cell"));
    });
    EXPECT_EQ(text, "Cannot allocate memory (os error 12)");
}

using fs::Dir;
using fs::EntryKind;
using test_support::listing;
using test_support::read_file;
using Names = std::vector<std::string>;

std::string error_text(const std::expected<void, support::IoError>& result) {
    return result ? "ok" : result.error().message();
}

Dir open_dir(const std::filesystem::path& path) {
    // Returns the handle on success and throws runtime_error with the OS message otherwise.
    auto dir = Dir::open_no_follow(path);
    if (!dir) throw std::runtime_error(dir.error().message());
    return std::move(*dir);
}

// Each name starts as a different kind of entry: a regular file, a symlink to a file outside the
// folder, a dangling symlink, a hard link shared with other.txt, and nothing at all. Every write
// must replace the entry itself and never write through it.
TEST(DirWrite, ReplacesWhatIsAtTheNameAndNeverWritesThroughIt) {
    TempDir root;
    root.write("outside.txt", "outside");
    root.write("other.txt", "other");
    root.write("seed/old.cell", "old");
    std::filesystem::create_symlink("../outside.txt", root / "seed/link.cell");
    std::filesystem::create_symlink("../missing.txt", root / "seed/dangling.cell");
    std::filesystem::create_hard_link(root / "other.txt", root / "seed/hard.param");
    Dir seed = open_dir(root / "seed");
    // Fixing the umask at 022 makes the 0644 mode check below independent of the caller's umask;
    // the old mask is put back right after.
    const mode_t mask = ::umask(022);
    for (const char* name : {"old.cell", "link.cell", "dangling.cell", "hard.param", "new.param"}) {
        EXPECT_EQ(error_text(seed.write_file_atomic(name, std::string("new ") + name)), "ok") << name;
    }
    ::umask(mask);
    // The link targets keep their text, and missing.txt was not created, so neither the good nor
    // the dangling link was followed.
    EXPECT_EQ(read_file(root / "outside.txt"), "outside");
    EXPECT_EQ(read_file(root / "other.txt"), "other");
    EXPECT_FALSE(std::filesystem::exists(root / "missing.txt"));
    // The listing also shows that no temporary file was left beside the written names.
    EXPECT_EQ(listing(root / "seed"), (Names{"dangling.cell", "hard.param", "link.cell", "new.param", "old.cell"}));
    for (const char* name : {"old.cell", "link.cell", "dangling.cell", "hard.param", "new.param"}) {
        const auto path = root / "seed" / name;
        EXPECT_EQ(read_file(path), std::string("new ") + name);
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        // A link count of 1 shows that hard.param was replaced by a new inode instead of being
        // overwritten in place, which is why other.txt still reads "other".
        EXPECT_EQ(st.st_nlink, 1U) << name;
        EXPECT_EQ(st.st_mode & 0777, 0644U) << name;
    }
}

TEST(DirWrite, FailuresLeaveTheOldEntryAndNoTemporaryFile) {
    TempDir root;
    root.write("seed/x.param", "old");
    root.write("seed/full/inside", "");
    // Past a file-size limit the write fails with EFBIG (once SIGXFSZ is
    // ignored); a child process carries the limit.
    const std::string text = in_child([&] {
        // Left at its default action, SIGXFSZ would kill the child instead of letting write fail
        // with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        // A 16-byte file-size limit against 100 bytes of content makes the write fail partway.
        const rlimit limit{16, 16};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
        Dir seed = open_dir(root / "seed");
        return error_text(seed.write_file_atomic("x.param", std::string(100, 'x')));
    });
    EXPECT_EQ(text, "File too large (os error 27)");
    // A folder at the name makes the rename fail.
    Dir seed = open_dir(root / "seed");
    // The temporary file is written, but renaming it over the folder "full" fails with EISDIR and
    // the folder stays.
    EXPECT_EQ(error_text(seed.write_file_atomic("full", "text")), "Is a directory (os error 21)");
    // Neither the child's failed write nor this failed rename left a .castep-prep-tmp entry, and
    // x.param still holds its old text.
    EXPECT_EQ(listing(root / "seed"), (Names{"full", "x.param"}));
    EXPECT_EQ(read_file(root / "seed/x.param"), "old");
}

// A symlink to a folder, including one to ".", is refused with ENOTDIR, like a regular file; an
// absent name gives ENOENT. Each case is checked by full path and, for single-component names,
// relative to an open folder.
TEST(DirOpen, RefusesLinksAndNonFolders) {
    TempDir root;
    root.write("seed/file", "");
    std::filesystem::create_directory(root / "target");
    std::filesystem::create_directory_symlink("target", root / "link");
    std::filesystem::create_directory_symlink(".", root / "dot");
    const struct {
        const char* name;
        std::string error;
    } cases[] = {
        {"seed", "ok"},
        {"link", "Not a directory (os error 20)"},
        {"dot", "Not a directory (os error 20)"},
        {"seed/file", "Not a directory (os error 20)"},
        {"absent", "No such file or directory (os error 2)"},
    };
    Dir top = open_dir(root.path());
    for (const auto& c : cases) {
        auto by_path = Dir::open_no_follow(root / c.name);
        EXPECT_EQ(by_path ? "ok" : by_path.error().message(), c.error) << c.name;
        // Names containing '/' are tried only by path, because the relative open takes
        // single-component names.
        if (std::string_view(c.name).find('/') != std::string_view::npos) continue;
        auto relative = top.open_folder_no_follow(c.name);
        EXPECT_EQ(relative ? "ok" : relative.error().message(), c.error) << c.name;
    }
}

// Regular files whose names start with ".castep-prep-tmp-" are removed, whatever follows the dash.
// ".castep-prep-tmpx" lacks the dash and is kept, and a folder with the prefix is kept too.
TEST(DirTemporaryFiles, StaleOnesAreRemovedOthersKept) {
    TempDir root;
    root.write("seed/.castep-prep-tmp-123-0", "partial");
    root.write("seed/.castep-prep-tmp-x", "");
    root.write("seed/.castep-prep-tmpx", "");
    root.write("seed/seed.cell", "");
    std::filesystem::create_directory(root / "seed/.castep-prep-tmp-dir");
    Dir seed = open_dir(root / "seed");
    EXPECT_EQ(error_text(seed.remove_temporary_files()), "ok");
    EXPECT_EQ(listing(root / "seed"), (Names{".castep-prep-tmp-dir", ".castep-prep-tmpx", "seed.cell"}));
    // The same folder can be cleaned again after new leftovers appear.
    root.write("seed/.castep-prep-tmp-9-9", "");
    EXPECT_EQ(error_text(seed.remove_temporary_files()), "ok");
    EXPECT_EQ(listing(root / "seed"), (Names{".castep-prep-tmp-dir", ".castep-prep-tmpx", "seed.cell"}));
}

// entry_kind does not follow links: "good" reports SymbolicLink although its target is a file, and
// a regular file reports Other. target_reachable does follow them: it is false for a missing
// target, a self-loop, and a path that goes through a regular file.
TEST(DirEntries, KindsReachabilityAndLinks) {
    TempDir root;
    root.write("seed/file", "");
    std::filesystem::create_directory(root / "seed/folder");
    std::filesystem::create_symlink("file", root / "seed/good");
    std::filesystem::create_symlink("missing", root / "seed/dangling");
    std::filesystem::create_symlink("loop", root / "seed/loop");
    std::filesystem::create_symlink("file/below", root / "seed/through_file");
    Dir seed = open_dir(root / "seed");
    const struct {
        const char* name;
        EntryKind kind;
        bool reachable;
    } cases[] = {
        {"absent", EntryKind::None, false},      {"file", EntryKind::Other, true},
        {"folder", EntryKind::Folder, true},     {"good", EntryKind::SymbolicLink, true},
        {"dangling", EntryKind::SymbolicLink, false}, {"loop", EntryKind::SymbolicLink, false},
        {"through_file", EntryKind::SymbolicLink, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seed.entry_kind(c.name), c.kind) << c.name;
        EXPECT_EQ(seed.target_reachable(c.name), c.reachable) << c.name;
    }
    EXPECT_EQ(error_text(seed.unlink("dangling")), "ok");
    // The link target comes first and the entry name second; the absolute target is stored as
    // given.
    EXPECT_EQ(error_text(seed.symlink(root / "seed/file", "dangling")), "ok");
    EXPECT_EQ(std::filesystem::read_symlink(root / "seed/dangling"), root / "seed/file");
    // symlink does not replace an existing entry; it fails with EEXIST.
    EXPECT_EQ(error_text(seed.symlink("elsewhere", "good")), "File exists (os error 17)");
    EXPECT_EQ(error_text(seed.unlink("absent")), "No such file or directory (os error 2)");
    EXPECT_EQ(error_text(seed.create_folder("made")), "ok");
    EXPECT_EQ(seed.entry_kind("made"), EntryKind::Folder);
}

// Each of the empty name, ".", "..", a two-component path, an absolute path and a name with an
// embedded NUL is rejected with EINVAL by write_file_atomic, unlink and entry_kind, and nothing on
// disk is created or changed.
TEST(DirEntries, NamesMustBeOneComponent) {
    TempDir root;
    root.write("seed/sub/file", "");
    Dir seed = open_dir(root / "seed");
    for (std::string_view name : {std::string_view(""), std::string_view("."), std::string_view(".."),
                                  std::string_view("sub/file"), std::string_view("/tmp"), std::string_view("a\0b", 3)}) {
        const std::string shown(name);
        EXPECT_EQ(error_text(seed.write_file_atomic(name, "x")), "Invalid argument (os error 22)") << shown;
        EXPECT_EQ(error_text(seed.unlink(name)), "Invalid argument (os error 22)") << shown;
        // ASSERT stops the loop before error() is called on a result that holds a value.
        ASSERT_FALSE(seed.entry_kind(name).has_value()) << shown;
        EXPECT_EQ(seed.entry_kind(name).error().code(), EINVAL) << shown;
    }
    EXPECT_EQ(read_file(root / "seed/sub/file"), "");
    EXPECT_EQ(listing(root / "seed"), Names{"sub"});
}

// flock conflicts between separate open file descriptions, so the second handle's non-blocking
// attempt fails with EWOULDBLOCK while the first holds the lock. Destroying the first handle
// closes its descriptor and releases the lock; the unique_ptr allows that partway through the
// test.
TEST(DirLock, IsExclusiveUntilTheFolderIsClosed) {
    TempDir root;
    std::filesystem::create_directory(root / "seed");
    auto first = std::make_unique<Dir>(open_dir(root / "seed"));
    Dir second = open_dir(root / "seed");
    EXPECT_EQ(error_text(first->lock()), "ok");
    EXPECT_NE(::flock(second.fd(), LOCK_EX | LOCK_NB), 0);
    // errno is read right after flock, before any other call can change it.
    EXPECT_EQ(errno, EWOULDBLOCK);
    first.reset();
    EXPECT_EQ(error_text(second.lock()), "ok");
}

}  // namespace
