/*
 * Lists the root folder's .cell files, parses them, and derives from the parsed documents the
 * elements they hold and the pseudopotential files to copy into the folder. get_cell_paths filters
 * and sorts the folder's names, and parse_all parses each path in that order. get_all_elements and
 * fetch_potential_files both start from parse_all, so each call lists and parses the folder
 * afresh. Every failure, whether from listing, parsing or copying, comes back as a SeedingErrors
 * value.
 */
#include "seeding/root_folder.hpp"

#include <algorithm>
#include <string_view>

#include "seeding/file_system.hpp"
#include "seeding/seed.hpp"
#include "support/text.hpp"

namespace seeding {

namespace {

bool is_cell_name(std::string_view name) {
    // "*.cell": the star matches any run of characters, a leading dot and the
    // empty run included.
    return name.ends_with(".cell") && support::is_valid_utf8(name);
}

// The first path that fails to parse ends the whole call with its error, so no partial list is
// ever returned.
std::expected<std::vector<cell::CellDocument>, SeedingErrors> parse_all(const RootJobs& root) {
    auto paths = root.get_cell_paths();
    if (!paths) return std::unexpected(std::move(paths.error()));
    std::vector<cell::CellDocument> documents;
    documents.reserve(paths->size());
    for (const auto& path : *paths) {
        auto document = parse_cell_doc_from_path(path);
        if (!document) return std::unexpected(std::move(document.error()));
        documents.push_back(std::move(*document));
    }
    return documents;
}

// The std::set merges repeats across positions and documents and keeps the symbols ordered.
std::set<periodic_table::ElementSymbol> elements_of(const std::vector<cell::CellDocument>& documents) {
    std::set<periodic_table::ElementSymbol> elements;
    for (const auto& document : documents) {
        for (const auto& position : document.ionic_positions.positions) elements.insert(position.element);
    }
    return elements;
}

// Only the first SPECIES_POT block counts. A document without entries, or without such a block,
// gives null, and fetch_potential_files reads null as needing the table files.
const cell::SpeciesPotBlock* first_species_pot(const cell::CellDocument& document) {
    if (!document.entries) return nullptr;
    for (const auto& entry : *document.entries) {
        if (const auto* block = std::get_if<cell::SpeciesPotBlock>(&entry)) return block;
    }
    return nullptr;
}

}  // namespace

std::expected<std::vector<std::filesystem::path>, SeedingErrors> RootJobs::get_cell_paths() const {
    const std::filesystem::path& root = root_dir();
    if (!support::is_valid_utf8(root.native())) return std::unexpected(SeedingErrors::InvalidPattern{});
    auto names = fs::list_dir(root);
    if (!names) {
        return std::unexpected(SeedingErrors::GlobError{GlobPathError(root, std::move(names.error()))});
    }
    // Keeps the names that is_cell_name accepts: "a.cell" and ".cell" stay, while "a.cell.bak"
    // goes.
    std::erase_if(*names, [](const std::string& name) { return !is_cell_name(name); });
    // An empty result is an error, so callers never get an empty path list.
    if (names->empty()) return std::unexpected(SeedingErrors::NoMatchingResults{});
    std::sort(names->begin(), names->end());  // std::string compares as unsigned bytes
    std::vector<std::filesystem::path> paths;
    paths.reserve(names->size());
    for (const auto& name : *names) paths.push_back(root / name);
    return paths;
}

std::expected<std::set<periodic_table::ElementSymbol>, SeedingErrors> RootJobs::get_all_elements() const {
    auto documents = parse_all(*this);
    if (!documents) return std::unexpected(std::move(documents.error()));
    return elements_of(*documents);
}

std::expected<void, SeedingErrors> RootJobs::fetch_potential_files(
    const std::filesystem::path& potentials_dir) const {
    auto documents = parse_all(*this);
    if (!documents) return std::unexpected(std::move(documents.error()));

    // The table files of every element of the folder serve every document
    // without a SPECIES_POT block; compute them once.
    std::set<std::string> needed;
    // Guards the table-file loop so that it runs at most once, however many documents lack a
    // block. That loop adds the files of every element of every document, including documents that
    // have a block.
    bool table_files_added = false;
    for (const auto& document : *documents) {
        if (const auto* block = first_species_pot(document)) {
            // Library names and definitions generated on the fly are no files.
            for (const auto& pot : block->potentials) {
                if (cell::names_potential_file(pot.pot_file)) needed.insert(pot.pot_file);
            }
        } else if (!table_files_added) {
            for (auto element : elements_of(*documents)) {
                needed.emplace(periodic_table::get_by_symbol(element).potential_file);
            }
            table_files_added = true;
        }
    }
    // Destroys the parsed documents, which the copying below no longer reads.
    documents->clear();

    const std::filesystem::path& root = root_dir();
    for (const auto& name : needed) {
        const std::filesystem::path destination = root / name;
        // An entry already at the destination is left as it is. A failing metadata call counts as
        // missing and leads to a copy.
        if (fs::metadata(destination)) continue;
        // Names are copied in the set's ascending order. The first failing copy returns at once,
        // so earlier copies stay in place and later names are not tried.
        if (auto copied = fs::copy_file(potentials_dir / name, destination); !copied) {
            return std::unexpected(SeedingErrors::CopyError{std::move(copied.error())});
        }
    }
    return {};
}

}  // namespace seeding
