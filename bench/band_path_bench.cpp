// The band-structure path of a study's structures: 10,000 structures made in
// memory the way make_bench_folder.py makes them (2 to 64 atoms of one to
// four elements in a random cell, each atom in a cell of its own of a grid
// over the lattice, one in five with spins on magnetic elements, and one
// structure of 512 to 2,048 atoms in every 500), each run once; the time per
// iteration is the time per structure. Such structures have no symmetry, so
// the triclinic reduction runs for nearly all. A second benchmark takes a
// crystal with full cubic symmetry, rock salt, as supercells. A third runs
// spglib's symmetry search alone on the study's structures: nearly all of
// the time is spent there.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <random>
#include <utility>
#include <variant>
#include <vector>

#include "cell/band_path.hpp"
#include "cell/symmetry.hpp"

namespace {

using cell::Vec3;
using periodic_table::ElementSymbol;

constexpr std::size_t STRUCTURES = 10000;

const ElementSymbol ELEMENTS[] = {ElementSymbol::O,  ElementSymbol::S,  ElementSymbol::N,  ElementSymbol::Li,
                                  ElementSymbol::Na, ElementSymbol::Mg, ElementSymbol::Ti, ElementSymbol::Fe,
                                  ElementSymbol::Co, ElementSymbol::Ni, ElementSymbol::Zn, ElementSymbol::Ce,
                                  ElementSymbol::Sr, ElementSymbol::Ba, ElementSymbol::Cl, ElementSymbol::Se};

bool magnetic(ElementSymbol element) {
    return element == ElementSymbol::Fe || element == ElementSymbol::Co || element == ElementSymbol::Ni ||
           element == ElementSymbol::Ce;
}

double height(const cell::Mat3& v, std::size_t i) {
    const auto& p = v[(i + 1) % 3];
    const auto& q = v[(i + 2) % 3];
    const Vec3 n = {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
    const double volume = std::abs(v[i][0] * n[0] + v[i][1] * n[1] + v[i][2] * n[2]);
    return volume / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

cell::CellDocument random_structure(std::mt19937_64& rng, std::size_t index) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * unit(rng); };
    std::size_t atoms = 2 + rng() % 63;
    const bool large = index % 500 == 250;
    if (large) atoms = 512 + rng() % 1537;
    const std::size_t kinds = std::min<std::size_t>(atoms, 1 + rng() % 4);

    cell::Mat3 vectors{};
    const double a = uniform(2.5, 14), b = uniform(2.5, 14), c = uniform(2.5, 14);
    if (large) {
        vectors = {Vec3{a, 0, 0}, Vec3{0, a, 0}, Vec3{0, 0, a}};
    } else if (unit(rng) < 0.3) {
        const double gamma = std::vector<double>{90.0, 120.0, uniform(60, 120)}[rng() % 3] * std::numbers::pi / 180;
        vectors = {Vec3{a, 0, 0}, Vec3{b * std::cos(gamma), b * std::sin(gamma), 0}, Vec3{0, 0, c}};
    } else {
        vectors = {Vec3{a, 0, 0}, Vec3{uniform(-0.4, 0.4), b, 0}, Vec3{0, uniform(-0.3, 0.3), c}};
    }
    // Each atom in a cell of its own of a k x k x k grid, at least 0.72 Å apart.
    const auto k = static_cast<std::size_t>(std::ceil(std::cbrt(static_cast<double>(atoms)) - 1e-9));
    const double thinnest = std::min({height(vectors, 0), height(vectors, 1), height(vectors, 2)});
    const double factor = std::max(1.0, 1.2 * static_cast<double>(k) / thinnest);
    for (Vec3& v : vectors) {
        for (double& x : v) x *= factor;
    }
    std::vector<std::size_t> grid(k * k * k);
    std::iota(grid.begin(), grid.end(), std::size_t{0});
    std::shuffle(grid.begin(), grid.end(), rng);

    const bool spins = unit(rng) < 0.2;
    cell::IonicPositionBlock ions;
    for (std::size_t i = 0; i < atoms; ++i) {
        cell::IonicPosition ion;
        ion.element = ELEMENTS[(index * 7 + i % kinds * 3) % std::size(ELEMENTS)];
        const std::size_t g = grid[i];
        const std::size_t steps[3] = {g / (k * k), (g / k) % k, g % k};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            ion.coordinates[axis] = (static_cast<double>(steps[axis]) + 0.5 + uniform(-0.2, 0.2)) / static_cast<double>(k);
        }
        if (spins && magnetic(ion.element)) ion.spin = std::vector<double>{2.0, -2.0, 3.0}[rng() % 3];
        ions.positions.push_back(ion);
    }
    return cell::CellDocument(cell::LatticeParamBlock{cell::LatticeCart{vectors}, cell::LengthUnit::Ang}, ions);
}

