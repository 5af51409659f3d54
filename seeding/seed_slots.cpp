#include "seeding/seed_slots.hpp"

#include <cerrno>

namespace seeding {

namespace fs = support::fs;

std::array<std::string, 4> seed_file_names(std::string_view seed) {
    const std::string s(seed);
    return {s + ".param", s + "_DOS.param", s + ".cell", s + "_DOS.cell"};
}

std::optional<support::Error> refuse_slot(SeedSlot slot, fs::EntryKind kind, std::string place) {
    std::string_view what;
    switch (kind) {
        case fs::EntryKind::None:
        case fs::EntryKind::SymbolicLink: return std::nullopt;
        case fs::EntryKind::RegularFile:
            if (slot == SeedSlot::SeedFile) return std::nullopt;
            what = "a file that is not a link";
            break;
        case fs::EntryKind::Folder: what = "a folder"; break;
        case fs::EntryKind::Fifo: what = "a FIFO"; break;
        case fs::EntryKind::Socket: what = "a socket"; break;
        case fs::EntryKind::Device: what = "a device"; break;
    }
    support::Error error;
    error.file = std::move(place);
    error.what = std::string(what) + " is in the way of the " +
                 (slot == SeedSlot::Link ? "pseudopotential link" : "seed file") + "; move it away";
    return error;
}

std::vector<support::Error> check_seed_slots(const std::filesystem::path& root, const std::string& seed,
                                             const std::vector<std::string>& file_names,
                                             const std::vector<std::string>& link_names) {
    std::vector<support::Error> problems;
    auto folder = fs::Dir::open_no_follow(root / seed);
    if (!folder) {
        const int code = folder.error().os_error;
        if (code != ENOENT && code != ENOTDIR && code != ELOOP) {
            folder.error().what = "cannot open the seed folder";
            problems.push_back(std::move(folder.error()).in_file(seed));
        }
        return problems;
    }
    const auto check = [&](SeedSlot slot, const std::string& name) {
        std::string place = seed + "/" + name;
        auto kind = folder->entry_kind(name);
        if (!kind) {
            kind.error().what = "cannot look at the entry";
            problems.push_back(std::move(kind.error()).in_file(std::move(place)));
            return;
        }
        if (auto refused = refuse_slot(slot, *kind, std::move(place))) problems.push_back(std::move(*refused));
    };
    for (const auto& name : file_names) check(SeedSlot::SeedFile, name);
    for (const auto& name : link_names) check(SeedSlot::Link, name);
    return problems;
}

}  // namespace seeding
