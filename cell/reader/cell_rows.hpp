#pragma once
// The rows of the blocks the .cell reader keeps, one line at a time. Each
// reader takes a line with its comment cut off and its ends trimmed, and gives
// the row or what is wrong with the line, quoting the text at fault
// (`"0,25" is not a number`); the caller adds the line's number.
//
// Words are separated by white space; every number is a whole word (see
// support::parse_real for the forms a number takes).

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cell/model.hpp"

namespace cell::rows {

template <class T>
using Read = std::expected<T, std::string>;

// A species word: an element (its symbol, or its atomic number) and
// optionally ":" and a label of 1 to 8 ASCII letters, digits and "_".
[[nodiscard]] Read<SpeciesName> species(std::string_view word);

// The word of a line that holds exactly one word that is not a number (a
// unit line, when it is the first line of a block); nothing otherwise.
[[nodiscard]] std::optional<std::string_view> lone_word(std::string_view line);

// A lattice row: exactly three finite numbers.
[[nodiscard]] Read<Vec3> lattice_row(std::string_view line);

// A position: the species, three finite coordinates, then in any order at
// most one spin and at most one mixture:
//   spin     SPIN or MAGMOM (any ASCII case), optional blanks, one optional
//            "=" or ":", optional blanks, a finite number
//   mixture  MIXTURE (any case), optional blanks, one optional ":" or "=",
//            optional blanks, "(", the index (digits), the weight (a finite
//            number), ")", with optional blanks inside the brackets
// Nothing else may follow. The position's line is left 0.
[[nodiscard]] Read<IonicPosition> position(std::string_view line);

// A SPECIES_MASS row: the species and a finite, positive mass, converted from
// `unit` to atomic mass units.
[[nodiscard]] Read<SpeciesMass> mass(std::string_view line, support::MassUnit unit);

// A SPECIES_POT row: the species and one entry (a file, a library name or a
// definition generated on the fly), or a library name alone, which is a row
// without species.
[[nodiscard]] Read<SpeciesPot> potential(std::string_view line);

// A SPECIES_LCAO_STATES row: the species and a count of states, 0 to 255.
[[nodiscard]] Read<LCAOBasis> lcao_states(std::string_view line);

}  // namespace cell::rows
