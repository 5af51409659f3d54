#pragma once
// Thin wrappers over the POSIX calls a careful writer needs, each returning
// the real errno as a support::Error with an empty `what` (the caller says
// what it was doing), or a `what` of its own for a failure the system does not
// report ("not a regular file", bytes that are not UTF-8). Every file is
// opened for one operation and closed before the function returns, on success
// and on failure alike; only a Dir keeps its folder open, for as long as the
// object lives.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace support::fs {

using Path = std::filesystem::path;

// Opens a file for reading and returns its descriptor, which the caller
// closes. Only regular files (and folders, whose reading then fails with the
// system's error) are accepted: a FIFO would block the caller forever and a
// device such as /dev/zero never ends, so both are refused without reading.
[[nodiscard]] std::expected<int, Error> open_for_reading(const Path& path);

// Reads up to `size` bytes into `buffer`, retrying when a signal interrupts
// the call; 0 means the end of the file.
[[nodiscard]] std::expected<std::size_t, Error> read_some(int fd, char* buffer, std::size_t size);

// The text of "stream did not contain valid UTF-8", the refusal of bytes that
// are not UTF-8.
[[nodiscard]] Error invalid_utf8();

// What a folder listing says of an entry, without asking the entry itself.
enum class ListedKind : std::uint8_t { RegularFile, Folder, SymbolicLink, Other, Unknown };

// The whole file as UTF-8 text, at most `max_size` bytes: a larger file is
// refused before anything is read ("the file is larger than 256 MiB, the most
// that is read"). Bytes that are not UTF-8 give invalid_utf8(); memory that
// cannot be had gives ENOMEM instead of ending the process.
// `listed`: what a folder listing the caller has just made says of `path`.
// For a regular file its kind and size are not asked again; the size limit
// then holds for the bytes read, and a short read ends the file.
[[nodiscard]] std::expected<std::string, Error> read_to_string(const Path& path, std::uint64_t max_size,
                                                               ListedKind listed = ListedKind::Unknown);

struct ListedEntry {
    std::string name;
    ListedKind kind;
};

// The entries of a folder (without "." and ".."), in no particular order, with
// the kind the listing gives (Unknown where the file system does not say).
[[nodiscard]] std::expected<std::vector<ListedEntry>, Error> list_entries(const Path& path);

// The current working directory.
[[nodiscard]] std::expected<Path, Error> current_dir();

// What a folder entry is, the entry itself and not what a link points to.
enum class EntryKind : std::uint8_t { None, RegularFile, Folder, SymbolicLink, Fifo, Socket, Device };

// An open folder, closed when the object goes. Every operation names its
// entries relative to the folder, so a link swapped in for the folder or for
// one of its parents after opening cannot send a write elsewhere. Entry names
// are single path components: a name that is empty, ".", "..", or holds '/'
// or a NUL byte gives EINVAL.
class Dir {
public:
    // Opens the folder without following a symbolic link at `path` itself
    // (links in the parents of `path` are followed). A link, like any other
    // entry that is not a folder, gives ENOTDIR on Linux, ELOOP on some other
    // systems; callers that must name the cause ask entry_kind first.
    [[nodiscard]] static std::expected<Dir, Error> open_no_follow(const Path& path);

    // Opens the folder `name` inside this one, with the same refusal of links.
    [[nodiscard]] std::expected<Dir, Error> open_folder_no_follow(std::string_view name) const;

    Dir(Dir&& other) noexcept;
    Dir& operator=(Dir&& other) noexcept;
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    ~Dir();

    // The open descriptor, for calls this type does not wrap.
    [[nodiscard]] int fd() const { return fd_; }

    // Waits for an exclusive advisory lock on the folder. The lock goes with
    // the descriptor.
    [[nodiscard]] std::expected<void, Error> lock();

    // The names in the folder (without "." and ".."), in no particular order.
    [[nodiscard]] std::expected<std::vector<std::string>, Error> names() const;

    // The kind of the entry `name`, None when there is none.
    [[nodiscard]] std::expected<EntryKind, Error> entry_kind(std::string_view name) const;

    // The text of the symbolic link `name`.
    [[nodiscard]] std::expected<std::string, Error> read_link(std::string_view name) const;

    // Creates the symbolic link `name` with the text `target`.
    [[nodiscard]] std::expected<void, Error> symlink(std::string_view target, std::string_view name);

    // Removes the entry `name` (not a folder).
    [[nodiscard]] std::expected<void, Error> unlink(std::string_view name);

    // Removes the empty folder `name`.
    [[nodiscard]] std::expected<void, Error> remove_folder(std::string_view name);

    // Creates the folder `name` with `mode` (permission bits and the sticky
    // bit) before the umask.
    [[nodiscard]] std::expected<void, Error> create_folder(std::string_view name, unsigned mode = 0777);

    // The mode bits (permissions, set-id and sticky bits) of the open folder.
    [[nodiscard]] std::expected<unsigned, Error> mode() const;

    // Writes `content` as the new file `name`, which must not exist yet (0666
    // before the umask); a link at the name is never followed. On failure the
    // file is removed.
    [[nodiscard]] std::expected<void, Error> write_new_file(std::string_view name, std::string_view content);

    // The same in the folder `folder` of this one. Naming the folder instead
    // of opening it saves two system calls.
    [[nodiscard]] std::expected<void, Error> write_new_file_in(std::string_view folder, std::string_view name,
                                                               std::string_view content);

    // Creates the symbolic link `name` with the text `target` in the folder
    // `folder` of this one.
    [[nodiscard]] std::expected<void, Error> symlink_in(std::string_view folder, std::string_view target,
                                                        std::string_view name);

    // Renames the entry `name` of this folder to `to_name` in `to`, replacing
    // what is there as rename(2) does.
    [[nodiscard]] std::expected<void, Error> rename_entry(std::string_view name, const Dir& to,
                                                          std::string_view to_name);

    // Removes the entry `name` and, for a folder, everything in it down to
    // `depth` levels of folders below it; links are removed, never followed.
    // A folder nested deeper gives ENOTEMPTY, and what was removed before it
    // stays removed. `last`, when not empty, names an entry of the folder
    // `name` that is removed after every other one, just before the folder.
    [[nodiscard]] std::expected<void, Error> remove_tree(std::string_view name, unsigned depth,
                                                         std::string_view last = {});

private:
    explicit Dir(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace support::fs
