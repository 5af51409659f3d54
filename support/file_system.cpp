/*
 * Carries out the program's POSIX file work: reading whole files with a size limit and a UTF-8
 * check, listing folders, and the Dir class. Dir owns one open folder descriptor and makes every
 * change relative to it. Each Dir method that takes a name passes it through EntryName, or through
 * InnerPath for "folder/name", so every name is a single component; most opens and stats there
 * also refuse to follow a symbolic link. System failures become Errors carrying errno, and this
 * file's own checks become Errors with text only. Dir holds its descriptor alone: a move hands it
 * over, and the destructor closes it.
 */
#include "support/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>

#include "support/file_entry.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"

namespace support::fs {

using detail::EntryName;
using detail::kind_of_mode;

namespace {

// Reads errno at once, so it must be called before any other call that may change errno, such as
// close.
Error last_error() { return Error::from_os(errno); }

// An Error with a text and no error number, so message() adds no system text.
Error custom(std::string what) {
    Error error;
    error.what = std::move(what);
    return error;
}

// Closes the descriptor when it goes out of scope.
class Fd {
public:
    // A negative descriptor may be held; it is never closed.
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

// Loops because write may take fewer bytes than asked. Each pass drops what was written, and a
// signal only makes it retry.
std::expected<void, Error> write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        // A regular file that takes no byte of a write is broken.
        if (n == 0) return std::unexpected(Error::from_os(EIO));
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Writes `content` to the new file `path` relative to `dir_fd`, removing the
// file again if the writing fails.
std::expected<void, Error> write_new_at(int dir_fd, const char* path, std::string_view content) {
    // O_EXCL makes the call fail with EEXIST rather than replace an existing entry, and O_NOFOLLOW
    // refuses a link at the name. The 0666 mode is narrowed by the process umask.
    const int fd = ::openat(dir_fd, path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(last_error());
    const auto fail = [&](Error error) -> std::expected<void, Error> {
        ::unlinkat(dir_fd, path, 0);
        return std::unexpected(std::move(error));
    };
    if (auto written = write_all(fd, content); !written) {
        ::close(fd);
        return fail(std::move(written.error()));
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0 && errno != EINTR) return fail(last_error());
    return {};
}

}  // namespace

// The error text read_to_string gives for content that fails is_valid_utf8.
Error invalid_utf8() { return custom("stream did not contain valid UTF-8"); }

// Returns 0 at the end of the file. A read interrupted by a signal is retried, and any other
// failure is returned with its errno.
std::expected<std::size_t, Error> read_some(int fd, char* buffer, std::size_t size) {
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
std::expected<int, Error> open_checked(const Path& path, struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(last_error());
    // The stat comes from the open descriptor, so it describes the very file that will be read,
    // whatever the name points to later.
    if (::fstat(fd, &st) != 0) {
        Error error = last_error();
        ::close(fd);
        return std::unexpected(std::move(error));
    }
    // Anything else, such as a device or a socket, is closed again and refused with a text only.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::unexpected(custom("not a regular file"));
    }
    return fd;
}

Error too_large(std::uint64_t max_size) {
    std::string text = "the file is larger than ";
    constexpr std::uint64_t mib = 1024 * 1024;
    // Whole mebibytes are shown as such: 8388608 gives "8 MiB" and 1000 gives "1000 bytes". A
    // limit of 0 falls to the byte form, "0 bytes".
    if (max_size % mib == 0 && max_size != 0) {
        append_unsigned(text, max_size / mib);
        text += " MiB";
    } else {
        append_unsigned(text, max_size);
        text += max_size == 1 ? " byte" : " bytes";
    }
    text += ", the most that is read";
    return custom(std::move(text));
}

}  // namespace

// The caller gets an open descriptor it must close; the stat result is thrown away.
std::expected<int, Error> open_for_reading(const Path& path) {
    struct stat st {};
    return open_checked(path, st);
}

std::expected<std::string, Error> read_to_string(const Path& path, std::uint64_t max_size, ListedKind listed) {
    // When the listing already said regular file, the fstat is skipped. The made-up mode below
    // lets the later checks treat the file as regular with size 0, so the limit is then kept only
    // inside the loop.
    const bool known_regular = listed == ListedKind::RegularFile;
    struct stat st {};
    int opened_fd = -1;
    if (known_regular) {
        // Non-blocking, so that a FIFO put in the file's place since the
        // listing cannot make the read wait.
        opened_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (opened_fd < 0) return std::unexpected(last_error());
        st.st_mode = S_IFREG;
        st.st_size = 0;
    } else {
        auto opened = open_checked(path, st);
        if (!opened) return std::unexpected(std::move(opened.error()));
        opened_fd = *opened;
    }
    Fd fd(opened_fd);
    // Refuses before reading when the size at open already passes the limit.
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > max_size) {
        return std::unexpected(too_large(max_size));
    }
    std::string text;
    // Reserving the known size avoids growing the string again and again while appending.
    if (S_ISREG(st.st_mode) && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        auto n = read_some(fd.get(), buffer, sizeof buffer);
        if (!n) return std::unexpected(std::move(n.error()));
        if (*n == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (text.size() + *n > max_size) return std::unexpected(too_large(max_size));
        text.append(buffer, *n);
        // A regular file ends where a read comes back short.
        if (known_regular && *n < sizeof buffer) break;
    }
    // Checked once on the whole text, since one character may be split across two blocks.
    if (!is_valid_utf8(text)) return std::unexpected(invalid_utf8());
    return text;
}

std::expected<std::vector<ListedEntry>, Error> list_entries(const Path& path) {
    // Closed on every way out, a failed allocation included.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) return std::unexpected(last_error());
    std::vector<ListedEntry> entries;
    for (;;) {
        // errno is cleared first because readdir returns null both at the end and on failure; only
        // a set errno tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            const int code = errno;
            if (code != 0) return std::unexpected(Error::from_os(code));
            return entries;
        }
        const std::string_view name(entry->d_name);
        // The folder itself and its parent are left out of the list.
        if (name == "." || name == "..") continue;
        ListedKind kind = ListedKind::Unknown;
        // DT_UNKNOWN comes from file systems that do not fill d_type. Devices, FIFOs and sockets
        // all become Other.
        switch (entry->d_type) {
            case DT_REG: kind = ListedKind::RegularFile; break;
            case DT_DIR: kind = ListedKind::Folder; break;
            case DT_LNK: kind = ListedKind::SymbolicLink; break;
            case DT_UNKNOWN: kind = ListedKind::Unknown; break;
            default: kind = ListedKind::Other; break;
        }
        entries.push_back({std::string(name), kind});
    }
}

std::expected<Path, Error> current_dir() {
    // Starts at PATH_MAX and doubles the buffer on each ERANGE until the working folder's path
    // fits; any other failure is returned.
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            // Cut back to the text before the NUL that getcwd wrote.
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return Path(buffer);
        }
        if (errno != ERANGE) return std::unexpected(last_error());
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// "folder/name" with a terminating NUL, both parts checked to be single
// path components.
class InnerPath {
public:
    static std::expected<InnerPath, Error> make(std::string_view folder, std::string_view name) {
        auto folder_entry = EntryName::make(folder);
        if (!folder_entry) return std::unexpected(std::move(folder_entry.error()));
        auto name_entry = EntryName::make(name);
        if (!name_entry) return std::unexpected(std::move(name_entry.error()));
        InnerPath path;
        char* end = std::copy(folder.begin(), folder.end(), path.text_);
        *end++ = '/';
        end = std::copy(name.begin(), name.end(), end);
        *end = '\0';
        return path;
    }
    [[nodiscard]] const char* c_str() const { return text_; }

private:
    InnerPath() = default;
    // NAME_MAX bytes for each part, plus one for the slash and one for the NUL.
    char text_[2 * NAME_MAX + 2];
};

// A target text for symlinkat, with its terminating NUL.
std::expected<std::string, Error> link_text(std::string_view target) {
    // An empty target or one with a NUL inside is refused with EINVAL. A target of PATH_MAX bytes
    // or more is refused with ENAMETOOLONG, so the text and its NUL fit in PATH_MAX.
    if (target.empty() || target.find('\0') != std::string_view::npos) return std::unexpected(Error::from_os(EINVAL));
    if (target.size() >= PATH_MAX) return std::unexpected(Error::from_os(ENAMETOOLONG));
    return std::string(target);
}

// The names in the open folder `fd`, read from its start.
std::expected<std::vector<std::string>, Error> names_at(int fd) {
    // Rewinds first, so each call lists the whole folder even after an earlier read moved the
    // offset.
    if (::lseek(fd, 0, SEEK_SET) != 0) return std::unexpected(last_error());
    std::vector<std::string> names;
    alignas(dirent64) char buffer[16384];
    for (;;) {
        // getdents64 is a Linux call that fills the buffer with whole records; 0 means the end of
        // the folder.
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (n == 0) return names;
        for (ssize_t pos = 0; pos < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + pos);
            // Each record gives its own length, which is how the next record is found.
            pos += entry->d_reclen;
            const std::string_view name(entry->d_name);
            if (name != "." && name != "..") names.emplace_back(name);
        }
    }
}


}  // namespace

