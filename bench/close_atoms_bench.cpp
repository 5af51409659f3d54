// Atoms on top of each other in 100,000-atom structures: the check must stay
// linear in the number of atoms, whether it finds nothing or one pair at the
// very end, whether the atoms fill their cell or crowd into one corner of a
// vast one, and when thousands of MIXTURE members share one site; and a CIF
// of 100,000 sites, whose reading merges images and then checks, likewise.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "cell/close_atoms.hpp"
#include "cell/reader/cif_reader.hpp"
#include "support/number_text.hpp"

namespace {

constexpr std::size_t ATOMS = 100000;
constexpr std::size_t SIDE = 47;        // 47^3 grid points hold the atoms
constexpr double SPACING = 2.0;         // Å between grid points
constexpr double CELL = SIDE * SPACING;  // Å

// A deterministic offset of up to ±0.3 Å, so that no two atoms are closer
// than 1.4 Å and the bins are not all alike.
double jitter(std::size_t i, std::size_t axis) {
    return 0.6 * static_cast<double>((i * 2654435761U + axis * 40503U) % 1000U) / 1000.0 - 0.3;
}

// Fractional coordinates of atom i.
cell::Vec3 grid_point(std::size_t i) {
    const std::size_t index[3] = {i % SIDE, (i / SIDE) % SIDE, i / (SIDE * SIDE)};
    cell::Vec3 f{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        f[axis] = (static_cast<double>(index[axis]) * SPACING + 1.0 + jitter(i, axis)) / CELL;
    }
    return f;
}

// 100,000 atoms in a 94 Å cube; with `one_pair`, the last one 0.2 Å from the
// middle one, so the search runs to the end before it finds the pair.
cell::CellDocument structure(bool one_pair) {
    cell::IonicPositionBlock ions;
    ions.keyword = cell::PositionsKeywords::POSITIONS_FRAC;
    ions.positions.reserve(ATOMS);
    for (std::size_t i = 0; i < ATOMS; ++i) {
        cell::IonicPosition ion;
        ion.element = i % 2 == 0 ? cell::ElementSymbol::Si : cell::ElementSymbol::O;
        ion.coordinates = grid_point(i);
        ion.line = i + 7;
        ions.positions.push_back(ion);
    }
    if (one_pair) {
        ions.positions.back().coordinates = ions.positions[ATOMS / 2].coordinates;
        ions.positions.back().coordinates[0] += 0.2 / CELL;
    }
    cell::LatticeCart lattice{{cell::Vec3{CELL, 0, 0}, cell::Vec3{0, CELL, 0}, cell::Vec3{0, 0, CELL}}};
    return cell::CellDocument(cell::LatticeParamBlock{lattice, cell::LengthUnit::Ang}, std::move(ions));
}

void check(benchmark::State& state, bool one_pair) {
    const cell::CellDocument document = structure(one_pair);
    for (auto _ : state) {
        auto error = cell::check_close_atoms(document);
        if (error.has_value() != one_pair) state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(error);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ATOMS));
}

void BM_CloseAtoms_100k_NoPair(benchmark::State& state) { check(state, false); }
void BM_CloseAtoms_100k_OnePairAtTheEnd(benchmark::State& state) { check(state, true); }
BENCHMARK(BM_CloseAtoms_100k_NoPair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseAtoms_100k_OnePairAtTheEnd)->Unit(benchmark::kMillisecond);