const std::vector<cell::CellDocument>& study() {
    static const std::vector<cell::CellDocument> structures = [] {
        std::mt19937_64 rng(2024);
        std::vector<cell::CellDocument> out;
        out.reserve(STRUCTURES);
        for (std::size_t i = 0; i < STRUCTURES; ++i) out.push_back(random_structure(rng, i));
        return out;
    }();
    return structures;
}

void BM_BandPathOfAStudy(benchmark::State& state) {
    const std::vector<cell::CellDocument>& structures = study();
    std::size_t next = 0;
    std::size_t refused = 0;
    for (auto _ : state) {
        auto path = cell::band_path(structures[next]);
        if (!path) ++refused;
        benchmark::DoNotOptimize(path);
        next = (next + 1) % STRUCTURES;
    }
    state.counters["refused"] = static_cast<double>(refused);
}
BENCHMARK(BM_BandPathOfAStudy)->Iterations(STRUCTURES)->Unit(benchmark::kMicrosecond);

// spglib's part of the above: its symmetry search on the same structures.
void BM_SymmetrySearchOfAStudy(benchmark::State& state) {
    std::vector<cell::SymmetryInput> inputs;
    for (const cell::CellDocument& document : study()) {
        cell::SymmetryInput input;
        input.lattice = std::get<cell::LatticeCart>(document.lattice.parameter).vectors;
        for (const cell::IonicPosition& ion : document.ionic_positions.positions) {
            input.fractional.push_back(ion.coordinates);
            input.kinds.push_back(static_cast<int>(ion.element) * 16 + static_cast<int>(ion.spin.value_or(0)));
        }
        inputs.push_back(std::move(input));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        auto found = cell::find_symmetry(inputs[next], cell::DEFAULT_SYMPREC);
        benchmark::DoNotOptimize(found);
        next = (next + 1) % STRUCTURES;
    }
}
BENCHMARK(BM_SymmetrySearchOfAStudy)->Iterations(STRUCTURES)->Unit(benchmark::kMicrosecond);

// Rock salt as an n x n x n supercell of its cubic cell (8 n^3 atoms).
void BM_BandPathOfRockSalt(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const double side = 5.64 * static_cast<double>(n);
    cell::IonicPositionBlock ions;
    const Vec3 faces[4] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
    for (std::size_t x = 0; x < n; ++x) {
        for (std::size_t y = 0; y < n; ++y) {
            for (std::size_t z = 0; z < n; ++z) {
                for (const Vec3& f : faces) {
                    for (const auto& [element, shift] : {std::pair{ElementSymbol::Na, 0.0}, std::pair{ElementSymbol::Cl, 0.5}}) {
                        cell::IonicPosition ion;
                        ion.element = element;
                        const std::size_t cell_index[3] = {x, y, z};
                        for (std::size_t i = 0; i < 3; ++i) {
                            const double u = f[i] + shift;
                            ion.coordinates[i] = (static_cast<double>(cell_index[i]) + u - std::floor(u)) /
                                                 static_cast<double>(n);
                        }
                        ions.positions.push_back(ion);
                    }
                }
            }
        }
    }
    const cell::CellDocument salt(
        cell::LatticeParamBlock{cell::LatticeCart{{Vec3{side, 0, 0}, Vec3{0, side, 0}, Vec3{0, 0, side}}},
                                cell::LengthUnit::Ang},
        ions);
    for (auto _ : state) {
        auto path = cell::band_path(salt);
        if (!path || path->multiplicity != 4 * n * n * n) std::abort();
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_BandPathOfRockSalt)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
