#pragma once
// The reader of CASTEP .cell files.
//
// The text is read line by line ("\n" or "\r\n"; a carriage return anywhere
// else is refused). A UTF-8 byte-order mark at the very start is skipped.
// "!" or "#" starts a comment that runs to the end of the line; blank and
// comment lines count for line numbers only. Names and units are read in any
// ASCII letter case.
//
// A block is "%BLOCK NAME" on a line of its own, its body, and "%ENDBLOCK"
// (with the same name, or none) on a line of its own. Every other line
// outside a block is a keyword line "NAME", "NAME value", "NAME : value" or
// "NAME = value". The reader keeps:
//
//   LATTICE_CART       an optional length unit line, then 3 rows of 3 numbers
//   LATTICE_ABC        an optional length unit line, then a b c, then the
//                      angles alpha beta gamma
//   POSITIONS_FRAC     an optional length unit line, then one ion per line
//   POSITIONS_ABS      (see rows::position: species, 3 coordinates, then only
//                      an optional spin and mixture)
//   SPECIES_MASS       an optional mass unit line, then "species mass" rows,
//                      converted to atomic mass units
//   SPECIES_POT        "species entry" rows and at most one library name alone
//   SPECIES_LCAO_STATES  "species count" rows
//
// A block's first line holding one word that is not a number is its unit line
// and must name a unit (length: ang, bohr, a0, nm, cm, m; mass: amu, kg, g,
// me). Every other block and keyword, whatever it holds, is read past and
// named in `StructureRead::not_carried_over`; a name near a kept block's, as
// support::near_miss finds it, is refused instead ("did you mean
// LATTICE_CART?"). Exactly one
// lattice and one positions block must be there, and at most one of each
// species block; a species block names each species once.
//
// Every refusal is a support::Error with the 1-based line at fault and a text
// that quotes the input: `"0,25" is not a number`, `unknown element "Xx"`,
// `expected 3 coordinates, found 2`, `unknown unit "Bhor"`. A block without
// its %ENDBLOCK is refused at its header line; a missing lattice or positions
// block without a line.

#include <expected>
#include <string_view>

#include "cell/reader/structure_read.hpp"
#include "support/error.hpp"

namespace cell {

// The structure the text of a .cell file describes, the names of the sections
// read past (ASCII upper-cased, each once, in order of first appearance) and
// no warnings; or the first fault. Every ion carries its input line; the
// positions block asks for spins to be written.
// The file name is not used: the signature is every reader's
// (cell/reader/formats.hpp).
[[nodiscard]] std::expected<StructureRead, support::Error> read_cell(std::string_view text,
                                                                     std::string_view file_name = {});

}  // namespace cell
