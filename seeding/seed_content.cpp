#include "seeding/seed_content.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "cell/writer.hpp"
#include "param/keyword_table.hpp"
#include "param/settings_keywords.hpp"
#include "param/templates.hpp"
#include "param/writer.hpp"
#include "seeding/task_cell.hpp"

namespace seeding {

namespace {

// Whether the settings set SPIN, under any spelling of its name.
bool sets_spin(const std::vector<param::KeywordSetting>& keywords) {
    const param::KeywordRow* spin = param::find_keyword("SPIN");
    return std::any_of(keywords.begin(), keywords.end(),
                       [spin](const param::KeywordSetting& k) { return param::find_keyword(k.name) == spin; });
}

// A task's param and what the settings add to it beyond the model.
struct TaskParam {
    param::CastepParam document;
    param::ParamExtras extras;
};

// The task's param: the template with the cutoff (or the basis precision)
// and the spin sum, switched to ensemble DFT for an f-block element, then the
// settings' keywords.
std::expected<TaskParam, support::Error> task_param(const cell::CellDocument& document,
                                                             std::optional<std::uint64_t> cutoff,
                                                             bool geometry_optimisation, const SeedOptions& options) {
    const double spin = document.total_spin();
    const double energy = cutoff ? static_cast<double>(*cutoff) : 0.0;
    param::CastepParam param = geometry_optimisation ? param::geom_opt_param_template(energy, spin)
                                                     : param::dos_opt_param_template(energy, spin);
    if (!cutoff && param.basis_set) {
        param.basis_set->cut_off_energy = std::nullopt;
        param.basis_set->basis_precision = options.precision;
    }
    const auto elements = document.get_elements();
    if (std::any_of(elements.begin(), elements.end(), is_f_block) && param.electro_min) {
        param.electro_min->metals_method = param::MetalsMethod::EDFT;
        param.electro_min->num_occ_cycles = 6;
    }
    const auto& keywords = geometry_optimisation ? options.geometry_keywords : options.dos_keywords;
    auto extras = param::apply_settings(param, keywords);
    if (!extras) {
        support::Error error;
        error.file = "castep-prep.toml";
        error.what = std::move(extras.error());
        return std::unexpected(std::move(error));
    }
    return TaskParam{std::move(param), std::move(*extras)};
}

// What a task's cell gets beyond the tool's own entries (task_cell.hpp).
std::vector<cell::CellEntries> cell_extras(const std::vector<SpeciesChoice>& species, bool geometry,
                                           const SeedOptions& options,
                                           std::span<const cell::InputSection> sections) {
    std::vector<cell::CellEntries> extra = geometry ? options.geometry_cell : options.dos_cell;
    cell::TextBlock hubbard{"HUBBARD_U", {"eV"}};
    for (const auto& choice : species) {
        if (choice.hubbard_u) hubbard.lines.push_back(species_text(choice.species) + ' ' + *choice.hubbard_u);
    }
    if (hubbard.lines.size() > 1) extra.emplace_back(std::move(hubbard));
    const auto& keep = geometry ? options.geometry_keep : options.dos_keep;
    for (const cell::InputSection& section : sections) {
        const param::KeywordRow* row = param::find_keyword(section.name);
        if (row != nullptr && std::find(keep.begin(), keep.end(), &param::setting_row(*row)) != keep.end()) {
            extra.emplace_back(cell::VerbatimSection{section.name, section.text});
        }
    }
    return extra;
}

bool spin_polarised(const param::CastepParam& param) {
    return !param.xc_correlation || !param.xc_correlation->spin_polarised ||
           param.xc_correlation->spin_polarised->value != param::SpinPolarised::False;
}

}  // namespace

void apply_species_spins(cell::CellDocument& document, const std::vector<SpeciesChoice>& species) {
    std::map<std::pair<periodic_table::ElementSymbol, std::string_view>, double> spins;
    for (const auto& choice : species) {
        if (choice.spin) spins.emplace(std::pair{choice.species.element, std::string_view(choice.species.label)}, *choice.spin);
    }
    if (spins.empty()) return;
    for (auto& ion : document.ionic_positions.positions) {
        if (ion.spin) continue;
        if (const auto it = spins.find({ion.element, ion.label}); it != spins.end()) ion.spin = it->second;
    }
}

bool is_f_block(periodic_table::ElementSymbol element) {
    const unsigned z = periodic_table::atomic_number(element);
    return (z >= 57 && z <= 71) || (z >= 89 && z <= 103);
}

bool keeps_section(const SeedOptions& options, std::string_view name) {
    const param::KeywordRow* row = param::find_keyword(name);
    if (row == nullptr) return false;
    const param::KeywordRow* setting = &param::setting_row(*row);
    for (const auto* keep : {&options.geometry_keep, &options.dos_keep}) {
        if (std::find(keep->begin(), keep->end(), setting) != keep->end()) return true;
    }
    return false;
}

std::expected<SeedContent, support::Error> seed_content(const std::string& seed, cell::CellDocument document,
                                                        const std::vector<SpeciesChoice>& species,
                                                        std::optional<std::uint64_t> cutoff, const SeedOptions& options,
                                                        std::span<const cell::InputSection> sections) {
    apply_species_spins(document, species);
    SeedContent content;
    content.seed = seed;
    std::string cells[2];
    std::string params[2];
    for (const bool geometry : {true, false}) {
        auto param = task_param(document, cutoff, geometry, options);
        if (!param) return std::unexpected(std::move(param.error()));
        const std::vector<cell::CellEntries> extra = cell_extras(species, geometry, options, sections);
        cell::CellDocument task = build_cell_for_task(document, species, geometry, options.spacings, extra);
        if (!spin_polarised(param->document)) {
            // A calculation without spin polarisation takes no spins.
            task.ionic_positions.write_spins = false;
            const auto& keywords = geometry ? options.geometry_keywords : options.dos_keywords;
            if (!sets_spin(keywords) && param->document.electronic) param->document.electronic->spin = 0.0;
        }
        params[geometry ? 0 : 1] = param::to_string(param->document, param->extras);
        cells[geometry ? 0 : 1] = cell::to_string(task);
    }
    content.files.emplace_back(seed + ".param", std::move(params[0]));
    content.files.emplace_back(seed + "_DOS.param", std::move(params[1]));
    content.files.emplace_back(seed + ".cell", std::move(cells[0]));
    content.files.emplace_back(seed + "_DOS.cell", std::move(cells[1]));
    content.links = seed_links(species);
    return content;
}

std::vector<SeedLink> seed_links(const std::vector<SpeciesChoice>& species) {
    std::vector<SeedLink> links;
    std::set<std::string, std::less<>> linked;
    for (const auto& choice : species) {
        if (choice.potential.kind != PotentialKind::File) continue;
        if (linked.insert(choice.potential.row).second) links.push_back({choice.potential.row, choice.potential.link_target});
    }
    return links;
}

}  // namespace seeding
