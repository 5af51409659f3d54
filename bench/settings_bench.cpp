// Reading castep-prep.toml: the whole check of a settings file that sets
// every key, which a run does once whatever the number of structures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "param/settings_keywords.hpp"
#include "param/templates.hpp"
#include "param/writer.hpp"

#include "seeding/settings.hpp"

namespace {

// The file --init writes, with every key set.
std::string every_key_set() {
    const std::string text = seeding::settings_template();
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at) + 1;
        const std::string_view line = std::string_view(text).substr(at, end - at);
        out += line.starts_with("# ") ? line.substr(2) : line;
        at = end;
    }
    return out;
}

void BM_ParseSettings(benchmark::State& state) {
    const std::string text = every_key_set();
    for (auto _ : state) {
        auto settings = seeding::parse_settings(text);
        if (!settings) state.SkipWithError("the settings did not parse");
        benchmark::DoNotOptimize(settings);
    }
}
BENCHMARK(BM_ParseSettings)->Unit(benchmark::kMicrosecond);

// Setting the keywords of [param] and [param.geometry] on a geometry
// template: what each structure's .param would cost on top of the template.
void BM_SetKeywords(benchmark::State& state) {
    const auto settings = seeding::parse_settings(every_key_set());
    if (!settings) {
        state.SkipWithError("the settings did not parse");
        return;
    }
    std::vector<param::KeywordSetting> keywords;
    for (const auto& entry : settings->param_both) keywords.push_back(entry.keyword);
    for (const auto& entry : settings->param_tasks.at("geometry")) keywords.push_back(entry.keyword);
    const param::CastepParam template_document = param::geom_opt_param_template(440.0, 7.0);
    for (auto _ : state) {
        param::CastepParam document = template_document;
        auto set = param::set_keywords(document, keywords);
        benchmark::DoNotOptimize(set);
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_SetKeywords)->Unit(benchmark::kMicrosecond);

// A seed's geometry .param with ten settings of every sort: keywords of the
// model (one by a synonym), keywords of the table alone, one set twice. What
// each structure costs from the settings to the written text.
void BM_ParamWithTableKeywords(benchmark::State& state) {
    const std::vector<param::KeywordSetting> keywords = {
        {"xc_functional", std::string("PBESOL")},   {"spin_polarized", false},
        {"geom_force_tol", std::string("0.02 eV/ang")}, {"cut_off_energy", std::int64_t{600}},
        {"sedc_scheme", std::string("TS")},         {"write_cell_structure", true},
        {"md_delta_t", std::string("1.5 fs")},      {"elec_force_tol", 0.01},
        {"calculate_polarisation", true},           {"sedc_scheme", std::string("D2")},
    };
    const param::CastepParam template_document = param::geom_opt_param_template(440.0, 7.0);
    for (auto _ : state) {
        param::CastepParam document = template_document;
        auto extras = param::apply_settings(document, keywords);
        if (!extras) state.SkipWithError("a setting was refused");
        std::string text = param::to_string(document, *extras);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ParamWithTableKeywords)->Unit(benchmark::kMicrosecond);

// The same param from the template alone, to set against the one above.
void BM_ParamOfTheTemplate(benchmark::State& state) {
    const param::CastepParam template_document = param::geom_opt_param_template(440.0, 7.0);
    for (auto _ : state) {
        param::CastepParam document = template_document;
        std::string text = param::to_string(document);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ParamOfTheTemplate)->Unit(benchmark::kMicrosecond);

// A [cell] table of `state.range(0)` keys that are no keyword: each is
// refused with its nearest .cell keyword sought, so the check stays linear.
void BM_CellUnknownKeys(benchmark::State& state) {
    std::string text = "[cell]\n";
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        text += 'k';
        text += std::to_string(i);
        text += " = 1\n";
    }
    for (auto _ : state) {
        auto settings = seeding::parse_settings(text);
        if (settings) state.SkipWithError("unknown keys were taken");
        benchmark::DoNotOptimize(settings);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CellUnknownKeys)->RangeMultiplier(4)->Range(1000, 64000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
