/*
 * Asks the system about one entry of an open folder and reads regular files. Every name is first
 * checked by EntryName, so it stays a single component of that folder. entry_state and hard_link
 * work on the name without following a link. read_entry and read_file both open the file and hand
 * the descriptor to read_open_file, which checks the kind and the size before reading and closes
 * the descriptor on every return.
 */
#include "support/file_state.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/file_entry.hpp"

namespace support::fs {

using detail::EntryName;

std::expected<EntryState, Error> entry_state(const Dir& dir, std::string_view name) {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(entry.error());
    struct stat st {};
    if (::fstatat(dir.fd(), entry->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // A missing entry is not an error: it gives the default state, kind None and size 0.
        if (errno == ENOENT) return EntryState{};
        return std::unexpected(Error::from_os(errno));
    }
    EntryState state;
    state.kind = detail::kind_of_mode(st.st_mode);
    state.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2000000005.
    state.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return state;
}

namespace {

// Reads the regular file open at `fd`, which it closes.
std::expected<std::string, Error> read_open_file(int fd, std::uint64_t max_size) {
    // Every return goes through finish, so the descriptor is closed once, whatever the outcome.
    const auto finish = [fd](std::expected<std::string, Error> result) {
        ::close(fd);
        return result;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return finish(std::unexpected(Error::from_os(errno)));
    if (!S_ISREG(st.st_mode)) {
        Error error;
        error.what = "not a regular file";
        return finish(std::unexpected(std::move(error)));
    }
    // Checked against the size at open, before any byte is read. A size equal to max_size passes.
    if (static_cast<std::uint64_t>(st.st_size) > max_size) return finish(std::unexpected(Error::from_os(EFBIG)));
    // The size the file has when it is opened is what is read: a file
    // changed meanwhile is read as far as that size, and whoever compares
    // the bytes sees a difference.
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A read cut short by a signal is tried again.
            if (errno == EINTR) continue;
            return finish(std::unexpected(Error::from_os(errno)));
        }
        // The file shrank while it was read. The loop stops, and the resize below drops the tail
        // that was never filled.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return finish(std::move(bytes));
}

}  // namespace

std::expected<std::string, Error> read_entry(const Dir& dir, std::string_view name, std::uint64_t max_size) {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(entry.error());
    // Non-blocking, so that a FIFO put at the name cannot make the open wait.
    const int fd = ::openat(dir.fd(), entry->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::unexpected(Error::from_os(errno));
    return read_open_file(fd, max_size);
}

std::expected<std::string, Error> read_file(const Path& path, std::uint64_t max_size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(Error::from_os(errno));
    return read_open_file(fd, max_size);
}

std::expected<void, Error> hard_link(const Dir& from, std::string_view name, const Dir& to, std::string_view to_name) {
    auto a = EntryName::make(name);
    if (!a) return std::unexpected(a.error());
    auto b = EntryName::make(to_name);
    if (!b) return std::unexpected(b.error());
    if (::linkat(from.fd(), a->c_str(), to.fd(), b->c_str(), 0) != 0) return std::unexpected(Error::from_os(errno));
    return {};
}

}  // namespace support::fs
