#pragma once
// Reads one structure from the text of an AIRSS .res file (the SHELX-style
// file AIRSS, matador and CASTEP's tools write for every structure of a
// search) into the cell document a .cell file gives: the cell as LATTICE_ABC
// in Å and degrees, the atoms as POSITIONS_FRAC.
//
// The file, line by line (blank lines anywhere; records in any letter case):
//
//     TITL any text, possibly none
//     REM any text                      (anywhere; ignored)
//     CELL wavelength a b c alpha beta gamma
//     LATT -1
//     SFAC Li O Si Fe
//     Fe 4 0.395355 -0.104645 -0.209291 1.0 3.71
//     END
//
// CELL, LATT and SFAC come once each, in any order, before the first atom
// line. The wavelength is read as a number and not used. An atom line is
// `symbol index x y z occupancy [spin]`: the symbol one of SFAC's, the index
// its place in SFAC (1 for the first), the coordinates fractional and kept as
// written (outside [0, 1) too), the occupancy 1, and the optional spin kept as
// the ion's own spin (written `SPIN=`). Numbers are read in the shared grammar
// of support/number_text.hpp; words are separated by white space as
// support/tokenizer.hpp defines it.
//
// Refused, each at its line and quoting the text at fault: a first record
// other than TITL; a second TITL (one structure per file: a file of several
// structures is refused rather than cut to its first); LATT other than -1, and
// no LATT at all (SHELX takes a missing LATT for LATT 1, a centrosymmetric
// lattice); SYMM; any record this list does not name; a cell length not above
// 0, an angle not strictly between 0 and 180 degrees, or angles that give a
// cell of no volume (volume below 1e-6 of a*b*c), or lengths whose volume is
// out of the range of doubles; a symbol that is not an element, not in SFAC,
// or written twice in SFAC; an index that is not the symbol's place in SFAC;
// an occupancy other than 1; a value that is not a finite number; a line of
// other length; anything after END but blank and REM lines; no atoms; a
// carriage return inside a line. A text without END is refused as cut short.

#include <expected>
#include <string_view>

#include "cell/reader/structure_read.hpp"
#include "support/error.hpp"

namespace cell {

// Every ion carries its line; the positions block asks for spins, as the
// .cell reader's does; the entry list is empty; nothing is listed as not
// carried over and there are no warnings (REM lines are comments). The error
// names the 1-based line at fault (0 for a text without END or without TITL)
// and leaves the file to the caller. Never throws but std::bad_alloc.
// The file name is not used: the signature is every reader's
// (cell/reader/formats.hpp).
[[nodiscard]] std::expected<StructureRead, support::Error> read_res(std::string_view text,
                                                                    std::string_view file_name = {});

}  // namespace cell
