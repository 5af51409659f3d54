#include "seeding/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <new>

#include "support/number_text.hpp"
#include "support/text.hpp"

namespace seeding::fs {

namespace {

IoError last_error() { return IoError::from_errno(errno); }

// Closes the descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

std::expected<void, IoError> write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (n == 0) return std::unexpected(IoError::write_zero());
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace

std::expected<std::size_t, IoError> read_some(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::unexpected(last_error());
    }
}

namespace {

// Opens `path` for reading and fills `st` from the open descriptor. Only
// regular files and folders are accepted. The file is opened non-blocking so
// that a FIFO cannot wait for a writer; the flag is left set, since it has no
// effect on reading regular files or folders.
std::expected<int, IoError> open_checked(const Path& path, struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(last_error());
    if (::fstat(fd, &st) != 0) {
        const IoError error = last_error();
        ::close(fd);
        return std::unexpected(error);
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::unexpected(IoError::not_regular_file());
    }
    return fd;
}

IoError too_large() {
    std::string text = "the file is larger than ";
    support::append_unsigned(text, max_file_size_to_read / (1024 * 1024));
    text += " MiB, the most that is read";
    return IoError::custom(std::move(text));
}

}  // namespace

std::expected<int, IoError> open_for_reading(const Path& path) {
    struct stat st {};
    return open_checked(path, st);
}

std::expected<std::string, IoError> read_to_string(const Path& path) {
    struct stat st {};
    auto opened = open_checked(path, st);
    if (!opened) return std::unexpected(std::move(opened.error()));
    Fd fd(*opened);
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > max_file_size_to_read) {
        return std::unexpected(too_large());
    }
    try {
        std::string text;
        if (S_ISREG(st.st_mode) && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        for (;;) {
            auto n = read_some(fd.get(), buffer, sizeof buffer);
            if (!n) return std::unexpected(std::move(n.error()));
            if (*n == 0) break;
            // A file that grows while it is read is held to the same limit.
            if (text.size() + *n > max_file_size_to_read) return std::unexpected(too_large());
            text.append(buffer, *n);
        }
        if (!support::is_valid_utf8(text)) return std::unexpected(IoError::invalid_utf8());
        return text;
    } catch (const std::bad_alloc&) {
        return std::unexpected(IoError::from_errno(ENOMEM));
    }
}

std::expected<void, IoError> write_file(const Path& path, std::string_view content) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return std::unexpected(last_error());
    return write_all(fd.get(), content);
}

std::expected<void, IoError> metadata(const Path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(last_error());
    return {};
}

bool is_symlink(const Path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::expected<void, IoError> create_dir(const Path& path) {
    if (::mkdir(path.c_str(), 0777) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, IoError> symlink(const Path& target, const Path& link) {
    if (::symlink(target.c_str(), link.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, IoError> copy_file(const Path& from, const Path& to) {
    auto opened = open_for_reading(from);
    if (!opened) return std::unexpected(std::move(opened.error()));
    Fd in(*opened);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return std::unexpected(last_error());
    if (!S_ISREG(st.st_mode)) return std::unexpected(IoError::not_regular_file());
    // Copying a file onto itself would truncate it before reading it.
    struct stat dst {};
    if (::stat(to.c_str(), &dst) == 0 && dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) return {};
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777));
    if (out.get() < 0) return std::unexpected(last_error());
    char buffer[65536];
    for (;;) {
        auto n = read_some(in.get(), buffer, sizeof buffer);
        if (!n) return std::unexpected(std::move(n.error()));
        if (*n == 0) break;
        if (auto written = write_all(out.get(), std::string_view(buffer, *n)); !written) return written;
    }
    if (::fchmod(out.get(), st.st_mode & 07777) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<std::vector<std::string>, IoError> list_dir(const Path& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return std::unexpected(last_error());
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            const int code = errno;
            ::closedir(dir);
            if (code != 0) return std::unexpected(IoError::from_errno(code));
            return names;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
}

std::expected<Path, IoError> current_dir() {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return Path(buffer);
        }
        if (errno != ERANGE) return std::unexpected(last_error());
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace seeding::fs
