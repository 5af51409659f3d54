/*
 * Lists a working folder once, sorted by name, and splits its entries. Structure files (a known
 * suffix, not hidden, valid UTF-8) are kept with their kinds. Non-UTF-8 structure names are
 * skipped. Everything else goes to others, where non-folder UTF-8 names that resemble structure
 * files also get a warning. kind_of relies on names and others being in that sorted order.
 * seed_name_of gives the folder name a structure file seeds.
 */
#include "seeding/discovery.hpp"

#include <algorithm>

#include "cell/reader/formats.hpp"
#include "support/text.hpp"

namespace seeding {

std::string structure_suffixes_text() { return cell::suffixes_text(); }

std::expected<StructureListing, support::Error> list_structure_files(const std::filesystem::path& root) {
    auto entries = fs::list_entries(root);
    if (!entries) {
        auto error = std::move(entries.error());
        // The error's place is the folder itself.
        error.what = "cannot list the folder";
        return std::unexpected(std::move(error).in_file(root.string()));
    }
    StructureListing listing;
    // std::string compares as unsigned bytes.
    std::sort(entries->begin(), entries->end(),
              [](const fs::ListedEntry& a, const fs::ListedEntry& b) { return a.name < b.name; });
    for (const auto& entry : *entries) {
        const std::string_view name = entry.name;
        if (name.starts_with('.') || cell::format_of(name) == nullptr) {
            listing.others.push_back(entry);
            if (std::optional<std::string> warning = cell::look_alike_warning(name)) {
                // Only non-folder UTF-8 names are warned of as look-alikes; all of them stay in
                // others regardless.
                if (entry.kind != fs::ListedKind::Folder && support::is_valid_utf8(name)) {
                    listing.look_alikes.push_back(entry.name);
                    listing.look_alike_warnings.push_back(std::move(*warning));
                }
            }
        } else if (support::is_valid_utf8(name)) {
            listing.names.push_back(entry.name);
            listing.kinds.push_back(entry.kind);
        } else {
            // A name with a structure suffix that is not UTF-8 is neither read nor kept among the
            // others.
            listing.skipped.push_back(entry.name);
        }
    }
    // Structure names are never hidden, so neither they nor their seed
    // folders can carry the temporary prefix.
    listing.temporaries = sort_temporary_entries(root, *entries, [](std::string_view) { return false; });
    return listing;
}

std::optional<fs::ListedKind> StructureListing::kind_of(std::string_view name) const {
    // Both vectors were filled from the sorted entries, so binary search finds a name; a structure
    // name is looked up first.
    const auto named = std::lower_bound(names.begin(), names.end(), name);
    if (named != names.end() && *named == name) return kinds[static_cast<std::size_t>(named - names.begin())];
    const auto other = std::lower_bound(others.begin(), others.end(), name,
                                        [](const fs::ListedEntry& entry, std::string_view n) { return entry.name < n; });
    if (other != others.end() && other->name == name) return other->kind;
    return std::nullopt;
}

std::string seed_name_of(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    // "NaCl.cell" gives "NaCl" and "a.b.cif" gives "a.b". A name without a dot, or with its only
    // dot at the start such as ".cell", is kept whole.
    return std::string(dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot));
}

}  // namespace seeding
