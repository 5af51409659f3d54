// Reading one structure per call, as a run reads every file of a folder: the
// same structure as a .cell text, as a .res text and as a POSCAR text, at the
// sizes of a structure search (8 to 512 atoms). Reported per structure
// (items) and per byte. Then one .res and one POSCAR structure of 1,000 to
// 100,000 atoms, whose time must grow linearly.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "cell/reader/cell_reader.hpp"
#include "cell/reader/poscar_reader.hpp"
#include "cell/reader/res_reader.hpp"
#include "support/number_text.hpp"

namespace {

const char* const SYMBOLS[] = {"Li", "Fe", "Si", "O"};
constexpr std::size_t SPECIES = 4;

// The coordinate k (1 to 3) of ion i: spread over the cell, nine digits.
double coordinate(std::size_t i, std::size_t k) {
    return static_cast<double>((i * 7919 + k * 104729) % 1000003) / 1000003.0;
}

// Ions of species s come in one run, as every format orders them.
const char* symbol_of(std::size_t i, std::size_t ions) { return SYMBOLS[i * SPECIES / ions]; }

void append_coordinates(std::string& text, std::size_t i) {
    for (std::size_t k = 1; k <= 3; ++k) {
        text += "  ";
        support::append_fixed(text, coordinate(i, k), 9);
    }
}

// A .cell file as AIRSS's tools and converters write them: a lattice as
// lengths and angles, fractional positions with a spin on each line.
std::string cell_text(std::size_t ions) {
    std::string text =
        "%BLOCK LATTICE_ABC\n5.41256 5.41256 7.71455\n110.53635 110.53635 90.0\n%ENDBLOCK LATTICE_ABC\n\n";
    text += "%BLOCK POSITIONS_FRAC\n";
    for (std::size_t i = 0; i < ions; ++i) {
        text += symbol_of(i, ions);
        append_coordinates(text, i);
        text += "  SPIN=0.11\n";
    }
    text += "%ENDBLOCK POSITIONS_FRAC\n";
    return text;
}

// The same structure as AIRSS writes it, with its REM header.
std::string res_text(std::size_t ions) {
    std::string text = "TITL bench-0822 0.0822 196.230201 -6.37838646E+003 7.99981 8.12667 16 (I-4) n - 1\nREM\n";
    for (int r = 0; r < 18; ++r) text += "REM Run information line of the kind CASTEP writes into the header\n";
    text += "CELL 1.54180    5.41256    5.41256    7.71455  110.53635  110.53635   90.00000\nLATT -1\n";
    text += "SFAC Li Fe Si O\n";
    for (std::size_t i = 0; i < ions; ++i) {
        const std::size_t s = i * SPECIES / ions;
        text += SYMBOLS[s];
        text += "  ";
        support::append_unsigned(text, s + 1);
        append_coordinates(text, i);
        text += " 1.0  0.11\n";
    }
    text += "END\n";
    return text;
}

std::string poscar_text(std::size_t ions) {
    std::string text = "bench\n1.0\n5.41256 0 0\n0 5.41256 0\n-1.0 1.5 7.2\nLi Fe Si O\n";
    for (std::size_t s = 0; s < SPECIES; ++s) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < ions; ++i) count += i * SPECIES / ions == s ? 1 : 0;
        support::append_unsigned(text, count);
        text += s + 1 < SPECIES ? " " : "\nDirect\n";
    }
    for (std::size_t i = 0; i < ions; ++i) {
        append_coordinates(text, i);
        text += '\n';
    }
    return text;
}

template <typename Read>
void read_each(benchmark::State& state, const std::string& text, Read read) {
    for (auto _ : state) {
        auto result = read(text);
        if (!result) state.SkipWithError("the text did not read");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_CellStructure(benchmark::State& state) {
    read_each(state, cell_text(static_cast<std::size_t>(state.range(0))),
              [](const std::string& text) { return cell::read_cell(text); });
}

void BM_ResStructure(benchmark::State& state) {
    read_each(state, res_text(static_cast<std::size_t>(state.range(0))),
              [](const std::string& text) { return cell::read_res(text); });
}

void BM_PoscarStructure(benchmark::State& state) {
    read_each(state, poscar_text(static_cast<std::size_t>(state.range(0))),
              [](const std::string& text) { return cell::read_poscar(text); });
}

BENCHMARK(BM_CellStructure)->RangeMultiplier(4)->Range(8, 512);
BENCHMARK(BM_ResStructure)->RangeMultiplier(4)->Range(8, 512);
BENCHMARK(BM_PoscarStructure)->RangeMultiplier(4)->Range(8, 512);

// One large structure: the time must grow linearly with the atoms.
void BM_ResAtoms(benchmark::State& state) {
    BM_ResStructure(state);
    state.SetComplexityN(state.range(0));
}
void BM_PoscarAtoms(benchmark::State& state) {
    BM_PoscarStructure(state);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ResAtoms)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PoscarAtoms)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
