// Atoms on top of each other: a table of documents in every lattice and
// position form and unit against the whole error, then the search checked
// against every image counted by hand on random skewed, thin and degenerate
// lattices, and on clusters in vast cells, across their edges too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cell/close_atoms.hpp"
#include "cell/close_atoms_bins.hpp"

namespace cell {
namespace {

using E = ElementSymbol;

struct Atom {
    E element;
    Vec3 xyz;
    std::size_t line = 0;
    std::optional<std::uint64_t> mixture = std::nullopt;
};

CellDocument document(LatticeParam lattice, LengthUnit lattice_unit, PositionsKeywords keyword,
                      LengthUnit positions_unit, const std::vector<Atom>& atoms) {
    IonicPositionBlock block;
    block.keyword = keyword;
    block.unit = positions_unit;
    for (const Atom& atom : atoms) {
        IonicPosition ion;
        ion.element = atom.element;
        ion.coordinates = atom.xyz;
        ion.line = atom.line;
        if (atom.mixture) ion.mixture = Mixture{*atom.mixture, 0.5};
        block.positions.push_back(ion);
    }
    return CellDocument(LatticeParamBlock{std::move(lattice), lattice_unit}, std::move(block));
}

LatticeCart cart(Vec3 a, Vec3 b, Vec3 c) { return LatticeCart{{a, b, c}}; }
LatticeCart cube(double side) { return cart({side, 0, 0}, {0, side, 0}, {0, 0, side}); }

constexpr auto FRAC = PositionsKeywords::POSITIONS_FRAC;
constexpr auto ABS = PositionsKeywords::POSITIONS_ABS;
constexpr auto ANG = LengthUnit::Ang;

TEST(CloseAtoms, DocumentsOfEveryForm) {
    struct Case {
        std::string name;
        CellDocument document;
        std::optional<support::Error> error;
    };
    const auto at = [](std::size_t line, std::string what) { return support::Error::at_line(line, std::move(what)); };
    const std::vector<Atom> rock_salt = {
        {E::Na, {0, 0, 0}, 7},     {E::Na, {0, 0.5, 0.5}, 8}, {E::Na, {0.5, 0, 0.5}, 9},   {E::Na, {0.5, 0.5, 0}, 10},
        {E::Cl, {0.5, 0.5, 0.5}, 11}, {E::Cl, {0.5, 0, 0}, 12}, {E::Cl, {0, 0.5, 0}, 13}, {E::Cl, {0, 0, 0.5}, 14}};
    // The same crystal as a 4 Å cube with a pair 0.3 Å apart across a face,
    // described by a skewed basis of that lattice.
    const LatticeCart skewed = cart({4, 0, 0}, {20, 4, 0}, {12, 28, 4});
    const std::vector<Case> cases = {
        {"rock salt, cartesian Å, fractional", document(cube(5.64), ANG, FRAC, ANG, rock_salt), std::nullopt},
        {"rock salt, lengths and angles in nm", document(LatticeABC{{0.564, 0.564, 0.564}, {90, 90, 90}},
                                                        LengthUnit::Nanometer, FRAC, ANG, rock_salt),
         std::nullopt},
        {"no atom", document(cube(5), ANG, FRAC, ANG, {}), std::nullopt},
        {"pair across a face", document(cube(5), ANG, FRAC, ANG, {{E::Na, {0.01, 0.5, 0.5}, 7}, {E::Cl, {0.99, 0.5, 0.5}, 8}}),
         at(8, "atoms 1 (Na) and 2 (Cl) are 0.10 Å apart")},
        {"pair across a corner", document(cube(5), ANG, FRAC, ANG, {{E::Na, {0.99, 0.99, 0.99}, 3}, {E::Na, {0.01, 0.01, 0.01}, 4}}),
         at(4, "atoms 1 (Na) and 2 (Na) are 0.17 Å apart")},
        {"lengths and angles, positions in bohr",
         document(LatticeABC{{10, 10, 10}, {90, 90, 90}}, LengthUnit::Bohr, ABS, LengthUnit::Bohr,
                  {{E::Si, {1, 1, 1}, 5}, {E::Si, {1.5, 1, 1}, 6}}),
         at(6, "atoms 1 (Si) and 2 (Si) are 0.26 Å apart")},
        {"positions in nm, 0.6 Å apart",
         document(cube(5), ANG, ABS, LengthUnit::Nanometer, {{E::Si, {0.1, 0.1, 0.1}, 5}, {E::Si, {0.16, 0.1, 0.1}, 6}}),
         std::nullopt},
        {"positions in nm, 0.4 Å apart",
         document(cube(5), ANG, ABS, LengthUnit::Nanometer, {{E::Si, {0.1, 0.1, 0.1}, 5}, {E::Si, {0.14, 0.1, 0.1}, 6}}),
         at(6, "atoms 1 (Si) and 2 (Si) are 0.40 Å apart")},
        {"lattice in nm, positions in Å across a face",
         document(cube(0.5), LengthUnit::Nanometer, ABS, ANG, {{E::O, {0.1, 2, 2}, 5}, {E::O, {4.9, 2, 2}, 6}}),
         at(6, "atoms 1 (O) and 2 (O) are 0.20 Å apart")},
        {"lattice and positions in m, cm",
         document(cube(5e-10), LengthUnit::Meter, ABS, LengthUnit::Centimeter, {{E::O, {1e-8, 1e-8, 1e-8}, 5}, {E::O, {1.1e-8, 1e-8, 1e-8}, 6}}),
         at(6, "atoms 1 (O) and 2 (O) are 0.10 Å apart")},
        // The members of one mixture share their site; other atoms do not.
        {"one mixture on one site",
         document(cube(5), ANG, FRAC, ANG, {{E::Si, {0.2, 0.2, 0.2}, 5, 1}, {E::Ge, {0.2, 0.2, 0.2}, 6, 1}}),
         std::nullopt},
        {"two mixtures on one site",
         document(cube(5), ANG, FRAC, ANG, {{E::Si, {0.2, 0.2, 0.2}, 5, 1}, {E::Ge, {0.2, 0.2, 0.2}, 6, 2}}),
         at(6, "atoms 1 (Si) and 2 (Ge) are 0.00 Å apart")},
        {"an atom on a mixture's site",
         document(cube(5), ANG, FRAC, ANG,
                  {{E::Si, {0.2, 0.2, 0.2}, 5, 1}, {E::Ge, {0.2, 0.2, 0.2}, 6, 1}, {E::C, {0.21, 0.2, 0.2}, 7}}),
         at(7, "atoms 1 (Si) and 3 (C) are 0.05 Å apart")},
        // The pair whose second atom comes first; of those, the first atom first.
        {"first second atom wins",
         document(cube(10), ANG, FRAC, ANG,
                  {{E::H, {0.1, 0.1, 0.1}, 1}, {E::H, {0.5, 0.5, 0.5}, 2}, {E::H, {0.52, 0.5, 0.5}, 3},
                   {E::H, {0.11, 0.1, 0.1}, 4}}),
         at(3, "atoms 2 (H) and 3 (H) are 0.20 Å apart")},
        {"then the first first atom",
         document(cube(10), ANG, FRAC, ANG,
                  {{E::H, {0.5, 0.5, 0.5}, 1}, {E::H, {0.56, 0.5, 0.5}, 2}, {E::H, {0.52, 0.5, 0.5}, 3}}),
         at(3, "atoms 1 (H) and 3 (H) are 0.20 Å apart")},
        // A skewed basis of a 4 Å cube finds what the cube finds.
        {"skewed basis, no pair",
         document(skewed, ANG, ABS, ANG, {{E::Na, {0.1, 2, 2}, 1}, {E::Na, {3.5, 2, 2}, 2}}), std::nullopt},
        {"skewed basis, pair through a far image",
         document(skewed, ANG, ABS, ANG, {{E::Na, {0.1, 2, 2}, 1}, {E::Na, {3.8 + 36, 2 + 32, 2 + 4}, 2}}),
         at(2, "atoms 1 (Na) and 2 (Na) are 0.30 Å apart")},
        // Thinner than 0.5 Å along z, without a short translation: atoms meet
        // through an image two cells away (2c - a = (-1, 0, 0.6)).
        {"thin cell, no pair",
         document(cart({5, 0, 0}, {0, 5, 0}, {2, 0, 0.3}), ANG, ABS, ANG, {{E::O, {0, 0, 0}, 1}, {E::O, {0.5, 2.5, 0}, 2}}),
         std::nullopt},
        {"thin cell, pair two cells away",
         document(cart({5, 0, 0}, {0, 5, 0}, {2, 0, 0.3}), ANG, ABS, ANG, {{E::O, {0, 0, 0}, 1}, {E::O, {-0.8, 0, 0.6}, 2}}),
         at(2, "atoms 1 (O) and 2 (O) are 0.20 Å apart")},
        // Every atom on its own image: the cell, not a pair, is at fault.
        {"cell 0.3 Å thick, no atom", document(cube(0.3), ANG, FRAC, ANG, {}), std::nullopt},
        {"cell 0.3 Å thick", document(cart({5, 0, 0}, {0, 5, 0}, {0, 0, 0.3}), ANG, FRAC, ANG, {{E::O, {0, 0, 0}, 4}}),
         at(0, "the lattice has a translation only 0.30 Å long, so every atom is 0.30 Å from its own periodic image")},
        {"short diagonal", document(LatticeABC{{5, 5, 5}, {90, 90, 5}}, ANG, FRAC, ANG, {{E::O, {0, 0, 0}, 4}}),
         at(0, "the lattice has a translation only 0.44 Å long, so every atom is 0.44 Å from its own periodic image")},
        {"flat cell", document(cart({5, 0, 0}, {0, 5, 0}, {5, 5, 0}), ANG, FRAC, ANG, {{E::O, {0, 0, 0}, 4}}),
         at(0, "the lattice vectors do not span a cell of finite, non-zero volume")},
        {"impossible angles", document(LatticeABC{{3, 3, 3}, {10, 10, 100}}, ANG, FRAC, ANG, {{E::O, {0, 0, 0}, 4}}),
         at(0, "the lattice vectors do not span a cell of finite, non-zero volume")},
        // 0.5 Å is the limit within 1e-9 Å; a distance below it is written
        // with as many decimals as it takes not to read as 0.50.
        {"0.5 Å but for rounding",
         document(cube(5.43), ANG, FRAC, ANG, {{E::O, {0.1, 0, 0}, 1}, {E::O, {0.1 + 0.5 / 5.43, 0, 0}, 2}}), std::nullopt},
        {"within the tolerance",
         document(cube(10), ANG, ABS, ANG, {{E::O, {1, 1, 1}, 1}, {E::O, {1.4999999995, 1, 1}, 2}}), std::nullopt},
        {"just below the limit",
         document(cube(10), ANG, ABS, ANG, {{E::O, {1, 1, 1}, 1}, {E::O, {1.499999998, 1, 1}, 2}}),
         at(2, "atoms 1 (O) and 2 (O) are 0.499999998 Å apart")},
        {"below the limit, rounding to it",
         document(cube(10), ANG, ABS, ANG, {{E::O, {1, 1, 1}, 1}, {E::O, {1.4996, 1, 1}, 2}}),
         at(2, "atoms 1 (O) and 2 (O) are 0.4996 Å apart")},
        {"translation just below the limit", document(cart({5, 0, 0}, {0, 5, 0}, {0, 0, 0.4996}), ANG, FRAC, ANG, {{E::O, {0, 0, 0}, 4}}),
         at(0, "the lattice has a translation only 0.4996 Å long, so every atom is 0.4996 Å from its own periodic image")},
        // Members of one site at one point count once, however many; the
        // same point through an image is the same point.
        {"many mixture members, then an atom on their site",
         [&] {
             std::vector<Atom> atoms(3000, Atom{E::Si, {0.2, 0.2, 0.2}, 5, 1});
             atoms[1000].xyz = {1.2, -0.8, 0.2};
             atoms.push_back({E::C, {0.21, 0.2, 0.2}, 9});
             return document(cube(5), ANG, FRAC, ANG, atoms);
         }(),
         at(9, "atoms 1 (Si) and 3001 (C) are 0.05 Å apart")},
        // A member away from its site is still compared with everything else.
        {"a mixture member elsewhere",
         document(cube(5), ANG, FRAC, ANG,
                  {{E::Si, {0.2, 0.2, 0.2}, 5, 1}, {E::O, {0.6, 0.6, 0.6}, 6}, {E::Ge, {0.2, 0.2, 0.2}, 7, 1},
                   {E::Ge, {0.62, 0.6, 0.6}, 8, 1}}),
         at(8, "atoms 2 (O) and 4 (Ge) are 0.10 Å apart")},
    };
    for (const Case& c : cases) EXPECT_EQ(check_close_atoms(c.document), c.error) << c.name;
}

// ---- Against every image ---------------------------------------------------

Vec3 at_fraction(const Vec3& f, const Mat3& b) {
    Vec3 p{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t axis = 0; axis < 3; ++axis) p[axis] += f[i] * b[i][axis];
    }
    return p;
}

double length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3 operator+(const Vec3& x, const Vec3& y) { return {x[0] + y[0], x[1] + y[1], x[2] + y[2]}; }

Vec3 cross(const Vec3& x, const Vec3& y) {
    return Vec3{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
}

double dot(const Vec3& x, const Vec3& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

// `p` moved by a lattice translation into the cell of the basis `b`.
Vec3 wrapped(const Vec3& p, const Mat3& b) {
    const double volume = dot(b[0], cross(b[1], b[2]));
    Vec3 f{};
    for (std::size_t i = 0; i < 3; ++i) {
        f[i] = dot(p, cross(b[(i + 1) % 3], b[(i + 2) % 3])) / volume;
        f[i] -= std::floor(f[i]);
    }
    return at_fraction(f, b);
}

// Every lattice translation that can bring two points of one cell closer
// than the limit, in the given basis however skewed: |n_i| up to the limit
// over the plane spacing, plus one for the points' own offset.
std::vector<Vec3> translations_within_reach(const Mat3& b) {
    const double volume = std::abs(dot(b[0], cross(b[1], b[2])));
    std::array<int, 3> reach{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double spacing = volume / length(cross(b[(i + 1) % 3], b[(i + 2) % 3]));
        reach[i] = static_cast<int>(std::ceil(CLOSE_ATOM_LIMIT / spacing)) + 1;
    }
    std::vector<Vec3> out;
    for (int x = -reach[0]; x <= reach[0]; ++x) {
        for (int y = -reach[1]; y <= reach[1]; ++y) {
            for (int z = -reach[2]; z <= reach[2]; ++z) out.push_back(at_fraction({double(x), double(y), double(z)}, b));
        }
    }
    return out;
}

double image_distance(const Vec3& from, const Vec3& to, const std::vector<Vec3>& translations) {
    double best = HUGE_VAL;
    for (const Vec3& t : translations) best = std::min(best, length(Vec3{to[0] + t[0] - from[0], to[1] + t[1] - from[1], to[2] + t[2] - from[2]}));
    return best;
}

// Random lattices: a cell of 1 to 7 Å sides, one in four of them 0.2 to
// 0.7 Å, any angles, then a random unimodular change of basis (the same
// lattice, skewed).
Mat3 random_lattice(std::mt19937& random) {
    std::uniform_real_distribution<double> wide(1.0, 7.0);
    std::uniform_real_distribution<double> thin(0.2, 0.7);
    std::uniform_int_distribution<int> quarter(0, 3);
    const auto side = [&] { return quarter(random) == 0 ? thin(random) : wide(random); };
    std::uniform_real_distribution<double> tilt(-0.6, 0.6);
    std::uniform_int_distribution<int> step(-2, 2);
    std::uniform_int_distribution<int> pick(0, 2);
    Mat3 b{Vec3{side(), 0, 0}, Vec3{tilt(random) * 3, side(), 0}, Vec3{tilt(random) * 3, tilt(random) * 3, side()}};
    for (int i = 0; i < 3; ++i) {
        const int to = pick(random);
        const int from = (to + 1 + pick(random) % 2) % 3;
        const int times = step(random);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            b[static_cast<std::size_t>(to)][axis] += times * b[static_cast<std::size_t>(from)][axis];
        }
    }
    return b;
}

enum class Outcome { Degenerate, Pair, NoPair };

// Both searches over `atoms` against every image counted by hand; what they
// found.
Outcome agrees_by_hand(const Mat3& b, const std::vector<Vec3>& atoms, const std::vector<int>& kinds,
                       const std::string& where) {
    const std::vector<Vec3> translations = translations_within_reach(b);
    double shortest = HUGE_VAL;
    for (const Vec3& t : translations) {
        if (length(t) > 1e-9) shortest = std::min(shortest, length(t));
    }
    std::vector<Vec3> in_cell;
    for (const Vec3& atom : atoms) in_cell.push_back(wrapped(atom, b));
    const auto found = find_close_pair(b, atoms);
    const auto kept = first_atom_at_each_point(b, atoms, kinds);
    if (shortest < CLOSE_ATOM_LIMIT) {
        EXPECT_TRUE(found.degenerate) << where;
        if (found.degenerate) {
            EXPECT_NEAR(found.degenerate->translation, shortest, 1e-9) << where;
        }
        EXPECT_FALSE(found.pair) << where;
        EXPECT_FALSE(kept) << where;
        return Outcome::Degenerate;
    }
    EXPECT_FALSE(found.degenerate) << where;
    std::optional<ClosePair> expected;
    for (std::size_t j = 0; j < atoms.size() && !expected; ++j) {
        for (std::size_t i = 0; i < j && !expected; ++i) {
            const double d = image_distance(in_cell[j], in_cell[i], translations);
            if (d < CLOSE_ATOM_LIMIT) expected = ClosePair{i, j, d};
        }
    }
    EXPECT_EQ(found.pair.has_value(), expected.has_value()) << where;
    if (expected && found.pair) {
        EXPECT_EQ(found.pair->first, expected->first) << where;
        EXPECT_EQ(found.pair->second, expected->second) << where;
        EXPECT_NEAR(found.pair->distance, expected->distance, 1e-9) << where;
    }
    std::vector<std::size_t> expected_kept;
    for (std::size_t j = 0; j < atoms.size(); ++j) {
        const bool taken = std::any_of(expected_kept.begin(), expected_kept.end(), [&](std::size_t i) {
            return kinds[i] == kinds[j] && image_distance(in_cell[j], in_cell[i], translations) < CLOSE_ATOM_LIMIT;
        });
        if (!taken) expected_kept.push_back(j);
    }
    EXPECT_TRUE(kept) << where;
    if (kept) {
        EXPECT_EQ(*kept, expected_kept) << where;
    }
    return expected ? Outcome::Pair : Outcome::NoPair;
}

TEST(CloseAtoms, AgreesWithEveryImageSearchedByHand) {
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> nudge(-0.45, 0.45);
    std::uniform_int_distribution<int> shift(-3, 3);
    int degenerate = 0;
    int pairs = 0;
    for (int trial = 0; trial < 150; ++trial) {
        const Mat3 b = random_lattice(random);
        // Atoms anywhere, some of them next to an image of an earlier one.
        std::vector<Vec3> atoms;
        std::vector<int> kinds;
        const int count = 2 + trial % 9;
        for (int i = 0; i < count; ++i) {
            if (i > 0 && unit(random) < 0.25) {
                const Vec3& near = atoms[static_cast<std::size_t>(shift(random) + 3) % atoms.size()];
                const Vec3 t = at_fraction({double(shift(random)), double(shift(random)), double(shift(random))}, b);
                atoms.push_back({near[0] + t[0] + nudge(random), near[1] + t[1] + nudge(random), near[2] + t[2] + nudge(random)});
            } else {
                atoms.push_back(at_fraction({unit(random), unit(random), unit(random)}, b));
            }
            kinds.push_back(i % 2);
        }

        switch (agrees_by_hand(b, atoms, kinds, "trial " + std::to_string(trial))) {
            case Outcome::Degenerate: ++degenerate; break;
            case Outcome::Pair: ++pairs; break;
            case Outcome::NoPair: break;
        }
    }
    // The random lattices reach every outcome.
    EXPECT_GT(degenerate, 20);
    EXPECT_GT(pairs, 20);
    EXPECT_GT(150 - degenerate - pairs, 20);
}

// A cluster of atoms 0.6 Å apart, give or take, anywhere in a cell up to
// 2e5 Å wide and skewed, every other time with one more atom closer than the
// limit to one of them; a third of the time the cluster sits around a corner
// of the cell, the extra atom next to the one at the corner, so that pairs
// span the cell's edges, and a third of the time half of it is moved far
// away, so that the box the atoms span is most of the cell. The atoms come
// in random order. Bins sized for the cell would hold them all.
TEST(CloseAtoms, ClustersInVastCellsAgreeWithEveryImage) {
    std::mt19937 random(7031);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> tilt(-0.5, 0.5);
    std::uniform_real_distribution<double> nudge(-0.04, 0.04);
    std::uniform_real_distribution<double> close(0.1, 0.49);
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<int> magnitude(3, 5);
    std::uniform_int_distribution<int> step(-2, 2);
    int pairs = 0;
    int none = 0;
    for (int trial = 0; trial < 30; ++trial) {
        const auto side = [&] { return std::pow(10.0, magnitude(random)) * (1 + unit(random)); };
        const double a = side();
        const double b = side();
        Mat3 lattice{Vec3{a, 0, 0}, Vec3{tilt(random) * a, b, 0}, Vec3{tilt(random) * a, tilt(random) * b, side()}};
        // The same lattice in a skewed basis: c + k a.
        const int k = step(random);
        for (std::size_t axis = 0; axis < 3; ++axis) lattice[2][axis] += k * lattice[0][axis];
        const bool corner = trial % 3 == 0;
        const Vec3 centre = corner ? Vec3{0, 0, 0} : at_fraction({unit(random), unit(random), unit(random)}, lattice);
        std::vector<Vec3> atoms;
        for (int x = -2; x <= 2; ++x) {
            for (int y = -2; y <= 2; ++y) {
                for (int z = -2; z <= 2; ++z) {
                    atoms.push_back({centre[0] + 0.6 * x + nudge(random), centre[1] + 0.6 * y + nudge(random),
                                     centre[2] + 0.6 * z + nudge(random)});
                }
            }
        }
        if (trial % 3 == 1) {
            const Vec3 away = at_fraction({unit(random), unit(random), unit(random)}, lattice);
            for (std::size_t i = 0; i < atoms.size(); i += 2) atoms[i] = atoms[i] + away;
        }
        if (trial % 2 == 0) {
            const Vec3& next_to = atoms[corner ? atoms.size() / 2 : static_cast<std::size_t>(unit(random) * 125)];
            Vec3 direction{normal(random), normal(random), normal(random)};
            const double scale = close(random) / length(direction);
            atoms.push_back({next_to[0] + scale * direction[0], next_to[1] + scale * direction[1],
                             next_to[2] + scale * direction[2]});
        }
        std::shuffle(atoms.begin(), atoms.end(), random);
        std::vector<int> kinds;
        for (std::size_t i = 0; i < atoms.size(); ++i) kinds.push_back(static_cast<int>(i % 2));
        const Outcome outcome = agrees_by_hand(lattice, atoms, kinds, "trial " + std::to_string(trial));
        pairs += outcome == Outcome::Pair ? 1 : 0;
        none += outcome == Outcome::NoPair ? 1 : 0;
    }
    EXPECT_EQ(pairs, 15);
    EXPECT_EQ(none, 15);
}

// The table of bins gives back what was set for a bin and nothing for any
// other, whether it is an array over the whole cell, an array over a box that
// wraps around the cell's edges, or a hash table of a vast cell.
TEST(CloseAtoms, BinTableInEachLayout) {
    using close_atoms_bins::BinKey;
    using close_atoms_bins::BinTable;
    struct Layout {
        std::array<std::int64_t, 3> count;
        BinKey low;
        BinKey extent;
    };
    const Layout layouts[] = {
        {{6, 5, 4}, {0, 0, 0}, {6, 5, 4}},
        {{1000, 1000, 1000}, {990, 0, 500}, {20, 8, 3}},
        {{1000000, 1000000, 1000000}, {0, 0, 0}, {1000000, 1000000, 1000000}},
    };
    std::mt19937 random(99);
    for (const Layout& layout : layouts) {
        // Bins in the box, set in random order with their index as value.
        std::vector<BinKey> keys;
        for (int n = 0; n < 60; ++n) {
            BinKey k{};
            for (std::size_t i = 0; i < 3; ++i) {
                const auto offset = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(layout.extent[i]));
                k[i] = (layout.low[i] + offset) % layout.count[i];
            }
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
        }
        BinTable table;
        table.reset(layout.count, layout.low, layout.extent, keys.size());
        for (std::size_t n = 0; n < keys.size(); ++n) table.at(keys[n]) = n;
        for (std::size_t n = 0; n < keys.size(); ++n) EXPECT_EQ(table.get(keys[n]), n);
        // Every neighbour of a set bin that is not set itself reads nothing,
        // inside the box or out of it.
        for (const BinKey& k : keys) {
            for (std::size_t i = 0; i < 3; ++i) {
                for (const std::int64_t step : {-1, 1, 7}) {
                    BinKey other = k;
                    other[i] = (other[i] + step + layout.count[i]) % layout.count[i];
                    if (std::find(keys.begin(), keys.end(), other) != keys.end()) continue;
                    EXPECT_EQ(table.get(other), BinTable::NONE);
                }
            }
        }
    }
}

// The first atom of a point stays; an atom near a dropped one but not near a
// kept one is a point of its own; kinds never merge.
TEST(CloseAtoms, FirstAtomAtEachPoint) {
    const Mat3 box{Vec3{10, 0, 0}, Vec3{0, 10, 0}, Vec3{0, 0, 10}};
    const std::vector<Vec3> chain = {{0.1, 1, 1}, {0.5, 1, 1}, {0.9, 1, 1}, {9.8, 1, 1}, {0.2, 1, 1}};
    EXPECT_EQ(*first_atom_at_each_point(box, chain, std::vector<int>{0, 0, 0, 0, 1}),
              (std::vector<std::size_t>{0, 2, 4}));
    EXPECT_EQ(*first_atom_at_each_point(box, {}, std::vector<int>{}), std::vector<std::size_t>{});
}

}  // namespace
}  // namespace cell
