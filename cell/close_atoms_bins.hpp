#pragma once
// The machinery of the close-atom search (cell/close_atoms.hpp): a lattice
// reduced to short, nearly orthogonal vectors, and the atoms sorted into bins
// of it, at least the limit wide, so that an atom meets its close neighbours
// in its own and the adjacent bins.
//
// Only the space the atoms occupy is binned. The bins' width follows how
// crowded they are, and the bins are indexed directly over the box the atoms
// span (taken around the cell's edges where that makes it smaller), or, when
// even that box would hold many more bins than atoms, through a hash table of
// the bins that hold atoms. Time and memory grow with the number of atoms,
// whether they fill their cell or crowd into a corner of a vast one.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "cell/close_atoms.hpp"
#include "cell/model.hpp"

namespace cell::close_atoms_bins {

inline constexpr double LIMIT = CLOSE_ATOM_LIMIT;

// ---- Vectors ---------------------------------------------------------------

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 operator*(double s, const Vec3& a) { return {s * a[0], s * a[1], s * a[2]}; }
inline double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline bool finite(const Vec3& a) { return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]); }

// f · rows: the point with fractional coordinates f.
inline Vec3 combine(const Vec3& f, const Mat3& rows) { return f[0] * rows[0] + f[1] * rows[1] + f[2] * rows[2]; }

// ---- Bins ------------------------------------------------------------------

// A bin: its index along each reduced lattice vector, in [0, count).
using BinKey = std::array<std::int64_t, 3>;

// A value per bin, NONE until set. Over a box of bins (per axis a run of
// `extent` bins from `low`, wrapping around the cell's edge) that holds every
// bin ever set, with few more bins than atoms, the table is an array indexed
// by the bin; otherwise a hash table of the bins set, at most half full.
class BinTable {
public:
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

    // Room for `atoms` bins of a grid of `count` bins per axis, all NONE.
    void reset(const std::array<std::int64_t, 3>& count, const BinKey& low, const BinKey& extent, std::size_t atoms);

    // The value of a bin in the box.
    std::size_t& at(const BinKey& key) {
        Slot& s = slots_[slot(key)];
        s.key = key;
        return s.value;
    }
    // The value of any bin.
    std::size_t get(const BinKey& key) const { return slots_[slot(key)].value; }

private:
    struct Slot {
        BinKey key{};
        std::size_t value = NONE;
    };

    // The slot of a bin: in the array, its own, or the last (kept empty) for
    // a bin outside the box; in the hash table, the one holding the bin, or
    // else the empty slot where it goes (linear probing).
    std::size_t slot(const BinKey& key) const {
        if (dense_) {
            std::size_t index = 0;
            for (std::size_t i = 0; i < 3; ++i) {
                const std::int64_t offset = key[i] >= low_[i] ? key[i] - low_[i] : key[i] - low_[i] + count_[i];
                if (offset >= extent_[i]) return slots_.size() - 1;
                index = index * static_cast<std::size_t>(extent_[i]) + static_cast<std::size_t>(offset);
            }
            return index;
        }
        std::uint64_t h = static_cast<std::uint64_t>(key[0]) * 0x9E3779B97F4A7C15ULL;
        h = (h ^ (h >> 29) ^ static_cast<std::uint64_t>(key[1])) * 0xBF58476D1CE4E5B9ULL;
        h = (h ^ (h >> 32) ^ static_cast<std::uint64_t>(key[2])) * 0x94D049BB133111EBULL;
        const std::size_t mask = slots_.size() - 1;
        for (auto s = static_cast<std::size_t>(h ^ (h >> 31)) & mask;; s = (s + 1) & mask) {
            const Slot& held = slots_[s];
            if (held.value == NONE || (held.key[0] == key[0] && held.key[1] == key[1] && held.key[2] == key[2])) {
                return s;
            }
        }
    }

    std::array<std::int64_t, 3> count_{};
    BinKey low_{};
    BinKey extent_{};
    bool dense_ = true;
    std::vector<Slot> slots_;
};

// The atoms sorted into bins of a reduced lattice, filled one at a time: each
// bin keeps its first inserted atom and each atom the next one of its bin.
class Bins {
public:
    static constexpr std::size_t NONE = BinTable::NONE;

    // The search over `positions` (Å), or why the lattice allows none.
    static std::expected<Bins, DegenerateLattice> make(const Mat3& lattice, std::span<const Vec3> positions);

    // Whether the atom's position is a point (finite).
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
    // floor(a / n) for n > 0; most bins looked at lie in the cell, and need
    // no division.
    static std::int64_t floor_div(std::int64_t a, std::int64_t n) {
        if (a >= 0 && a < n) return 0;
        return a >= 0 ? a / n : -((-a + n - 1) / n);
    }

    BinKey key(const Vec3& f) const;
    void choose_bins(const std::array<double, 3>& spacing, const Vec3& low, const Vec3& high,
                     const std::vector<Vec3>& fractions, const std::vector<bool>& placed, std::size_t placed_count);
    void fill_table(std::size_t placed_count);

    Mat3 basis_{};
    std::array<std::int64_t, 3> count_{};
    std::array<int, 3> reach_{};
    BinTable first_;                 // per bin: its first inserted atom, or NONE
    std::vector<std::size_t> next_;  // per atom: the next atom of its bin, or NONE
    std::vector<Vec3> wrapped_;      // per atom: its position wrapped into the reduced cell
    std::vector<BinKey> bin_;        // per atom: its bin; -1s for an atom that is no point
};

}  // namespace cell::close_atoms_bins
