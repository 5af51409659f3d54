#include "cell/model.hpp"

namespace cell {

std::string_view to_string(LengthUnit unit) {
    switch (unit) {
        case LengthUnit::Bohr: return "bohr";
        case LengthUnit::Meter: return "m";
        case LengthUnit::Centimeter: return "cm";
        case LengthUnit::Nanometer: return "nm";
        case LengthUnit::Ang: return "ang";
    }
    return {};
}

std::string_view to_string(InvLengthUnit unit) {
    switch (unit) {
        case InvLengthUnit::Bohr: return "1/";
        case InvLengthUnit::Meter: return "1/m";
        case InvLengthUnit::Nanometer: return "1/nm";
        case InvLengthUnit::Ang: return "1/ang";
    }
    return {};
}

std::string_view to_string(ForceUnits unit) {
    switch (unit) {
        case ForceUnits::HartreePerBohr: return "hartree/bohr";
        case ForceUnits::EvPerAng: return "ev/ang";
        case ForceUnits::Newton: return "n";
    }
    return {};
}

std::string_view to_string(ChargeUnits unit) {
    switch (unit) {
        case ChargeUnits::ElementaryCharge: return "e";
        case ChargeUnits::Coulomb: return "c";
    }
    return {};
}

std::string_view to_string(PressureUnits unit) {
    switch (unit) {
        case PressureUnits::HartreePerBohr3: return "hartree/bohr**3";
        case PressureUnits::EvPerAng3: return "ev/ang**3";
        case PressureUnits::Pa: return "pa";
        case PressureUnits::Mpa: return "mpa";
        case PressureUnits::Gpa: return "gpa";
        case PressureUnits::Atm: return "atm";
        case PressureUnits::Bar: return "bar";
        case PressureUnits::Mbar: return "mbar";
    }
    return {};
}

std::string to_string(EFieldUnit unit) {
    std::string out(to_string(unit.force));
    out += '/';
    out += to_string(unit.charge);
    return out;
}

std::string_view to_string(PositionsKeywords keyword) {
    return keyword == PositionsKeywords::POSITIONS_ABS ? "POSITIONS_ABS" : "POSITIONS_FRAC";
}

std::expected<LengthUnit, CellParseError> parse_length_unit(std::string_view text) {
    if (text == "bohr" || text == "a0") return LengthUnit::Bohr;
    if (text == "m") return LengthUnit::Meter;
    if (text == "cm") return LengthUnit::Centimeter;
    if (text == "nm") return LengthUnit::Nanometer;
    if (text == "ang") return LengthUnit::Ang;
    return std::unexpected(CellParseError::Kind::Invalid);
}

SpeciesMassBlock SpeciesMassBlock::from_elements(const std::vector<ElementSymbol>& elements) {
    SpeciesMassBlock block;
    block.masses.reserve(elements.size());
    for (ElementSymbol e : elements) block.masses.push_back({e, periodic_table::get_by_symbol(e).mass});
    return block;
}

SpeciesPotBlock SpeciesPotBlock::from_elements(const std::vector<ElementSymbol>& elements) {
    SpeciesPotBlock block;
    block.potentials.reserve(elements.size());
    for (ElementSymbol e : elements) {
        block.potentials.push_back({e, std::string(periodic_table::get_by_symbol(e).potential_file)});
    }
    return block;
}

SpeciesLCAOStatesBlock SpeciesLCAOStatesBlock::from_elememts(const std::vector<ElementSymbol>& elements) {
    SpeciesLCAOStatesBlock block;
    block.states.reserve(elements.size());
    for (ElementSymbol e : elements) block.states.push_back({e, periodic_table::get_by_symbol(e).lcao_states});
    return block;
}

std::vector<ElementSymbol> CellDocument::get_elements() const {
    // Presence per atomic number: linear in the number of ions, already sorted.
    std::array<bool, periodic_table::ELEMENT_COUNT + 1> seen{};
    for (const IonicPosition& p : ionic_positions.positions) {
        const std::size_t z = periodic_table::atomic_number(p.element);
        if (z < seen.size()) seen[z] = true;
    }
    std::vector<ElementSymbol> elements;
    for (std::size_t z = 1; z < seen.size(); ++z) {
        if (seen[z]) elements.push_back(static_cast<ElementSymbol>(z));
    }
    return elements;
}

std::uint32_t CellDocument::total_spin() const {
    std::uint32_t sum = 0;
    for (const IonicPosition& p : ionic_positions.positions) sum += periodic_table::get_by_symbol(p.element).spin;
    return sum;
}

}  // namespace cell
