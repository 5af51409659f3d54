#pragma once
// Reads a crystal structure from the text of a CIF file into the same cell
// document a .cell file gives: the cell as LATTICE_ABC (Å, degrees) and every
// atom of the unit cell in POSITIONS_FRAC.
//
// gemmi does the CIF syntax and the space-group tables; this reader picks the
// data block, checks that the structure can be written as ions of the element
// table, applies the symmetry and keeps one atom per point.

#include <expected>
#include <string_view>

#include "cell/reader/structure_read.hpp"
#include "support/error.hpp"

namespace cell {

// Mass in amu of the hydrogen isotopes a CIF site may name: deuterium (`D`)
// and tritium (`T`).
inline constexpr double DEUTERIUM_MASS = 2.014101778;
inline constexpr double TRITIUM_MASS = 3.01604928;

// Reads the one data block of `text` that has atom sites.
//
// The space group comes from the first the block has of: its list of
// symmetry operations, its Hall symbol, its Hermann-Mauguin symbol, its
// magnetic operations and centrings (their spatial part), its number alone
// (the standard setting, with a warning naming it). With none, the structure
// is read as P 1, with a warning. A listed set of operations must form a
// group, and an H-M symbol must say which origin choice it means when its
// group has two.
//
// Every site is moved by every operation, wrapped into the cell, and the
// images of one element (and isotope) closer than 0.5 Å to an earlier one,
// periodic images included, are dropped: one atom per point, the first in file
// order. Atoms of different elements closer than that are refused, naming
// both sites. Residual-density peaks (type `?` or `.`, a label that starts
// with no element symbol) are skipped with a warning, and so are magnetic
// moments. A site of type `D` or `T` becomes the ion H:D or H:T, and the
// document gets a SPECIES_MASS row with the isotope's mass.
//
// The error names the line gemmi gives (0 when none) and quotes the text at
// fault; site errors name the site. The caller has read `text` and checked it
// is UTF-8; `file_name` only names the input inside gemmi. Like the .cell
// reader's, the document asks for spins. Never throws.
[[nodiscard]] std::expected<StructureRead, support::Error> read_cif_structure(std::string_view text,
                                                                             std::string_view file_name);

}  // namespace cell
