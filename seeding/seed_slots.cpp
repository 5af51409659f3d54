/*
 * Checks an existing seed folder before a write: for each seed-file name and each link name it
 * decides whether the entry there may be replaced, was edited by hand, or is in the way, and it
 * builds the refusal message for an edited file. inspect_seed_folder opens the folder without
 * following links and reads its record. It then walks the files this run writes, then the record's
 * rows for files it does not write, then the links. Every failure to look becomes a problem placed
 * at its entry, and the walk goes on, so one pass reports every entry in the way. A file whose
 * size and time of change match its record row is taken as the tool's without its bytes being
 * read.
 */
#include "seeding/seed_slots.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "support/text.hpp"

namespace seeding {

namespace fs = support::fs;

namespace {

// Seed files and records are small; anything larger is not the tool's.
constexpr std::uint64_t MAX_SEED_FILE = 64ULL << 20;

// The phrase for an entry kind in "… is in the way" messages; a kind not listed reads "something".
std::string_view kind_text(fs::EntryKind kind) {
    switch (kind) {
        case fs::EntryKind::RegularFile: return "a file that is not a link";
        case fs::EntryKind::Folder: return "a folder";
        case fs::EntryKind::Fifo: return "a FIFO";
        case fs::EntryKind::Socket: return "a socket";
        case fs::EntryKind::Device: return "a device";
        case fs::EntryKind::SymbolicLink: return "a link the tool did not make";
        case fs::EntryKind::None: break;
    }
    return "something";
}

// A new error placed at `place`: in_the_way("Si/Si.cell", "a folder", "seed file") reads "a folder
// is in the way of the seed file; move it away".
support::Error in_the_way(std::string place, std::string_view what, std::string_view slot) {
    support::Error error;
    error.file = std::move(place);
    error.what = std::string(what) + " is in the way of the " + std::string(slot) + "; move it away";
    return error;
}

// Keeps the error's system detail but replaces its text, then places it at the entry.
support::Error cannot_look(support::Error error, std::string place) {
    error.what = "cannot look at the entry";
    return std::move(error).in_file(std::move(place));
}

// Whether two paths lead to one file (following links).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    // stat follows links on both paths; if either fails, as for a link to nothing, the answer is
    // false. Device and inode together identify the file.
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The link's target as a path from the working folder's parent view: a
// relative text is relative to the seed folder.
std::filesystem::path target_path(const std::filesystem::path& folder, const std::string& target) {
    // A relative text such as "../pot/Si.usp" becomes root/Si/../pot/Si.usp, so it is resolved
    // from the link's own folder, as the system resolves it.
    const std::filesystem::path text(target);
    return text.is_absolute() ? text : folder / text;
}

}  // namespace

SeedFolderState inspect_seed_folder(const std::filesystem::path& root, const std::string& seed,
                                    const std::vector<std::string>& file_names, const std::vector<SeedLink>& links) {
    SeedFolderState state;
    // ENOTDIR and ELOOP mean a non-folder or a link stands at the name; like ENOENT, they give the
    // empty state with no problem. Any other failure is a problem at the seed folder.
    auto folder = fs::Dir::open_no_follow(root / seed);
    if (!folder) {
        const int code = folder.error().os_error;
        if (code != ENOENT && code != ENOTDIR && code != ELOOP) {
            folder.error().what = "cannot open the seed folder";
            state.problems.push_back(std::move(folder.error()).in_file(seed));
        }
        // Sized to file_names so that callers can index files by position even for a folder that
        // is not there.
        state.files.resize(file_names.size());
        return state;
    }
    std::optional<SeedRecord> record;
    // A missing, oversized, unreadable or unparsable record leaves `record` empty. `state.record`
    // is set only for a parsed record, as the fingerprint of its exact text.
    if (auto text = fs::read_entry(*folder, seed_record_name, MAX_SEED_FILE)) {
        record = parse_record(*text);
        if (record) state.record = support::fingerprint_of(*text);
    }

    for (const auto& name : file_names) {
        std::string place = seed + "/" + name;
        // Added before any `continue`, so `files` stays parallel to `file_names` even when a look
        // fails.
        SeedFileState& file = state.files.emplace_back();
        auto entry = fs::entry_state(*folder, name);
        if (!entry) {
            state.problems.push_back(cannot_look(std::move(entry.error()), std::move(place)));
            continue;
        }
        file.entry = *entry;
        switch (entry->kind) {
            case fs::EntryKind::None: continue;
            // A link is replaced, never written through.
            case fs::EntryKind::SymbolicLink: file.current = 0; continue;
            case fs::EntryKind::RegularFile: break;
            default: state.problems.push_back(in_the_way(std::move(place), kind_text(entry->kind), "seed file")); continue;
        }
        const RecordedFile* recorded = nullptr;
        if (record) {
            const auto it = record->files.find(name);
            if (it != record->files.end()) recorded = &it->second;
        }
        // A file as the tool left it keeps its size and time of change.
        if (recorded && recorded->size == entry->size && recorded->modified_ns == entry->modified_ns) {
            file.current = recorded->fingerprint;
            continue;
        }
        auto bytes = fs::read_entry(*folder, name, MAX_SEED_FILE);
        if (!bytes) {
            state.problems.push_back(cannot_look(std::move(bytes.error()), std::move(place)));
            continue;
        }
        const auto fingerprint = support::fingerprint_of(*bytes);
        // Without a record every file is the tool's; with one, a file it
        // does not list or whose bytes changed was edited.
        if (!record || (recorded && recorded->fingerprint == fingerprint)) {
            file.current = fingerprint;
        } else {
            file.edited = true;
        }
    }

    if (record) {
        // Only size, time and kind are compared here, not bytes. A row whose file is gone, changed
        // or unreadable is left out of kept_files.
        for (const auto& [name, recorded] : record->files) {
            if (std::find(file_names.begin(), file_names.end(), name) != file_names.end()) continue;
            auto entry = fs::entry_state(*folder, name);
            if (entry && entry->kind == fs::EntryKind::RegularFile && entry->size == recorded.size &&
                entry->modified_ns == recorded.modified_ns) {
                state.kept_files.emplace(name, recorded);
            }
        }
    }

    // Starts true and is cleared by any link name that is empty or does not already hold exactly
    // the wanted text.
    state.links_in_place = true;
    const std::filesystem::path folder_path = root / seed;
    for (const auto& link : links) {
        std::string place = seed + "/" + link.name;
        auto kind = folder->entry_kind(link.name);
        if (!kind) {
            state.problems.push_back(cannot_look(std::move(kind.error()), std::move(place)));
            continue;
        }
        if (*kind == fs::EntryKind::None) {
            state.links_in_place = false;
            continue;
        }
        if (*kind == fs::EntryKind::SymbolicLink) {
            auto text = folder->read_link(link.name);
            if (!text) {
                state.problems.push_back(cannot_look(std::move(text.error()), std::move(place)));
                continue;
            }
            if (*text == link.target) continue;
            state.links_in_place = false;
            // The record must name this link with this very text; a recorded link whose text has
            // since changed does not count.
            const bool recorded = record && record->links.contains(link.name) &&
                                  record->links.at(link.name) == *text;
            // One the tool made, or one to the same file: replaced. A link
            // that leads nowhere is taken for the tool's only by the record.
            if (recorded || same_file(target_path(folder_path, *text), target_path(folder_path, link.target))) {
                continue;
            }
            std::string what = "a link the tool did not make (to ";
            support::append_quoted(what, *text);
            what += ")";
            state.problems.push_back(in_the_way(std::move(place), what, "pseudopotential link"));
            continue;
        }
        if (*kind == fs::EntryKind::RegularFile) {
            // A copy of the file the link points to, as copying a study
            // without its links leaves: nothing is lost by the link.
            state.links_in_place = false;
            // The copy is replaceable only when both reads succeed and the bytes are equal. A read
            // failure or a difference falls through to the in-the-way problem below, as do
            // folders, FIFOs, sockets and devices.
            auto copy = fs::read_entry(*folder, link.name, MAX_SEED_FILE);
            auto original = fs::read_file(target_path(folder_path, link.target), MAX_SEED_FILE);
            if (copy && original && *copy == *original) continue;
        }
        state.problems.push_back(in_the_way(std::move(place), kind_text(*kind), "pseudopotential link"));
    }
    return state;
}

support::Error edited_file_error(const std::string& place, std::string_view found, std::string_view wanted) {
    support::Error error;
    error.file = place;
    std::size_t line = 1;
    while (!found.empty() || !wanted.empty()) {
        const std::size_t a = found.find('\n');
        const std::size_t b = wanted.find('\n');
        const std::string_view found_line = found.substr(0, a);
        if (found_line != wanted.substr(0, b)) {
            error.line = line;
            error.what = "changed since castep-prep wrote it (";
            // The quote is cut to 80 characters so that a long line keeps the message short.
            support::append_quoted(error.what, found_line.substr(0, 80));
            error.what += ")";
            break;
        }
        found = a == std::string_view::npos ? std::string_view{} : found.substr(a + 1);
        wanted = b == std::string_view::npos ? std::string_view{} : wanted.substr(b + 1);
        ++line;
    }
    // No line was set: the texts differ only in how they end (for example a final line feed), so
    // the error is placed at the file.
    if (error.line == 0) error.what = "changed since castep-prep wrote it";
    error.what += "; put the change in castep-prep.toml, or run with --overwrite-edits";
    return error;
}

}  // namespace seeding
