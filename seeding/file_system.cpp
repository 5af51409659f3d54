/*
 * POSIX file operations that report failures as IoError values inside std::expected instead of
 * through errno. Free functions read a whole file, bounded by max_file_size_to_read and checked to
 * be UTF-8, and also copy files, list a folder and give the working folder. Dir owns one folder
 * descriptor and does all of its work through the *at calls, on names checked by EntryName or
 * InnerPath to be single path components, so a name cannot reach outside that folder. File writes
 * go through temporary files named prefix, process id and counter, then renamed into place;
 * remove_temporary_files and temporary_name_is_stale deal with such files left behind. Interrupted
 * system calls (EINTR) are retried wherever a loop handles them.
 */
#include "seeding/file_system.hpp"

#include <dirent.h>
#include <signal.h>
#include <sys/file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <new>

#include "support/number_text.hpp"
#include "support/text.hpp"

namespace seeding::fs {

namespace {

// Reads errno at once, so it must be called before any other call that could overwrite errno.
IoError last_error() { return IoError::from_errno(errno); }

// Closes the descriptor when it goes out of scope.
class Fd {
public:
    // Owns the descriptor; copying is deleted so it is closed exactly once, and a negative value
    // (a failed open) is never closed.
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

// A single write may accept only part of the buffer, so the loop writes the remainder again:
// 100000 bytes may go as 65536 and then 34464. A return of 0 becomes an error, since looping on it
// would never end.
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

// One read, retried only on EINTR; 0 means end of file, and fewer bytes than asked is normal, not
// an error.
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
    // O_CLOEXEC keeps the descriptor out of any program this process starts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(last_error());
    // The type is checked on the opened descriptor, not on the path, so it is the type of the
    // object actually read. The descriptor is closed by hand on failure because no Fd owns it yet.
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

// The limit is shown in whole MiB by integer division, so a limit that is not a whole number of
// MiB is shown rounded down.
IoError too_large() {
    std::string text = "the file is larger than ";
    support::append_unsigned(text, max_file_size_to_read / (1024 * 1024));
    text += " MiB, the most that is read";
    return IoError::custom(std::move(text));
}

}  // namespace

// The caller owns the returned descriptor and must close it; folders pass the check as well as
// regular files.
std::expected<int, IoError> open_for_reading(const Path& path) {
    struct stat st {};
    return open_checked(path, st);
}

// When known_regular is set, fstat is skipped and st is filled as an empty regular file. The size
// check and the reserve below are then skipped, and only the check inside the loop holds the
// limit.
std::expected<std::string, IoError> read_to_string(const Path& path, bool known_regular) {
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
    // For a stat-ed regular file the size is checked before anything is read, so an oversized file
    // fails without being read.
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > max_file_size_to_read) {
        return std::unexpected(too_large());
    }
    try {
        std::string text;
        // Reserving the reported size avoids regrowing the string; a size of 0 is left alone,
        // since some files report 0 yet have content.
        if (S_ISREG(st.st_mode) && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        for (;;) {
            auto n = read_some(fd.get(), buffer, sizeof buffer);
            if (!n) return std::unexpected(std::move(n.error()));
            if (*n == 0) break;
            // A file that grows while it is read is held to the same limit.
            if (text.size() + *n > max_file_size_to_read) return std::unexpected(too_large());
            text.append(buffer, *n);
            // A regular file ends where a read comes back short.
            if (known_regular && *n < sizeof buffer) break;
        }
        // UTF-8 is checked once over the whole text, so a multibyte character split across two
        // reads is accepted.
        if (!support::is_valid_utf8(text)) return std::unexpected(IoError::invalid_utf8());
        return text;
    } catch (const std::bad_alloc&) {
        return std::unexpected(IoError::from_errno(ENOMEM));
    }
}

// Only reports whether stat succeeds; symbolic links are followed, and the metadata itself is
// discarded.
std::expected<void, IoError> metadata(const Path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(last_error());
    return {};
}

// Copies the bytes of a regular file and gives the copy the source's permission bits.
std::expected<void, IoError> copy_file(const Path& from, const Path& to) {
    auto opened = open_for_reading(from);
    if (!opened) return std::unexpected(std::move(opened.error()));
    Fd in(*opened);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return std::unexpected(last_error());
    // open_for_reading also accepts folders, so anything other than a regular file is refused
    // here.
    if (!S_ISREG(st.st_mode)) return std::unexpected(IoError::not_regular_file());
    // Copying a file onto itself would truncate it before reading it.
    struct stat dst {};
    // Two paths naming one file, such as "a" and "./a", share device and inode; the copy then
    // succeeds without doing anything.
    if (::stat(to.c_str(), &dst) == 0 && dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) return {};
    // O_TRUNC empties an existing destination; the mode given here applies only when the file is
    // created, and the umask reduces it.
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777));
    if (out.get() < 0) return std::unexpected(last_error());
    char buffer[65536];
    for (;;) {
        auto n = read_some(in.get(), buffer, sizeof buffer);
        if (!n) return std::unexpected(std::move(n.error()));
        if (*n == 0) break;
        if (auto written = write_all(out.get(), std::string_view(buffer, *n)); !written) return written;
    }
    // fchmod sets exactly the source's permission bits, both on a new file reduced by the umask
    // and on an existing file that kept its old mode.
    if (::fchmod(out.get(), st.st_mode & 07777) != 0) return std::unexpected(last_error());
    return {};
}