std::expected<Dir, Error> Dir::open_no_follow(const Path& path) {
    // With O_DIRECTORY and O_NOFOLLOW, a link or a non-folder at the last component is refused;
    // links earlier in the path are still followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_error());
    return Dir(fd);
}

std::expected<Dir, Error> Dir::open_folder_no_follow(std::string_view name) const {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // Opened relative to this folder's descriptor, so the name is looked up inside this folder.
    const int fd = ::openat(fd_, entry->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_error());
    return Dir(fd);
}

// The source is left holding -1, so its destructor closes nothing.
Dir::Dir(Dir&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Dir& Dir::operator=(Dir&& other) noexcept {
    if (this != &other) {
        // Closes the descriptor already held before taking over the other one.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Dir::~Dir() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<void, Error> Dir::lock() {
    // Takes an exclusive flock on the folder. It waits until no other holder has the lock, retries
    // after a signal, and keeps the lock while the descriptor stays open.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) return std::unexpected(last_error());
    }
    return {};
}

std::expected<std::vector<std::string>, Error> Dir::names() const { return names_at(fd_); }

std::expected<EntryKind, Error> Dir::entry_kind(std::string_view name) const {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    struct stat st {};
    if (::fstatat(fd_, entry->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // A missing entry is reported as kind None rather than as an error.
        if (errno == ENOENT) return EntryKind::None;
        return std::unexpected(last_error());
    }
    return kind_of_mode(st.st_mode);
}

std::expected<std::string, Error> Dir::read_link(std::string_view name) const {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    char buffer[PATH_MAX];
    // readlinkat writes no NUL, so the returned count gives the length of the text.
    const ssize_t n = ::readlinkat(fd_, entry->c_str(), buffer, sizeof buffer);
    if (n < 0) return std::unexpected(last_error());
    // A text that fills the buffer may have been cut.
    if (static_cast<std::size_t>(n) == sizeof buffer) return std::unexpected(Error::from_os(ENAMETOOLONG));
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::expected<void, Error> Dir::symlink(std::string_view target, std::string_view name) {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    auto text = link_text(target);
    if (!text) return std::unexpected(std::move(text.error()));
    // symlinkat stores the target text as given; no entry needs to exist there.
    if (::symlinkat(text->c_str(), fd_, entry->c_str()) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, Error> Dir::unlink(std::string_view name) {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // Flag 0 removes files and links only; a folder is refused.
    if (::unlinkat(fd_, entry->c_str(), 0) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, Error> Dir::remove_folder(std::string_view name) {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (::unlinkat(fd_, entry->c_str(), AT_REMOVEDIR) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, Error> Dir::create_folder(std::string_view name, unsigned mode) {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // The mode is narrowed by the umask, as mkdir does.
    if (::mkdirat(fd_, entry->c_str(), static_cast<mode_t>(mode)) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<unsigned, Error> Dir::mode() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::unexpected(last_error());
    // Keeps the permission bits and the set-user-ID, set-group-ID and sticky bits, and drops the
    // file-type bits.
    return static_cast<unsigned>(st.st_mode & 07777);
}

std::expected<void, Error> Dir::write_new_file(std::string_view name, std::string_view content) {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    return write_new_at(fd_, entry->c_str(), content);
}

std::expected<void, Error> Dir::write_new_file_in(std::string_view folder, std::string_view name,
                                                  std::string_view content) {
    // Both parts are checked as single components, so the path has exactly one slash, between the
    // folder and the name.
    auto path = InnerPath::make(folder, name);
    if (!path) return std::unexpected(std::move(path.error()));
    return write_new_at(fd_, path->c_str(), content);
}

std::expected<void, Error> Dir::symlink_in(std::string_view folder, std::string_view target, std::string_view name) {
    auto path = InnerPath::make(folder, name);
    if (!path) return std::unexpected(std::move(path.error()));
    auto text = link_text(target);
    if (!text) return std::unexpected(std::move(text.error()));
    // The link is made in `folder`, looked up relative to this folder's descriptor.
    if (::symlinkat(text->c_str(), fd_, path->c_str()) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, Error> Dir::rename_entry(std::string_view name, const Dir& to, std::string_view to_name) {
    auto from_entry = EntryName::make(name);
    if (!from_entry) return std::unexpected(std::move(from_entry.error()));
    auto to_entry = EntryName::make(to_name);
    if (!to_entry) return std::unexpected(std::move(to_entry.error()));
    // Each name is looked up against its own folder's descriptor, so an entry can move between two
    // open folders. renameat replaces an existing target, as rename does.
    if (::renameat(fd_, from_entry->c_str(), to.fd_, to_entry->c_str()) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, Error> Dir::remove_tree(std::string_view name, unsigned depth, std::string_view last) {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // Anything but a folder goes at once; a folder is refused by unlinkat
    // with EISDIR, and then emptied first.
    if (::unlinkat(fd_, entry->c_str(), 0) == 0 || errno == ENOENT) return {};
    const int refused = errno;
    // Linux refuses a folder with EISDIR, and POSIX allows EPERM for the same case. Both lead on
    // to emptying the folder; any other error is returned.
    if (refused != EISDIR && refused != EPERM) return std::unexpected(last_error());
    auto folder = open_folder_no_follow(name);
    if (!folder) {
        // A folder that is gone meanwhile counts as removed.
        if (folder.error().os_error == ENOENT) return {};
        // Not a folder after all: the first refusal is the one to report.
        if (folder.error().os_error == ENOTDIR) return std::unexpected(Error::from_os(refused));
        return std::unexpected(std::move(folder.error()));
    }
    auto inside = folder->names();
    if (!inside) return std::unexpected(std::move(inside.error()));
    for (const auto& inner : *inside) {
        // The entry named `last` is skipped here and removed only after all the others.
        if (inner == last) continue;
        // ENOENT means the entry is gone already, which counts as done.
        if (::unlinkat(folder->fd_, inner.c_str(), 0) == 0 || errno == ENOENT) continue;
        if (errno != EISDIR && errno != EPERM) return std::unexpected(last_error());
        // At depth 0 a subfolder is not entered, and the whole removal stops with ENOTEMPTY. With
        // depth 1 on a, the file a/b/f goes, but a folder a/b/c stops the removal.
        if (depth == 0) return std::unexpected(Error::from_os(ENOTEMPTY));
        // These inner calls pass no `last` argument.
        if (auto removed = folder->remove_tree(inner, depth - 1); !removed) return removed;
    }
    if (!last.empty()) {
        // `last` is removed with depth 0, so if it is a folder, only a folder holding no
        // subfolders can go.
        if (auto removed = folder->remove_tree(last, 0); !removed) return removed;
    }
    // With every entry gone, the folder itself is removed. A folder that is already missing is not
    // an error.
    if (::unlinkat(fd_, entry->c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return std::unexpected(last_error());
    return {};
}

}  // namespace support::fs
