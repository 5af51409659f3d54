// Reading castep-prep.toml: the whole check of a settings file that sets
// every key, which a run does once whatever the number of structures.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "param/templates.hpp"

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
    for (const auto* table : {&settings->param_both, &settings->param_geometry}) {
        for (const auto& entry : *table) keywords.push_back(entry.keyword);
    }
    const param::CastepParam template_document = param::geom_opt_param_template(440.0, 7.0);
    for (auto _ : state) {
        param::CastepParam document = template_document;
        auto set = param::set_keywords(document, keywords);
        benchmark::DoNotOptimize(set);
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_SetKeywords)->Unit(benchmark::kMicrosecond);

}  // namespace