// Entries come in the order readdir gives them, unsorted, with "." and ".." left out.
std::expected<std::vector<ListedEntry>, IoError> list_entries(const Path& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return std::unexpected(last_error());
    std::vector<ListedEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on failure; errno is cleared first so that the
        // two cases can be told apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            const int code = errno;
            ::closedir(dir);
            if (code != 0) return std::unexpected(IoError::from_errno(code));
            return entries;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        ListedKind kind = ListedKind::Unknown;
        switch (entry->d_type) {
            case DT_REG: kind = ListedKind::RegularFile; break;
            case DT_DIR: kind = ListedKind::Folder; break;
            case DT_LNK: kind = ListedKind::SymbolicLink; break;
            // DT_UNKNOWN is reported by file systems that do not fill d_type, so a caller must
            // stat such an entry to learn its kind.
            case DT_UNKNOWN: kind = ListedKind::Unknown; break;
            default: kind = ListedKind::Other; break;
        }
        // The folder is closed before returning on allocation failure, since no object owns the
        // DIR handle.
        try {
            entries.push_back({std::string(name), kind});
        } catch (const std::bad_alloc&) {
            ::closedir(dir);
            return std::unexpected(IoError::from_errno(ENOMEM));
        }
    }
}

// Starts from a PATH_MAX buffer and doubles it whenever getcwd reports ERANGE, until the path
// fits.
std::expected<Path, IoError> current_dir() try {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            // Trims the buffer to the text before the first NUL, dropping the unused tail.
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return Path(buffer);
        }
        if (errno != ERANGE) return std::unexpected(last_error());
        buffer.resize(buffer.size() * 2);
    }
} catch (const std::bad_alloc&) {
    return std::unexpected(IoError::from_errno(ENOMEM));
}

namespace {

// A folder entry name, checked to be one path component and copied with a
// terminating NUL for the system calls, without allocating.
class EntryName {
public:
    // Refuses empty, ".", "..", any name containing '/', and any containing NUL, which would cut
    // the name short at the system call. What passes always names an entry directly inside the
    // folder.
    static std::expected<EntryName, IoError> make(std::string_view name) {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
            name.find('\0') != std::string_view::npos) {
            return std::unexpected(IoError::from_errno(EINVAL));
        }
        // A name of NAME_MAX bytes fits, with text_ holding the terminating NUL; one byte more
        // fails with ENAMETOOLONG.
        if (name.size() > NAME_MAX) return std::unexpected(IoError::from_errno(ENAMETOOLONG));
        EntryName entry;
        name.copy(entry.text_, name.size());
        entry.text_[name.size()] = '\0';
        return entry;
    }
    [[nodiscard]] const char* c_str() const { return text_; }

private:
    EntryName() = default;
    char text_[NAME_MAX + 1];
};

