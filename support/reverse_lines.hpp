#pragma once
// Reading a file's lines from the last to the first, in pieces of a fixed
// size read from the end backwards, so that the end of a file of any size is
// read in bounded memory and without reading what comes before it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>

#include "support/error.hpp"

namespace support {

struct ReverseLineLimits {
    std::size_t chunk_size = 64 * 1024;  // bytes read at a time, at least 1
    std::size_t max_line = 64 * 1024;    // longer lines are not kept (see below)
};

// One line, without its line feed (a carriage return before it is kept).
struct ReverseLine {
    std::string_view text;  // empty when the line is longer than max_line
    bool whole = true;      // false: the line was longer than max_line
};

// Calls `visit` with each line of the file, the last first, until `visit`
// returns false or the first line has been given. The text after the last
// line feed is a line of its own (empty when the file ends with a line feed),
// and an empty file holds one empty line. Memory never exceeds a chunk and a
// line. Errors are the system's (the caller names the file); only a regular
// file is read. Returns the file's size in bytes.
[[nodiscard]] std::expected<std::uint64_t, Error> for_each_line_backwards(
    const std::filesystem::path& path, const std::function<bool(const ReverseLine&)>& visit,
    const ReverseLineLimits& limits = {});

}  // namespace support
