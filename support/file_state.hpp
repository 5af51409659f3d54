#pragma once
// What a folder entry holds now, asked without following a link: its kind,
// size and time of last change, and the bytes of a regular file. The seed
// writer uses them to tell a file it wrote, unchanged since, from one edited
// by hand.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "support/error.hpp"
#include "support/file_system.hpp"

namespace support::fs {

struct EntryState {
    EntryKind kind = EntryKind::None;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;  // time of the last change of the content, in ns since the epoch
    bool operator==(const EntryState&) const = default;
};

// The state of the entry `name` of `dir` (kind None when there is none).
[[nodiscard]] std::expected<EntryState, Error> entry_state(const Dir& dir, std::string_view name);

// The bytes of the regular file `name` of `dir`, at most `max_size` of them.
// A link at the name is not followed (ELOOP), and anything that is not a
// regular file is refused without reading.
[[nodiscard]] std::expected<std::string, Error> read_entry(const Dir& dir, std::string_view name,
                                                           std::uint64_t max_size);

// The bytes of the regular file at `path` (links followed), at most
// `max_size` of them; anything that is not a regular file is refused without
// reading.
[[nodiscard]] std::expected<std::string, Error> read_file(const Path& path, std::uint64_t max_size);

// Makes `to_name` in `to` a second name of the entry `name` of `from` (a hard
// link; a symbolic link at `name` is linked, not followed).
[[nodiscard]] std::expected<void, Error> hard_link(const Dir& from, std::string_view name, const Dir& to,
                                                   std::string_view to_name);

}  // namespace support::fs
