#include "cell/band_path.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "cell/band_path_tables.hpp"
#include "cell/close_atoms.hpp"
#include "cell/symmetry.hpp"
#include "support/number_text.hpp"

namespace cell {

namespace {

using support::Error;
namespace tables = band_path_tables;

// ---- 3x3 arithmetic (row-major; lattices hold their vectors as rows) ------

double dot(const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

Vec3 scaled(double s, const Vec3& v) { return {s * v[0], s * v[1], s * v[2]}; }

// The row vector v times m.
Vec3 times(const Vec3& v, const Mat3& m) {
    return {v[0] * m[0][0] + v[1] * m[1][0] + v[2] * m[2][0], v[0] * m[0][1] + v[1] * m[1][1] + v[2] * m[2][1],
            v[0] * m[0][2] + v[1] * m[1][2] + v[2] * m[2][2]};
}

double determinant(const Mat3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The inverse; the caller makes sure the determinant is not zero.
Mat3 inverse(const Mat3& m) {
    const double d = determinant(m);
    Mat3 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            const std::size_t j1 = (j + 1) % 3, j2 = (j + 2) % 3, i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            out[i][j] = (m[j1][i1] * m[j2][i2] - m[j1][i2] * m[j2][i1]) / d;
        }
    }
    return out;
}

Mat3 multiply(const Mat3& a, const Mat3& b) {
    Mat3 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
    return out;
}

Mat3 transpose(const Mat3& m) {
    Mat3 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) out[i][j] = m[j][i];
    }
    return out;
}

// The vectors (rows) b_i with b_i . a_j = 2 pi delta_ij for the rows a_j;
// applied to reciprocal vectors it gives the real cell back.
Mat3 reciprocal(const Mat3& rows) {
    Mat3 out = transpose(inverse(rows));
    for (Vec3& row : out) row = scaled(2.0 * std::numbers::pi, row);
    return out;
}

// The cosines of the angles between the reciprocal vectors of a cell:
// between b and c, c and a, a and b.
Vec3 reciprocal_cosines(const Mat3& cell) {
    const Mat3 k = reciprocal(cell);
    const auto cosine = [&k](std::size_t i, std::size_t j) {
        return dot(k[i], k[j]) / std::sqrt(dot(k[i], k[i]) * dot(k[j], k[j]));
    };
    return {cosine(1, 2), cosine(2, 0), cosine(0, 1)};
}

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

Error refusal(std::string what) { return Error::at_line(0, std::move(what)); }

// ---- The crystal as the symmetry search sees it ----------------------------

// What makes two atoms the same: for a plain ion its element, label and
// written spin; for a MIXTURE site the same of every member, with weights.
using KindKey = std::vector<std::pair<std::string, std::uint64_t>>;

std::string ion_kind(const IonicPosition& ion) {
    std::string key(periodic_table::to_string(ion.element));
    key += ':';
    key += ion.label;
    key += '|';
    // +0.0 makes a spin of -0 the same as 0.
    support::append_shortest(key, written_spin(ion) + 0.0);
    return key;
}

