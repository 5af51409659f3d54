#pragma once
// Reading one structure file of the working folder, whatever its format,
// into the cell document every reader converges on.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "cell/reader/structure_read.hpp"
#include "support/error.hpp"

namespace seeding {

// What tells two readings of a file apart: equal bytes give equal
// fingerprints, and different bytes differ but by an astronomically rare
// accident.
using Fingerprint = std::uint64_t;
[[nodiscard]] Fingerprint fingerprint_of(std::string_view bytes);

// A structure file read and parsed, with the fingerprint of its bytes.
struct StructureFile {
    cell::StructureRead read;
    Fingerprint fingerprint{};
};

// Reads and parses the structure file `file_name` of `root`. Errors carry the
// file (and the line the reader rejected) as their place. `known_regular`:
// the listing showed a regular file.
[[nodiscard]] std::expected<StructureFile, support::Error> read_structure(const std::filesystem::path& root,
                                                                          const std::string& file_name,
                                                                          bool known_regular = false);

}  // namespace seeding
