// libFuzzer target: any byte string read as castep-prep.toml must come back as
// settings or a list of errors, without a crash, a hang, an out-of-bounds
// read or undefined behaviour.
//
// It also checks what the result promises: every error has a line (and a
// column) and a text, the errors come in file order, and every [param]
// keyword that was taken is one set_keyword takes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "param/templates.hpp"
#include "seeding/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto settings = seeding::parse_settings(text);
    if (!settings) {
        if (settings.error().empty()) std::abort();
        std::pair<std::size_t, std::size_t> previous{0, 0};
        for (const auto& error : settings.error()) {
            if (error.what.empty()) std::abort();
            const std::pair place{error.line, error.column};
            if (size <= 1024 * 1024 && (error.line == 0 || place < previous)) std::abort();
            previous = place;
        }
        return 0;
    }
    param::CastepParam document = param::dos_opt_param_template(440.0, 0.0);
    std::vector<const seeding::ParamSettings*> tables{&settings->param_both};
    for (const auto& [name, table] : settings->param_tasks) tables.push_back(&table);
    for (const auto* table : tables) {
        for (const auto& entry : *table) {
            if (!param::set_keyword(document, entry.keyword.name, entry.keyword.value)) std::abort();
        }
    }
    if (settings->cutoff.round_to == 0 || settings->cutoff.margin_ppm > 1000000) std::abort();
    return 0;
}
