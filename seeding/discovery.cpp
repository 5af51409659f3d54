#include "seeding/discovery.hpp"

#include <algorithm>

#include "seeding/legacy_io.hpp"
#include "support/text.hpp"

namespace seeding {

namespace {

struct Suffix {
    std::string_view text;
    StructureFormat format;
};
constexpr Suffix SUFFIXES[] = {
    {".cell", StructureFormat::Cell},
    {".cif", StructureFormat::Cif},
};

}  // namespace

std::optional<StructureFormat> structure_format(std::string_view name) {
    for (const auto& suffix : SUFFIXES) {
        if (name.ends_with(suffix.text)) return suffix.format;
    }
    return std::nullopt;
}

std::string_view structure_suffixes_text() { return ".cell or .cif"; }

std::expected<StructureListing, support::Error> list_structure_files(const std::filesystem::path& root) {
    auto entries = fs::list_entries(root);
    if (!entries) return std::unexpected(from_io(entries.error(), "cannot list the folder").in_file(root.string()));
    StructureListing listing;
    // std::string compares as unsigned bytes.
    std::sort(entries->begin(), entries->end(),
              [](const fs::ListedEntry& a, const fs::ListedEntry& b) { return a.name < b.name; });
    for (auto& entry : *entries) {
        const std::string_view name = entry.name;
        if (name.starts_with(fs::Dir::temporary_prefix) && entry.kind == fs::ListedKind::Folder) {
            listing.temporary_folders.push_back(entry.name);
        }
        if (name.starts_with('.') || !structure_format(name)) {
            listing.others.push_back(std::move(entry));
        } else if (support::is_valid_utf8(name)) {
            listing.names.push_back(std::move(entry.name));
            listing.kinds.push_back(entry.kind);
        } else {
            listing.skipped.push_back(std::move(entry.name));
        }
    }
    return listing;
}

std::optional<fs::ListedKind> StructureListing::kind_of(std::string_view name) const {
    const auto named = std::lower_bound(names.begin(), names.end(), name);
    if (named != names.end() && *named == name) return kinds[static_cast<std::size_t>(named - names.begin())];
    const auto other = std::lower_bound(others.begin(), others.end(), name,
                                        [](const fs::ListedEntry& entry, std::string_view n) { return entry.name < n; });
    if (other != others.end() && other->name == name) return other->kind;
    return std::nullopt;
}

std::string seed_name_of(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot));
}

}  // namespace seeding
