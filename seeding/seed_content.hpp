#pragma once
// What one seed folder holds: the cell and the param of each of the study's
// tasks (seeding/tasks.hpp) and a link to every pseudopotential file its
// species use.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cell/model.hpp"
#include "param/enums.hpp"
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

    // The keywords of `task`.
    [[nodiscard]] const std::vector<param::KeywordSetting>& keywords_of(const Task& task) const;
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
// task along a path writes. An error is a keyword the settings could not set.
[[nodiscard]] std::expected<SeedContent, support::Error> seed_content(
    const std::string& seed, cell::CellDocument document, const std::vector<SpeciesChoice>& species,
    std::optional<std::uint64_t> cutoff, const SeedOptions& options = {},
    const cell::SpectralKpointPath* path = nullptr);

// Whether `task`'s cell is written with spins: whether its param, with the
// settings' keywords for it, is spin-polarised.
[[nodiscard]] bool writes_spins(const Task& task, const SeedOptions& options);

// Whether an element counts as f-block (La to Lu, Ac to Lr): a structure
// holding one is run with ensemble DFT.
[[nodiscard]] bool is_f_block(periodic_table::ElementSymbol element);

}  // namespace seeding
