#include "seeding/study.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "cell/reader/cell_parser.hpp"
#include "cell/reader/poscar_reader.hpp"
#include "cell/reader/res_reader.hpp"
#include "seeding/file_system.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"

namespace seeding {

namespace {

using periodic_table::ElementSymbol;

constexpr std::string_view CIF_SUFFIX = ".cif";
constexpr std::string_view RES_SUFFIX = ".res";
constexpr std::array<std::string_view, 5> STRUCTURE_SUFFIXES = {".cell", ".cif", ".res", ".vasp", ".poscar"};

bool is_structure_name(std::string_view name) {
    return std::any_of(STRUCTURE_SUFFIXES.begin(), STRUCTURE_SUFFIXES.end(),
                       [name](std::string_view suffix) { return name.ends_with(suffix); });
}

bool is_poscar_name(std::string_view name) { return name.ends_with(".vasp") || name.ends_with(".poscar"); }

// The other structure files of the listing with the seed name `seed`, which
// `file_name` has: they would go into the same seed folder. Ascending.
std::vector<std::string> same_seed_names(const std::vector<std::string>& names, const std::string& file_name,
                                         const std::string& seed) {
    std::vector<std::string> same;
    for (const std::string_view suffix : STRUCTURE_SUFFIXES) {
        std::string candidate = seed + std::string(suffix);
        if (candidate != file_name && std::binary_search(names.begin(), names.end(), candidate)) {
            same.push_back(std::move(candidate));
        }
    }
    std::sort(same.begin(), same.end());
    return same;
}

const cell::SpeciesPotBlock* first_species_pot(const cell::CellDocument& document) {
    if (!document.entries) return nullptr;
    for (const auto& entry : *document.entries) {
        if (const auto* block = std::get_if<cell::SpeciesPotBlock>(&entry)) return block;
    }
    return nullptr;
}

// The place of a reader error: the file, and ":" and the rejected line when
// the reader names one.
std::string place_at_line(const std::string& file_name, std::optional<std::size_t> line) {
    std::string place = file_name;
    if (line) {
        place += ':';
        support::append_unsigned(place, *line);
    }
    return place;
}

// The pseudopotential files the structures need, each with the first
// structure (by index, in name order) that needs it. A structure with a
// SPECIES_POT block needs the files its first such block names; one without
// makes the table file of every element of every structure needed. The table
// file of an element is needed by the first structure that holds the element
// or names the file in its block.
class NeededPotentials {
public:
    void add(std::size_t index, const cell::CellDocument& document) {
        if (const auto* block = first_species_pot(document)) {
            // Library names and on-the-fly definitions are not files.
            for (const auto& pot : block->potentials) {
                if (cell::names_potential_file(pot.pot_file)) note(pot.pot_file, index);
            }
        } else {
            table_files_needed_ = true;
        }
        for (const auto& position : document.ionic_positions.positions) {
            auto& first = first_holder_[periodic_table::atomic_number(position.element)];
            first = std::min(first, index);
        }
    }

    // Name → index of the first structure that needs it, in ascending byte
    // order of the names.
    [[nodiscard]] std::map<std::string, std::size_t> files() const {
        std::map<std::string, std::size_t> needed = named_;
        if (!table_files_needed_) return needed;
        for (std::size_t z = 1; z < first_holder_.size(); ++z) {
            if (first_holder_[z] == NONE) continue;
            const std::string file(periodic_table::get_by_symbol(static_cast<ElementSymbol>(z)).potential_file);
            auto [it, inserted] = needed.emplace(file, first_holder_[z]);
            if (!inserted) it->second = std::min(it->second, first_holder_[z]);
        }
        return needed;
    }

private:
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

    void note(const std::string& file, std::size_t index) { named_.emplace(file, index); }

