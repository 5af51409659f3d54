#include "seeding/seed_writer.hpp"

#include <cerrno>
#include <optional>

#include "seeding/seed_slots.hpp"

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
constexpr std::string_view WRITE_FILE = "cannot write";
constexpr std::string_view MAKE_LINK = "cannot make the link";

}  // namespace

std::expected<SeedWriter, Error> SeedWriter::open(const std::filesystem::path& root) {
    auto dir = fs::Dir::open_no_follow(root);
    if (!dir) return std::unexpected(placed(std::move(dir.error()), "cannot open the working folder", root.string()));
    return SeedWriter(std::move(*dir));
}

SeedWriter::~SeedWriter() {
    if (temporary_) (void)temporary_->remove(root_);
}

void SeedWriter::remove_stale_temporaries(const std::vector<std::string>& names) {
    seeding::remove_stale_temporaries(root_, names);
}

std::expected<void, Error> SeedWriter::write(const SeedContent& content, bool folder_exists) {
    return folder_exists ? write_existing(content) : write_new(content);
}

std::expected<TemporaryFolder*, Error> SeedWriter::staging_folder(const std::string& seed) {
    if (!temporary_) {
        auto made = TemporaryFolder::create(root_);
        if (!made) return std::unexpected(placed(std::move(made.error()), CREATE_FOLDER, seed));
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
    auto renamed = staging.rename_entry(built, root_, seed);
    if (renamed) return {};
    const int code = renamed.error().os_error;
    // Another run has made the folder since the checks: finish it with ours.
    if (code == EEXIST || code == ENOTEMPTY) return merge_into_existing(content, built);
    // Something that is not a folder is there now.
    if (code == ENOTDIR || code == EISDIR) {
        auto folder = open_seed_folder(seed);
        if (!folder) return undo(std::move(folder.error()));
    }
    return undo(placed(std::move(renamed.error()), CREATE_FOLDER, seed));
}

std::expected<void, Error> SeedWriter::merge_into_existing(const SeedContent& content, const std::string& built) {
    fs::Dir& staging = temporary_->dir();
    auto folder = open_seed_folder(content.seed);
    std::expected<void, Error> filled = folder ? fill_existing(*folder, content, &built)
                                               : std::expected<void, Error>(std::unexpected(std::move(folder.error())));
    (void)staging.remove_tree(built, 0);
    return filled;
}

std::expected<void, Error> SeedWriter::write_existing(const SeedContent& content) {
    const std::string& seed = content.seed;
    auto folder = open_seed_folder(seed);
    if (!folder) {
        // Gone since the checks: make it anew.
        if (auto kind = root_.entry_kind(seed); kind && *kind == fs::EntryKind::None) return write_new(content);
        return std::unexpected(std::move(folder.error()));
    }
    return fill_existing(*folder, content, nullptr);
}

std::expected<void, Error> SeedWriter::fill_existing(fs::Dir& folder, const SeedContent& content,
                                                     const std::string* built) {
    const std::string& seed = content.seed;
    // One run at a time writes a seed folder.
    if (auto locked = folder.lock(); !locked) {
        return std::unexpected(placed(std::move(locked.error()), "cannot lock the seed folder", seed));
    }
    // Everything in the way is refused before the folder is touched.
    const auto check = [&](SeedSlot slot, const std::string& name) -> std::expected<void, Error> {
        auto kind = folder.entry_kind(name);
        if (!kind) return std::unexpected(placed(std::move(kind.error()), "cannot look at the entry", seed + "/" + name));
        if (auto refused = refuse_slot(slot, *kind, seed + "/" + name)) return std::unexpected(std::move(*refused));
        return {};
    };
    for (const auto& file : content.files) {
        if (auto free = check(SeedSlot::SeedFile, file.first); !free) return free;
    }
    for (const auto& link : content.links) {
        if (auto free = check(SeedSlot::Link, link.name); !free) return free;
    }
    auto temporary = staging_folder(seed);
    if (!temporary) return std::unexpected(std::move(temporary.error()));
    fs::Dir& staging = (*temporary)->dir();
    std::optional<fs::Dir> from;
    if (built != nullptr) {
        auto opened = staging.open_folder_no_follow(*built);
        if (!opened) return std::unexpected(placed(std::move(opened.error()), CREATE_FOLDER, seed));
        from.emplace(std::move(*opened));
    }
    for (const auto& [name, text] : content.files) {
        // The file is whole before it takes its final name, and whatever was
        // there (a file, a link, a hard link) is replaced, never written through.
        if (from) {
            if (auto moved = from->rename_entry(name, folder, name); !moved) {
                return std::unexpected(placed(std::move(moved.error()), WRITE_FILE, seed + "/" + name));
            }
            continue;
        }
        const std::string written_name = (*temporary)->next_entry_name();
        if (auto written = staging.write_new_file(written_name, text); !written) {
            return std::unexpected(placed(std::move(written.error()), WRITE_FILE, seed + "/" + name));
        }
        if (auto moved = staging.rename_entry(written_name, folder, name); !moved) {
            (void)staging.unlink(written_name);
            return std::unexpected(placed(std::move(moved.error()), WRITE_FILE, seed + "/" + name));
        }
    }
    for (const auto& link : content.links) {
        if (auto placed_link = place_link(folder, seed, link); !placed_link) return placed_link;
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
        if (auto refused = refuse_slot(SeedSlot::Link, *kind, place)) return std::unexpected(std::move(*refused));
        if (*kind == fs::EntryKind::None) {
            auto made = folder.symlink(link.target, link.name);
            if (made) return {};
            if (made.error().os_error != EEXIST) return fail(std::move(made.error()));
            continue;
        }
        // A link: kept when its text is the one wanted, else replaced whole
        // by a new link renamed over it.
        auto text = folder.read_link(link.name);
        if (!text) {
            // Gone, or no longer a link: look again.
            if (text.error().os_error == EINVAL || text.error().os_error == ENOENT) continue;
            return fail(std::move(text.error()));
        }
        if (*text == link.target) return {};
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
