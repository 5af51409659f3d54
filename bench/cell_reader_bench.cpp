// Reading large .cell texts: the reader must stay linear in the size of the
// text, whatever the shape of the sections.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "cell/reader/cell_reader.hpp"
#include "support/number_text.hpp"

namespace {

// positions_text cycles through these nine symbols with i % 9.
const char* const SYMBOLS[] = {"Si", "O", "Fe", "Na", "Cl", "C", "H", "Ba", "Ti"};

std::string lattice() { return "%BLOCK LATTICE_CART\n10.0 0 0\n0 10.0 0\n0 0 10.0\n%ENDBLOCK LATTICE_CART\n"; }

// A positions block of `ions` lines such as "Si 0.123456789 0.5 0.987654321".
std::string positions_text(std::size_t ions) {
    std::string text = lattice();
    text += "%BLOCK POSITIONS_FRAC\n";
    for (std::size_t i = 0; i < ions; ++i) {
        text += SYMBOLS[i % 9];
        for (std::size_t k = 1; k <= 3; ++k) {
            text += "  ";
            // Coordinates spread over [0, 1) pseudo-randomly but deterministically from the index
            // and two primes, with 9 decimals. This keeps line lengths alike, so the text grows in
            // proportion to the number of ions.
            support::append_fixed(text, static_cast<double>((i * 7919 + k * 104729) % 1000003) / 1000003.0, 9);
        }
        // Every tenth line also carries a SPIN tag and a trailing comment, so the reader's parsing
        // of what follows the coordinates is timed too.
        text += i % 10 == 0 ? "  SPIN=1 ! tagged\n" : "\n";
    }
    text += "%ENDBLOCK POSITIONS_FRAC\n";
    return text;
}

// Many small sections: unread fields, unread blocks and k-point grids.
std::string many_sections_text(std::size_t sections) {
    std::string text = lattice() + "%BLOCK POSITIONS_FRAC\nSi 0 0 0\n%ENDBLOCK POSITIONS_FRAC\n";
    for (std::size_t i = 0; i < sections; ++i) {
        // Rotates through an unread field, an unread block and a k-point grid, so no one kind of
        // section dominates.
        switch (i % 3) {
            case 0: text += "FIX_ALL_CELL : true ! unread\n"; break;
            case 1: text += "%BLOCK SYMMETRY_OPS\n1 0 0\n0 1 0\n0 0 1\n0 0 0\n%ENDBLOCK SYMMETRY_OPS\n"; break;
            default: text += "KPOINT_MP_GRID : 4 4 2\n"; break;
        }
    }
    return text;
}

void read_text(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto read = cell::read_cell(text);
        // A failed read is reported as an error rather than timed as if it were a result.
        if (!read) state.SkipWithError("the text did not read");
        benchmark::DoNotOptimize(read);
    }
    // Text size times iterations gives the library a throughput figure in bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_PositionsBlock(benchmark::State& state) {
    const std::string text = positions_text(static_cast<std::size_t>(state.range(0)));
    read_text(state, text);
    // Together with Complexity(), this lets the library fit time against the count of ions or
    // sections.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PositionsBlock)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ManySections(benchmark::State& state) {
    const std::string text = many_sections_text(static_cast<std::size_t>(state.range(0)));
    read_text(state, text);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ManySections)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
