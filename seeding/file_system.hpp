#pragma once
// Thin wrappers over the POSIX calls the run needs, each returning the real
// errno as an IoError. Every file is opened for one operation and closed
// before the function returns, on success and on failure alike; only a Dir
// keeps its folder open, for as long as the object lives.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/io_error.hpp"

namespace seeding::fs {

using Path = std::filesystem::path;
using support::IoError;

// Opens a file for reading and returns its descriptor, which the caller
// closes. Only regular files (and folders, whose reading then fails with the
// system's error) are accepted: a FIFO would block the run forever and a
// device such as /dev/zero never ends, so both are refused without reading.
[[nodiscard]] std::expected<int, IoError> open_for_reading(const Path& path);

// Reads up to `size` bytes into `buffer`, retrying when a signal interrupts
// the call; 0 means the end of the file.
[[nodiscard]] std::expected<std::size_t, IoError> read_some(int fd, char* buffer, std::size_t size);

// The largest file read_to_string reads: far above any real structure (a
// cell file of a million atoms is about 60 MiB), low enough that holding it
// cannot exhaust a machine.
inline constexpr std::uint64_t max_file_size_to_read = 256ULL * 1024 * 1024;

// The whole file as UTF-8 text; bytes that are not UTF-8 give
// "stream did not contain valid UTF-8". A file larger than
// max_file_size_to_read is refused before anything is read ("the file is
// larger than 256 MiB, the most that is read"); memory that cannot be had gives
// ENOMEM ("Cannot allocate memory (os error 12)") instead of ending the process.
// `known_regular`: the caller has just seen, in a folder listing, that `path`
// names a regular file, so its kind and size are not asked again; the size
// limit then holds for the bytes read, and a short read ends the file.
[[nodiscard]] std::expected<std::string, IoError> read_to_string(const Path& path, bool known_regular = false);

// Metadata query that follows links, used as an existence test.
[[nodiscard]] std::expected<void, IoError> metadata(const Path& path);

// Copies contents and permission bits; the destination is created or replaced.
[[nodiscard]] std::expected<void, IoError> copy_file(const Path& from, const Path& to);

// What a folder listing says of an entry, without asking the entry itself.
enum class ListedKind : std::uint8_t { RegularFile, Folder, SymbolicLink, Other, Unknown };

struct ListedEntry {
    std::string name;
    ListedKind kind;
};

// The entries of a folder (without "." and ".."), in no particular order, with
// the kind the listing gives (Unknown where the file system does not say).
[[nodiscard]] std::expected<std::vector<ListedEntry>, IoError> list_entries(const Path& path);

// The current working directory.
[[nodiscard]] std::expected<Path, IoError> current_dir();

// What a folder entry is, the entry itself and not what a link points to.
enum class EntryKind : std::uint8_t { None, Folder, SymbolicLink, Other };

// An open folder, closed when the object goes. Every operation names its
// entries relative to the folder, so a link swapped in for the folder or for
// one of its parents after opening cannot send a write elsewhere. Entry names
// are single path components: a name that is empty, ".", "..", or holds '/'
// or a NUL byte gives EINVAL ("Invalid argument (os error 22)").
class Dir {
public:
    // Every temporary file this type writes starts with this hidden prefix,
    // which no seed file name can start with.
    static constexpr std::string_view temporary_prefix = ".castep-prep-tmp-";

    // Opens the folder without following a symbolic link at `path` itself
    // (links in the parents of `path` are followed). A link, like any other
    // entry that is not a folder, gives ENOTDIR ("Not a directory (os error
    // 20)") on Linux, ELOOP on some other systems; callers that must name the
    // cause ask entry_kind first.
    [[nodiscard]] static std::expected<Dir, IoError> open_no_follow(const Path& path);

    // Opens the folder `name` inside this one, with the same refusal of links.
    [[nodiscard]] std::expected<Dir, IoError> open_folder_no_follow(std::string_view name) const;

    Dir(Dir&& other) noexcept;
    Dir& operator=(Dir&& other) noexcept;
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    ~Dir();

    // The open descriptor, for calls this type does not wrap.
    [[nodiscard]] int fd() const { return fd_; }

    // Waits for an exclusive advisory lock on the folder, so that two runs
    // never write it at the same time. The lock goes with the descriptor.
    [[nodiscard]] std::expected<void, IoError> lock();

    // Writes `content` to a new temporary file in the folder (0666 before the
    // umask) and renames it over `name`. Whatever was at `name` (a file, a
    // symbolic link, a hard link) is replaced, never written through, and a
    // reader sees either the old entry or the whole new file. On failure the
    // temporary file is removed and `name` is left as it was.
    [[nodiscard]] std::expected<void, IoError> write_file_atomic(std::string_view name, std::string_view content);

    // Removes the temporary files a killed run left in the folder. Call it
    // with the lock held if another run may be writing the folder.
    [[nodiscard]] std::expected<void, IoError> remove_temporary_files();

    // The kind of the entry `name`, None when there is none.
    [[nodiscard]] std::expected<EntryKind, IoError> entry_kind(std::string_view name) const;

    // Whether `name`, followed through any links, leads to an existing entry:
    // false for a dangling link, a loop of links or a path through a
    // non-folder; other failures (such as EACCES) are errors.
    [[nodiscard]] std::expected<bool, IoError> target_reachable(std::string_view name) const;

    // Creates the symbolic link `name` with the text `target`.
    [[nodiscard]] std::expected<void, IoError> symlink(const Path& target, std::string_view name);

    // Removes the entry `name` (not a folder).
    [[nodiscard]] std::expected<void, IoError> unlink(std::string_view name);

    // Creates the folder `name`, 0777 before the umask.
    [[nodiscard]] std::expected<void, IoError> create_folder(std::string_view name);

    // Creates a new folder with a temporary name (the prefix, the process id
    // and a counter) and returns the name.
    [[nodiscard]] std::expected<std::string, IoError> create_temporary_folder();

    // Writes `content` as the new file `name` in the folder `folder` of this
    // one; the file must not exist yet (0666 before the umask). On failure the
    // file is removed. Naming the folder instead of opening it saves two
    // system calls a seed.
    [[nodiscard]] std::expected<void, IoError> write_new_file_in(std::string_view folder, std::string_view name,
                                                                 std::string_view content);

    // Creates the symbolic link `name` with the text `target` in the folder
    // `folder` of this one.
    [[nodiscard]] std::expected<void, IoError> symlink_in(std::string_view folder, const Path& target,
                                                          std::string_view name);

    // Renames the entry `name` of this folder to `to_name` in `to`, replacing
    // what is there as rename(2) does.
    [[nodiscard]] std::expected<void, IoError> rename_entry(std::string_view name, const Dir& to,
                                                            std::string_view to_name);

    // Removes the folder `name` and the files and links in it (not folders
    // within it): the undoing of a temporary folder.
    [[nodiscard]] std::expected<void, IoError> remove_flat_folder(std::string_view name);

    // Whether a temporary name was made by a process that no longer runs, so
    // that what carries it is left over from a killed run.
    [[nodiscard]] static bool temporary_name_is_stale(std::string_view name);

private:
    explicit Dir(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace seeding::fs
