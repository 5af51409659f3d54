#pragma once
// The rows of the blocks the .cell reader keeps, one line at a time. Each
// reader takes a row (a line and its content) and gives the row's value or
// the error at the line and the column of the word at fault, quoting it
// (`"0,25" is not a number`); a row that lacks a word is refused at the
// column just past its content, where the word belongs.
//
// Words are separated by white space (support/tokenizer.hpp); every number is
// a whole word (see support::parse_real for the forms a number takes).

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cell/model.hpp"
#include "support/error.hpp"
#include "support/tokenizer.hpp"

namespace cell::rows {

template <class T>
using Read = std::expected<T, support::Error>;

// A line of a block or of the text around blocks: the line, and its content
// (the comment cut off, both ends trimmed), a view into the line.
struct Row {
    const support::Line& line;
    std::string_view content;

    [[nodiscard]] support::Words words() const { return support::Words(line, content); }
    // The error at `column` of the line.
    [[nodiscard]] support::Error error(std::size_t column, std::string what) const;
    // The error at `part`, a view into the line.
    [[nodiscard]] support::Error error(std::string_view part, std::string what) const {
        return error(line.column_of(part), std::move(what));
    }
    // The error at the column just past the content.
    [[nodiscard]] support::Error error_at_end(std::string what) const {
        return error(content.substr(content.size()), std::move(what));
    }
};

// Whether a word names a species: an element (its symbol, or its atomic
// number) and optionally ":" and a label of 1 to 8 ASCII letters, digits and
// "_".
[[nodiscard]] bool is_species(std::string_view word);

// The word of a row that holds exactly one word that is not a number (a unit
// line, when it is the first line of a block); nothing otherwise.
[[nodiscard]] std::optional<support::Word> lone_word(const Row& row);

// A lattice row: exactly three finite numbers.
[[nodiscard]] Read<Vec3> lattice_row(const Row& row);

// A position: the species, three finite coordinates, then in any order at
// most one spin and at most one mixture:
//   spin     SPIN or MAGMOM (any ASCII case), optional blanks, one optional
//            "=" or ":", optional blanks, a finite number
//   mixture  MIXTURE (any case), optional blanks, one optional ":" or "=",
//            optional blanks, "(", the index (digits), the weight (a finite
//            number), ")", with optional blanks inside the brackets
// Nothing else may follow. The position carries the row's line.
[[nodiscard]] Read<IonicPosition> position(const Row& row);

// A SPECIES_MASS row: the species and a finite, positive mass, converted from
// `unit` to atomic mass units.
[[nodiscard]] Read<SpeciesMass> mass(const Row& row, support::MassUnit unit);

// A SPECIES_POT row: the species and one entry (a file, a library name or a
// definition generated on the fly), or a library name alone, which is a row
// without species.
[[nodiscard]] Read<SpeciesPot> potential(const Row& row);

// A SPECIES_LCAO_STATES row: the species and a count of states, 0 to 255.
[[nodiscard]] Read<LCAOBasis> lcao_states(const Row& row);

}  // namespace cell::rows
