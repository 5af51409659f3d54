/*
 * Supplies the SHELX parts of the .res reader: recognising instructions that are read past,
 * decoding SHELX's free-variable coding of a written number, and turning the written sites into
 * the full list of ions. atoms_of hands the sites and the LATT and SYMM operations to the
 * gemmi-based expansion, which makes one image per site and operation. It converts each image to
 * Å, keeps the first atom at each point, and checks every site's occupancy against the number of
 * kept images before listing those images as ions. Expansion errors are placed at the SYMM or LATT
 * line that caused them.
 */
#include "cell/reader/res_shelx.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "cell/close_atoms.hpp"
#include "cell/reader/cif_gemmi.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"

namespace cell::shelx {

namespace {

// SHELXL's instructions that carry nothing the written cells need: the
// cell's uncertainties, the unit-cell content, the refinement's setup,
// restraints and constraints, the reflection file and the output it lists.
// The records the reader reads (TITL, REM, CELL, LATT, SYMM, SFAC, FVAR,
// PART, END) are not here.
constexpr std::array<std::string_view, 68> READ_PAST = {
    "ABIN", "ACTA", "AFIX", "ANIS", "ANSC", "ANSR", "BASF", "BIND", "BLOC", "BOND", "BUMP", "CGLS",
    "CHIV", "CONF", "CONN", "DAMP", "DANG", "DEFS", "DELU", "DFIX", "DISP", "EADP", "EQIV", "EXTI",
    "EXYZ", "FEND", "FLAT", "FMAP", "FRAG", "FREE", "GRID", "HFIX", "HKLF", "HTAB", "ISOR", "L.S.",
    "LAUE", "LIST", "MERG", "MORE", "MOVE", "MPLA", "NCSY", "NEUT", "OMIT", "PLAN", "PRIG", "RESI",
    "RIGU", "RTAB", "SADI", "SAME", "SHEL", "SIMU", "SIZE", "SPEC", "STIR", "SUMP", "SWAT", "TEMP",
    "TIME", "TWIN", "TWST", "UNIT", "WGHT", "WIGL", "WPDB", "ZERR",
};

// How far from 1 a site's occupancy may come out and still be a full site:
// SHELX prints factors to five decimals (0.33333 for a third), and the
// largest group has 192 operations.
constexpr double OCCUPANCY_ROUNDING = 1e-3;

support::Error error_at(std::size_t line, std::size_t column, std::string what) {
    support::Error error = support::Error::at_line(line, std::move(what));
    error.column = column;
    return error;
}

// The column of the SYMM or LATT at `line`; 0 when none is there.
std::size_t column_of_line(const Symmetry& symmetry, std::size_t line) {
    // SYMM lines are searched first, then LATT's; a line holding neither gives column 0.
    for (std::size_t i = 0; i < symmetry.lines.size(); ++i) {
        if (symmetry.lines[i] == line) return symmetry.columns[i];
    }
    return line == symmetry.latt_line ? symmetry.latt_column : 0;
}

}  // namespace

bool is_read_past(std::string_view word) {
    // Compared in any letter case, as record_of compares its own names.
    return std::any_of(READ_PAST.begin(), READ_PAST.end(),
                       [word](std::string_view name) { return support::equals_ascii_ci(word, name); });
}

std::expected<double, std::string> decoded(double written, std::span<const double> free_variables) {
    // m is the written number's tens: 21.0 gives m = 2 and p = 1.0, while 0.5 gives m = 0 and is
    // returned as written.
    const double m = std::round(written / 10.0);
    if (m == 0.0) return written;
    const double p = written - 10.0 * m;
    // ±1 means a fixed value: 11.0 is 1.0, and 10.25 is 0.25.
    if (m == 1.0 || m == -1.0) return p;
    const double k = std::abs(m);
    // Free variables count from 1, so k needs at least k FVAR values.
    if (k > static_cast<double>(free_variables.size())) {
        std::string what = "free variable ";
        // Clamped so the conversion to size_t stays in range for a huge written number.
        support::append_unsigned(what, static_cast<std::size_t>(std::min(k, 1e15)));
        what += " is not given: FVAR gives ";
        support::append_unsigned(what, free_variables.size());
        return std::unexpected(what + (free_variables.size() == 1 ? " value" : " values"));
    }
    const double fv = free_variables[static_cast<std::size_t>(k) - 1];
    // With FVAR 1.0 0.6, 21.0 gives 1.0 × 0.6 = 0.6. For -21.0, m = -2 and p = -1.0, giving -1.0 ×
    // (0.6 − 1) = 0.4.
    return m > 0 ? p * fv : p * (fv - 1.0);
}

std::expected<std::vector<IonicPosition>, support::Error> atoms_of(const LatticeParamBlock& lattice,
                                                                   const Symmetry& symmetry,
                                                                   std::span<const Site> sites) {
    cif_detail::GemmiShelxSymmetry given;
    given.latt = symmetry.latt;
    given.latt_line = symmetry.latt_line;
    given.operations = symmetry.operations;
    given.lines = symmetry.lines;
    std::vector<cif_detail::GemmiImage> own;
    own.reserve(sites.size());
    // Each image is tagged with its site's index s, so expanded images can be traced back to their
    // site.
    for (std::size_t s = 0; s < sites.size(); ++s) {
        own.push_back(cif_detail::GemmiImage{s, {sites[s].fract[0], sites[s].fract[1], sites[s].fract[2]}});
    }
    const cif_detail::GemmiImages expanded = cif_detail::expand_shelx_with_gemmi(given, own);
    if (expanded.out_of_memory) {
        return std::unexpected(support::Error::at_line(0, "not enough memory to read the structure"));
    }
    if (!expanded.read) {
        const std::size_t line = expanded.failure.line;
        // The expansion gives only a line; column_of_line finds the column of the record on it.
        return std::unexpected(error_at(line, column_of_line(symmetry, line), cif_detail::message_of(expanded.failure.what)));
    }

    const Mat3 vectors = lattice_vectors_ang(lattice);
    std::vector<Vec3> positions;
    std::vector<int> kinds;
    positions.reserve(expanded.images.size());
    kinds.reserve(expanded.images.size());
    for (const cif_detail::GemmiImage& image : expanded.images) {
        positions.push_back(fractional_to_ang(vectors, {image.fract[0], image.fract[1], image.fract[2]}));
        kinds.push_back(static_cast<int>(image.site));
    }
    const auto kept = first_atom_at_each_point(vectors, positions, kinds);
    // Reported at the CELL line.
    if (!kept) return std::unexpected(support::Error::at_line(lattice.line, describe(kept.error())));

    // The group's order: every site has one image per operation.
    const double order = sites.empty() ? 1.0 : static_cast<double>(expanded.images.size() / sites.size());
    std::vector<std::size_t> orbit(sites.size(), 0);
    for (const std::size_t i : *kept) ++orbit[expanded.images[i].site];
    for (std::size_t s = 0; s < sites.size(); ++s) {
        const Site& site = sites[s];
        // A site on a special position keeps fewer images. With sof 0.5 in a group of order 4 and
        // 2 kept images, 0.5 × 4 / 2 = 1.
        const double occupancy = site.sof * order / static_cast<double>(orbit[s]);
        if (std::abs(occupancy - 1.0) <= OCCUPANCY_ROUNDING) continue;
        std::string what = "atom " + support::quoted(site.label) + " has occupancy " + support::fixed(occupancy, 4) +
                           " (factor " + support::quoted(site.sof_text) + ")";
        what += occupancy < 1.0 ? "; a partly occupied site cannot be written as one ion"
                                : ", more than 1: a site holds at most one atom";
        // Placed at the factor's own word: the atom's sof, PART's factor, or the label for the
        // default.
        return std::unexpected(error_at(site.sof_line, site.sof_column, std::move(what)));
    }

    std::vector<IonicPosition> ions;
    ions.reserve(kept->size());
    // Ions follow the kept order, each carrying its site's element and atom line.
    for (const std::size_t i : *kept) {
        const cif_detail::GemmiImage& image = expanded.images[i];
        IonicPosition ion;
        ion.element = sites[image.site].element;
        ion.coordinates = {image.fract[0], image.fract[1], image.fract[2]};
        ion.line = sites[image.site].line;
        ions.push_back(std::move(ion));
    }
    return ions;
}

}  // namespace cell::shelx