    std::map<std::string, std::size_t> named_;
    std::array<std::size_t, periodic_table::ELEMENT_COUNT + 1> first_holder_ = [] {
        std::array<std::size_t, periodic_table::ELEMENT_COUNT + 1> none{};
        none.fill(NONE);
        return none;
    }();
    bool table_files_needed_ = false;
};

}  // namespace

std::expected<StructureListing, SeedingErrors> list_structure_files(const std::filesystem::path& root) {
    if (!support::is_valid_utf8(root.native())) return std::unexpected(SeedingErrors::InvalidPattern{});
    auto entries = fs::list_entries(root);
    if (!entries) return std::unexpected(SeedingErrors::GlobError{GlobPathError(root, std::move(entries.error()))});
    StructureListing listing;
    // std::string compares as unsigned bytes.
    std::sort(entries->begin(), entries->end(),
              [](const fs::ListedEntry& a, const fs::ListedEntry& b) { return a.name < b.name; });
    for (const auto& entry : *entries) {
        const std::string_view name = entry.name;
        if (name.starts_with(fs::Dir::temporary_prefix) && entry.kind == fs::ListedKind::Folder) {
            listing.temporary_folders.push_back(entry.name);
        }
        if (!is_structure_name(name)) {
            listing.others.push_back(entry);
            continue;
        }
        if (support::is_valid_utf8(name)) {
            listing.names.push_back(entry.name);
            listing.kinds.push_back(entry.kind);
        } else {
            listing.skipped.push_back(entry.name);
        }
    }
    // A structure's own seed folder is never taken for a temporary one,
    // whatever its name.
    std::erase_if(listing.temporary_folders, [&listing](const std::string& folder) {
        return std::any_of(listing.names.begin(), listing.names.end(),
                           [&folder](const std::string& name) { return seed_name_of(name) == folder; });
    });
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

std::string skipped_name_warning(std::string_view name) {
    std::string out = "warning: ";
    std::size_t pos = 0;
    while (pos < name.size()) {
        // The longest valid UTF-8 character at `pos` (1 to 4 bytes), if any.
        std::size_t length = 0;
        for (std::size_t n = 1; n <= 4 && pos + n <= name.size(); ++n) {
            if (support::is_valid_utf8(name.substr(pos, n))) {
                length = n;
                break;
            }
        }
        if (length == 0) {
            constexpr std::string_view HEX = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(name[pos]);
            out += "\\x";
            out += HEX[byte >> 4U];
            out += HEX[byte & 0xFU];
            ++pos;
        } else {
            out.append(name.substr(pos, length));
            pos += length;
        }
    }
    out += ": file name is not valid UTF-8; skipped\n";
    return out;
}

void append_not_carried_over(std::string& out, const std::string& file_name, const std::vector<std::string>& names) {
    if (names.empty()) return;
    out += "warning: " + file_name + ": not carried over: ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) out += ", ";
        out += names[i];
    }
    out += '\n';
}

std::string seed_name_of(std::string_view file_name) {
    return std::filesystem::path(file_name).stem().string();
}

std::expected<ParsedStructure, SeedingErrors> read_structure(const std::filesystem::path& root,
                                                             const std::string& file_name, bool known_regular) {
    auto text = fs::read_to_string(root / file_name, known_regular);
    if (!text) return std::unexpected(SeedingErrors(SeedingErrors::ReadToString{std::move(text.error())}).at(file_name));
    if (std::string_view(file_name).ends_with(CIF_SUFFIX)) {
        auto document = cell::read_cif_structure(*text, file_name);
        if (!document) {
            std::string place = place_at_line(file_name, document.error().line());
            return std::unexpected(
                SeedingErrors(SeedingErrors::CifParseError{std::move(document.error())}).at(std::move(place)));
        }
        return ParsedStructure{std::move(*document), {}};
    }
    if (std::string_view(file_name).ends_with(RES_SUFFIX) || is_poscar_name(file_name)) {
        auto read = is_poscar_name(file_name) ? cell::read_poscar(*text) : cell::read_res(*text);
        if (!read) {
            support::Error error = std::move(read.error()).in_file(file_name);
            std::string place = error.place();
            return std::unexpected(
                SeedingErrors(SeedingErrors::StructureReadError{std::move(error)}).at(std::move(place)));
        }
        return ParsedStructure{std::move(read->document), std::move(read->not_carried_over)};
    }
    cell::CellParser parser(*text);
    auto document = parser.parse();
    if (!document) {
        std::string place = place_at_line(file_name, document.error().line());
        return std::unexpected(SeedingErrors(SeedingErrors::CellParseError{document.error()}).at(std::move(place)));
    }
    return ParsedStructure{std::move(*document), parser.skipped_sections()};
}

std::expected<double, SeedingErrors> structure_cutoff(const Configurator& configurator,
                                                      const cell::CellDocument& document,
                                                      const std::string& file_name) {
    const auto elements = document.get_elements();
    if (elements.empty()) {
        return std::unexpected(
            SeedingErrors(SeedingErrors::CutoffEnergy{EnergyCutoffError::NoElements{}}).at(file_name));
    }
    double largest = 0.0;
    for (const auto element : elements) {
        auto cutoff = configurator.element_cutoff(element);
        if (!cutoff) {
            return std::unexpected(SeedingErrors(SeedingErrors::CutoffEnergy{std::move(cutoff.error())})
                                       .at(std::string(periodic_table::get_by_symbol(element).potential_file)));
        }
        largest = std::max(largest, *cutoff);
    }
    return largest;
}

std::expected<bool, SeedingErrors> check_seed_folder(const std::filesystem::path& root,
                                                     const StructureListing& listing, const std::string& seed_name) {
    const auto refuse = [&seed_name](IoError error) {
        return std::unexpected(SeedingErrors(SeedingErrors::CreateSeedDir{std::move(error)}).at(seed_name));
    };
    // The cell files "..cell" and "...cell" have the stems "." and "..": their
    // "seed folder" would be the working folder or its parent, and the run
    // would overwrite the input file or write outside the working folder.
    if (seed_name == "." || seed_name == "..") {
        return refuse(IoError::custom("the seed name `" + seed_name + "` does not name a folder of its own"));
    }
    std::optional<fs::ListedKind> kind = listing.kind_of(seed_name);
    if (kind == fs::ListedKind::Unknown) {
        struct stat st {};
        if (::lstat((root / seed_name).c_str(), &st) != 0) {
            if (errno != ENOENT) return refuse(IoError::from_errno(errno));
            kind.reset();
        } else {
            kind = S_ISLNK(st.st_mode)   ? fs::ListedKind::SymbolicLink
                   : S_ISDIR(st.st_mode) ? fs::ListedKind::Folder
                                         : fs::ListedKind::Other;
        }
    }
    if (!kind) return false;
    if (*kind == fs::ListedKind::Folder) return true;
    if (*kind == fs::ListedKind::SymbolicLink) return refuse(IoError::custom("the seed folder is a symbolic link"));
    return refuse(IoError::custom("the seed folder exists and is not a folder"));
}

CheckOutcome check_structures(const std::filesystem::path& root, const StructureListing& listing,
                              const Configurator& configurator, const ProblemSink& sink,
                              const std::function<void(std::size_t)>& on_read, bool keep_warnings) {
    CheckOutcome outcome;
    const auto problem = [&](SeedingErrors error) {
        outcome.clean = false;
        return sink(std::move(error));
    };

    // (1) Every structure file read and parsed. What the later checks need of
    // a document (its elements, its SPECIES_POT names) is taken while it is
    // at hand; the document itself is not kept, so that memory does not grow
    // with the number of structures.
    NeededPotentials needed;
    // The order in which (3) reads the pseudopotential files: seeds in name
    // order, each seed's elements by atomic number, each element the first
    // time it comes; a structure without ions stands in it as itself.
    struct CutoffStep {
        std::size_t structure;          // for a structure without ions
        periodic_table::ElementSymbol element;
        bool no_ions;
    };
    std::vector<CutoffStep> cutoff_order;
    std::array<bool, periodic_table::ELEMENT_COUNT + 1> ordered{};
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        auto structure = read_structure(root, listing.names[i], listing.kinds[i] == fs::ListedKind::RegularFile);
        if (on_read) on_read(i + 1);
        if (!structure) {
            if (!problem(std::move(structure.error()))) return outcome;
            continue;
        }
        needed.add(i, structure->document);
        const auto elements = structure->document.get_elements();
        if (elements.empty()) cutoff_order.push_back({i, periodic_table::ElementSymbol::H, true});
        for (const auto element : elements) {
            const auto z = periodic_table::atomic_number(element);
            if (ordered[z]) continue;
            ordered[z] = true;
            cutoff_order.push_back({i, element, false});
        }
        outcome.structures.push_back({i, false});
        if (keep_warnings) append_not_carried_over(outcome.warnings, listing.names[i], structure->not_carried_over);
    }

