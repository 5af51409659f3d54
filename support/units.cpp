/*
 * Reads unit words and converts masses to amu. Both parse functions look a word up in the type's
 * UnitTexts table and take the array position as the member's value, so each table must stay in
 * its enum's order. Lengths also accept a0 for the bohr, checked before that lookup.
 */
#include "support/units.hpp"

#include "support/text.hpp"

namespace support {

namespace {

// The member whose written text is the word, in any ASCII letter case.
template <Unit E>
std::optional<E> by_written_text(std::string_view word) {
    const auto& texts = UnitTexts<E>::texts;
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        // The comparison ignores case, so "ANG" and "Ang" both give LengthUnit::Ang.
        if (equals_ascii_ci(word, texts[i])) return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace

std::optional<LengthUnit> parse_length_unit(std::string_view word) {
    if (equals_ascii_ci(word, "a0")) return LengthUnit::Bohr;
    return by_written_text<LengthUnit>(word);
}

std::optional<MassUnit> parse_mass_unit(std::string_view word) { return by_written_text<MassUnit>(word); }

double to_amu(double mass, MassUnit unit) {
    constexpr double KG_PER_AMU = 1.66053906660e-27;
    constexpr double G_PER_AMU = 1.66053906660e-24;
    constexpr double AMU_PER_ELECTRON_MASS = 5.48579909065e-4;
    switch (unit) {
        case MassUnit::AtomicMassUnit: return mass;
        case MassUnit::Kilogram: return mass / KG_PER_AMU;
        case MassUnit::Gram: return mass / G_PER_AMU;
        // The electron mass multiplies: 2 me is 2 × 5.48579909065e-4 ≈ 1.0972e-3 amu.
        case MassUnit::ElectronMass: return mass * AMU_PER_ELECTRON_MASS;
    }
    // Reached only for a value outside the members, which returns the mass unchanged.
    return mass;
}

}  // namespace support
