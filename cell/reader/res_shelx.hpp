#pragma once
// The parts of a SHELX refinement file (SHELXL's .res and .ins) the .res
// reader needs beyond an AIRSS file: which records are refinement
// instructions to read past, how SHELX writes a refined or fixed value, and
// the sites of the file moved by its symmetry (LATT and SYMM), one atom per
// point, each checked to be fully occupied.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cell/model.hpp"
#include "support/error.hpp"

namespace cell::shelx {

// Whether `word` (any letter case) names a SHELX instruction that says
// nothing of the structure (ZERR, UNIT, AFIX, HKLF, L.S., WGHT, ...): the
// reader reads such a line past.
[[nodiscard]] bool is_read_past(std::string_view word);

// The value SHELX means by a number on an atom line. SHELX writes 10m + p
// (|p| at most 5): m = 0 a refined value p; m = 1 or -1 a value fixed at p
// (11.0 is 1, 10.5 is 0.5); m > 1 the value p * fv(m), m < -1 the value
// p * (fv(-m) - 1), fv(k) being the k-th value of the FVAR lines (fv(1) is
// the overall scale). A free variable FVAR does not give is an error text.
[[nodiscard]] std::expected<double, std::string> decoded(double written, std::span<const double> free_variables);

// A site of the file: its element, its fractional coordinates and the site
// occupation factor as SHELX means it (a full atom on a special position has
// its multiplicity over the group's order: 0.5 on an inversion centre of P-1),
// with the line and column and text of that factor for messages.
struct Site {
    ElementSymbol element = ElementSymbol::H;
    Vec3 fract{};
    double sof = 1.0;
    std::size_t line = 0;
    std::size_t sof_line = 0;
    std::size_t sof_column = 0;
    std::string_view sof_text;
    std::string_view label;
};

// The symmetry of the file: LATT's number and place, each SYMM's text and
// place.
struct Symmetry {
    int latt = 1;
    std::size_t latt_line = 0;
    std::size_t latt_column = 0;
    std::vector<std::string> operations;
    std::vector<std::size_t> lines;
    std::vector<std::size_t> columns;
};

// The atoms of the cell: every site moved by every operation of the group,
// the images of one site closer than 0.5 Å to an earlier one dropped (one
// atom per point, as the CIF reader keeps), each with its site's line. A site
// whose atoms fill less than the whole site (its occupancy, the factor times
// the group's order over its images, below 1), or more, is refused at its
// factor; so is an operation that cannot be used or a list of operations
// that is not a group, at its SYMM (or LATT). `lattice` must have passed
// check_lattice.
[[nodiscard]] std::expected<std::vector<IonicPosition>, support::Error> atoms_of(const LatticeParamBlock& lattice,
                                                                                 const Symmetry& symmetry,
                                                                                 std::span<const Site> sites);

}  // namespace cell::shelx