std::expected<SymmetryInput, Error> symmetry_input(const CellDocument& document) {
    SymmetryInput out;
    out.lattice = lattice_vectors_ang(document.lattice);
    if (!finite(out.lattice[0]) || !finite(out.lattice[1]) || !finite(out.lattice[2])) {
        return std::unexpected(refusal("the lattice vectors are not finite"));
    }
    const double volume = std::abs(determinant(out.lattice));
    const double scale = std::sqrt(dot(out.lattice[0], out.lattice[0]) * dot(out.lattice[1], out.lattice[1]) *
                                   dot(out.lattice[2], out.lattice[2]));
    if (!(volume > 1e-9 * scale) || !std::isfinite(volume)) {
        return std::unexpected(refusal(describe(DegenerateLattice{})));
    }
    const IonicPositionBlock& ions = document.ionic_positions;
    if (ions.positions.empty()) return std::unexpected(refusal("the structure has no atoms, so no space group"));
    if (ions.positions.size() > MAX_SYMMETRY_ATOMS) {
        return std::unexpected(refusal("the structure has " + std::to_string(ions.positions.size()) +
                                       " atoms; the symmetry of at most " + std::to_string(MAX_SYMMETRY_ATOMS) +
                                       " is searched"));
    }

    const bool fractional = ions.keyword == PositionsKeywords::POSITIONS_FRAC;
    const std::vector<Vec3> cartesian = fractional ? std::vector<Vec3>{} : positions_ang(out.lattice, ions);
    const Mat3 to_fractional = inverse(out.lattice);
    // The sites: one per ion, except one per MIXTURE group, at its first member.
    std::map<std::uint64_t, std::size_t> mixture_site;
    std::vector<KindKey> site_kinds;
    for (std::size_t i = 0; i < ions.positions.size(); ++i) {
        const IonicPosition& ion = ions.positions[i];
        const Vec3 position = fractional ? ion.coordinates : times(cartesian[i], to_fractional);
        if (!finite(position)) {
            std::string what = "the position of atom " + std::to_string(i + 1) + " is not finite";
            return std::unexpected(Error::at_line(ion.line, std::move(what)));
        }
        std::pair<std::string, std::uint64_t> member{ion_kind(ion), 0};
        if (ion.mixture) {
            member.second = std::bit_cast<std::uint64_t>(ion.mixture->weight + 0.0);
            const auto [site, fresh] = mixture_site.emplace(ion.mixture->index, out.fractional.size());
            if (!fresh) {
                KindKey& kind = site_kinds[site->second];
                kind.insert(std::upper_bound(kind.begin(), kind.end(), member), std::move(member));
                continue;
            }
        }
        out.fractional.push_back(position);
        site_kinds.push_back(KindKey{std::move(member)});
    }
    std::map<KindKey, int> numbers;
    out.kinds.reserve(site_kinds.size());
    for (KindKey& kind : site_kinds) {
        const auto next = static_cast<int>(numbers.size()) + 1;
        out.kinds.push_back(numbers.emplace(std::move(kind), next).first->second);
    }
    return out;
}

// ---- The extended Bravais symbol and the primitive cell --------------------

// The lengths and the monoclinic angle of the conventional cell.
struct Shape {
    double a = 0.0, b = 0.0, c = 0.0, cos_beta = 0.0, sin_beta = 0.0;
};

Shape shape_of(const Mat3& conventional) {
    Shape s;
    s.a = std::sqrt(dot(conventional[0], conventional[0]));
    s.b = std::sqrt(dot(conventional[1], conventional[1]));
    s.c = std::sqrt(dot(conventional[2], conventional[2]));
    s.cos_beta = dot(conventional[0], conventional[2]) / (s.a * s.c);
    s.sin_beta = std::sqrt(1.0 - s.cos_beta * s.cos_beta);
    return s;
}

// The symbol of a lattice whose space group alone does not decide it. The
// comparisons are exact, without tolerance.
std::string_view symbol_by_shape(std::string_view bravais, const Shape& s) {
    if (bravais == "tI") return s.c <= s.a ? "tI1" : "tI2";
    if (bravais == "oF") {
        const double ia = 1.0 / (s.a * s.a), ib = 1.0 / (s.b * s.b), ic = 1.0 / (s.c * s.c);
        if (ia > ib + ic) return "oF1";
        if (ic > ia + ib) return "oF2";
        return "oF3";
    }
    if (bravais == "oI") {
        // The longest axis; an exact tie goes to b over a, and to a over c.
        std::string_view symbol = "oI1";
        double longest = s.c;
        if (s.a >= longest) {
            symbol = "oI2";
            longest = s.a;
        }
        if (s.b >= longest) symbol = "oI3";
        return symbol;
    }
    if (bravais == "oC") return s.a <= s.b ? "oC1" : "oC2";
    if (bravais == "oA") return s.b <= s.c ? "oA1" : "oA2";
    if (bravais == "hR") return std::sqrt(3.0) * s.a <= std::sqrt(2.0) * s.c ? "hR1" : "hR2";
    if (bravais == "mC") {
        if (s.b < s.a * s.sin_beta) return "mC1";
        const double sin2 = s.sin_beta * s.sin_beta;
        return -s.a * s.cos_beta / s.c + s.a * s.a * sin2 / (s.b * s.b) <= 1.0 ? "mC2" : "mC3";
    }
    return {};
}

