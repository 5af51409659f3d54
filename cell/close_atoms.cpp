/*
 * Checks a .cell document for atoms on top of each other and drops atoms that repeat one of the
 * same kind at a point. The lattice is converted to Å rows and the ions to Cartesian positions in
 * Å, then handed to the bins from close_atoms_bins. Both searches visit atoms in order and compare
 * each only with atoms already inserted, inserting it afterwards, so an atom never meets itself
 * and a pair always names its earlier atom first. check_close_atoms chains the conversion and the
 * search, and words the result with atom_text, distance_text and describe.
 */
#include "cell/close_atoms.hpp"

#include <cmath>
#include <unordered_map>
#include <utility>
#include <variant>

#include "cell/close_atoms_bins.hpp"
#include "support/number_text.hpp"

namespace cell {

using close_atoms_bins::Bins;
using close_atoms_bins::combine;
using close_atoms_bins::operator*;

// Each case gives Å per unit; the return after the switch covers an enum value outside the listed
// cases.
double angstroms_per(LengthUnit unit) {
    switch (unit) {
        case LengthUnit::Bohr: return 0.529177210903;
        case LengthUnit::Meter: return 1e10;
        case LengthUnit::Centimeter: return 1e8;
        case LengthUnit::Nanometer: return 10.0;
        case LengthUnit::Ang: return 1.0;
    }
    return 1.0;
}

std::string atom_text(std::size_t index, ElementSymbol element) {
    std::string text;
    support::append_unsigned(text, index + 1);
    text += " (";
    text += periodic_table::to_string(element);
    text += ')';
    return text;
}

std::string distance_text(double distance) {
    // Two decimals, or as many more as it takes for a distance below the
    // limit not to read as the limit itself (0.49996 is "0.49996", not "0.50").
    std::string text = support::fixed(distance, 2);
    // A distance at or above the limit keeps two decimals; otherwise decimals grow until the text
    // parses below the limit, up to 12. Example: 0.4996 gives "0.50", then "0.500" (both parse to
    // 0.5), then "0.4996".
    for (int decimals = 3; decimals <= 12 && distance < CLOSE_ATOM_DISTANCE &&
                           support::parse_real(text).value_or(0.0) >= CLOSE_ATOM_DISTANCE;
         ++decimals) {
        text = support::fixed(distance, decimals);
    }
    return text;
}

std::string describe(const DegenerateLattice& lattice) {
    // A zero translation stands for vectors that span no volume, so only a positive one is worded
    // as a length.
    if (lattice.translation > 0.0) {
        const std::string length = distance_text(lattice.translation);
        return "the lattice has a translation only " + length + " Å long, so every atom is " + length +
               " Å from its own periodic image";
    }
    return "the lattice vectors do not span a cell of finite, non-zero volume";
}

Mat3 lattice_vectors_ang(const LatticeParamBlock& lattice) {
    const double scale = angstroms_per(lattice.unit);
    if (const auto* cart = std::get_if<LatticeCart>(&lattice.parameter)) {
        return {scale * cart->vectors[0], scale * cart->vectors[1], scale * cart->vectors[2]};
    }
    const auto& abc = std::get<LatticeABC>(lattice.parameter);
    // The cell is built with a along x, b in the xy plane at angle gamma, and c fixed by beta and
    // alpha.
    constexpr double RADIANS_PER_DEGREE = 3.14159265358979323846 / 180.0;
    const double ca = std::cos(abc.angles[0] * RADIANS_PER_DEGREE);
    const double cb = std::cos(abc.angles[1] * RADIANS_PER_DEGREE);
    const double cg = std::cos(abc.angles[2] * RADIANS_PER_DEGREE);
    const double sg = std::sin(abc.angles[2] * RADIANS_PER_DEGREE);
    const double a = scale * abc.lengths[0];
    const double b = scale * abc.lengths[1];
    const double c = scale * abc.lengths[2];
    // cy follows from b·c = |b||c|cos alpha once c's x component is c·cos beta.
    const double cy = (ca - cb * cg) / sg;
    // Impossible angles leave a negative square: NaN, which the search
    // reports as no volume.
    const double cz = std::sqrt(1.0 - cb * cb - cy * cy);
    return {Vec3{a, 0.0, 0.0}, Vec3{b * cg, b * sg, 0.0}, Vec3{c * cb, c * cy, c * cz}};
}

Vec3 fractional_to_ang(const Mat3& lattice_ang, const Vec3& fractional) { return combine(fractional, lattice_ang); }

std::vector<Vec3> positions_ang(const Mat3& lattice_ang, const IonicPositionBlock& ions) {
    std::vector<Vec3> out;
    out.reserve(ions.positions.size());
    // Fractional coordinates are combined with lattice rows already in Å, so the block's unit
    // scales only Cartesian ones.
    const bool fractional = ions.keyword == PositionsKeywords::POSITIONS_FRAC;
    const double scale = angstroms_per(ions.unit);
    for (const IonicPosition& ion : ions.positions) {
        out.push_back(fractional ? combine(ion.coordinates, lattice_ang) : scale * ion.coordinates);
    }
    return out;
}

CloseAtomSearch find_close_pair(const Mat3& lattice, std::span<const Vec3> positions,
                                std::span<const std::optional<std::uint64_t>> shared_sites) {
    if (positions.empty()) return {};
    auto bins = Bins::make(lattice, positions);
    if (!bins) return CloseAtomSearch{bins.error(), std::nullopt};
    // Two atoms share a site only when both have an id and the ids are equal.
    const auto share = [&shared_sites](std::size_t i, std::size_t j) {
        return !shared_sites.empty() && shared_sites[i] && shared_sites[j] && *shared_sites[i] == *shared_sites[j];
    };
    // The first member of each group sharing a site. A later member at the
    // very same point is that site again: every distance from it is the
    // first member's, so it is neither searched nor binned, and a thousand
    // members of one site cost what one does.
    std::unordered_map<std::uint64_t, std::size_t> first_member;
    for (std::size_t j = 0; j < positions.size(); ++j) {
        if (!shared_sites.empty() && shared_sites[j]) {
            const auto [known, added] = first_member.try_emplace(*shared_sites[j], j);
            // A later member elsewhere than its first member is searched like any atom; share
            // still keeps its own group out of its pairs.
            if (!added && bins->same_point(known->second, j)) continue;
        }
        std::optional<ClosePair> found;
        bins->near(j, [&](std::size_t i, double distance) {
            if (share(i, j)) return;
            // The same earlier atom can be met through several images, so ties on i keep the
            // shortest distance. Returning at the first j with any hit gives the pair whose second
            // atom comes first.
            if (!found || i < found->first || (i == found->first && distance < found->distance)) {
                found = ClosePair{i, j, distance};
            }
        });
        if (found) return CloseAtomSearch{std::nullopt, found};
        // The atom's own images need no check here: Bins::make already refused any lattice with a
        // translation shorter than the limit.
        bins->insert(j);
    }
    return {};
}

std::expected<std::vector<std::size_t>, DegenerateLattice> first_atom_at_each_point(const Mat3& lattice,
                                                                                    std::span<const Vec3> positions,
                                                                                    std::span<const int> kinds) {
    std::vector<std::size_t> kept;
    if (positions.empty()) return kept;
    auto bins = Bins::make(lattice, positions);
    if (!bins) return std::unexpected(bins.error());
    for (std::size_t j = 0; j < positions.size(); ++j) {
        bool taken = false;
        // Only kept atoms are in the bins, so a chain A, B, C spaced 0.3 Å along a line keeps A
        // and C, which are 0.6 Å apart.
        bins->near(j, [&](std::size_t i, double) { taken = taken || kinds[i] == kinds[j]; });
        if (taken) continue;
        kept.push_back(j);
        bins->insert(j);
    }
    return kept;
}

std::optional<support::Error> check_close_atoms(const CellDocument& document) {
    const std::vector<IonicPosition>& ions = document.ionic_positions.positions;
    const Mat3 lattice = lattice_vectors_ang(document.lattice);
    const std::vector<Vec3> positions = positions_ang(lattice, document.ionic_positions);
    std::vector<std::optional<std::uint64_t>> shared;
    shared.reserve(ions.size());
    for (const IonicPosition& ion : ions) {
        // Members of one MIXTURE group get its index as their shared site, so the search never
        // pairs them.
        shared.push_back(ion.mixture ? std::optional<std::uint64_t>(ion.mixture->index) : std::nullopt);
    }
    const CloseAtomSearch search = find_close_pair(lattice, positions, shared);
    if (search.degenerate) return support::Error::at_line(document.lattice.line, describe(*search.degenerate));
    if (!search.pair) return std::nullopt;
    const ClosePair& p = *search.pair;
    // Pair indices match ions one to one because positions_ang keeps the ions' order.
    std::string what = "atoms " + atom_text(p.first, ions[p.first].element) + " and " +
                       atom_text(p.second, ions[p.second].element) + " are " + distance_text(p.distance) + " Å apart";
    return support::Error::at_line(ions[p.second].line, std::move(what));
}

}  // namespace cell
