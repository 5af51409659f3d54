/*
 * Checks a structure for CASTEP in a fixed order and stops at the first failure. check_structure
 * runs check_lattice, which tests finiteness and then dispatches to the ABC or Cartesian test. It
 * then runs the per-atom position test on the lattice in Å, then the species masses, and last the
 * close-atom check. Each failure becomes a support::Error at the line of its block, ion or row,
 * built by refuse.
 */
#include "cell/structure_checks.hpp"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "cell/close_atoms.hpp"
#include "support/number_text.hpp"

namespace cell {

namespace {

using support::compact;

std::unexpected<support::Error> refuse(std::size_t line, std::string what) {
    return std::unexpected(support::Error::at_line(line, std::move(what)));
}

double length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The determinant of the rows, a · (b × c): the signed volume, negative for a left-handed set,
// which is why check_cart compares its absolute value.
double triple_product(const Mat3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// "100000 Å": the largest extent, for messages.
std::string largest_extent_text() { return compact(LARGEST_EXTENT) + " Å"; }

// Why a bound on the extent, for messages.
constexpr const char* BEYOND_REACH = ", beyond which rounding hides whether atoms are closer than 0.5 Å";

// A length in Å far beyond the largest extent, to three digits ("2.00e20").
std::string far_text(double length_ang) {
    // A length that overflowed to infinity cannot be printed as a number, so it is described in
    // words instead.
    return std::isfinite(length_ang) ? support::exponent(length_ang, 2) : std::string("more than 1e308");
}

std::string not_finite(double value) { return compact(value) + " is not a finite number"; }

std::expected<void, support::Error> check_abc(const LatticeABC& abc, double scale, std::size_t line) {
    for (const double length_value : abc.lengths) {
        // Written as !(x > 0), so a NaN would be refused too, although check_lattice has already
        // required finite values.
        if (!(length_value > 0.0)) return refuse(line, "lattice length " + compact(length_value) + " is not above 0");
    }
    for (const double angle : abc.angles) {
        if (!(angle > 0.0 && angle < 180.0)) {
            return refuse(line, "lattice angle " + compact(angle) + " is not strictly between 0 and 180 degrees");
        }
    }
    constexpr const char* NAMES[] = {"a", "b", "c"};
    for (std::size_t i = 0; i < 3; ++i) {
        // The bound applies after conversion by the unit's Å-per-unit scale, so the same number
        // can pass in one unit and fail in another.
        const double in_ang = abc.lengths[i] * scale;
        if (!(in_ang <= LARGEST_EXTENT)) {
            return refuse(line, std::string("lattice length ") + NAMES[i] + " is " + far_text(in_ang) +
                                    " Å long; a cell edge must be at most " + largest_extent_text() + BEYOND_REACH);
        }
    }
    // (V / abc)^2 = 1 - cos²α - cos²β - cos²γ + 2 cosα cosβ cosγ
    constexpr double RADIANS_PER_DEGREE = 3.14159265358979323846 / 180.0;
    const double ca = std::cos(abc.angles[0] * RADIANS_PER_DEGREE);
    const double cb = std::cos(abc.angles[1] * RADIANS_PER_DEGREE);
    const double cg = std::cos(abc.angles[2] * RADIANS_PER_DEGREE);
    // For a cube all cosines are 0 and squared is 1. For three angles of 120° each cosine is -0.5,
    // so squared is 1 - 0.75 - 0.25 = 0: a flat cell, refused because the bound is (1e-6)² =
    // 1e-12.
    const double squared = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    if (!(squared > LEAST_VOLUME_FRACTION * LEAST_VOLUME_FRACTION)) {
        return refuse(line, "the lattice angles " + compact(abc.angles[0]) + ", " + compact(abc.angles[1]) + " and " +
                                compact(abc.angles[2]) + " make no cell: the vectors they give lie in one plane");
    }
    return {};
}

std::expected<void, support::Error> check_cart(const Mat3& vectors_ang, std::size_t line) {
    constexpr const char* NAMES[] = {"a", "b", "c"};
    for (std::size_t i = 0; i < 3; ++i) {
        const double in_ang = length(vectors_ang[i]);
        if (!(in_ang <= LARGEST_EXTENT)) {
            return refuse(line, std::string("lattice vector ") + NAMES[i] + " is " + far_text(in_ang) +
                                    " Å long; a cell edge must be at most " + largest_extent_text() + BEYOND_REACH);
        }
    }
    const double volume = triple_product(vectors_ang);
    const double lengths = length(vectors_ang[0]) * length(vectors_ang[1]) * length(vectors_ang[2]);
    // Comparing |V| with a fraction of |a||b||c| makes the test independent of the cell's size and
    // accepts either hand. With a = (1,0,0), b = (0,1,0) and c = (1,1,1e-7), |V| = 1e-7 is below
    // 1e-6 · 1.414, so the set is refused.
    if (!(std::abs(volume) > LEAST_VOLUME_FRACTION * lengths) || lengths == 0.0) {
        return refuse(line, "the lattice vectors span no volume: they lie in one plane, or one of them is zero");
    }
    return {};
}

std::expected<void, support::Error> check_positions(const Mat3& lattice_ang, const IonicPositionBlock& block) {
    // Coordinates are tested for finiteness before their distance, so an infinite coordinate gets
    // the finiteness message rather than the extent one.
    const std::vector<Vec3> positions = positions_ang(lattice_ang, block);
    for (std::size_t i = 0; i < block.positions.size(); ++i) {
        const IonicPosition& ion = block.positions[i];
        const std::string atom = "atom " + atom_text(i, ion.element);
        for (const double x : ion.coordinates) {
            if (!std::isfinite(x)) return refuse(ion.line, atom + ": coordinate " + not_finite(x));
        }
        // The bound is on the distance in Å. A fractional 3 along a 40000 Å edge (120000 Å) fails,
        // while the same number in a 10 Å cell passes.
        if (const double from_origin = length(positions[i]); !(from_origin <= LARGEST_EXTENT)) {
            return refuse(ion.line, atom + " at " + compact(ion.coordinates[0]) + ' ' + compact(ion.coordinates[1]) +
                                        ' ' + compact(ion.coordinates[2]) + " is " + far_text(from_origin) +
                                        " Å from the origin; a position must be within " + largest_extent_text() +
                                        " of it" + BEYOND_REACH);
        }
        // Spin and mixture are optional; only those present are tested.
        if (ion.spin && !std::isfinite(*ion.spin)) return refuse(ion.line, atom + ": spin " + not_finite(*ion.spin));
        if (ion.mixture && !std::isfinite(ion.mixture->weight)) {
            return refuse(ion.line, atom + ": mixture weight " + not_finite(ion.mixture->weight));
        }
    }
    return {};
}

std::expected<void, support::Error> check_masses(const CellDocument& document) {
    if (!document.entries) return {};
    for (const CellEntries& entry : *document.entries) {
        // Every SPECIES_MASS block among the entries is tested, not just the first.
        const auto* block = std::get_if<SpeciesMassBlock>(&entry);
        if (block == nullptr) continue;
        for (const SpeciesMass& row : block->masses) {
            if (!std::isfinite(row.mass)) {
                return refuse(row.line, "species mass " + not_finite(row.mass));
            }
        }
    }
    return {};
}

}  // namespace

std::expected<void, support::Error> check_lattice(const LatticeParamBlock& lattice) {
    // Both kinds of lattice are flattened into nine numbers so that one loop tests them; ABC fills
    // six and pads with zeros, which pass.
    const auto values = [&lattice]() -> std::array<double, 9> {
        if (const auto* cart = std::get_if<LatticeCart>(&lattice.parameter)) {
            const Mat3& v = cart->vectors;
            return {v[0][0], v[0][1], v[0][2], v[1][0], v[1][1], v[1][2], v[2][0], v[2][1], v[2][2]};
        }
        const auto& abc = std::get<LatticeABC>(lattice.parameter);
        return {abc.lengths[0], abc.lengths[1], abc.lengths[2], abc.angles[0], abc.angles[1], abc.angles[2], 0, 0, 0};
    }();
    for (const double value : values) {
        if (!std::isfinite(value)) return refuse(lattice.line, "lattice value " + not_finite(value));
    }
    // Finiteness comes first, so the geometric tests never see NaN or infinity.
    if (const auto* abc = std::get_if<LatticeABC>(&lattice.parameter)) {
        return check_abc(*abc, angstroms_per(lattice.unit), lattice.line);
    }
    return check_cart(lattice_vectors_ang(lattice), lattice.line);
}

std::expected<void, support::Error> check_structure(const CellDocument& document) {
    // Positions are converted with the lattice, so the lattice must pass first. The close-atom
    // check, which wraps atoms into the cell, runs only on finite values within reach.
    if (auto lattice = check_lattice(document.lattice); !lattice) return lattice;
    if (auto positions = check_positions(lattice_vectors_ang(document.lattice), document.ionic_positions); !positions) {
        return positions;
    }
    if (auto masses = check_masses(document); !masses) return masses;
    // A value returned by check_close_atoms is the error for atoms too close.
    if (auto close = check_close_atoms(document)) return std::unexpected(std::move(*close));
    return {};
}

}  // namespace cell