    // (2) The needed pseudopotential files, in ascending byte order. The
    // driver's pseudopotential folder is the working folder itself, so a
    // missing file cannot be copied and the copy reports why.
    std::set<std::string> missing;
    for (const auto& [file, index] : needed.files()) {
        const std::filesystem::path destination = root / file;
        if (fs::metadata(destination)) continue;
        if (auto copied = fs::copy_file(configurator.potentials_dir() / file, destination); !copied) {
            missing.insert(file);
            const std::string place = file + " (needed by " + listing.names[index] + ")";
            if (!problem(SeedingErrors(SeedingErrors::CopyError{std::move(copied.error())}).at(place))) {
                return outcome;
            }
        }
    }

    // (3) The cutoffs, each pseudopotential file read once. A file that
    // fails is reported once, however many structures need it, and not at
    // all when (2) has already reported it missing.
    for (const auto& step : cutoff_order) {
        if (step.no_ions) {
            auto error = SeedingErrors(SeedingErrors::CutoffEnergy{EnergyCutoffError::NoElements{}});
            if (!problem(std::move(error).at(listing.names[step.structure]))) return outcome;
            continue;
        }
        auto cutoff = configurator.element_cutoff(step.element);
        if (cutoff) continue;
        std::string pot_file(periodic_table::get_by_symbol(step.element).potential_file);
        if (missing.contains(pot_file)) continue;
        if (!problem(SeedingErrors(SeedingErrors::CutoffEnergy{std::move(cutoff.error())}).at(std::move(pot_file)))) {
            return outcome;
        }
    }

    // (4) The seed folders. Structure files with one stem (NaCl.cell,
    // NaCl.res) would all go into one folder: the first of them by name
    // reports the others, which are not looked at again.
    for (auto& structure : outcome.structures) {
        const std::string& file_name = listing.names[structure.index];
        const std::string seed = seed_name_of(file_name);
        if (const auto same = same_seed_names(listing.names, file_name, seed); !same.empty()) {
            if (same.front() < file_name) continue;
            std::string place = file_name;
            for (const auto& name : same) place += ", " + name;
            if (!problem(SeedingErrors(SeedingErrors::SameSeedName{seed}).at(std::move(place)))) return outcome;
            continue;
        }
        auto folder = check_seed_folder(root, listing, seed);
        if (!folder) {
            if (!problem(std::move(folder.error()))) return outcome;
            continue;
        }
        structure.folder_exists = *folder;
    }
    return outcome;
}

}  // namespace seeding
