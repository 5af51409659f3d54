/*
 * Builds the text of every file in a seed folder, plus its pseudopotential links. For each task,
 * task_param starts from the task's template, sets the cutoff or basis precision, switches f-block
 * structures to ensemble DFT and then applies the settings' keywords. cell_extras gathers the
 * settings' cell entries, a HUBBARD_U block and the kept structure sections, and
 * build_cell_for_task turns these into the task's cell. SeedOptions looks up settings by task name
 * and hands a static empty value to a task that has no entry. Species spins go onto the document
 * before any cell is built.
 */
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
    // Comparing the rows that find_keyword returns, rather than the names, makes every spelling
    // that resolves to the SPIN row count.
    const param::KeywordRow* spin = param::find_keyword("SPIN");
    return std::any_of(keywords.begin(), keywords.end(),
                       [spin](const param::KeywordSetting& k) { return param::find_keyword(k.name) == spin; });
}

// Writes the band keywords of a spectral calculation under the names CASTEP
// now reads them by, except those the settings name: under a name of their
// own (already in `extras`) or the model's.
void use_spectral_names(const param::CastepParam& param, const std::vector<param::KeywordSetting>& keywords,
                        param::ParamExtras& extras) {
    // Each pair holds the model's name and the name CASTEP now reads. A pair is added only when
    // neither a renaming already in extras nor a setting resolving to that row covers it, so this
    // step never adds a second name beside one the settings gave.
    for (const auto& [model, current] : param::spectral_names(param)) {
        const bool renamed = std::any_of(extras.names.begin(), extras.names.end(),
                                         [model](const auto& name) { return name.first == model; });
        const bool named = std::any_of(keywords.begin(), keywords.end(), [model](const param::KeywordSetting& k) {
            const param::KeywordRow* row = param::find_keyword(k.name);
            return row != nullptr && row->name == model;
        });
        if (!renamed && !named) extras.names.emplace_back(model, current);
    }
}

// Counts as spin-polarised unless the param holds SPIN_POLARISED false. A missing xc_correlation
// group or an unset value both count as polarised.
bool spin_polarised(const param::CastepParam& param) {
    return !param.xc_correlation || !param.xc_correlation->spin_polarised ||
           param.xc_correlation->spin_polarised->value != param::SpinPolarised::False;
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
                                                    std::optional<std::uint64_t> cutoff, const Task& task,
                                                    const SeedOptions& options) {
    // Without a cutoff the template gets 0.0 as its energy. That energy is then cleared and
    // BASIS_PRECISION is set from the options, so the param asks for a precision rather than an
    // energy.
    const double spin = document.total_spin();
    const double energy = cutoff ? static_cast<double>(*cutoff) : 0.0;
    param::CastepParam param = task.param_template(energy, spin);
    if (!cutoff && param.basis_set) {
        param.basis_set->cut_off_energy = std::nullopt;
        param.basis_set->basis_precision = options.precision;
    }
    const auto elements = document.get_elements();
    // The switch to EDFT with 6 occupancy cycles happens only when the template has an electro_min
    // group. It runs before the settings, so the settings' keywords are applied on top of it.
    if (std::any_of(elements.begin(), elements.end(), is_f_block) && param.electro_min) {
        param.electro_min->metals_method = param::MetalsMethod::EDFT;
        param.electro_min->num_occ_cycles = 6U;
    }
    const auto& keywords = options.keywords_of(task);
    auto extras = param::apply_settings(param, keywords);
    // A keyword that the settings cannot set becomes an error attributed to castep-prep.toml,
    // carrying apply_settings' message.
    if (!extras) {
        support::Error error;
        error.file = "castep-prep.toml";
        error.what = std::move(extras.error());
        return std::unexpected(std::move(error));
    }
    // This runs after the settings so that extras already holds the user's own renamings, which
    // use_spectral_names respects.
    if (task.spectral) use_spectral_names(param, keywords, *extras);
    return TaskParam{std::move(param), std::move(*extras)};
}

// What a task's cell gets beyond the tool's own entries (task_cell.hpp).
std::vector<cell::CellEntries> cell_extras(const std::vector<SpeciesChoice>& species, const TaskCellOptions& options,
                                           std::span<const cell::InputSection> sections) {
    // The settings' entries come first. The HUBBARD_U block starts with its unit line "eV", so
    // more than one line means at least one species gave a U value, each added as the species
    // text, a space and the U string.
    std::vector<cell::CellEntries> extra = options.entries;
    cell::TextBlock hubbard{"HUBBARD_U", {"eV"}};
    for (const auto& choice : species) {
        if (choice.hubbard_u) hubbard.lines.push_back(species_text(choice.species) + ' ' + *choice.hubbard_u);
    }
    if (hubbard.lines.size() > 1) extra.emplace_back(std::move(hubbard));
    // A structure's section is copied verbatim only when its name resolves to a keyword whose
    // setting row this task keeps. setting_row maps an alias to that row, and a name with no row
    // is dropped.
    for (const cell::InputSection& section : sections) {
        const param::KeywordRow* row = param::find_keyword(section.name);
        if (row != nullptr && std::find(options.keep.begin(), options.keep.end(), &param::setting_row(*row)) !=
                                  options.keep.end()) {
            extra.emplace_back(cell::VerbatimSection{section.name, section.text});
        }
    }
    return extra;
}

}  // namespace

