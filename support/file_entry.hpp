// What the POSIX layer's files share about one folder entry: its name,
// checked to be a single path component, and the kind a stat() mode gives.
// Used by file_system.cpp and file_state.cpp only.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <expected>
#include <string_view>

#include "support/error.hpp"
#include "support/file_system.hpp"

namespace support::fs::detail {

// A folder entry name, checked to be one path component and copied with a
// terminating NUL for the system calls, without allocating.
class EntryName {
public:
    static std::expected<EntryName, Error> make(std::string_view name) {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
            name.find('\0') != std::string_view::npos) {
            return std::unexpected(Error::from_os(EINVAL));
        }
        if (name.size() > NAME_MAX) return std::unexpected(Error::from_os(ENAMETOOLONG));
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

inline EntryKind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::RegularFile;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::SymbolicLink;
    if (S_ISFIFO(mode)) return EntryKind::Fifo;
    if (S_ISSOCK(mode)) return EntryKind::Socket;
    return EntryKind::Device;
}

}  // namespace support::fs::detail
