/*
 * Decides, species by species, the pseudopotential, mass, LCAO state count, spin and Hubbard U
 * that a structure is written with. input_rows first indexes the rows of the structure's own
 * species blocks by atomic number and label. choose_species then walks the document's species,
 * taking each value from a row found through Rows::lookup, else from the study settings through
 * its setting lambda, else from the element table. potential_of turns the chosen potential entry
 * into a kind, the text of the row and, for a file, the link's name and target. choose_species
 * refuses file names that clash with seed files or with each other.
 */
#include "seeding/ion_choices.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <type_traits>

#include "periodic_table/element.hpp"
#include "seeding/tasks.hpp"
#include "support/text.hpp"

namespace seeding {

namespace {

using cell::SpeciesName;

// The rows of one species block, by species; `all` is a row without species.
// The reader has refused a species named twice and a second block.
template <class Row>
struct Rows {
    // Keyed by atomic number and label, so "Fe" is {26, ""} and "Fe:1" is {26, "1"}; the pointers
    // point into the document's blocks.
    std::map<std::pair<unsigned, std::string>, const Row*> by_species;
    // Only SPECIES_POT fills it, from a row that names no element; if several such rows appear,
    // the last one read is kept.
    const Row* all = nullptr;

    void add(const Row& row, periodic_table::ElementSymbol element, const std::string& label) {
        // emplace keeps the first row stored for a key; a repeated key stores nothing.
        by_species.emplace(std::pair{periodic_table::atomic_number(element), label}, &row);
    }
    [[nodiscard]] const Row* find(const SpeciesName& species) const {
        const auto it = by_species.find({periodic_table::atomic_number(species.element), species.label});
        return it == by_species.end() ? nullptr : it->second;
    }
    // The species' own row, else its element's row for a labelled species.
    [[nodiscard]] const Row* lookup(const SpeciesName& species) const {
        if (const Row* own = find(species)) return own;
        // A labelled species with no row of its own falls back to the unlabelled row of its
        // element, so "Fe:1" looks up {Fe, ""}. An unlabelled species has nothing further to try.
        if (!species.label.empty()) return find(SpeciesName{species.element, {}});
        return nullptr;
    }
};

struct InputRows {
    Rows<cell::SpeciesPot> potentials;
    Rows<cell::SpeciesMass> masses;
    Rows<cell::LCAOBasis> lcao_states;
};

// The rows point into `document`, which outlives them.
InputRows input_rows(const cell::CellDocument& document) {
    InputRows rows;
    // A document without entries gives empty tables, so every species then falls through to the
    // settings and the element table.
    if (!document.entries) return rows;
    for (const auto& entry : *document.entries) {
        if (const auto* block = std::get_if<cell::SpeciesPotBlock>(&entry)) {
            for (const auto& row : block->potentials) {
                // A row without an element is the library name given alone, which applies to every
                // species that has no row.
                if (row.element) {
                    rows.potentials.add(row, *row.element, row.label);
                } else {
                    rows.potentials.all = &row;
                }
            }
        } else if (const auto* masses = std::get_if<cell::SpeciesMassBlock>(&entry)) {
            for (const auto& row : masses->masses) rows.masses.add(row, row.element, row.label);
        } else if (const auto* states = std::get_if<cell::SpeciesLCAOStatesBlock>(&entry)) {
            for (const auto& row : states->states) rows.lcao_states.add(row, row.element, row.label);
        }
    }
    return rows;
}

// The choice an entry makes; `line` is its row's, 0 for the table's.
std::expected<PotentialChoice, support::Error> potential_of(std::string entry, std::size_t line) {
    PotentialChoice choice;
    choice.line = line;
    // An entry that names no file needs no path work: it is kept whole as the row, either as a
    // library name or as an on-the-fly definition.
    if (!cell::names_potential_file(entry)) {
        choice.kind = cell::names_potential_library(entry) ? PotentialKind::Library : PotentialKind::OnTheFly;
        choice.row = std::move(entry);
        return choice;
    }
    const std::filesystem::path path(entry);
    const std::string name = path.filename().string();
    // An entry such as "pots/" or "a/.." leaves no final component to name the link, so it is
    // refused at the row's line.
    if (name.empty() || name == "." || name == "..") {
        return std::unexpected(
            support::Error::at_line(line, "the SPECIES_POT entry " + support::quoted(entry) + " names no file"));
    }
    choice.kind = PotentialKind::File;
    choice.row = name;
    // The link sits in the seed folder, one level below the folder that relative entries start
    // from, so a relative entry gains "../": "pots/./Si.usp" becomes "../pots/Si.usp". An absolute
    // entry is linked to as written.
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

std::expected<std::vector<SpeciesChoice>, support::Error> choose_species(
    const cell::CellDocument& document, const std::string& seed, const std::map<std::string, SpeciesSettings>& settings) {
    // The settings of a species: its own table's value, else its element's.
    const auto setting = [&settings](const SpeciesName& species, auto member) {
        using Value = std::remove_cvref_t<decltype(SpeciesSettings{}.*member)>;
        // The species' own table counts only when that member is set, so "Fe:1" with only a mass
        // in its table still takes its potential from the "Fe" table. The result is the member's
        // own optional type.
        if (const auto own = settings.find(species_text(species)); own != settings.end() && (own->second.*member)) {
            return own->second.*member;
        }
        // For an unlabelled species the element's table is its own table, so an empty value is
        // returned without searching again.
        if (species.label.empty()) return Value{};
        const auto element = settings.find(std::string(periodic_table::to_string(species.element)));
        return element == settings.end() ? Value{} : element->second.*member;
    };
    const InputRows rows = input_rows(document);
    std::vector<SpeciesChoice> choices;
    // Link name → the species whose file takes it.
    std::map<std::string, std::size_t, std::less<>> links;
    // The names of every task's files, whether the study writes the task or not.
    const std::vector<std::string> seed_files = seed_file_names(seed, {all_tasks().begin(), all_tasks().end()});
    for (auto& species : document.get_species()) {
        const auto& element = periodic_table::get_by_symbol(species.element);
        SpeciesChoice choice;
        const cell::SpeciesPot* row = rows.potentials.lookup(species);
        // With no own row and no element row, the library name given alone comes next, before any
        // setting.
        if (row == nullptr) row = rows.potentials.all;
        const auto set_potential = setting(species, &SpeciesSettings::potential);
        auto potential = row             ? potential_of(row->pot_file, row->line)
                         : set_potential ? potential_of(*set_potential, 0)
                                         : potential_of(std::string(element.potential_file), 0);
        if (!potential) return std::unexpected(std::move(potential.error()));
        choice.potential = std::move(*potential);
        const cell::SpeciesMass* mass = rows.masses.lookup(species);
        // Mass and LCAO count skip the `all` row, since only the potential block has a row without
        // a species.
        choice.mass = mass ? mass->mass : setting(species, &SpeciesSettings::mass).value_or(element.mass);
        const cell::LCAOBasis* states = rows.lcao_states.lookup(species);
        choice.lcao_states = states ? states->num_states
                                    : static_cast<std::uint8_t>(
                                          setting(species, &SpeciesSettings::lcao_states).value_or(element.lcao_states));
        choice.spin = setting(species, &SpeciesSettings::spin);
        choice.hubbard_u = setting(species, &SpeciesSettings::hubbard_u);
        // Moved last, after every read of species above.
        choice.species = std::move(species);

        if (choice.potential.kind == PotentialKind::File) {
            const std::string& name = choice.potential.row;
            if (std::find(seed_files.begin(), seed_files.end(), name) != seed_files.end()) {
                return std::unexpected(support::Error::at_line(
                    choice.potential.line, "the pseudopotential file " + support::quoted(choice.potential.path) +
                                               " of " + species_text(choice.species) +
                                               " has the name of a file the seed folder holds; rename it"));
            }
            // Before push_back, the index this choice will take is choices.size(). On insertion,
            // it->second therefore equals that size and `other` is the choice itself; only for a
            // repeated name does `other` refer to an earlier choice.
            const auto [it, inserted] = links.emplace(name, choices.size());
            const auto& other = it->second < choices.size() ? choices[it->second] : choice;
            // A repeated link name is accepted when both targets normalize to the same text, e.g.
            // Fe and Fe:1 both on "../Fe.usp". The entries "a/Fe.usp" and "b/Fe.usp" would need
            // one link Fe.usp for two files and are refused.
            if (!inserted && std::filesystem::path(other.potential.link_target).lexically_normal() !=
                                 std::filesystem::path(choice.potential.link_target).lexically_normal()) {
                return std::unexpected(support::Error::at_line(
                    choice.potential.line, "two pseudopotential files named " + name + " for one seed folder: " +
                                               support::quoted(other.potential.path) + " (" +
                                               species_text(other.species) + ") and " +
                                               support::quoted(choice.potential.path) + " (" +
                                               species_text(choice.species) + "); rename one of them"));
            }
        }
        choices.push_back(std::move(choice));
    }
    return choices;
}

}  // namespace seeding
