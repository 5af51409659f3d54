#pragma once
// The space group of a crystal and the cells it defines, as spglib finds them.
// This is the program's only door to spglib: plain values in, plain values
// out, so that nothing else includes spglib.h.
//
// Matrices are row-major, m[i][j] being row i, column j. A lattice holds its
// vectors a, b, c as ROWS in Cartesian Å (spglib itself takes them as
// columns; the conversion stays in symmetry.cpp).

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "cell/model.hpp"

namespace cell {

// A crystal as the search takes it: one kind per position, equal numbers for
// atoms that are the same (element, label, spin, ...), whatever the numbers.
struct SymmetryInput {
    Mat3 lattice{};                // rows a, b, c (Å)
    std::vector<Vec3> fractional;  // positions on a, b, c
    std::vector<int> kinds;        // one per position
};

struct SymmetryDataset {
    int space_group = 0;  // 1 to 230
    // T: the input's vectors (as columns) are the standardized conventional
    // vectors (as columns) times T.
    Mat3 transformation{};
    // The idealized standardized conventional cell, rows a, b, c (Å): for
    // rhombohedral groups the hexagonal cell, for monoclinic ones b unique.
    Mat3 conventional{};
    // R: a vector of the standardized cell's frame, rotated by R, is in the
    // idealized cell's frame (the input's frame is the standardized one).
    Mat3 rotation{};
};

// The crystal's space group with tolerance `symprec` (Å), or why there is
// none, in spglib's words ("too close distance between atoms").
[[nodiscard]] std::expected<SymmetryDataset, std::string> find_symmetry(const SymmetryInput& crystal,
                                                                        double symprec);

// The Niggli-reduced form of a lattice (rows in, rows out) with tolerance
// `eps` in the lattice's own length unit; nothing when the reduction fails.
[[nodiscard]] std::optional<Mat3> niggli_reduce(const Mat3& lattice, double eps);

}  // namespace cell
