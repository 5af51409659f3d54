#pragma once
// The names a seed folder's entries take, and what may already stand at them.
//
// In a seed folder that exists, a seed file's name may hold a file the tool
// wrote and nobody has changed since (its record says so; see
// seed_record.hpp), or, in a folder from before records were kept, any
// regular file; either is replaced. A file changed by hand is never replaced
// unasked. A link's name may hold the link the tool makes there, a link the
// record says the tool made, a link to the same file, or a regular file with
// exactly the bytes of the file the link points to (what copying a study with
// `scp -r` leaves): each is replaced by the link, nothing being lost.
// Anything else there is the user's and is never deleted or overwritten to
// make room: the run stops and says what to move away.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seeding/seed_content.hpp"
#include "seeding/seed_record.hpp"
#include "support/error.hpp"
#include "support/file_state.hpp"
#include "support/fingerprint.hpp"

namespace seeding {

// A seed file as the checks found it.
struct SeedFileState {
    support::fs::EntryState entry;  // what is at the name (kind None: nothing)
    // What it holds, when the tool may replace it; nothing when there is no
    // file or it was changed by hand.
    std::optional<support::Fingerprint> current;
    bool edited = false;  // changed since the tool wrote it
};

// An existing seed folder as the checks found it.
struct SeedFolderState {
    std::vector<SeedFileState> files;  // per seed file, in writing order
    bool links_in_place = false;       // every link is there with its text
    // The fingerprint of the record's text; nothing when the folder has no
    // record (or a damaged one).
    std::optional<support::Fingerprint> record;
    // The record's rows of files the tool wrote that this run does not write
    // (those of a task turned off) and that are still as the tool left them:
    // the files stay, and so do their rows, so that turning the task on again
    // replaces them as the tool's. A file changed since is the user's: its
    // row goes.
    std::map<std::string, RecordedFile, std::less<>> kept_files;
    std::vector<support::Error> problems;  // entries in the way, each placed at its entry
};

// Looks at every entry of the existing seed folder `seed` of `root` that one of
// `file_names` or `links` would take. A failure to look is a problem placed at
// the folder or entry it is about; a folder that is not there gives an empty
// state.
[[nodiscard]] SeedFolderState inspect_seed_folder(const std::filesystem::path& root, const std::string& seed,
                                                  const std::vector<std::string>& file_names,
                                                  const std::vector<SeedLink>& links);

// The refusal of a seed file changed by hand: placed at the first line of
// `found` that differs from `wanted` (what the tool would write now), quoting
// it, or at the file when the two agree line by line up to the shorter one's end.
[[nodiscard]] support::Error edited_file_error(const std::string& place, std::string_view found,
                                               std::string_view wanted);

}  // namespace seeding
