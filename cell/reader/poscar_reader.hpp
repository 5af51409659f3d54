#pragma once
// Reads the structure of a VASP 5 POSCAR (or CONTCAR) text into the cell
// document a .cell file gives.
//
//     NaCl rock salt                     comment (any text)
//     5.64                               scale
//     0.0 0.5 0.5                        three lattice rows (times the scale:
//     0.5 0.0 0.5                        Å)
//     0.5 0.5 0.0
//     Na Cl                              species line: element symbols
//     1 1                                counts, one per species
//     Selective dynamics                 optional (first letter S or s)
//     Direct                             or Cartesian (first letter of the
//     0.0 0.0 0.0 [T T T]                line: D/d, or C/c/K/k), then one
//     0.5 0.5 0.5 [F F F]                line per atom, species in order
//
// A negative scale is the cell's volume in Å³: the rows are multiplied by
// the factor that gives that volume. The lattice is written as LATTICE_CART,
// the rows times the scale. Direct positions are written as POSITIONS_FRAC as
// they are. Cartesian positions are written as POSITIONS_ABS in Å, each
// coordinate times the scale: this keeps the numbers the file gives (one
// multiplication, as VASP makes it) rather than converting them to fractions
// through the inverse lattice, which would add rounding of its own.
//
// A position line holds three coordinates, then with selective dynamics three
// flags (a word starting with T or F, any case, after an optional "."),
// which are not carried over: the result names "Selective dynamics" among
// what is not carried over. After these, a line may hold a comment (a word
// starting with "!" or "#" and the rest) or the ion's element symbol, which
// must be the one the counts give it. The position lines end at the count's
// total; a blank line or a line that is not a position line may follow, and
// everything from there on (velocities, predictor-corrector data) is not read
// and named among what is not carried over. Words are separated by white
// space as support/tokenizer.hpp defines it; numbers are read in the shared
// grammar of support/number_text.hpp.
//
// Refused, each at its line and quoting the text at fault: a text that ends
// early (at the line that is missing); a scale line that is not one finite
// number, and a scale of 0; a lattice row that is not three finite numbers;
// lattice rows that give a cell of no volume (below 1e-6 of the product of
// their lengths) or too large to compute its volume; a missing species line (a
// VASP 4 file, whose sixth line is the counts); a species word that is not an
// element symbol; counts that are not whole numbers, not one per species, or
// that add up to no atom; a mode line other than Direct or Cartesian; fewer
// position lines than the counts give (at the counts line) and a position line
// right after the last one (the counts are then too small); a position line of
// other words; a value that is not a finite number; a scale that takes a value
// or the cell's volume out of the range of doubles (to an infinity, or from a
// number to zero); a carriage return inside a line.

#include <expected>
#include <string_view>

#include "cell/reader/structure_read.hpp"
#include "support/error.hpp"

namespace cell {

// Every ion carries its line; the positions block asks for spins, as the
// .cell reader's does (no ion has a spin of its own); the entry list is empty;
// there are no warnings besides what is not carried over. The error names
// the 1-based line at fault and leaves the file to the caller. Never throws
// but std::bad_alloc.
// The file name is not used: the signature is every reader's
// (cell/reader/formats.hpp).
[[nodiscard]] std::expected<StructureRead, support::Error> read_poscar(std::string_view text,
                                                                       std::string_view file_name = {});

}  // namespace cell