struct Primitive {
    std::string_view symbol;
    Mat3 cell{};  // rows, in the idealized frame
};

// A triclinic lattice: the cell dual to the Niggli-reduced reciprocal
// lattice, relabelled so that the reciprocal angle nearest 90 degrees is
// gamma, then two vectors negated so that the reciprocal angles are all
// obtuse (aP2) or all acute (aP3). It is its own primitive cell.
std::expected<Primitive, Error> reduced_triclinic(const Mat3& conventional) {
    const std::optional<Mat3> reduced = niggli_reduce(reciprocal(conventional), 1e-5);
    if (!reduced) return std::unexpected(refusal("spglib cannot Niggli-reduce the reciprocal lattice"));
    const Mat3& k = *reduced;
    const Mat3 real = reciprocal(k);
    const std::array<double, 3> products = {std::abs(dot(k[1], k[2])), std::abs(dot(k[2], k[0])),
                                            std::abs(dot(k[0], k[1]))};
    const auto smallest = static_cast<std::size_t>(std::min_element(products.begin(), products.end()) -
                                                   products.begin());
    // The smallest product goes last: (b c a) for the first, (c a b) for the second.
    const std::size_t shift = (smallest + 1) % 3;
    Mat3 cell = {real[shift % 3], real[(shift + 1) % 3], real[(shift + 2) % 3]};

    const Vec3 cosines = reciprocal_cosines(cell);
    std::size_t positive = 0;
    for (const double cosine : cosines) positive += cosine > 0.0 ? 1 : 0;
    if (positive == 1 || positive == 2) {
        // The angle that differs from the other two keeps its sign; the two
        // vectors other than its own are negated.
        std::size_t odd = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            if ((cosines[i] > 0.0) == (positive == 1)) odd = i;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            if (i != odd) cell[i] = scaled(-1.0, cell[i]);
        }
    }
    const Vec3 final_cosines = reciprocal_cosines(cell);
    if (std::all_of(final_cosines.begin(), final_cosines.end(), [](double x) { return x <= 0.0; })) {
        return Primitive{"aP2", cell};
    }
    if (std::all_of(final_cosines.begin(), final_cosines.end(), [](double x) { return x >= 0.0; })) {
        return Primitive{"aP3", cell};
    }
    return std::unexpected(refusal("the reduced triclinic cell has reciprocal angles neither all acute nor all obtuse"));
}

std::expected<Primitive, Error> primitive_of(const tables::Tables& data, const tables::SpaceGroup& group,
                                             const Mat3& conventional, const Shape& shape) {
    if (group.bravais == "aP") return reduced_triclinic(conventional);
    const std::string_view symbol = group.symbol.empty() ? symbol_by_shape(group.bravais, shape) : group.symbol;
    const tables::Transformation* transformation = data.transformation(group.bravais);
    if (symbol.empty() || transformation == nullptr) {
        return std::unexpected(refusal("no band-structure path is known for the lattice " + group.bravais));
    }
    // The columns of P give the primitive vectors on the conventional ones.
    return Primitive{symbol, multiply(transpose(transformation->p), conventional)};
}

// ---- The path in the cell as written ---------------------------------------

