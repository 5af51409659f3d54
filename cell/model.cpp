/*
 * Implements the helpers the model header declares: unit and keyword text, the test of what a
 * SPECIES_POT entry names, the spin written per ion, species blocks filled from periodic-table
 * data, and queries over a document's ionic positions. get_species takes its element order from
 * get_elements. total_spin sums written_spin, which falls back to table data through a lookup that
 * gives null for an element value outside the table.
 */
#include "cell/model.hpp"

#include <array>
#include <set>
#include <utility>

namespace cell {

std::string to_string(EFieldUnit unit) {
    // The force text comes first, then the charge text, though the struct lists the charge first.
    std::string out(support::unit_text(unit.force));
    out += '/';
    out += support::unit_text(unit.charge);
    return out;
}

std::string_view to_string(PositionsKeywords keyword) {
    // Every value other than POSITIONS_ABS gives POSITIONS_FRAC, including one cast from a number
    // outside the enum.
    return keyword == PositionsKeywords::POSITIONS_ABS ? "POSITIONS_ABS" : "POSITIONS_FRAC";
}

namespace {

// Only `text` is folded, and only a to z, so `upper` must already be upper case; texts of
// different lengths never match.
bool equals_ascii_ci(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

// Table data of an element; values cast from bad numbers have none.
const periodic_table::Element* table_entry(ElementSymbol element) {
    const auto z = periodic_table::atomic_number(element);
    // An atomic number of 0 or above ELEMENT_COUNT marks a symbol value outside the table, which
    // is then never looked up.
    if (z == 0 || z > periodic_table::ELEMENT_COUNT) return nullptr;
    return &periodic_table::get_by_symbol(element);
}

}  // namespace

bool names_potential_library(std::string_view entry) {
    static constexpr std::array<std::string_view, 13> libraries = {
        "NCP", "QC5", "HARD", "C7", "C8", "C9", "C17", "C18", "C19", "NCP9", "NCP17", "NCP18", "NCP19"};
    for (const std::string_view name : libraries) {
        if (equals_ascii_ci(entry, name)) return true;
    }
    return false;
}

bool names_potential_file(std::string_view entry) {
    // An empty entry holds neither character and names no library, so it counts as a file.
    return entry.find_first_of("|(") == std::string_view::npos && !names_potential_library(entry);
}

double written_spin(const IonicPosition& position) {
    // A given spin wins even when it is zero.
    if (position.spin) return *position.spin;
    const periodic_table::Element* entry = table_entry(position.element);
    return entry ? static_cast<double>(entry->spin) : 0.0;
}

SpeciesMassBlock SpeciesMassBlock::from_species(const std::vector<SpeciesName>& species) {
    SpeciesMassBlock block;
    block.masses.reserve(species.size());
    for (const SpeciesName& s : species) {
        block.masses.push_back({s.element, periodic_table::get_by_symbol(s.element).mass, s.label});
    }
    return block;
}

SpeciesPotBlock SpeciesPotBlock::from_species(const std::vector<SpeciesName>& species) {
    SpeciesPotBlock block;
    block.potentials.reserve(species.size());
    for (const SpeciesName& s : species) {
        block.potentials.push_back(
            {s.element, std::string(periodic_table::get_by_symbol(s.element).potential_file), s.label});
    }
    return block;
}

SpeciesLCAOStatesBlock SpeciesLCAOStatesBlock::from_species(const std::vector<SpeciesName>& species) {
    SpeciesLCAOStatesBlock block;
    block.states.reserve(species.size());
    for (const SpeciesName& s : species) {
        block.states.push_back({s.element, periodic_table::get_by_symbol(s.element).lcao_states, s.label});
    }
    return block;
}

std::vector<ElementSymbol> CellDocument::get_elements() const {
    // Presence per atomic number: linear in the number of ions, already sorted.
    std::array<bool, periodic_table::ELEMENT_COUNT + 1> seen{};
    for (const IonicPosition& p : ionic_positions.positions) {
        const std::size_t z = periodic_table::atomic_number(p.element);
        // A number past the table is dropped; slot 0 may be set but is never read, since the walk
        // below starts at 1.
        if (z < seen.size()) seen[z] = true;
    }
    std::vector<ElementSymbol> elements;
    // Walking the numbers upward gives ascending order without a sort.
    for (std::size_t z = 1; z < seen.size(); ++z) {
        if (seen[z]) elements.push_back(static_cast<ElementSymbol>(z));
    }
    return elements;
}

std::vector<SpeciesName> CellDocument::get_species() const {
    // Labels per atomic number in order of first appearance; the set only
    // keeps each pair once, so that the work stays n log n however many
    // labels there are.
    std::array<std::vector<std::string_view>, periodic_table::ELEMENT_COUNT + 1> labels{};
    std::set<std::pair<std::size_t, std::string_view>> seen;
    for (const IonicPosition& p : ionic_positions.positions) {
        if (p.label.empty()) continue;
        const std::size_t z = periodic_table::atomic_number(p.element);
        if (z >= labels.size()) continue;
        // The views point into the ions' labels and are copied into strings below, before the call
        // returns.
        if (seen.emplace(z, p.label).second) labels[z].push_back(p.label);
    }
    std::vector<SpeciesName> species;
    for (const ElementSymbol element : get_elements()) {
        // Each element gets a bare entry before its labels whether or not some ion of it is
        // unlabelled: ions Fe:1, Fe:2, Fe:1 give Fe, Fe:1, Fe:2.
        species.push_back({element, {}});
        for (const std::string_view label : labels[periodic_table::atomic_number(element)]) {
            species.push_back({element, std::string(label)});
        }
    }
    return species;
}

double CellDocument::total_spin() const {
    double sum = 0.0;
    for (const IonicPosition& p : ionic_positions.positions) sum += written_spin(p);
    return sum;
}

}  // namespace cell
