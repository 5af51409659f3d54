#pragma once
// Whether a structure, read from any format, is one CASTEP can be given: a
// lattice that makes a cell, positions that are numbers within reach, and no
// two atoms on top of each other.
//
// The lattice block (at its line):
//  - every value a finite number;
//  - LATTICE_ABC: lengths above 0, angles strictly between 0 and 180
//    degrees, and angles that make a cell (its volume more than
//    LEAST_VOLUME_FRACTION of a*b*c);
//  - LATTICE_CART: vectors that span a volume (more than LEAST_VOLUME_FRACTION
//    of |a||b||c|). Either hand is a cell: CASTEP runs a left-handed set as
//    it is (its own silicon tutorial cell, rows a+b, a+c, b+c, is one), so
//    a left-handed set is written as given;
//  - every lattice vector at most LARGEST_EXTENT long.
// The positions (each at its ion's line): finite coordinates, spins and
// mixture weights, and every position at most LARGEST_EXTENT from the origin.
// Species masses (at their rows) are finite. Then the close-atom check
// (cell/close_atoms.hpp).
//
// Why a largest extent: a double holds a coordinate of x Å to within about
// x * 1.1e-16 Å, and the close-atom check, which compares distances with
// 0.5 Å to within 1e-9 Å, wraps every atom into the cell and back, adding a
// few such roundings. A fractional 1e20 makes that comparison one of rounding
// noise. Within 1e5 Å (10 µm, a thousand times any cell a plane-wave code can
// hold) of the origin, the rounding stays below 1e-10 Å, a tenth of the
// tolerance. The bound is on the position in Å, not on the fractional
// coordinate, because the rounding grows with the distance itself; for the
// same reason it bounds the lattice vectors, across which atoms are wrapped.

#include <expected>

#include "cell/model.hpp"
#include "support/error.hpp"

namespace cell {

// The farthest a position, and the longest a lattice vector, may reach (Å).
inline constexpr double LARGEST_EXTENT = 1e5;

// A volume at most this fraction of the product of the cell's lengths is no
// volume: the vectors lie in one plane but for rounding.
inline constexpr double LEAST_VOLUME_FRACTION = 1e-6;

// The lattice block alone, at the block's line.
[[nodiscard]] std::expected<void, support::Error> check_lattice(const LatticeParamBlock& lattice);

// The whole structure: the lattice, the positions and species masses, then
// atoms on top of each other. The first problem found, in that order.
[[nodiscard]] std::expected<void, support::Error> check_structure(const CellDocument& document);

}  // namespace cell
