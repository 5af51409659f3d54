#pragma once
// The entries the tool makes while it writes, and how a later run tells them
// from anything else.
//
// A run writes through one temporary folder of its own in the working folder,
// named `.castep-prep-tmp-<process id>-<counter>` (both decimal, as
// std::to_chars writes them), whose first entry is the marker file
// `.castep-prep-marker`. A new seed folder is built whole inside it and
// renamed into place; a file for an existing seed folder is written whole
// inside it and renamed over its final name; a link that replaces another is
// made inside it and renamed over the old one. So the tool never leaves a
// temporary *file* anywhere, and a killed run leaves at most its temporary
// folder, marker included.
//
// An entry of the working folder is taken for the tool's only when it is a
// folder (not a link to one) whose name is exactly that pattern, which holds
// the marker as a regular file with the tool's words in it, and nothing else
// but numbered entries. The folder is made with the sticky bit
// and for its owner alone (mode 1700), a mode no folder gets unasked, so that
// the one thing a run killed between two system calls can leave without the
// marker, the empty folder made just before it or emptied just after it, is
// known too: an empty folder of that name and mode counts as marked. The
// tool's folder is removed once the process its name gives no longer runs;
// while that process runs, a folder by that name is left alone whatever it
// holds. Anything else whose name starts with the prefix (a file, a link, a
// folder without the marker, a name such as `.castep-prep-tmp-mydata`) is left
// alone and named in a warning.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "support/file_system.hpp"

namespace seeding {

inline constexpr std::string_view temporary_prefix = ".castep-prep-tmp-";
inline constexpr std::string_view temporary_marker = ".castep-prep-marker";
// What the marker holds: a folder is the tool's only when its marker says
// this, and it holds nothing but the marker and numbered entries.
inline constexpr std::string_view temporary_marker_text =
    "castep-prep writes here; a later run removes this folder once this one has ended\n";

// The process id and counter of a name that is exactly a temporary folder's
// name as the tool writes it: digits without a sign or a leading zero (the
// counter may be "0"), a process id above 0, nothing after the counter.
struct TemporaryName {
    std::int64_t pid = 0;
    std::uint64_t counter = 0;
};
[[nodiscard]] std::optional<TemporaryName> parse_temporary_name(std::string_view name);

// The entries of a working folder whose names start with the prefix.
struct TemporaryEntries {
    std::vector<std::string> stale;    // the tool's, left by a run that has ended: to be removed
    std::vector<std::string> foreign;  // not the tool's: left alone and warned of
    // The tool's folders of runs still going are in neither list.
};

// Sorts the prefixed entries of a listing of `root`. `is_input` tells the
// names that are structure files or their seed folders, which are never
// temporary, whatever their names. A folder whose marker cannot be looked at
// counts as foreign.
[[nodiscard]] TemporaryEntries sort_temporary_entries(const std::filesystem::path& root,
                                                      const std::vector<support::fs::ListedEntry>& entries,
                                                      const std::function<bool(std::string_view)>& is_input);

// "warning: NAME: not made by castep-prep; left alone" and a line feed for
// each foreign entry, bytes that are not UTF-8 or are control characters
// written as \xHH.
[[nodiscard]] std::string temporary_warnings(const TemporaryEntries& entries);

// Removes the stale temporary folders among `names`, each checked again to be
// the tool's folder of an ended run (the marker goes last, so a removal cut
// short is finished by a later run); other names are passed over. Best
// effort: what cannot be removed now is tried again by the next run.
void remove_stale_temporaries(support::fs::Dir& root, const std::vector<std::string>& names);

// The run's own temporary folder, made in the working folder on first use.
class TemporaryFolder {
public:
    // Makes the folder, under the next name not taken, and its marker.
    [[nodiscard]] static std::expected<TemporaryFolder, support::Error> create(support::fs::Dir& root);

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] support::fs::Dir& dir() { return dir_; }

    // A name for a new entry inside, never given before in this folder.
    [[nodiscard]] std::string next_entry_name();

    // Removes the folder and what it holds, the marker last; once only (a
    // moved-from object removes nothing).
    [[nodiscard]] std::expected<void, support::Error> remove(support::fs::Dir& root);

private:
    TemporaryFolder(support::fs::Dir dir, std::string name) : dir_(std::move(dir)), name_(std::move(name)) {}
    support::fs::Dir dir_;
    std::string name_;
    std::uint64_t next_ = 0;
    bool removed_ = false;
};

}  // namespace seeding
