// Rendering the four texts of a seed: the task cell documents (lattice,
// positions and the fixed species and constraint sections) and the task param
// documents. Every seed pays for two of each, so their cost adds up over a run.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cell/reader/cell_reader.hpp"
#include "cell/writer.hpp"
#include "param/templates.hpp"
#include "param/writer.hpp"
#include "seeding/task_cell.hpp"
#include "support/number_text.hpp"

namespace {

// A seed of `ions` ions of iron, oxygen, cerium and lithium (a magnetic
// element and a lanthanide, so spins are written), in a skewed cell.
cell::CellDocument seed_document(std::size_t ions) {
    const char* const symbols[] = {"Fe", "O", "O", "Ce", "Li"};
    std::string text =
        "%BLOCK LATTICE_CART\n5.4310 0.0 0.0\n0.2 5.4310 0.0\n0.0 0.1 7.0132\n%ENDBLOCK LATTICE_CART\n"
        "%BLOCK POSITIONS_FRAC\n";
    for (std::size_t i = 0; i < ions; ++i) {
        text += symbols[i % 5];
        for (std::size_t k = 1; k <= 3; ++k) {
            text += ' ';
            support::append_fixed(text, static_cast<double>((i * 7919 + k * 104729) % 1000003) / 1000003.0, 9);
        }
        text += '\n';
    }
    text += "%ENDBLOCK POSITIONS_FRAC\nKPOINT_MP_GRID : 4 4 3\n";
    auto read = cell::read_cell(text);
    if (!read) std::abort();
    return std::move(read->document);
}

// The geometry-optimisation (0) or DOS (1) cell text of a seed of range(0) ions.
void BM_TaskCellText(benchmark::State& state) {
    const auto ions = static_cast<std::size_t>(state.range(0));
    const cell::CellDocument seed = seed_document(ions);
    const auto species = seeding::choose_species(seed, "seed");
    if (!species) std::abort();
    const cell::CellDocument task = seeding::build_cell_for_task(
        seed, *species, state.range(1) == 0 ? seeding::geometry_task : seeding::dos_task);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = cell::to_string(task);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_TaskCellText)
    ->ArgsProduct({{2, 32, 64, 1000, 100000}, {0, 1}})
    ->ArgNames({"ions", "dos"})
    ->Unit(benchmark::kMicrosecond);

// Building the task cell document from the seed's (a copy of lattice and
// positions plus the fixed sections), then rendering it: what the run does
// for each of the two cell files of a seed.
void BM_TaskCellBuildAndText(benchmark::State& state) {
    const cell::CellDocument seed = seed_document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const auto species = seeding::choose_species(seed, "seed");
        if (!species) std::abort();
        std::string text = cell::to_string(seeding::build_cell_for_task(seed, *species, seeding::geometry_task));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_TaskCellBuildAndText)->Arg(32)->ArgName("ions")->Unit(benchmark::kMicrosecond);

// The param text of the geometry-optimisation (0) or DOS (1) task.
void BM_TaskParamText(benchmark::State& state) {
    const param::CastepParam document = state.range(0) == 0 ? param::geom_opt_param_template(440.0, 7.0)
                                                            : param::dos_opt_param_template(440.0, 7.0);
    for (auto _ : state) {
        std::string text = param::to_string(document);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_TaskParamText)->Arg(0)->Arg(1)->ArgName("dos")->Unit(benchmark::kMicrosecond);

// Building the param document from its template, then rendering it.
void BM_TaskParamBuildAndText(benchmark::State& state) {
    for (auto _ : state) {
        auto document = param::geom_opt_param_template(440.0, 7.0);
        std::string text = param::to_string(document);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_TaskParamBuildAndText)->Unit(benchmark::kMicrosecond);

}  // namespace
