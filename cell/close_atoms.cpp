#include "cell/close_atoms.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "support/number_text.hpp"

namespace cell {

namespace {

constexpr double LIMIT = CLOSE_ATOM_LIMIT;

// ---- Vectors ---------------------------------------------------------------

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 operator*(double s, const Vec3& a) { return {s * a[0], s * a[1], s * a[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
bool finite(const Vec3& a) { return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]); }

// f · rows: the point with fractional coordinates f.
Vec3 combine(const Vec3& f, const Mat3& rows) { return f[0] * rows[0] + f[1] * rows[1] + f[2] * rows[2]; }

// ---- Lattice ---------------------------------------------------------------

// LLL reduction (Lovász factor 3/4) of three row vectors: the result spans the
// same lattice with vectors within a small factor of the shortest ones and
// nearly orthogonal, so that every plane spacing is comparable to the vector
// lengths. Each swap shrinks a positive quantity by a quarter, so the loop
// ends; the cap only guards against arithmetic that is no longer finite.
Mat3 reduced(Mat3 b) {
    constexpr double DELTA = 0.75;
    constexpr int MAX_STEPS = 10000;
    std::size_t k = 1;
    for (int step = 0; k < 3 && step < MAX_STEPS; ++step) {
        // Gram-Schmidt of b[0..k], after size reduction of b[k].
        std::array<Vec3, 3> star{};
        std::array<double, 3> star_sq{};
        std::array<std::array<double, 3>, 3> mu{};
        const auto orthogonalise = [&] {
            for (std::size_t i = 0; i <= k; ++i) {
                star[i] = b[i];
                for (std::size_t j = 0; j < i; ++j) {
                    mu[i][j] = star_sq[j] > 0 ? dot(b[i], star[j]) / star_sq[j] : 0.0;
                    star[i] = star[i] - mu[i][j] * star[j];
                }
                star_sq[i] = dot(star[i], star[i]);
            }
        };
        orthogonalise();
        for (std::size_t j = k; j-- > 0;) {
            const double q = std::round(mu[k][j]);
            if (q != 0.0 && std::isfinite(q)) {
                b[k] = b[k] - q * b[j];
                orthogonalise();
            }
        }
        if (star_sq[k] >= (DELTA - mu[k][k - 1] * mu[k][k - 1]) * star_sq[k - 1]) {
            ++k;
        } else {
            std::swap(b[k], b[k - 1]);
            k = std::max<std::size_t>(k - 1, 1);
        }
    }
    return b;
}

// Rows whose product with a row of `rows` is the identity: f = p · inverse.
Mat3 inverse_rows(const Mat3& rows, double det) {
    const Vec3 c0 = cross(rows[1], rows[2]);
    const Vec3 c1 = cross(rows[2], rows[0]);
    const Vec3 c2 = cross(rows[0], rows[1]);
    Mat3 inv{};
    for (std::size_t i = 0; i < 3; ++i) inv[i] = {c0[i] / det, c1[i] / det, c2[i] / det};
    return inv;
}

// The most bins per direction: beyond 2^52 bins a fractional coordinate no
// longer tells one bin from the next. The furthest image reached per
// direction keeps the search finite however thin the cell.
constexpr double MAX_BINS_PER_AXIS = 4503599627370496.0;  // 2^52
constexpr int MAX_REACH = 8;

using BinKey = std::array<std::int64_t, 3>;

// A value per bin, for the bins that hold atoms only: indexed directly when
// the cell has few bins, else a hash table at most half full (linear
// probing), so that the memory follows the atoms and not the cell.
class BinTable {
public:
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

    // Room for `atoms` bins of a grid of `count` bins per axis, all NONE.
    void reset(const std::array<std::int64_t, 3>& count, std::size_t atoms) {
        count_ = count;
        const double cells = static_cast<double>(count[0]) * static_cast<double>(count[1]) * static_cast<double>(count[2]);
        dense_ = cells <= 2.0 * static_cast<double>(atoms) + 64.0;
        std::size_t size = 16;
        if (dense_) {
            size = static_cast<std::size_t>(cells);
        } else {
            while (size < 2 * atoms) size *= 2;
        }
        slots_.assign(size, Slot{});
    }

    // The value of a bin: NONE until set.
    std::size_t& at(const BinKey& key) {
        Slot& s = slots_[slot(key)];
        s.key = key;
        return s.value;
    }
    std::size_t get(const BinKey& key) const { return slots_[slot(key)].value; }

private:
    struct Slot {
        BinKey key{};
        std::size_t value = NONE;
    };

    std::size_t slot(const BinKey& key) const {
        if (dense_) {
            return (static_cast<std::size_t>(key[0]) * static_cast<std::size_t>(count_[1]) +
                    static_cast<std::size_t>(key[1])) *
                       static_cast<std::size_t>(count_[2]) +
                   static_cast<std::size_t>(key[2]);
        }
        std::uint64_t h = static_cast<std::uint64_t>(key[0]) * 0x9E3779B97F4A7C15ULL;
        h = (h ^ (h >> 29) ^ static_cast<std::uint64_t>(key[1])) * 0xBF58476D1CE4E5B9ULL;
        h = (h ^ (h >> 32) ^ static_cast<std::uint64_t>(key[2])) * 0x94D049BB133111EBULL;
        const std::size_t mask = slots_.size() - 1;
        for (auto s = static_cast<std::size_t>(h ^ (h >> 31)) & mask;; s = (s + 1) & mask) {
            const Slot& held = slots_[s];
            if (held.value == NONE || held.key == key) return s;
        }
    }

    std::array<std::int64_t, 3> count_{};
    bool dense_ = true;
    std::vector<Slot> slots_;
};

// The atoms sorted into bins of a reduced lattice, filled one at a time.
// Bins are at least the limit wide, so an atom has its close neighbours in
// its own and the adjacent bins; each bin keeps its first atom and each atom
// the next one of its bin.
class Bins {
public:
    static constexpr std::size_t NONE = BinTable::NONE;

    // The search over `positions`, or why the lattice allows none.
    static std::expected<Bins, DegenerateLattice> make(const Mat3& lattice, std::span<const Vec3> positions) {
        Bins bins;
        for (const Vec3& v : lattice) {
            if (!finite(v)) return std::unexpected(DegenerateLattice{});
        }
        bins.basis_ = reduced(lattice);
        const Mat3& b = bins.basis_;
        const double det = dot(b[0], cross(b[1], b[2]));
        const double volume = std::abs(det);
        if (!(volume > 0.0) || !std::isfinite(volume)) return std::unexpected(DegenerateLattice{});

        // Plane spacing d_i = V / |b_j x b_k|; an atom closer than the limit
        // lies within ceil(limit / d_i) planes of another in direction i.
        std::array<double, 3> spacing{};
        std::array<int, 3> reach{};
        const double shortest_vector = std::min({norm(b[0]), norm(b[1]), norm(b[2])});
        for (std::size_t i = 0; i < 3; ++i) {
            spacing[i] = volume / norm(cross(b[(i + 1) % 3], b[(i + 2) % 3]));
            const double cells = LIMIT / spacing[i];
            if (!(cells <= MAX_REACH)) {
                // Only a lattice with a short vector is this thin once reduced.
                if (shortest_vector < LIMIT) return std::unexpected(DegenerateLattice{shortest_vector});
                return std::unexpected(DegenerateLattice{});
            }
            reach[i] = std::max(1, static_cast<int>(std::ceil(cells)));
        }
        // The shortest translation within reach: shorter than the limit, every
        // atom is that close to its own image.
        double shortest = std::numeric_limits<double>::infinity();
        for (int x = -reach[0]; x <= reach[0]; ++x) {
            for (int y = -reach[1]; y <= reach[1]; ++y) {
                for (int z = -reach[2]; z <= reach[2]; ++z) {
                    if (x == 0 && y == 0 && z == 0) continue;
                    shortest = std::min(shortest, norm(combine({double(x), double(y), double(z)}, b)));
                }
            }
        }
        if (shortest < LIMIT) return std::unexpected(DegenerateLattice{shortest});

        // Each atom wrapped into the reduced cell: its fractional coordinates
        // in [0, 1), and the box they span.
        const Mat3 inverse = inverse_rows(b, det);
        std::vector<Vec3> fractions(positions.size());
        std::vector<bool> placed(positions.size(), false);
        Vec3 low{1, 1, 1};
        Vec3 high{0, 0, 0};
        std::size_t placed_count = 0;
        for (std::size_t a = 0; a < positions.size(); ++a) {
            if (!finite(positions[a])) continue;
            Vec3 f = combine(positions[a], inverse);
            for (std::size_t i = 0; i < 3; ++i) {
                f[i] -= std::floor(f[i]);
                if (!(f[i] >= 0.0 && f[i] < 1.0)) f[i] = 0.0;
                low[i] = std::min(low[i], f[i]);
                high[i] = std::max(high[i], f[i]);
            }
            fractions[a] = f;
            placed[a] = true;
            ++placed_count;
        }
        bins.choose_bins(spacing, low, high, fractions, placed, placed_count);

        bins.wrapped_.resize(positions.size());
        bins.bin_.assign(positions.size(), BinKey{-1, -1, -1});
        bins.next_.assign(positions.size(), NONE);
        for (std::size_t a = 0; a < positions.size(); ++a) {
            if (!placed[a]) continue;
            bins.bin_[a] = bins.key(fractions[a]);
            bins.wrapped_[a] = combine(fractions[a], b);
        }
        bins.first_.reset(bins.count_, placed_count);
        return bins;
    }

    bool placed(std::size_t atom) const { return bin_[atom][0] >= 0; }

    // Whether two placed atoms are at the very same point of the cell.
    bool same_point(std::size_t a, std::size_t b) const { return placed(a) && placed(b) && wrapped_[a] == wrapped_[b]; }

    void insert(std::size_t atom) {
        if (!placed(atom)) return;
        std::size_t& first = first_.at(bin_[atom]);
        next_[atom] = first;
        first = atom;
    }

    // Calls visit(other, distance) for every inserted atom with an image
    // closer than the limit to `atom`, once per such image.
    template <class Visit>
    void near(std::size_t atom, Visit&& visit) const {
        if (!placed(atom)) return;
        const Vec3& here = wrapped_[atom];
        const BinKey& c = bin_[atom];
        for (int x = -reach_[0]; x <= reach_[0]; ++x) {
            for (int y = -reach_[1]; y <= reach_[1]; ++y) {
                for (int z = -reach_[2]; z <= reach_[2]; ++z) {
                    BinKey target{c[0] + x, c[1] + y, c[2] + z};
                    Vec3 shift{};
                    for (std::size_t i = 0; i < 3; ++i) {
                        const std::int64_t image = floor_div(target[i], count_[i]);
                        target[i] -= image * count_[i];
                        shift[i] = static_cast<double>(image);
                    }
                    const std::size_t first = first_.get(target);
                    if (first == NONE) continue;
                    const Vec3 offset = combine(shift, basis_);
                    for (std::size_t other = first; other != NONE; other = next_[other]) {
                        const double distance = norm(wrapped_[other] + offset - here);
                        if (distance < LIMIT) visit(other, distance);
                    }
                }
            }
        }
    }

private:
    static std::int64_t floor_div(std::int64_t a, std::int64_t n) { return a >= 0 ? a / n : -((-a + n - 1) / n); }

    BinKey key(const Vec3& f) const {
        BinKey k{};
        for (std::size_t i = 0; i < 3; ++i) {
            k[i] = std::min(count_[i] - 1, static_cast<std::int64_t>(f[i] * static_cast<double>(count_[i])));
        }
        return k;
    }

    // Sets the bins per axis and the reach. Bins about one atom's room wide
    // keep both the bins visited and the atoms compared per atom few: the
    // width starts at the room each atom has in the box the atoms span, and
    // shrinks, down to the limit, while an atom shares its bin with more than
    // two others on average (a cluster in a corner of a cell, atoms stacked
    // on one point, or a box that straddles the cell's edge).
    void choose_bins(const std::array<double, 3>& spacing, const Vec3& low, const Vec3& high,
                     const std::vector<Vec3>& fractions, const std::vector<bool>& placed, std::size_t placed_count) {
        double box = 1.0;
        for (std::size_t i = 0; i < 3; ++i) box *= std::max((high[i] - low[i]) * spacing[i], LIMIT);
        double width = std::max(LIMIT, std::cbrt(box / static_cast<double>(std::max<std::size_t>(placed_count, 1))));
        BinTable counts;
        constexpr int MAX_ROUNDS = 16;
        for (int round = 0;; ++round) {
            for (std::size_t i = 0; i < 3; ++i) {
                const double count = std::clamp(std::floor(spacing[i] / width), 1.0, MAX_BINS_PER_AXIS);
                count_[i] = static_cast<std::int64_t>(count);
                reach_[i] = std::max(1, static_cast<int>(std::ceil(LIMIT / (spacing[i] / count))));
            }
            if (width <= LIMIT || round == MAX_ROUNDS) return;
            // The mean, over the atoms, of the other atoms in the same bin.
            counts.reset(count_, placed_count);
            double others = 0.0;
            for (std::size_t a = 0; a < fractions.size(); ++a) {
                if (!placed[a]) continue;
                std::size_t& n = counts.at(key(fractions[a]));
                n = n == NONE ? 0 : n + 1;
                others += 2.0 * static_cast<double>(n);  // the atom meets n, and each of them meets it
            }
            others /= static_cast<double>(std::max<std::size_t>(placed_count, 1));
            if (others <= 2.0) return;
            width = std::max(LIMIT, width / std::cbrt(others));
        }
    }

    Mat3 basis_{};
    std::array<std::int64_t, 3> count_{};
    std::array<int, 3> reach_{};
    BinTable first_;                  // per bin: its first inserted atom, or NONE
    std::vector<std::size_t> next_;   // per atom: the next atom of its bin, or NONE
    std::vector<Vec3> wrapped_;
    std::vector<BinKey> bin_;
};

}  // namespace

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
    for (int decimals = 3; decimals <= 12 && distance < CLOSE_ATOM_DISTANCE &&
                           support::parse_real(text).value_or(0.0) >= CLOSE_ATOM_DISTANCE;
         ++decimals) {
        text = support::fixed(distance, decimals);
    }
    return text;
}

std::string describe(const DegenerateLattice& lattice) {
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
    constexpr double RADIANS_PER_DEGREE = 3.14159265358979323846 / 180.0;
    const double ca = std::cos(abc.angles[0] * RADIANS_PER_DEGREE);
    const double cb = std::cos(abc.angles[1] * RADIANS_PER_DEGREE);
    const double cg = std::cos(abc.angles[2] * RADIANS_PER_DEGREE);
    const double sg = std::sin(abc.angles[2] * RADIANS_PER_DEGREE);
    const double a = scale * abc.lengths[0];
    const double b = scale * abc.lengths[1];
    const double c = scale * abc.lengths[2];
    const double cy = (ca - cb * cg) / sg;
    // Impossible angles leave a negative square: NaN, which the search
    // reports as no volume.
    const double cz = std::sqrt(1.0 - cb * cb - cy * cy);
    return {Vec3{a, 0.0, 0.0}, Vec3{b * cg, b * sg, 0.0}, Vec3{c * cb, c * cy, c * cz}};
}

std::vector<Vec3> positions_ang(const Mat3& lattice_ang, const IonicPositionBlock& ions) {
    std::vector<Vec3> out;
    out.reserve(ions.positions.size());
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
            if (!added && bins->same_point(known->second, j)) continue;
        }
        std::optional<ClosePair> found;
        bins->near(j, [&](std::size_t i, double distance) {
            if (share(i, j)) return;
            if (!found || i < found->first || (i == found->first && distance < found->distance)) {
                found = ClosePair{i, j, distance};
            }
        });
        if (found) return CloseAtomSearch{std::nullopt, found};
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
        shared.push_back(ion.mixture ? std::optional<std::uint64_t>(ion.mixture->index) : std::nullopt);
    }
    const CloseAtomSearch search = find_close_pair(lattice, positions, shared);
    if (search.degenerate) return support::Error::at_line(document.lattice.line, describe(*search.degenerate));
    if (!search.pair) return std::nullopt;
    const ClosePair& p = *search.pair;
    std::string what = "atoms " + atom_text(p.first, ions[p.first].element) + " and " +
                       atom_text(p.second, ions[p.second].element) + " are " + distance_text(p.distance) + " Å apart";
    return support::Error::at_line(ions[p.second].line, std::move(what));
}

}  // namespace cell
