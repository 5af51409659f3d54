#pragma once
// The record a seed folder keeps of what the tool wrote in it: for each seed
// file its fingerprint, size and time of last change as written, and for
// each pseudopotential link its text. A later run compares a file with its
// row to tell a file the tool wrote, unchanged since, from one edited by hand
// (which it never overwrites unasked), and a link it made from one the user
// made.
//
// The record is the hidden file `.castep-prep` of the seed folder, a text of
// tab-separated rows after one comment line:
//     file  FINGERPRINT  SIZE  MODIFIED_NS  NAME
//     link  NAME  TARGET
// Names and link texts are written with "\\" as "\\\\", a tab as "\\t" and a
// line feed as "\\n", so that every name fits on its row.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/fingerprint.hpp"

namespace seeding {

inline constexpr std::string_view seed_record_name = ".castep-prep";

struct RecordedFile {
    support::Fingerprint fingerprint = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const RecordedFile&) const = default;
};

struct SeedRecord {
    std::map<std::string, RecordedFile, std::less<>> files;
    std::map<std::string, std::string, std::less<>> links;  // name → text
    bool operator==(const SeedRecord&) const = default;
};

[[nodiscard]] std::string render_record(const SeedRecord& record);

// The record a text holds; nothing for a text the tool did not write this way
// (a damaged record counts as none: the folder's files are then taken as the
// tool's, as in a folder from before records were kept).
[[nodiscard]] std::optional<SeedRecord> parse_record(std::string_view text);

}  // namespace seeding
