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
#include "support/fingerprint.hpp"

namespace seeding {

using support::Fingerprint;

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