// The same 100,000 atoms packed 0.55 Å apart (a 47-point cube 25 Å wide) in
// one corner of a cell 1e5 Å wide: the cell is mostly empty space. With
// `around_the_corner`, the cube is centred on the corner, so that the atoms
// lie at both ends of every axis of the cell.
void in_a_vast_cell(benchmark::State& state, bool around_the_corner) {
    constexpr double VAST = 1e5;
    constexpr double PACKED = 0.55;
    const double start = around_the_corner ? -PACKED * (SIDE - 1) / 2.0 : 1.0;
    cell::IonicPositionBlock ions;
    ions.keyword = cell::PositionsKeywords::POSITIONS_ABS;
    ions.positions.reserve(ATOMS);
    for (std::size_t i = 0; i < ATOMS; ++i) {
        cell::IonicPosition ion;
        ion.element = cell::ElementSymbol::Si;
        ion.coordinates = {start + PACKED * static_cast<double>(i % SIDE),
                           start + PACKED * static_cast<double>((i / SIDE) % SIDE),
                           start + PACKED * static_cast<double>(i / (SIDE * SIDE))};
        ion.line = i + 7;
        ions.positions.push_back(ion);
    }
    cell::LatticeCart lattice{{cell::Vec3{VAST, 0, 0}, cell::Vec3{0, VAST, 0}, cell::Vec3{0, 0, VAST}}};
    const cell::CellDocument document(cell::LatticeParamBlock{lattice, cell::LengthUnit::Ang}, std::move(ions));
    for (auto _ : state) {
        auto error = cell::check_close_atoms(document);
        if (error) state.SkipWithError("unexpected pair");
        benchmark::DoNotOptimize(error);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ATOMS));
}
void BM_CloseAtoms_100k_InOneCornerOfAVastCell(benchmark::State& state) { in_a_vast_cell(state, false); }
void BM_CloseAtoms_100k_AroundACornerOfAVastCell(benchmark::State& state) { in_a_vast_cell(state, true); }
BENCHMARK(BM_CloseAtoms_100k_InOneCornerOfAVastCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseAtoms_100k_AroundACornerOfAVastCell)->Unit(benchmark::kMillisecond);

// 20,000 members of one MIXTURE group on one site of a small cell.
void BM_CloseAtoms_20k_MixtureMembersOnOneSite(benchmark::State& state) {
    constexpr std::size_t MEMBERS = 20000;
    cell::IonicPositionBlock ions;
    ions.keyword = cell::PositionsKeywords::POSITIONS_FRAC;
    ions.positions.reserve(MEMBERS);
    for (std::size_t i = 0; i < MEMBERS; ++i) {
        cell::IonicPosition ion;
        ion.element = i % 2 == 0 ? cell::ElementSymbol::Si : cell::ElementSymbol::Ge;
        ion.coordinates = {0.25, 0.25, 0.25};
        ion.mixture = cell::Mixture{1, 1.0 / static_cast<double>(MEMBERS)};
        ion.line = i + 7;
        ions.positions.push_back(ion);
    }
    cell::LatticeCart lattice{{cell::Vec3{5.43, 0, 0}, cell::Vec3{0, 5.43, 0}, cell::Vec3{0, 0, 5.43}}};
    const cell::CellDocument document(cell::LatticeParamBlock{lattice, cell::LengthUnit::Ang}, std::move(ions));
    for (auto _ : state) {
        auto error = cell::check_close_atoms(document);
        if (error) state.SkipWithError("unexpected pair");
        benchmark::DoNotOptimize(error);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(MEMBERS));
}
BENCHMARK(BM_CloseAtoms_20k_MixtureMembersOnOneSite)->Unit(benchmark::kMillisecond);

// The same 100,000 atoms as CIF sites in P 1.
void BM_CifRead_100k_Sites(benchmark::State& state) {
    std::string text =
        "data_big\n_cell_length_a 94\n_cell_length_b 94\n_cell_length_c 94\n_cell_angle_alpha 90\n"
        "_cell_angle_beta 90\n_cell_angle_gamma 90\n_space_group_name_H-M_alt 'P 1'\nloop_\n_atom_site_label\n"
        "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    for (std::size_t i = 0; i < ATOMS; ++i) {
        const char* symbol = i % 2 == 0 ? "Si" : "O";
        text += symbol;
        support::append_unsigned(text, i + 1);
        text += ' ';
        text += symbol;
        for (const double x : grid_point(i)) {
            text += ' ';
            support::append_fixed(text, x, 6);
        }
        text += '\n';
    }
    for (auto _ : state) {
        auto read = cell::read_cif_structure(text, "big.cif");
        if (!read || read->document.ionic_positions.positions.size() != ATOMS) state.SkipWithError("not read whole");
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ATOMS));
}
BENCHMARK(BM_CifRead_100k_Sites)->Unit(benchmark::kMillisecond);

}  // namespace
