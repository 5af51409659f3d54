#pragma once
// Reading one structure file of the working folder, whatever its format,
// into the cell document every reader converges on.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "cell/reader/structure_read.hpp"
#include "support/error.hpp"
#include "support/file_system.hpp"
#include "support/fingerprint.hpp"

namespace seeding {

using support::Fingerprint;

// A structure file read and parsed, with the fingerprint of its bytes.
struct StructureFile {
    cell::StructureRead read;
    Fingerprint fingerprint{};
    std::string sha256;  // of its bytes, when asked for; empty otherwise
};

// Whether a read also takes the SHA-256 of the file's bytes, which the jobs'
// manifest records.
enum class FileDigest : std::uint8_t { FingerprintOnly, WithSha256 };

// Reads and parses the structure file `file_name` of `root` with the reader of
// its format (cell/reader/formats.hpp); a name of no format is refused
// without being read. Errors carry the file (and the line and column the
// reader rejected) as their place. `listed`: what the folder's listing says
// of the file.
[[nodiscard]] std::expected<StructureFile, support::Error> read_structure(const std::filesystem::path& root,
                                                                          const std::string& file_name,
                                                                          support::fs::ListedKind listed =
                                                                              support::fs::ListedKind::Unknown,
                                                                          FileDigest digest = FileDigest::FingerprintOnly);

}  // namespace seeding
