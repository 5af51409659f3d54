#pragma once
// The labelled band-structure path of a crystal: the path of Hinuma, Pizzi,
// Kumagai, Oba and Tanaka, "Band structure diagram paths based on
// crystallography", Comp. Mat. Sci. 128, 140 (2017), for the crystal's space
// group and lattice, given in the crystal's own cell.
//
// spglib finds the space group and the idealized standardized conventional
// cell; the group and the cell's shape select one of 29 extended Bravais
// lattice symbols (cP1 ... aP3) and the symbol a table of labelled points and
// segments (cell/band_path_data/). The points are defined on the reciprocal
// vectors of a primitive cell of that standard cell; they are carried over
// to the reciprocal vectors of the cell as written, which is never
// standardized or rotated. A cell holding several primitive cells (a
// supercell, or a conventional centred cell) keeps the labels of the
// primitive cell's path: its bands fold, and `folding_warning` says so.
//
// Atoms count as the same kind only when element, species label and written
// spin (cell::written_spin) all agree, so an antiferromagnet gets the path of
// its magnetic cell. The members of one MIXTURE group are one site.
//
// The path assumes time-reversal symmetry (E(k) = E(-k)), which every
// calculation without spin-orbit coupling has, collinear spins included.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "cell/model.hpp"
#include "support/error.hpp"

namespace cell {

// spglib's own default tolerance (Å).
inline constexpr double DEFAULT_SYMPREC = 1e-5;

// The most atoms whose symmetry is searched. spglib's search of a cell
// without symmetry grows with the square of its atoms (about 0.2 s of one
// core for 1,000 atoms, 20 s for 10,000), and a band structure of a cell of
// thousands of atoms is beyond a calculation anyway.
inline constexpr std::size_t MAX_SYMMETRY_ATOMS = 5000;

struct BandPath {
    // The corners of the path, on the reciprocal vectors of the cell as written.
    SpectralKpointPath path;
    std::string extended_symbol;  // cP1 ... aP3
    int space_group = 0;          // 1 to 230
    bool has_inversion = false;   // whether the point group holds the inversion
    // How many primitive cells the cell as written holds.
    std::size_t multiplicity = 1;
    bool operator==(const BandPath&) const = default;
};

// The path of the document's crystal, found with tolerance `symprec` (Å), or
// why there is none: no atoms or more than MAX_SYMMETRY_ATOMS, a lattice or
// position that is not finite, a lattice without volume, or a structure
// spglib cannot analyse (with its reason, such as atoms closer than the
// tolerance).
[[nodiscard]] std::expected<BandPath, support::Error> band_path(const CellDocument& document,
                                                                double symprec = DEFAULT_SYMPREC);

// "the cell holds 4 primitive cells; the band structure is folded", for a
// path whose cell holds more than one primitive cell; nothing otherwise.
[[nodiscard]] std::optional<std::string> folding_warning(const BandPath& path);

}  // namespace cell
