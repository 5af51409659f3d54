#include "seeding/seed_writer.hpp"

#include <cerrno>
#include <map>
#include <optional>

#include "support/file_state.hpp"
#include "support/fingerprint.hpp"

namespace seeding {

namespace fs = support::fs;
using support::Error;

namespace {

// The error with what was being done and where.
Error placed(Error error, std::string_view what, std::string place) {
    error.what = what;
    return std::move(error).in_file(std::move(place));
}

Error custom(std::string_view what, std::string place) {
    Error error;
    error.what = what;
    return std::move(error).in_file(std::move(place));
}

constexpr std::string_view CREATE_FOLDER = "cannot create the seed folder";
constexpr std::string_view STAGING_FOLDER = "cannot make the temporary folder to write the seed folder in";
constexpr std::string_view WRITE_FILE = "cannot write";
constexpr std::string_view MAKE_LINK = "cannot make the link";
constexpr std::string_view CHANGED = "changed while castep-prep was running; run again";

// The record of `content` as written: `states` holds, per file, its state
// once in place; `kept` the rows of the tool's files this run leaves as they are.
SeedRecord record_of(const SeedContent& content, const std::vector<fs::EntryState>& states,
                     const std::map<std::string, RecordedFile, std::less<>>& kept = {}) {
    SeedRecord record;
    record.files = kept;
    for (std::size_t i = 0; i < content.files.size(); ++i) {
        record.files[content.files[i].first] = {support::fingerprint_of(content.files[i].second), states[i].size,
                                                states[i].modified_ns};
    }
    for (const auto& link : content.links) record.links[link.name] = link.target;
    return record;
}

}  // namespace

std::expected<SeedWriter, Error> SeedWriter::open(const std::filesystem::path& root) {
    auto dir = fs::Dir::open_no_follow(root);
    if (!dir) return std::unexpected(placed(std::move(dir.error()), "cannot open the working folder", root.string()));
    return SeedWriter(std::move(*dir), root);
}

SeedWriter::~SeedWriter() {
    if (temporary_) (void)temporary_->remove(root_);
}

void SeedWriter::remove_stale_temporaries(const std::vector<std::string>& names) {
    seeding::remove_stale_temporaries(root_, names);
}

std::expected<void, Error> SeedWriter::write(const SeedContent& content, const SeedFolderState* existing) {
    return existing ? write_existing(content, *existing) : write_new(content);
}

std::expected<TemporaryFolder*, Error> SeedWriter::staging_folder(const std::string& seed) {
    if (!temporary_) {
        auto made = TemporaryFolder::create(root_);
        if (!made) return std::unexpected(placed(std::move(made.error()), STAGING_FOLDER, seed));
        temporary_.emplace(std::move(*made));
    }
    // A seed folder by the temporary folder's name would be written into it.
    if (seed == temporary_->name()) {
        return std::unexpected(custom("the seed name is the name of this run's temporary folder; rename the structure file", seed));
    }
    return &*temporary_;
}

std::expected<fs::Dir, Error> SeedWriter::open_seed_folder(const std::string& seed) {
    auto folder = root_.open_folder_no_follow(seed);
    if (folder) return std::move(*folder);
    // Say why a folder could not be opened without following a link.
    if (auto kind = root_.entry_kind(seed); kind && *kind != fs::EntryKind::None && *kind != fs::EntryKind::Folder) {
        return std::unexpected(custom(*kind == fs::EntryKind::SymbolicLink ? "the seed folder is a symbolic link"
                                                                           : "the seed folder exists and is not a folder",
                                      seed));
    }
    return std::unexpected(placed(std::move(folder.error()), "cannot open the seed folder", seed));
}

std::expected<void, Error> SeedWriter::write_new(const SeedContent& content) {
    const std::string& seed = content.seed;
    auto temporary = staging_folder(seed);
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    fs::Dir& staging = (*temporary)->dir();
    const std::string built = (*temporary)->next_entry_name();
    if (auto made = staging.create_folder(built); !made) {
        return std::unexpected(placed(std::move(made.error()), CREATE_FOLDER, seed));
    }
    const auto undo = [&staging, &built](Error error) -> std::expected<void, Error> {
        (void)staging.remove_tree(built, 0);
        return std::unexpected(std::move(error));
    };
    for (const auto& [name, text] : content.files) {
        if (auto written = staging.write_new_file_in(built, name, text); !written) {
            return undo(placed(std::move(written.error()), WRITE_FILE, seed + "/" + name));
        }
    }
    for (const auto& link : content.links) {
        if (auto made = staging.symlink_in(built, link.target, link.name); !made) {
            return undo(placed(std::move(made.error()), MAKE_LINK, seed + "/" + link.name));
        }
    }
    // The record, with the files as they now are; it keeps its times when the
    // folder is renamed.
    {
        auto folder = staging.open_folder_no_follow(built);
        if (!folder) return undo(placed(std::move(folder.error()), CREATE_FOLDER, seed));
        std::vector<fs::EntryState> states;
        for (const auto& file : content.files) {
            auto state = fs::entry_state(*folder, file.first);
            if (!state) return undo(placed(std::move(state.error()), WRITE_FILE, seed + "/" + file.first));
            states.push_back(*state);
        }
        const std::string record = render_record(record_of(content, states));
        if (auto written = folder->write_new_file(seed_record_name, record); !written) {
            return undo(placed(std::move(written.error()), WRITE_FILE, seed + "/" + std::string(seed_record_name)));
        }
    }
    auto renamed = staging.rename_entry(built, root_, seed);
    if (renamed) return {};
    const int code = renamed.error().os_error;
    // Another run has made the folder since the checks: it is finished as
    // an existing one, when all it holds is the tool's.
    if (code == EEXIST || code == ENOTEMPTY) {
        (void)staging.remove_tree(built, 0);
        std::vector<std::string> names;
        for (const auto& file : content.files) names.push_back(file.first);
        SeedFolderState found = inspect_seed_folder(path_, seed, names, content.links);
        if (!found.problems.empty()) return std::unexpected(std::move(found.problems.front()));
        for (std::size_t i = 0; i < found.files.size(); ++i) {
            if (found.files[i].edited) return std::unexpected(custom(CHANGED, seed + "/" + names[i]));
        }
        return write_existing(content, found);
    }
    // Something that is not a folder is there now.
    if (code == ENOTDIR || code == EISDIR) {
        auto folder = open_seed_folder(seed);
        if (!folder) return undo(std::move(folder.error()));
    }
    return undo(placed(std::move(renamed.error()), CREATE_FOLDER, seed));
}

std::expected<void, Error> SeedWriter::write_existing(const SeedContent& content, const SeedFolderState& found) {
    const std::string& seed = content.seed;
    // What changes: the files whose bytes differ from what is there.
    std::vector<std::size_t> changed;
    std::vector<fs::EntryState> states;
    for (std::size_t i = 0; i < content.files.size(); ++i) {
        const SeedFileState& file = found.files[i];
        states.push_back(file.entry);
        if (file.current != support::fingerprint_of(content.files[i].second) || file.entry.kind != fs::EntryKind::RegularFile) {
            changed.push_back(i);
        }
    }
    if (changed.empty() && found.links_in_place && found.record &&
        *found.record == support::fingerprint_of(render_record(record_of(content, states, found.kept_files)))) {
        return {};
    }

    auto folder = open_seed_folder(seed);
    if (!folder) {
        // Gone since the checks: made anew.
        if (auto kind = root_.entry_kind(seed); kind && *kind == fs::EntryKind::None) return write_new(content);
        return std::unexpected(std::move(folder.error()));
    }
    // One run at a time writes a seed folder.
    if (auto locked = folder->lock(); !locked) {
        return std::unexpected(placed(std::move(locked.error()), "cannot lock the seed folder", seed));
    }
    // Nothing the run replaces may have changed since the checks: an edit
    // made meanwhile is never overwritten.
    for (const std::size_t i : changed) {
        const std::string& name = content.files[i].first;
        auto now = fs::entry_state(*folder, name);
        if (!now) return std::unexpected(placed(std::move(now.error()), "cannot look at the entry", seed + "/" + name));
        if (*now != found.files[i].entry) return std::unexpected(custom(CHANGED, seed + "/" + name));
    }
    auto temporary = staging_folder(seed);
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    TemporaryFolder& staging = **temporary;

    // Every new file whole in the temporary folder, and a second name for
    // every old one it replaces, before anything in the seed folder changes.
    struct Swap {
        std::size_t file;
        std::string written;
        std::string kept;  // the old file's second name; empty when there was none
    };
    std::vector<Swap> swaps;
    const auto clean_up = [&staging, &swaps]() {
        for (const auto& swap : swaps) {
            (void)staging.dir().unlink(swap.written);
            if (!swap.kept.empty()) (void)staging.dir().unlink(swap.kept);
        }
    };
    for (const std::size_t i : changed) {
        const auto& [name, text] = content.files[i];
        Swap& swap = swaps.emplace_back(Swap{i, staging.next_entry_name(), {}});
        if (auto written = staging.dir().write_new_file(swap.written, text); !written) {
            swap.written.clear();
            clean_up();
            return std::unexpected(placed(std::move(written.error()), WRITE_FILE, seed + "/" + name));
        }
        if (found.files[i].entry.kind != fs::EntryKind::None) {
            swap.kept = staging.next_entry_name();
            if (auto kept = fs::hard_link(*folder, name, staging.dir(), swap.kept); !kept) {
                swap.kept.clear();
                clean_up();
                return std::unexpected(placed(std::move(kept.error()), WRITE_FILE, seed + "/" + name));
            }
        }
    }
    for (const auto& link : content.links) {
        if (auto placed_link = place_link(*folder, seed, link); !placed_link) {
            clean_up();
            return placed_link;
        }
    }
    // The switch: renames only. One that fails puts back the old files it
    // has replaced so far.
    for (std::size_t k = 0; k < swaps.size(); ++k) {
        const std::string& name = content.files[swaps[k].file].first;
        auto moved = staging.dir().rename_entry(swaps[k].written, *folder, name);
        if (moved) {
            swaps[k].written.clear();
            continue;
        }
        for (std::size_t j = 0; j < k; ++j) {
            const std::string& back = content.files[swaps[j].file].first;
            if (swaps[j].kept.empty()) {
                (void)folder->unlink(back);
            } else if (staging.dir().rename_entry(swaps[j].kept, *folder, back)) {
                swaps[j].kept.clear();
            }
        }
        clean_up();
        return std::unexpected(placed(std::move(moved.error()), WRITE_FILE, seed + "/" + name));
    }
    for (const auto& swap : swaps) {
        auto state = fs::entry_state(*folder, content.files[swap.file].first);
        if (state) states[swap.file] = *state;
    }
    clean_up();
    // The record last: a run stopped before it leaves files the next run
    // takes as its own, since they are what it would write.
    const std::string record = render_record(record_of(content, states, found.kept_files));
    const std::string written = staging.next_entry_name();
    if (auto made = staging.dir().write_new_file(written, record); !made) {
        return std::unexpected(placed(std::move(made.error()), WRITE_FILE, seed + "/" + std::string(seed_record_name)));
    }
    if (auto moved = staging.dir().rename_entry(written, *folder, seed_record_name); !moved) {
        (void)staging.dir().unlink(written);
        return std::unexpected(placed(std::move(moved.error()), WRITE_FILE, seed + "/" + std::string(seed_record_name)));
    }
    return {};
}

std::expected<void, Error> SeedWriter::place_link(fs::Dir& folder, const std::string& seed, const SeedLink& link) {
    const std::string place = seed + "/" + link.name;
    const auto fail = [&place](Error error) { return std::unexpected(placed(std::move(error), MAKE_LINK, place)); };
    // A second look is for an entry that another run put there meanwhile.
    for (int look = 0; look < 2; ++look) {
        auto kind = folder.entry_kind(link.name);
        if (!kind) return fail(std::move(kind.error()));
        if (*kind == fs::EntryKind::None) {
            auto made = folder.symlink(link.target, link.name);
            if (made) return {};
            if (made.error().os_error != EEXIST) return fail(std::move(made.error()));
            continue;
        }
        // The checks let only a link or a copy of the file stand here.
        if (*kind != fs::EntryKind::SymbolicLink && *kind != fs::EntryKind::RegularFile) {
            return std::unexpected(custom(CHANGED, place));
        }
        if (*kind == fs::EntryKind::SymbolicLink) {
            auto text = folder.read_link(link.name);
            if (!text) {
                // Gone, or no longer a link: look again.
                if (text.error().os_error == EINVAL || text.error().os_error == ENOENT) continue;
                return fail(std::move(text.error()));
            }
            if (*text == link.target) return {};
        }
        // Replaced whole by a new link renamed over it.
        auto temporary = staging_folder(seed);
        if (!temporary) return std::unexpected(std::move(temporary.error()));
        fs::Dir& staging = (*temporary)->dir();
        const std::string made_name = (*temporary)->next_entry_name();
        if (auto made = staging.symlink(link.target, made_name); !made) return fail(std::move(made.error()));
        if (auto moved = staging.rename_entry(made_name, folder, link.name); !moved) {
            (void)staging.unlink(made_name);
            return fail(std::move(moved.error()));
        }
        return {};
    }
    return fail(Error::from_os(EEXIST));
}

}  // namespace seeding