// The names in the open folder `fd`, read from where its descriptor stands,
// that `keep` accepts.
template <typename Keep>
std::expected<std::vector<std::string>, IoError> names_at(int fd, Keep keep) {
    std::vector<std::string> names;
    // getdents64 returns packed records of varying length; the buffer is aligned so that each
    // record can be read as a dirent64.
    alignas(dirent64) char buffer[16384];
    for (;;) {
        // Reads on from the descriptor's current offset, so a caller that needs every entry must
        // start with the offset at 0.
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(IoError::from_errno(errno));
        }
        if (n == 0) return names;
        for (ssize_t pos = 0; pos < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + pos);
            // d_reclen gives the length of each record, padding included, so it steps to the next
            // record.
            pos += entry->d_reclen;
            const std::string_view name(entry->d_name);
            // "." and ".." are passed to keep too, so keep must reject them when they are not
            // wanted.
            if (keep(name)) names.emplace_back(name);
        }
    }
}

// Distinguishes the temporary files of one process.
std::atomic<std::uint64_t> temporary_counter{0};

// Writes the next temporary name, prefix, process id, '-', counter, into
// `out` with a terminating NUL.
void next_temporary_name(char (&out)[64]) {
    // With a prefix P, process 4321 and counter 0 the name is "P4321-0".
    char* p = Dir::temporary_prefix.copy(out, Dir::temporary_prefix.size()) + out;
    // end stops one byte short of the buffer, leaving room for the terminating NUL.
    char* const end = out + sizeof out - 1;
    // One process id for the whole run: asking for it is a system call.
    static const long pid = static_cast<long>(::getpid());
    p = std::to_chars(p, end, pid).ptr;
    *p++ = '-';
    // Relaxed ordering is enough, because only the uniqueness of each counter value matters.
    p = std::to_chars(p, end, temporary_counter.fetch_add(1, std::memory_order_relaxed)).ptr;
    *p = '\0';
}

}  // namespace

// O_NOFOLLOW refuses a symbolic link as the last component, and O_DIRECTORY refuses anything that
// is not a folder.
std::expected<Dir, IoError> Dir::open_no_follow(const Path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_error());
    return Dir(fd);
}

// Opens a subfolder of this folder by its single name, with the same refusals as open_no_follow.
std::expected<Dir, IoError> Dir::open_folder_no_follow(std::string_view name) const {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    const int fd = ::openat(fd_, entry->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_error());
    return Dir(fd);
}

// The moved-from Dir holds -1, so its destructor closes nothing.
Dir::Dir(Dir&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Dir& Dir::operator=(Dir&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Dir::~Dir() {
    if (fd_ >= 0) ::close(fd_);
}

// Blocks until no other holder has the lock. The lock is released when the descriptor is closed,
// that is, when this Dir is destroyed.
std::expected<void, IoError> Dir::lock() {
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) return std::unexpected(last_error());
    }
    return {};
}

