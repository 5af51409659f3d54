#pragma once
// The units CASTEP takes, one type per physical quantity, shared by the cell
// and param documents.
//
// Each unit has one written text (`unit_text`), the spelling both documents
// write:
//
//   length          ang, bohr, nm, cm, m
//   inverse length  1/ang, 1/ (the inverse bohr), 1/nm, 1/cm, 1/m
//   mass            amu, kg, g, me (the electron mass)
//   force           ev/ang, hartree/bohr, n
//   charge          e, c
//   pressure        gpa, mpa, pa, atm, bar, mbar, ev/ang**3, hartree/bohr**3
//
// The inverse atomic length is written "1/", as it always has been. The units
// an input gives (the .cell reader's unit lines) are read by
// parse_length_unit and parse_mass_unit: the written text, and for a length
// also a0 (the bohr), in any ASCII letter case.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace support {

enum class LengthUnit : std::uint8_t { Bohr, Meter, Centimeter, Nanometer, Ang };
enum class InvLengthUnit : std::uint8_t { Bohr, Meter, Centimeter, Nanometer, Ang };
enum class MassUnit : std::uint8_t { ElectronMass, AtomicMassUnit, Kilogram, Gram };
enum class ForceUnit : std::uint8_t { HartreePerBohr, EvPerAng, Newton };
enum class ChargeUnit : std::uint8_t { ElementaryCharge, Coulomb };
enum class PressureUnit : std::uint8_t { HartreePerBohr3, EvPerAng3, Pa, Mpa, Gpa, Atm, Bar, Mbar };

// The written text of every member, indexed by the member's value.
template <class E>
struct UnitTexts;

template <>
struct UnitTexts<LengthUnit> {
    static constexpr std::string_view texts[] = {"bohr", "m", "cm", "nm", "ang"};
};
template <>
struct UnitTexts<InvLengthUnit> {
    static constexpr std::string_view texts[] = {"1/", "1/m", "1/cm", "1/nm", "1/ang"};
};
template <>
struct UnitTexts<MassUnit> {
    static constexpr std::string_view texts[] = {"me", "amu", "kg", "g"};
};
template <>
struct UnitTexts<ForceUnit> {
    static constexpr std::string_view texts[] = {"hartree/bohr", "ev/ang", "n"};
};
template <>
struct UnitTexts<ChargeUnit> {
    static constexpr std::string_view texts[] = {"e", "c"};
};
template <>
struct UnitTexts<PressureUnit> {
    static constexpr std::string_view texts[] = {"hartree/bohr**3", "ev/ang**3", "pa", "mpa", "gpa",
                                                 "atm",             "bar",       "mbar"};
};

template <class E>
concept Unit = std::is_enum_v<E> && requires { UnitTexts<E>::texts; };

// The written text of a unit; empty for a value outside the members.
template <Unit E>
[[nodiscard]] constexpr std::string_view unit_text(E unit) {
    const auto index = static_cast<std::size_t>(std::to_underlying(unit));
    return index < std::size(UnitTexts<E>::texts) ? UnitTexts<E>::texts[index] : std::string_view{};
}

// The unit a word names, in any ASCII letter case; nothing for any other word.
[[nodiscard]] std::optional<LengthUnit> parse_length_unit(std::string_view word);
[[nodiscard]] std::optional<MassUnit> parse_mass_unit(std::string_view word);

// A mass given in `unit`, in unified atomic mass units (CODATA 2018: one amu
// is 1.66053906660e-27 kg, one electron mass 5.48579909065e-4 amu).
[[nodiscard]] double to_amu(double mass, MassUnit unit);

}  // namespace support