void apply_species_spins(cell::CellDocument& document, const std::vector<SpeciesChoice>& species) {
    // Keys combine element and label, so species that differ only by label keep separate spins.
    // emplace keeps the first spin when two choices share a key. The string_view keys refer to the
    // labels stored in species.
    std::map<std::pair<periodic_table::ElementSymbol, std::string_view>, double> spins;
    for (const auto& choice : species) {
        if (choice.spin) spins.emplace(std::pair{choice.species.element, std::string_view(choice.species.label)}, *choice.spin);
    }
    if (spins.empty()) return;
    for (auto& ion : document.ionic_positions.positions) {
        // An ion's own spin takes precedence; any other ion gets the spin of the species with its
        // element and label, if one exists.
        if (ion.spin) continue;
        if (const auto it = spins.find({ion.element, ion.label}); it != spins.end()) ion.spin = it->second;
    }
}

// Lanthanum (57) to lutetium (71) and actinium (89) to lawrencium (103), both ranges inclusive.
bool is_f_block(periodic_table::ElementSymbol element) {
    const unsigned z = periodic_table::atomic_number(element);
    return (z >= 57 && z <= 71) || (z >= 89 && z <= 103);
}

const std::vector<param::KeywordSetting>& SeedOptions::keywords_of(const Task& task) const {
    // A task missing from the map gets a reference to a function-local static empty list, so the
    // returned reference stays valid after the call.
    static const std::vector<param::KeywordSetting> none;
    const auto found = keywords.find(task.name);
    return found == keywords.end() ? none : found->second;
}

const TaskCellOptions& SeedOptions::cell_of(const Task& task) const {
    static const TaskCellOptions none;
    const auto found = cells.find(task.name);
    return found == cells.end() ? none : found->second;
}

bool writes_spins(const Task& task, const SeedOptions& options) {
    // The template is built with zero cutoff and zero spin before the settings are applied. If the
    // settings fail, this reports that spins are written; otherwise it follows spin_polarised.
    param::CastepParam param = task.param_template(0.0, 0.0);
    return !param::apply_settings(param, options.keywords_of(task)) || spin_polarised(param);
}

bool keeps_section(const SeedOptions& options, std::string_view name) {
    // The name maps to its setting row, the same row cell_extras matches against keep, so aliases
    // agree between the two checks. A name with no row is never kept.
    const param::KeywordRow* row = param::find_keyword(name);
    if (row == nullptr) return false;
    const param::KeywordRow* setting = &param::setting_row(*row);
    return std::any_of(options.cells.begin(), options.cells.end(), [setting](const auto& task) {
        const auto& keep = task.second.keep;
        return std::find(keep.begin(), keep.end(), setting) != keep.end();
    });
}

std::expected<SeedContent, support::Error> seed_content(const std::string& seed, cell::CellDocument document,
                                                        const std::vector<SpeciesChoice>& species,
                                                        std::optional<std::uint64_t> cutoff, const SeedOptions& options,
                                                        const cell::SpectralKpointPath* path,
                                                        std::span<const cell::InputSection> sections) {
    // Spins go onto this by-value copy first, so every task cell built below sees the species'
    // spins.
    apply_species_spins(document, species);
    SeedContent content;
    content.seed = seed;
    // Every task's param, then every task's cell, as seed_file_names names them.
    const std::vector<std::string> names = seed_file_names(seed, options.tasks);
    const std::size_t count = options.tasks.size();
    // Sizing to the names lets the loop put param i at slot i and cell i at slot count + i; with
    // two tasks the order is param0, param1, cell0, cell1.
    content.files.resize(names.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Task& task = *options.tasks[i];
        // The first task whose settings fail stops the whole seed, returning that error and no
        // files.
        auto param = task_param(document, cutoff, task, options);
        if (!param) return std::unexpected(std::move(param.error()));
        const std::vector<cell::CellEntries> extra = cell_extras(species, options.cell_of(task), sections);
        cell::CellDocument task_cell = build_cell_for_task(document, species, task, options.spacings, path, extra);
        // The check uses the param after the settings, so a setting of SPIN_POLARISED : false also
        // strips spins from the cell. SPIN is zeroed only when the settings did not set it and the
        // param has an electronic group.
        if (!spin_polarised(param->document)) {
            // A calculation without spin polarisation takes no spins.
            task_cell.ionic_positions.write_spins = false;
            if (!sets_spin(options.keywords_of(task)) && param->document.electronic) {
                param->document.electronic->spin = 0.0;
            }
        }
        content.files[i] = {names[i], param::to_string(param->document, param->extras)};
        content.files[count + i] = {names[count + i], cell::to_string(task_cell)};
    }
    content.links = seed_links(species);
    return content;
}

std::vector<SeedLink> seed_links(const std::vector<SpeciesChoice>& species) {
    std::vector<SeedLink> links;
    // std::less<> permits heterogeneous lookup. insert returns false for a file already linked, so
    // two species sharing one file give one link, in first-use order; only potentials of kind File
    // are linked.
    std::set<std::string, std::less<>> linked;
    for (const auto& choice : species) {
        if (choice.potential.kind != PotentialKind::File) continue;
        if (linked.insert(choice.potential.row).second) links.push_back({choice.potential.row, choice.potential.link_target});
    }
    return links;
}

}  // namespace seeding