// The content is written to a new temporary file in the same folder and renamed over the name.
// Since rename replaces the entry in one step, a reader sees the old or the new content, never
// part of it. At most 100 temporary names are tried.
std::expected<void, IoError> Dir::write_file_atomic(std::string_view name, std::string_view content) {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    char temporary[64];
    int fd = -1;
    // A name taken by a file of an earlier process with the same id is
    // skipped; O_EXCL guarantees the file is new and not a link.
    for (int attempt = 0; fd < 0; ++attempt) {
        next_temporary_name(temporary);
        fd = ::openat(fd_, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 99)) return std::unexpected(last_error());
    }
    // On any failure after creation the temporary file is removed, so only success leaves a new
    // entry.
    const auto fail = [&](IoError error) -> std::expected<void, IoError> {
        ::unlinkat(fd_, temporary, 0);
        return std::unexpected(std::move(error));
    };
    if (auto written = write_all(fd, content); !written) {
        ::close(fd);
        return fail(std::move(written.error()));
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0 && errno != EINTR) return fail(last_error());
    // If the rename fails, the temporary file is removed and an existing file under the name is
    // left unchanged.
    if (::renameat(fd_, temporary, fd_, entry->c_str()) != 0) return fail(last_error());
    return {};
}

// Removes every file whose name starts with the prefix, whatever process id the name holds;
// temporary_name_is_stale is not consulted.
std::expected<void, IoError> Dir::remove_temporary_files() try {
    // The descriptor may have been listed before; start from the beginning.
    if (::lseek(fd_, 0, SEEK_SET) != 0) return std::unexpected(last_error());
    // Names are collected first and removed after the listing, so removal
    // cannot disturb the listing.
    auto stale = names_at(fd_, [](std::string_view name) { return name.starts_with(temporary_prefix); });
    if (!stale) return std::unexpected(std::move(stale.error()));
    for (const auto& entry_name : *stale) {
        // Gone already (another run cleaned up) or a folder (never made
        // here): nothing to remove.
        if (::unlinkat(fd_, entry_name.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR) {
            return std::unexpected(last_error());
        }
    }
    return {};
} catch (const std::bad_alloc&) {
    return std::unexpected(IoError::from_errno(ENOMEM));
}

// Does not follow a symbolic link: a link is reported as SymbolicLink even if its target is a
// folder. A missing name gives None, not an error, and regular files and every other type give
// Other.
std::expected<EntryKind, IoError> Dir::entry_kind(std::string_view name) const {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    struct stat st {};
    if (::fstatat(fd_, entry->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return EntryKind::None;
        return std::unexpected(last_error());
    }
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    if (S_ISLNK(st.st_mode)) return EntryKind::SymbolicLink;
    return EntryKind::Other;
}

// Follows links: true for any entry that resolves. A dangling link, a loop, or a path through a
// non-folder gives false, and any other failure is an error.
std::expected<bool, IoError> Dir::target_reachable(std::string_view name) const {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    struct stat st {};
    if (::fstatat(fd_, entry->c_str(), &st, 0) == 0) return true;
    if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return false;
    return std::unexpected(last_error());
}

// The target is stored as given and not checked; a relative target is resolved later from this
// folder. The call fails with EEXIST if the name is taken.
std::expected<void, IoError> Dir::symlink(const Path& target, std::string_view name) {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (::symlinkat(target.c_str(), fd_, entry->c_str()) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, IoError> Dir::unlink(std::string_view name) {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (::unlinkat(fd_, entry->c_str(), 0) != 0) return std::unexpected(last_error());
    return {};
}

// Fails with EEXIST if the name exists; the mode 0777 is reduced by the umask.
std::expected<void, IoError> Dir::create_folder(std::string_view name) {
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (::mkdirat(fd_, entry->c_str(), 0777) != 0) return std::unexpected(last_error());
    return {};
}

// Returns the generated name, so the caller can fill the folder and move it into place with
// rename_entry.
std::expected<std::string, IoError> Dir::create_temporary_folder() {
    char temporary[64];
    for (int attempt = 0;; ++attempt) {
        next_temporary_name(temporary);
        if (::mkdirat(fd_, temporary, 0777) == 0) return std::string(temporary);
        if (errno != EEXIST || attempt == 99) return std::unexpected(last_error());
    }
}

namespace {

// "folder/name" with a terminating NUL, both parts checked to be single
// path components.
class InnerPath {
public:
    // Both parts are checked as single components, so the joined path always stays exactly one
    // level below this folder.
    static std::expected<InnerPath, IoError> make(std::string_view folder, std::string_view name) {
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
    // Room for two names of NAME_MAX bytes, the '/' and the terminating NUL.
    char text_[2 * NAME_MAX + 2];
};

}  // namespace

std::expected<void, IoError> Dir::write_new_file_in(std::string_view folder, std::string_view name,
                                                     std::string_view content) {
    auto path = InnerPath::make(folder, name);
    if (!path) return std::unexpected(std::move(path.error()));
    // O_EXCL makes the call fail if the name exists, so an existing file is never overwritten.
    const int fd = ::openat(fd_, path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(last_error());
    // Removes the half-written file on failure, so only a fully written file stays.
    const auto fail = [&](IoError error) -> std::expected<void, IoError> {
        ::unlinkat(fd_, path->c_str(), 0);
        return std::unexpected(std::move(error));
    };
    if (auto written = write_all(fd, content); !written) {
        ::close(fd);
        return fail(std::move(written.error()));
    }
    if (::close(fd) != 0 && errno != EINTR) return fail(last_error());
    return {};
}

std::expected<void, IoError> Dir::symlink_in(std::string_view folder, const Path& target, std::string_view name) {
    auto path = InnerPath::make(folder, name);
    if (!path) return std::unexpected(std::move(path.error()));
    if (::symlinkat(target.c_str(), fd_, path->c_str()) != 0) return std::unexpected(last_error());
    return {};
}

// Moves an entry between the two folders; renameat replaces an existing file under to_name, and
// fails with EXDEV when the folders are on different file systems.
std::expected<void, IoError> Dir::rename_entry(std::string_view name, const Dir& to, std::string_view to_name) {
    auto from_entry = EntryName::make(name);
    if (!from_entry) return std::unexpected(std::move(from_entry.error()));
    auto to_entry = EntryName::make(to_name);
    if (!to_entry) return std::unexpected(std::move(to_entry.error()));
    if (::renameat(fd_, from_entry->c_str(), to.fd_, to_entry->c_str()) != 0) return std::unexpected(last_error());
    return {};
}

// Removes a folder one level deep. Entries are removed without AT_REMOVEDIR, so a subfolder makes
// the call fail before the folder itself is removed. Opening without following means a link in the
// folder's place is refused rather than its target emptied. ENOENT is tolerated, so entries
// already removed by someone else do not fail the call.
std::expected<void, IoError> Dir::remove_flat_folder(std::string_view name) try {
    auto folder = open_folder_no_follow(name);
    if (!folder) return std::unexpected(std::move(folder.error()));
    auto names = names_at(folder->fd_, [](std::string_view name) { return name != "." && name != ".."; });
    if (!names) return std::unexpected(std::move(names.error()));
    for (const auto& entry_name : *names) {
        if (::unlinkat(folder->fd_, entry_name.c_str(), 0) != 0 && errno != ENOENT) {
            return std::unexpected(last_error());
        }
    }
    auto entry = EntryName::make(name);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (::unlinkat(fd_, entry->c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return std::unexpected(last_error());
    return {};
} catch (const std::bad_alloc&) {
    return std::unexpected(IoError::from_errno(ENOMEM));
}

// With a prefix P, "P123-4" gives process 123, since from_chars stops at '-'. A name with no
// positive number after the prefix counts as stale, and this process's own files never do. kill
// with signal 0 only checks that the process exists: ESRCH means it is gone, and EPERM means it
// exists under another user.
bool Dir::temporary_name_is_stale(std::string_view name) {
    if (!name.starts_with(temporary_prefix)) return false;
    name.remove_prefix(temporary_prefix.size());
    long pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc{} || end == name.data() || pid <= 0) return true;
    if (pid == static_cast<long>(::getpid())) return false;
    // A process that exists (or that this one may not signal) is running.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace seeding::fs
