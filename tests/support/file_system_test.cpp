/*
 * Tests file access in support::fs. read_to_string has a size limit and refuses files that are not
 * regular or not UTF-8. Dir is a handle on an open folder that makes, reads and removes files,
 * links and folders by one-component names, without following links. The helpers make sparse
 * files, run code in a forked child so resource limits stay there, and reduce results to messages,
 * so most checks compare system error text such as "File exists". Dir::lock is checked against
 * flock on a second handle to the same folder.
 */
#include "support/file_system.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

namespace fs = support::fs;
using test_support::TempDir;

// A file of `size` bytes that takes no disk space, with `head` at its start.
void make_sparse(const std::filesystem::path& path, std::uint64_t size, std::string_view head = {}) {
    // Only `head` is written. ftruncate then extends the file to `size` with a hole that reads as
    // zeros, so even 4 GiB uses almost no disk.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

// Runs `body` in a forked child and returns the text it produced, so that
// limits set in the child (address space, file size) do not touch the tests.
std::string in_child(const std::function<std::string()>& body) {
    // The pipe carries the child's text back to the parent.
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    // The child writes its text in one write and ends with _exit, so the test framework's teardown
    // never runs in it. A short write gives status 1.
    if (pid == 0) {
        ::close(pipe_fds[0]);
        const std::string text = body();
        const ssize_t written = ::write(pipe_fds[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    // Reads until end of file, which comes once the child's write end closes when it exits.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A crash or a nonzero exit is appended to the text, so the caller's comparison fails.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " [child did not exit cleanly]";
    return text;
}

std::string message_of(const std::expected<std::string, support::Error>& result) {
    // A success becomes a byte count, so sizes and errors can be compared as one string.
    return result ? "read " + std::to_string(result->size()) + " bytes" : result.error().message();
}

TEST(ReadToString, FileAboveTheLimitIsRefusedBeforeReading) {
    TempDir dir;
    constexpr std::uint64_t mib = 1024 * 1024;
    // Bytes that are not UTF-8 would fail a read; the size is refused first.
    make_sparse(dir / "big.cell", mib + 1, "\xff");
    EXPECT_EQ(message_of(fs::read_to_string(dir / "big.cell", mib)), "the file is larger than 1 MiB, the most that is read");
    // 4 GiB is beyond any 32-bit size.
    make_sparse(dir / "huge.cell", 4ULL << 30);
    EXPECT_EQ(message_of(fs::read_to_string(dir / "huge.cell", mib)), "the file is larger than 1 MiB, the most that is read");
    // A file of exactly the limit is read, whether or not its kind is known.
    make_sparse(dir / "full.cell", mib);
    // The limit is inclusive: exactly 1 MiB is read.
    EXPECT_EQ(message_of(fs::read_to_string(dir / "full.cell", mib)), "read 1048576 bytes");
    EXPECT_EQ(message_of(fs::read_to_string(dir / "full.cell", mib, fs::ListedKind::RegularFile)), "read 1048576 bytes");
    // Known to be regular: the limit holds for the bytes read.
    dir.write("small.cell", "0123456789");
    // When the kind is known, the limit is checked against the bytes read: 10 bytes fail a limit
    // of 9 and pass a limit of 10.
    EXPECT_EQ(message_of(fs::read_to_string(dir / "small.cell", 9, fs::ListedKind::RegularFile)), "the file is larger than 9 bytes, the most that is read");
    EXPECT_EQ(message_of(fs::read_to_string(dir / "small.cell", 10, fs::ListedKind::RegularFile)), "read 10 bytes");
}

TEST(ReadToString, WhatIsNotARegularUtf8FileIsRefused) {
    TempDir dir;
    dir.write("latin1.cell", "caf\xe9\n");
    ASSERT_EQ(::mkfifo((dir / "pipe.cell").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "folder.cell");
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"latin1.cell", "stream did not contain valid UTF-8"},
        {"pipe.cell", "not a regular file"},
        {"folder.cell", "Is a directory"},
        {"absent.cell", "No such file or directory"},
    };
    // A FIFO is refused as not regular, while a folder and a missing file give the system's error
    // text.
    for (const auto& c : cases) EXPECT_EQ(message_of(fs::read_to_string(dir / c.name, 1024)), c.message) << c.name;
    // /dev/zero never ends, but it is refused as a device before any read.
    EXPECT_EQ(message_of(fs::read_to_string("/dev/zero", 1024)), "not a regular file");
}

using fs::Dir;
using fs::EntryKind;
using test_support::listing;
using test_support::read_file;
using Names = std::vector<std::string>;

std::string error_text(const std::expected<void, support::Error>& result) {
    return result ? "ok" : result.error().message();
}

// Throws instead of asserting, so it works inside a lambda that returns a string.
Dir open_dir(const std::filesystem::path& path) {
    auto dir = Dir::open_no_follow(path);
    if (!dir) throw std::runtime_error(dir.error().message());
    return std::move(*dir);
}

TEST(DirWrite, NewFilesOnlyNeverThroughALink) {
    TempDir root;
    root.write("outside.txt", "outside");
    root.write("seed/old.cell", "old");
    std::filesystem::create_symlink("../outside.txt", root / "seed/link.cell");
    std::filesystem::create_symlink("../missing.txt", root / "seed/dangling.cell");
    Dir seed = open_dir(root / "seed");
    // With umask 022 the new file's mode, checked below, is 0644. The old mask is restored right
    // after.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(error_text(seed.write_new_file("new.param", "new")), "ok");
    ::umask(mask);
    // An existing file, a link to a file and a dangling link all give "File exists". Nothing is
    // written through a link, and a dangling link's target is never created.
    for (const char* name : {"old.cell", "link.cell", "dangling.cell"}) {
        EXPECT_EQ(error_text(seed.write_new_file(name, "x")), "File exists") << name;
    }
    EXPECT_EQ(read_file(root / "outside.txt"), "outside");
    EXPECT_FALSE(std::filesystem::exists(root / "missing.txt"));
    EXPECT_EQ(read_file(root / "seed/old.cell"), "old");
    EXPECT_EQ(read_file(root / "seed/new.param"), "new");
    struct stat st {};
    ASSERT_EQ(::lstat((root / "seed/new.param").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644U);

    // The same inside a folder of the folder.
    Dir top = open_dir(root.path());
    // write_new_file_in creates the file inside a subfolder under the same rules.
    EXPECT_EQ(error_text(top.write_new_file_in("seed", "inner.cell", "inner")), "ok");
    EXPECT_EQ(error_text(top.write_new_file_in("seed", "link.cell", "x")), "File exists");
    EXPECT_EQ(read_file(root / "seed/inner.cell"), "inner");
}

TEST(DirWrite, AFailedWriteLeavesNoFile) {
    TempDir root;
    std::filesystem::create_directory(root / "seed");
    // Past a file-size limit the write fails with EFBIG (once SIGXFSZ is
    // ignored); a child process carries the limit.
    const std::string text = in_child([&] {
        // With SIGXFSZ ignored, a write past the limit returns EFBIG instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits of 16 bytes, against writes of 100 bytes.
        const rlimit limit{16, 16};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
        Dir seed = open_dir(root / "seed");
        Dir top = open_dir(root.path());
        return error_text(seed.write_new_file("x.param", std::string(100, 'x'))) + ", " +
               error_text(top.write_new_file_in("seed", "y.param", std::string(100, 'y')));
    });
    EXPECT_EQ(text, "File too large, File too large");
    // Both partly written files are gone, so the folder is empty.
    EXPECT_EQ(listing(root / "seed"), Names{});
}

TEST(DirOpen, RefusesLinksAndNonFolders) {
    TempDir root;
    root.write("seed/file", "");
    std::filesystem::create_directory(root / "target");
    std::filesystem::create_directory_symlink("target", root / "link");
    // Even a link to "." is refused as a link.
    std::filesystem::create_directory_symlink(".", root / "dot");
    const struct {
        const char* name;
        std::string error;
    } cases[] = {
        {"seed", "ok"},
        {"link", "Not a directory"},
        {"dot", "Not a directory"},
        {"seed/file", "Not a directory"},
        {"absent", "No such file or directory"},
    };
    Dir top = open_dir(root.path());
    for (const auto& c : cases) {
        auto by_path = Dir::open_no_follow(root / c.name);
        EXPECT_EQ(by_path ? "ok" : by_path.error().message(), c.error) << c.name;
        // Relative opens take one name only, so "seed/file" is checked by path alone.
        if (std::string_view(c.name).find('/') != std::string_view::npos) continue;
        auto relative = top.open_folder_no_follow(c.name);
        EXPECT_EQ(relative ? "ok" : relative.error().message(), c.error) << c.name;
    }
}

TEST(DirEntries, KindsAndLinks) {
    TempDir root;
    root.write("seed/file", "");
    std::filesystem::create_directory(root / "seed/folder");
    std::filesystem::create_symlink("file", root / "seed/good");
    std::filesystem::create_symlink("../../missing", root / "seed/dangling");
    ASSERT_EQ(::mkfifo((root / "seed/fifo").c_str(), 0644), 0);
    Dir seed = open_dir(root / "seed");
    const struct {
        const char* name;
        EntryKind kind;
    } cases[] = {
        {"absent", EntryKind::None},        {"file", EntryKind::RegularFile},
        {"folder", EntryKind::Folder},      {"good", EntryKind::SymbolicLink},
        {"dangling", EntryKind::SymbolicLink}, {"fifo", EntryKind::Fifo},
    };
    // Links are reported as links whether or not their target exists.
    for (const auto& c : cases) EXPECT_EQ(seed.entry_kind(c.name), c.kind) << c.name;
    Dir dev = open_dir("/dev");
    EXPECT_EQ(dev.entry_kind("null"), EntryKind::Device);

    // A link's text is read as it was written, never followed.
    EXPECT_EQ(seed.read_link("dangling"), "../../missing");
    // read_link on something that is not a link fails with EINVAL.
    EXPECT_EQ(seed.read_link("file").error().os_error, EINVAL);
    EXPECT_EQ(error_text(seed.unlink("dangling")), "ok");
    // The link's text is stored as given, even though its target does not exist.
    EXPECT_EQ(error_text(seed.symlink("../x/Na_00PBE.usp", "dangling")), "ok");
    EXPECT_EQ(std::filesystem::read_symlink(root / "seed/dangling"), "../x/Na_00PBE.usp");
    EXPECT_EQ(error_text(seed.symlink("elsewhere", "good")), "File exists");
    // An empty link target is refused.
    EXPECT_EQ(error_text(seed.symlink("", "empty")), "Invalid argument");
    EXPECT_EQ(error_text(seed.unlink("absent")), "No such file or directory");
    EXPECT_EQ(error_text(seed.create_folder("made")), "ok");
    EXPECT_EQ(seed.entry_kind("made"), EntryKind::Folder);
    EXPECT_EQ(error_text(seed.remove_folder("made")), "ok");
    // "folder/.." is not a single component, so it is refused before any removal.
    EXPECT_EQ(error_text(seed.remove_folder("folder/..")), "Invalid argument");
    // symlink_in makes the link inside the subfolder "folder".
    EXPECT_EQ(error_text(seed.symlink_in("folder", "../file", "inner")), "ok");
    EXPECT_EQ(seed.open_folder_no_follow("folder")->read_link("inner"), "../file");
    auto names = seed.names();
    ASSERT_TRUE(names.has_value());
    std::sort(names->begin(), names->end());
    // Listings leave out . and .., come in no fixed order, and do not include "made", which was
    // removed, or "inner", which lives in "folder".
    EXPECT_EQ(*names, (Names{"dangling", "fifo", "file", "folder", "good"}));
}

TEST(DirEntries, RemoveTreeGoesNoDeeperThanAskedAndFollowsNoLink) {
    TempDir root;
    root.write("outside/keep.txt", "keep");
    root.write("top/mark", "");
    root.write("top/a", "");
    root.write("top/sub/b", "");
    std::filesystem::create_directory_symlink("../../outside", root / "top/sub/out");
    root.write("deep/sub/subsub/c", "");
    root.write("deep/mark", "");
    Dir dir = open_dir(root.path());
    // Depth 1 allows one level of subfolders, which top/sub needs. "mark" is removed last, and the
    // link inside sub goes as a link.
    EXPECT_EQ(error_text(dir.remove_tree("top", 1, "mark")), "ok");
    EXPECT_FALSE(std::filesystem::exists(root / "top"));
    EXPECT_EQ(read_file(root / "outside/keep.txt"), "keep");
    // Too deep: what is deeper stays, and so does the entry kept for last.
    EXPECT_EQ(error_text(dir.remove_tree("deep", 1, "mark")), "Directory not empty");
    EXPECT_TRUE(std::filesystem::exists(root / "deep/sub/subsub/c"));
    EXPECT_TRUE(std::filesystem::exists(root / "deep/mark"));
    // A link to a folder goes as a link; nothing at all is no failure.
    std::filesystem::create_symlink("outside", root / "link");
    // The link is removed as a link, and a missing name counts as removed.
    EXPECT_EQ(error_text(dir.remove_tree("link", 1)), "ok");
    EXPECT_EQ(error_text(dir.remove_tree("absent", 1)), "ok");
    EXPECT_EQ(read_file(root / "outside/keep.txt"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(root / "link"));
}

TEST(DirEntries, NamesMustBeOneComponent) {
    TempDir root;
    root.write("seed/sub/file", "");
    Dir seed = open_dir(root / "seed");
    // The refused names are empty, ".", "..", names with a slash, an absolute path, and an
    // embedded NUL, which the three-character string_view keeps.
    for (std::string_view name : {std::string_view(""), std::string_view("."), std::string_view(".."),
                                  std::string_view("sub/file"), std::string_view("/tmp"), std::string_view("a\0b", 3)}) {
        const std::string shown(name);
        EXPECT_EQ(error_text(seed.write_new_file(name, "x")), "Invalid argument") << shown;
        EXPECT_EQ(error_text(seed.unlink(name)), "Invalid argument") << shown;
        EXPECT_EQ(error_text(seed.remove_tree(name, 1)), "Invalid argument") << shown;
        // entry_kind fails with EINVAL for these names instead of reporting None.
        ASSERT_FALSE(seed.entry_kind(name).has_value()) << shown;
        EXPECT_EQ(seed.entry_kind(name).error().os_error, EINVAL) << shown;
    }
    EXPECT_EQ(read_file(root / "seed/sub/file"), "");
    // None of the refused calls created or removed anything.
    EXPECT_EQ(listing(root / "seed"), Names{"sub"});
}

TEST(DirLock, IsExclusiveUntilTheFolderIsClosed) {
    TempDir root;
    std::filesystem::create_directory(root / "seed");
    // Held in a unique_ptr so the first handle can be closed partway through by reset().
    auto first = std::make_unique<Dir>(open_dir(root / "seed"));
    Dir second = open_dir(root / "seed");
    EXPECT_EQ(error_text(first->lock()), "ok");
    // Both handles are separate opens of the folder, so a non-blocking flock from the second fails
    // with EWOULDBLOCK while the first holds the lock.
    EXPECT_NE(::flock(second.fd(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    // Destroying the first Dir closes its descriptor and releases the lock.
    first.reset();
    EXPECT_EQ(error_text(second.lock()), "ok");
}

}  // namespace
