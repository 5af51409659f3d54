/*
 * Decides, for each species of a cell document, which pseudopotential, mass and LCAO state count
 * to use. Rows of the document's SPECIES_POT, SPECIES_MASS and SPECIES_LCAO_STATES blocks come
 * first, a labelled species falls back to its element's row, and the periodic table supplies what
 * no row gives. input_rows first gathers those rows into per-block maps and refuses two different
 * rows for one species. potential_of then sorts each potential entry into a file, a library name
 * or an on-the-fly string. choose_species also checks that a file potential, which the seed folder
 * reaches under its bare file name, clashes neither with the seed's own file names nor with
 * another species' file.
 */
#include "seeding/species.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "periodic_table/element.hpp"

namespace seeding {

namespace {

using cell::SpeciesName;

// The rows of one species block, by species; `all` is a row without species.
template <class Value>
struct Rows {
    // Keyed by atomic number and label, so "Fe" and "Fe:1" are separate rows; the empty label is
    // the element's own row.
    std::map<std::pair<unsigned, std::string>, Value> by_species;
    std::optional<Value> all;

    [[nodiscard]] const Value* find(const SpeciesName& species) const {
        const auto it = by_species.find({periodic_table::atomic_number(species.element), species.label});
        return it == by_species.end() ? nullptr : &it->second;
    }
    // The species' own row, else its element's row for a labelled species.
    [[nodiscard]] const Value* lookup(const SpeciesName& species) const {
        if (const Value* own = find(species)) return own;
        // For example, Fe:1 with no row of its own takes the Fe row. An unlabelled species has no
        // further fallback here; the all-species row and the element defaults are left to the
        // caller.
        if (!species.label.empty()) return find(SpeciesName{species.element, {}});
        return nullptr;
    }
};

support::Error conflict(std::string_view block, const SpeciesName& species) {
    support::Error error;
    error.what = "two different " + std::string(block) + " rows for " + species_text(species) + "; keep one";
    return error;
}

template <class Value>
std::optional<support::Error> add_row(Rows<Value>& rows, std::string_view block, const SpeciesName& species,
                                      Value value) {
    auto [it, inserted] =
        rows.by_species.emplace(std::pair{periodic_table::atomic_number(species.element), species.label}, value);
    // A repeated row with an equal value is accepted, and the first stays. Only a different value
    // is refused; masses are compared as exact doubles.
    if (!inserted && !(it->second == value)) return conflict(block, species);
    return std::nullopt;
}

struct InputRows {
    Rows<std::string> potentials;
    Rows<double> masses;
    Rows<std::uint8_t> lcao_states;
};

std::expected<InputRows, support::Error> input_rows(const cell::CellDocument& document) {
    InputRows rows;
    // With no entries, every map stays empty and each species later takes its defaults.
    if (!document.entries) return rows;
    for (const auto& entry : *document.entries) {
        std::optional<support::Error> problem;
        if (const auto* block = std::get_if<cell::SpeciesPotBlock>(&entry)) {
            for (const auto& row : block->potentials) {
                // A SPECIES_POT row without an element applies to every species. It has no map
                // key, so a clash between two such rows is checked here on its own.
                if (!row.element) {
                    if (rows.potentials.all && *rows.potentials.all != row.pot_file) {
                        support::Error error;
                        error.what = "two different SPECIES_POT rows for every species (\"" +
                                     *rows.potentials.all + "\" and \"" + row.pot_file + "\"); keep one";
                        return std::unexpected(std::move(error));
                    }
                    rows.potentials.all = row.pot_file;
                    continue;
                }
                problem = add_row(rows.potentials, "SPECIES_POT", {*row.element, row.label}, row.pot_file);
                // The first conflict ends the block's loop; it is returned once the block is left.
                if (problem) break;
            }
        } else if (const auto* masses = std::get_if<cell::SpeciesMassBlock>(&entry)) {
            for (const auto& row : masses->masses) {
                problem = add_row(rows.masses, "SPECIES_MASS", {row.element, row.label}, row.mass);
                if (problem) break;
            }
        } else if (const auto* states = std::get_if<cell::SpeciesLCAOStatesBlock>(&entry)) {
            for (const auto& row : states->states) {
                problem = add_row(rows.lcao_states, "SPECIES_LCAO_STATES", {row.element, row.label}, row.num_states);
                if (problem) break;
            }
        }
        if (problem) return std::unexpected(std::move(*problem));
    }
    return rows;
}

std::expected<PotentialChoice, support::Error> potential_of(std::string entry, bool from_input) {
    PotentialChoice choice;
    choice.from_input = from_input;
    // An entry that names no file is kept whole as the row, as a library name or an on-the-fly
    // string.
    if (!cell::names_potential_file(entry)) {
        choice.kind = cell::names_potential_library(entry) ? PotentialKind::Library : PotentialKind::OnTheFly;
        choice.row = std::move(entry);
        return choice;
    }
    const std::filesystem::path path(entry);
    const std::string name = path.filename().string();
    // An entry such as "pots/" has an empty file name, and "." or ".." name no file either. These
    // are refused because there is no name to give the file in the seed folder.
    if (name.empty() || name == "." || name == "..") {
        support::Error error;
        error.what = "the SPECIES_POT entry \"" + entry + "\" names no file";
        return std::unexpected(std::move(error));
    }
    choice.kind = PotentialKind::File;
    choice.row = name;
    // The seed folder sits one level below the working folder, so a relative entry gets "../":
    // "pots/Fe.usp" becomes "../pots/Fe.usp". An absolute entry is kept as given, and `row` is the
    // bare name "Fe.usp".
    choice.link_target = path.is_absolute() ? entry : "../" + path.lexically_normal().string();
    choice.path = std::move(entry);
    return choice;
}

}  // namespace

std::string species_text(const SpeciesName& species) {
    std::string text(periodic_table::to_string(species.element));
    if (!species.label.empty()) text += ':' + species.label;
    return text;
}

std::expected<std::vector<SpeciesChoice>, support::Error> choose_species(const cell::CellDocument& document,
                                                                         const std::string& seed) {
    auto rows = input_rows(document);
    if (!rows) return std::unexpected(std::move(rows.error()));
    std::vector<SpeciesChoice> choices;
    // Link name → the species whose file takes it.
    std::map<std::string, std::size_t, std::less<>> links;
    // The names of the seed folder's own files; a potential file with one of these names would
    // take the same place.
    const std::string seed_files[] = {seed + ".cell", seed + ".param", seed + "_DOS.cell", seed + "_DOS.param"};
    for (auto& species : document.get_species()) {
        const auto& element = periodic_table::get_by_symbol(species.element);
        SpeciesChoice choice;
        const std::string* entry = rows->potentials.lookup(species);
        // The order of precedence is the species' own row, then its element's row, then the
        // all-species row, then the periodic-table default. from_input records whether any row was
        // used.
        if (entry == nullptr && rows->potentials.all) entry = &*rows->potentials.all;
        auto potential = potential_of(entry ? *entry : std::string(element.potential_file), entry != nullptr);
        if (!potential) return std::unexpected(std::move(potential.error()));
        choice.potential = std::move(*potential);
        const double* mass = rows->masses.lookup(species);
        choice.mass = mass ? *mass : element.mass;
        const std::uint8_t* states = rows->lcao_states.lookup(species);
        choice.lcao_states = states ? *states : element.lcao_states;
        choice.species = std::move(species);

        if (choice.potential.kind == PotentialKind::File) {
            const std::string& name = choice.potential.row;
            if (std::find(std::begin(seed_files), std::end(seed_files), name) != std::end(seed_files)) {
                support::Error error;
                error.what = "the pseudopotential file \"" + choice.potential.path + "\" of " +
                             species_text(choice.species) + " has the name of a file the seed folder holds";
                return std::unexpected(std::move(error));
            }
            // Each link name keeps the first species that claims it; the stored index is the
            // position this choice will take once pushed.
            const auto [it, inserted] = links.emplace(name, choices.size());
            // On a fresh insert the index equals choices.size(), so `other` is the current choice
            // itself. Only on a repeat does it point to the earlier species.
            const auto& other = it->second < choices.size() ? choices[it->second] : choice;
            // One name may be shared when both targets normalise to one path, as
            // "../pots/./Fe.usp" and "../pots/Fe.usp" do. The same name from different folders is
            // refused, since one name in the seed folder can point to only one file.
            if (!inserted && std::filesystem::path(other.potential.link_target).lexically_normal() !=
                                 std::filesystem::path(choice.potential.link_target).lexically_normal()) {
                support::Error error;
                error.what = "two pseudopotential files named " + name + " for one seed folder: \"" +
                             other.potential.path + "\" (" + species_text(other.species) + ") and \"" +
                             choice.potential.path + "\" (" + species_text(choice.species) + ")";
                return std::unexpected(std::move(error));
            }
        }
        choices.push_back(std::move(choice));
    }
    return choices;
}

}  // namespace seeding
