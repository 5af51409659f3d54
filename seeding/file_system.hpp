#pragma once
// Thin wrappers over the POSIX calls the run needs, each returning the real
// errno as an IoError. Every file is opened for one operation and closed
// before the function returns, on success and on failure alike.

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
[[nodiscard]] std::expected<std::string, IoError> read_to_string(const Path& path);

// Creates or truncates the file (new files get 0666 before the umask) and
// writes all of `content`.
[[nodiscard]] std::expected<void, IoError> write_file(const Path& path, std::string_view content);

// Metadata query that follows links, used as an existence test.
[[nodiscard]] std::expected<void, IoError> metadata(const Path& path);

// Whether `path` itself is a symbolic link (dangling or not).
[[nodiscard]] bool is_symlink(const Path& path);

// One directory level, 0777 before the umask.
[[nodiscard]] std::expected<void, IoError> create_dir(const Path& path);

[[nodiscard]] std::expected<void, IoError> symlink(const Path& target, const Path& link);

// Copies contents and permission bits; the destination is created or replaced.
[[nodiscard]] std::expected<void, IoError> copy_file(const Path& from, const Path& to);

// The names in a folder (without "." and ".."), in no particular order.
[[nodiscard]] std::expected<std::vector<std::string>, IoError> list_dir(const Path& path);

// The current working directory.
[[nodiscard]] std::expected<Path, IoError> current_dir();

}  // namespace seeding::fs
