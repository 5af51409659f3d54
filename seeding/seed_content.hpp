#pragma once
// What one seed folder holds: the cell and the param of each of the study's
// tasks (seeding/tasks.hpp) and a link to every pseudopotential file its
// species use.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cell/model.hpp"
#include "cell/reader/structure_read.hpp"
#include "param/enums.hpp"
#include "param/keyword_table.hpp"
#include "param/set_keyword.hpp"
#include "seeding/ion_choices.hpp"
#include "seeding/task_cell.hpp"
#include "seeding/tasks.hpp"
#include "support/error.hpp"

namespace seeding {

// A symbolic link of a seed folder and its exact text, such as
// {"Na_00PBE.usp", "../Na_00PBE.usp"}.
struct SeedLink {
    std::string name;
    std::string target;
};

// The files and links of one seed folder.
struct SeedContent {
    std::string seed;                                        // the folder's name
    std::vector<std::pair<std::string, std::string>> files;  // name and text, in writing order
    std::vector<SeedLink> links;
};

// The links of a seed folder for the pseudopotential files its species use,
// one per file, in species order.
[[nodiscard]] std::vector<SeedLink> seed_links(const std::vector<SpeciesChoice>& species);

// What the settings add to one task's cell: the entries of [cell], then of
// the task's own table, a later entry of a setting replacing an earlier one;
// and the settings (param::setting_row) whose sections the structure files'
// own text gives, unchanged.
struct TaskCellOptions {
    std::vector<cell::CellEntries> entries;
    std::vector<const param::KeywordRow*> keep;
};

// What the study's settings make of every seed beyond its structure.
struct SeedOptions {
    KpointSpacings spacings;
    // BASIS_PRECISION of a structure whose pseudopotentials give no hint.
    param::BasisPrecision precision = param::BasisPrecision::Fine;
    // The tasks written, in run order.
    TaskList tasks = active_tasks();
    // The .param keywords the settings set for each task, by the task's name:
    // [param], then the task's own table (param/settings_keywords.hpp says how
    // they reach the written param). A task without an entry gets none.
    std::map<std::string_view, std::vector<param::KeywordSetting>, std::less<>> keywords;
    // What the settings add to each task's cell, by the task's name; a task
    // without an entry gets nothing.
    std::map<std::string_view, TaskCellOptions, std::less<>> cells;

    // The keywords of `task`.
    [[nodiscard]] const std::vector<param::KeywordSetting>& keywords_of(const Task& task) const;
    // What the settings add to the cell of `task`.
    [[nodiscard]] const TaskCellOptions& cell_of(const Task& task) const;
};

// Gives every ion without a spin of its own its species' spin from the
// settings, where they give one.
void apply_species_spins(cell::CellDocument& document, const std::vector<SpeciesChoice>& species);

// The seed folder of `document`, with `species` as chosen for it and the
// cutoff in eV (nothing: CASTEP takes it from the potentials it generates,
// and the params ask for BASIS_PRECISION instead). An ion without a spin of
// its own gets its species' spin from the settings, if any. A task whose
// param ends up with SPIN_POLARISED : false gets no spins in its cell and
// SPIN : 0, unless the settings set SPIN. A spectral task writes the
// keywords of its band-structure group under the names CASTEP now reads
// (SPECTRAL_XC_FUNCTIONAL), unless the settings name one themselves. `path`
// is the structure's band-structure path (Study::check finds it), which the
// task along a path writes. The cells get the settings' [cell] entries, a
// HUBBARD_U block when the species' settings give U values, and each of the
// structure's `sections` that the options keep. An error is a keyword the
// settings could not set.
[[nodiscard]] std::expected<SeedContent, support::Error> seed_content(
    const std::string& seed, cell::CellDocument document, const std::vector<SpeciesChoice>& species,
    std::optional<std::uint64_t> cutoff, const SeedOptions& options = {},
    const cell::SpectralKpointPath* path = nullptr, std::span<const cell::InputSection> sections = {});

// Whether `task`'s cell is written with spins: whether its param, with the
// settings' keywords for it, is spin-polarised.
[[nodiscard]] bool writes_spins(const Task& task, const SeedOptions& options);

// Whether the options keep a section of that name for any task.
[[nodiscard]] bool keeps_section(const SeedOptions& options, std::string_view name);

// Whether an element counts as f-block (La to Lu, Ac to Lr): a structure
// holding one is run with ensemble DFT.
[[nodiscard]] bool is_f_block(periodic_table::ElementSymbol element);

}  // namespace seeding
