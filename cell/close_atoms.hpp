#pragma once
// Atoms on top of each other: two atoms of a structure closer than 0.5 Å,
// periodic images included. No input format can describe such a crystal on
// purpose, except the members of one MIXTURE group of a .cell file, which
// share their site by design; a wrong space-group setting or a site listed
// twice produces it by accident.
//
// The search is linear in the number of atoms wherever they are: the lattice
// is first reduced to short, nearly orthogonal vectors, the atoms are sorted
// into bins at least 0.5 Å wide (only the bins that hold atoms exist, so a
// cluster in a vast empty cell costs what a full cell does), and each atom is
// compared with those of its own and the neighbouring bins only. A cell
// thinner than 0.5 Å in some direction is searched over as many images as
// fall within reach, so an atom is compared with every image of every other
// atom closer than the limit.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cell/model.hpp"
#include "support/error.hpp"

namespace cell {

// Two atoms closer than this are on top of each other (Å)...
inline constexpr double CLOSE_ATOM_DISTANCE = 0.5;
// ...by more than this margin (Å), so that a pair 0.5 Å apart but for the last
// bits of a double (0.5000000000000021 or 0.49999999999999994) is not refused.
inline constexpr double CLOSE_ATOM_TOLERANCE = 1e-9;
// The distance below which two atoms are a pair (and a translation makes the
// lattice degenerate), and atoms of one kind are one point.
inline constexpr double CLOSE_ATOM_LIMIT = CLOSE_ATOM_DISTANCE - CLOSE_ATOM_TOLERANCE;

struct ClosePair {
    std::size_t first = 0;   // 0-based; first < second
    std::size_t second = 0;
    double distance = 0.0;   // Å, the shortest over the periodic images
    bool operator==(const ClosePair&) const = default;
};

// A lattice that puts every atom on top of itself: vectors that span no
// finite, non-zero volume, or a lattice translation shorter than the limit
// (each atom is then that close to its own periodic image).
struct DegenerateLattice {
    // Å: the length of a translation shorter than the limit; 0 when the
    // vectors span no volume (or one too thin to search).
    double translation = 0.0;
    bool operator==(const DegenerateLattice&) const = default;
};

// An atom in a message: its 1-based number in file order and its element,
// "3 (Na)", from its 0-based index.
[[nodiscard]] std::string atom_text(std::size_t index, ElementSymbol element);

// A distance in Å for a message: two decimals, or more when two would round a
// distance below CLOSE_ATOM_DISTANCE up to it ("0.4999", never "0.50").
[[nodiscard]] std::string distance_text(double distance);

// What is wrong with the lattice, in words.
[[nodiscard]] std::string describe(const DegenerateLattice& lattice);

// How far in Å one unit of each length unit is. Kept here until the units
// have one home shared by every reader.
[[nodiscard]] double angstroms_per(LengthUnit unit);

// The lattice vectors as rows a, b, c, in Å, whatever the block's form and unit.
[[nodiscard]] Mat3 lattice_vectors_ang(const LatticeParamBlock& lattice);

// A fractional position as a Cartesian one in Å.
[[nodiscard]] Vec3 fractional_to_ang(const Mat3& lattice_ang, const Vec3& fractional);

// The ions' Cartesian positions in Å, in order, whatever the block's form and
// unit.
[[nodiscard]] std::vector<Vec3> positions_ang(const Mat3& lattice_ang, const IonicPositionBlock& ions);

// What `find_close_pair` found: a lattice that allows no search, or else
// the pair, if there is one. (A plain struct rather than an expected holding
// an optional: libc++ before 18 keeps an expected's flag in the tail padding
// of the value it holds, which copying an optional<ClosePair> overwrites.)
struct CloseAtomSearch {
    std::optional<DegenerateLattice> degenerate;
    std::optional<ClosePair> pair;
    bool operator==(const CloseAtomSearch&) const = default;
};

// The pair of atoms closer than CLOSE_ATOM_LIMIT whose second atom comes
// first in order, and of those the one whose first atom comes first; no pair
// when there is none (or no atom). `lattice` holds the vectors as rows and
// `positions` Cartesian positions, both in Å. Atoms i and j with
// shared_sites[i] and shared_sites[j] set and equal are never a pair; an empty
// span means no atom shares its site. Positions that are not finite are
// passed over. The work grows linearly with the number of atoms; the members
// of a group at the very same point count as one atom.
[[nodiscard]] CloseAtomSearch find_close_pair(const Mat3& lattice, std::span<const Vec3> positions,
                                              std::span<const std::optional<std::uint64_t>> shared_sites = {});

// The indices, in order, of the atoms that remain when every atom closer than
// CLOSE_ATOM_LIMIT to an earlier remaining atom of the same kind is
// dropped: one atom per point and kind, the first. Atoms of different kinds
// are never merged. Same arguments as `find_close_pair`; `kinds` has one entry
// per position.
[[nodiscard]] std::expected<std::vector<std::size_t>, DegenerateLattice> first_atom_at_each_point(
    const Mat3& lattice, std::span<const Vec3> positions, std::span<const int> kinds);

// The document's atoms on top of each other, as an error at the line of the
// second atom: `atoms 3 (Na) and 7 (Na) are 0.12 Å apart` (1-based atom
// numbers in file order, the distance as `distance_text` writes it). Members of one
// MIXTURE group are never a pair. A degenerate lattice is an error too, at the
// lattice block's line. nullopt when the structure has no such pair.
[[nodiscard]] std::optional<support::Error> check_close_atoms(const CellDocument& document);

}  // namespace cell