// N with (user's vector i) = sum_j N_ij (primitive vector j), both in the
// idealized frame; a point k_P on the primitive cell's reciprocal vectors is
// N k_P on the user's. N is a whole-number matrix up to the idealization of
// the cell, so it is rounded: that gives the coordinates the exact values of
// the ideal lattice.
std::expected<std::array<std::array<double, 3>, 3>, Error> to_user_cell(const Mat3& user, const Mat3& rotation,
                                                                       const Mat3& primitive) {
    const Mat3 rotated = multiply(user, transpose(rotation));
    Mat3 n = multiply(rotated, inverse(primitive));
    for (Vec3& row : n) {
        for (double& x : row) {
            const double whole = std::nearbyint(x);
            if (!(std::abs(x - whole) <= 0.25)) {
                return std::unexpected(refusal("the cell is not a whole multiple of the primitive cell spglib found"));
            }
            x = whole;
        }
    }
    return n;
}

}  // namespace

std::expected<BandPath, Error> band_path(const CellDocument& document, double symprec) {
    const auto& data = tables::tables();
    if (!data) return std::unexpected(data.error());
    if (!(symprec > 0.0) || !std::isfinite(symprec)) {
        return std::unexpected(refusal("the symmetry tolerance " + support::shortest(symprec) + " Å is not positive"));
    }
    const std::expected<SymmetryInput, Error> input = symmetry_input(document);
    if (!input) return std::unexpected(input.error());
    const std::expected<SymmetryDataset, std::string> symmetry = find_symmetry(*input, symprec);
    if (!symmetry) {
        return std::unexpected(refusal("spglib finds no space group within " + support::shortest(symprec) +
                                       " Å: " + symmetry.error()));
    }
    const tables::SpaceGroup& group = data->space_groups[static_cast<std::size_t>(symmetry->space_group - 1)];
    const Shape shape = shape_of(symmetry->conventional);
    const std::expected<Primitive, Error> primitive = primitive_of(*data, group, symmetry->conventional, shape);
    if (!primitive) return std::unexpected(primitive.error());
    const tables::LatticeSymbol* symbol = data->symbol(primitive->symbol);
    if (symbol == nullptr) {
        return std::unexpected(refusal("no band-structure path is known for " + std::string(primitive->symbol)));
    }
    const auto n = to_user_cell(input->lattice, symmetry->rotation, primitive->cell);
    if (!n) return std::unexpected(n.error());

    BandPath out;
    out.extended_symbol = symbol->name;
    out.space_group = symmetry->space_group;
    out.has_inversion = group.has_inversion;
    out.multiplicity = static_cast<std::size_t>(std::llround(std::abs(determinant(*n))));
    if (out.multiplicity == 0) return std::unexpected(refusal("the cell holds no whole primitive cell"));

    // The lattice values, then the k-parameters in order.
    std::vector<double> values = {shape.a, shape.b, shape.c, shape.cos_beta, shape.sin_beta};
    for (const tables::KParameter& parameter : symbol->parameters) {
        values.push_back(parameter.expression.evaluate(values));
    }
    const auto point = [&](std::size_t index, bool jump) {
        const tables::Point& corner = symbol->points[index];
        Vec3 k{};
        for (std::size_t j = 0; j < 3; ++j) k[j] = corner.k[j].evaluate(values);
        Vec3 user{};
        for (std::size_t i = 0; i < 3; ++i) user[i] = dot((*n)[i], k) + 0.0;
        out.path.points.push_back(PathPoint{user, corner.label, jump});
    };
    for (std::size_t s = 0; s < symbol->segments.size(); ++s) {
        const tables::Segment& segment = symbol->segments[s];
        if (s == 0) {
            point(segment.from, false);
        } else if (segment.from != symbol->segments[s - 1].to) {
            point(segment.from, true);
        }
        point(segment.to, false);
    }
    return out;
}

std::optional<std::string> folding_warning(const BandPath& path) {
    if (path.multiplicity <= 1) return std::nullopt;
    return "the cell holds " + std::to_string(path.multiplicity) + " primitive cells; the band structure is folded";
}

}  // namespace cell
