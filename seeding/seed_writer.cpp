#include "seeding/seed_writer.hpp"

#include <cerrno>

namespace seeding {

namespace {

SeedingErrors placed(SeedingErrors error, std::string place) { return std::move(error).at(std::move(place)); }

}  // namespace

std::expected<SeedWriter, SeedingErrors> SeedWriter::open(const std::filesystem::path& root) {
    auto dir = fs::Dir::open_no_follow(root);
    if (!dir) return std::unexpected(SeedingErrors(SeedingErrors::CreateSeedDir{std::move(dir.error())}));
    return SeedWriter(std::move(*dir), root);
}

void SeedWriter::remove_stale_temporaries(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        // Best effort: what cannot be removed now is tried again next run.
        if (fs::Dir::temporary_name_is_stale(name)) (void)root_.remove_flat_folder(name);
    }
}

std::expected<void, SeedingErrors> SeedWriter::write(const SeedContent& content, bool folder_exists) {
    return folder_exists ? write_existing(content) : write_new(content);
}

std::expected<fs::Dir, SeedingErrors> SeedWriter::open_seed_folder(const std::string& seed) {
    auto folder = root_.open_folder_no_follow(seed);
    if (folder) return std::move(*folder);
    IoError error = std::move(folder.error());
    // Say why a folder could not be opened without following a link.
    if (auto kind = root_.entry_kind(seed)) {
        if (*kind == fs::EntryKind::SymbolicLink) error = IoError::custom("the seed folder is a symbolic link");
        if (*kind == fs::EntryKind::Other) error = IoError::custom("the seed folder exists and is not a folder");
    }
    return std::unexpected(placed(SeedingErrors::CreateSeedDir{std::move(error)}, seed));
}

std::expected<void, SeedingErrors> SeedWriter::write_new(const SeedContent& content) {
    const std::string& seed = content.seed;
    auto temporary = root_.create_temporary_folder();
    if (!temporary) return std::unexpected(placed(SeedingErrors::CreateSeedDir{std::move(temporary.error())}, seed));
    const auto undo = [this, &temporary](SeedingErrors error) -> std::expected<void, SeedingErrors> {
        (void)root_.remove_flat_folder(*temporary);
        return std::unexpected(std::move(error));
    };
    for (const auto& [name, text] : content.files) {
        if (auto written = root_.write_new_file_in(*temporary, name, text); !written) {
            return undo(placed(SeedingErrors::WriteError{std::move(written.error())}, seed + "/" + name));
        }
    }
    for (const auto& name : content.links) {
        if (auto made = root_.symlink_in(*temporary, root_path_ / name, name); !made) {
            return undo(placed(SeedingErrors::SoftlinkError{std::move(made.error())}, seed + "/" + name));
        }
    }
    auto renamed = root_.rename_entry(*temporary, root_, seed);
    if (renamed) return {};
    const int code = renamed.error().code();
    // Another run has made the folder since the checks: finish it with ours.
    if (code == EEXIST || code == ENOTEMPTY) return merge_into_existing(content, *temporary);
    // Something that is not a folder is there now.
    if (code == ENOTDIR || code == EISDIR) {
        auto folder = open_seed_folder(seed);
        if (!folder) return undo(std::move(folder.error()));
    }
    return undo(placed(SeedingErrors::CreateSeedDir{std::move(renamed.error())}, seed));
}

std::expected<void, SeedingErrors> SeedWriter::merge_into_existing(const SeedContent& content,
                                                                   const std::string& temporary) {
    const std::string& seed = content.seed;
    const auto undo = [this, &temporary](SeedingErrors error) -> std::expected<void, SeedingErrors> {
        (void)root_.remove_flat_folder(temporary);
        return std::unexpected(std::move(error));
    };
    auto folder = open_seed_folder(seed);
    if (!folder) return undo(std::move(folder.error()));
    if (auto locked = folder->lock(); !locked) {
        return undo(placed(SeedingErrors::CreateSeedDir{std::move(locked.error())}, seed));
    }
    auto from = root_.open_folder_no_follow(temporary);
    if (!from) return undo(placed(SeedingErrors::CreateSeedDir{std::move(from.error())}, seed));
    for (const auto& [name, text] : content.files) {
        if (auto moved = from->rename_entry(name, *folder, name); !moved) {
            return undo(placed(SeedingErrors::WriteError{std::move(moved.error())}, seed + "/" + name));
        }
    }
    for (const auto& name : content.links) {
        if (auto linked = place_link(*folder, seed, name, &*from); !linked) return undo(std::move(linked.error()));
    }
    if (auto removed = root_.remove_flat_folder(temporary); !removed) {
        return std::unexpected(placed(SeedingErrors::CreateSeedDir{std::move(removed.error())}, seed));
    }
    return {};
}

std::expected<void, SeedingErrors> SeedWriter::write_existing(const SeedContent& content) {
    const std::string& seed = content.seed;
    auto folder = open_seed_folder(seed);
    if (!folder) {
        // Gone since the checks: make it anew.
        if (auto kind = root_.entry_kind(seed); kind && *kind == fs::EntryKind::None) return write_new(content);
        return std::unexpected(std::move(folder.error()));
    }
    // One run at a time writes a seed folder; the temporary files found
    // under the lock are left over from a killed run.
    if (auto locked = folder->lock(); !locked) {
        return std::unexpected(placed(SeedingErrors::CreateSeedDir{std::move(locked.error())}, seed));
    }
    if (auto cleaned = folder->remove_temporary_files(); !cleaned) {
        return std::unexpected(placed(SeedingErrors::CreateSeedDir{std::move(cleaned.error())}, seed));
    }
    for (const auto& [name, text] : content.files) {
        if (auto written = folder->write_file_atomic(name, text); !written) {
            return std::unexpected(placed(SeedingErrors::WriteError{std::move(written.error())}, seed + "/" + name));
        }
    }
    for (const auto& name : content.links) {
        if (auto linked = place_link(*folder, seed, name, nullptr); !linked) return linked;
    }
    return {};
}

std::expected<void, SeedingErrors> SeedWriter::place_link(fs::Dir& folder, const std::string& seed,
                                                          const std::string& name, fs::Dir* from_temporary) {
    const std::string place = seed + "/" + name;
    const auto fail = [&place](IoError error) {
        return std::unexpected(placed(SeedingErrors::SoftlinkError{std::move(error)}, place));
    };
    auto kind = folder.entry_kind(name);
    if (!kind) return fail(std::move(kind.error()));
    if (*kind == fs::EntryKind::Folder || *kind == fs::EntryKind::Other) return {};
    if (*kind == fs::EntryKind::SymbolicLink) {
        auto reachable = folder.target_reachable(name);
        if (!reachable) return fail(std::move(reachable.error()));
        if (*reachable) return {};
    }
    // Nothing there, or a link that leads nowhere: put the right link there.
    if (from_temporary != nullptr) {
        if (auto moved = from_temporary->rename_entry(name, folder, name); !moved) return fail(std::move(moved.error()));
        return {};
    }
    if (*kind == fs::EntryKind::SymbolicLink) {
        if (auto removed = folder.unlink(name); !removed && removed.error().code() != ENOENT) {
            return fail(std::move(removed.error()));
        }
    }
    if (auto made = folder.symlink(root_path_ / name, name); !made) {
        // Another run has put it there in the meantime.
        if (made.error().code() == EEXIST) return {};
        return fail(std::move(made.error()));
    }
    return {};
}

}  // namespace seeding
