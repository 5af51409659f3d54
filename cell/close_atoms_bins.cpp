#include "cell/close_atoms_bins.hpp"

#include <algorithm>

namespace cell::close_atoms_bins {

namespace {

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

// Buckets per axis of the census that finds the box the atoms span.
constexpr std::int64_t BUCKETS = 1024;

}  // namespace

void BinTable::reset(const std::array<std::int64_t, 3>& count, const BinKey& low, const BinKey& extent,
                     std::size_t atoms) {
    count_ = count;
    low_ = low;
    extent_ = extent;
    const double cells = static_cast<double>(extent[0]) * static_cast<double>(extent[1]) * static_cast<double>(extent[2]);
    dense_ = cells <= 2.0 * static_cast<double>(atoms) + 64.0;
    std::size_t size = 16;
    if (dense_) {
        size = static_cast<std::size_t>(cells) + 1;  // and one slot, always empty, for bins outside the box
    } else {
        while (size < 2 * atoms) size *= 2;
    }
    slots_.assign(size, Slot{});
}

// The search over `positions`, or why the lattice allows none.
std::expected<Bins, DegenerateLattice> Bins::make(const Mat3& lattice, std::span<const Vec3> positions) {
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
    bins.fill_table(placed_count);
    return bins;
}

BinKey Bins::key(const Vec3& f) const {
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
void Bins::choose_bins(const std::array<double, 3>& spacing, const Vec3& low, const Vec3& high,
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
        counts.reset(count_, BinKey{0, 0, 0}, count_, placed_count);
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

// The box of bins the atoms occupy: along each axis the shortest run of bins,
// around the cell's edge if need be, that holds them all, found from a census
// of the atoms in BUCKETS runs of bins: the complement of the longest run of
// empty buckets.
void Bins::fill_table(std::size_t placed_count) {
    BinKey low{0, 0, 0};
    BinKey extent = count_;
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<std::int64_t> least(BUCKETS, -1);
        std::vector<std::int64_t> most(BUCKETS, -1);
        for (const BinKey& k : bin_) {
            if (k[0] < 0) continue;
            const auto b = static_cast<std::size_t>(static_cast<std::int64_t>(
                static_cast<std::uint64_t>(k[i]) * static_cast<std::uint64_t>(BUCKETS) /
                static_cast<std::uint64_t>(count_[i])));
            least[b] = least[b] < 0 ? k[i] : std::min(least[b], k[i]);
            most[b] = std::max(most[b], k[i]);
        }
        // The longest circular run of empty buckets, and the bucket after it.
        std::int64_t longest = 0;
        std::int64_t after = 0;
        std::int64_t run = 0;
        for (std::int64_t b = 0; b < 2 * BUCKETS && longest < BUCKETS; ++b) {
            if (least[static_cast<std::size_t>(b % BUCKETS)] < 0) {
                if (++run > longest) {
                    longest = run;
                    after = (b + 1) % BUCKETS;
                }
            } else {
                run = 0;
            }
        }
        if (longest == 0 || longest == BUCKETS) continue;  // every bucket used, or none
        const std::int64_t first = least[static_cast<std::size_t>(after)];
        const std::int64_t last = most[static_cast<std::size_t>((after + BUCKETS - longest - 1) % BUCKETS)];
        low[i] = first;
        extent[i] = (last - first + count_[i]) % count_[i] + 1;
    }
    first_.reset(count_, low, extent, placed_count);
}

}  // namespace cell::close_atoms_bins
