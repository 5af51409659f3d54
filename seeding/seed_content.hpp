#pragma once
// What one seed folder holds: the two task cells, the two task params and a
// link to every pseudopotential file its species use.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cell/model.hpp"
#include "cell/reader/structure_read.hpp"
#include "param/keyword_table.hpp"
#include "param/enums.hpp"
#include "param/set_keyword.hpp"
#include "seeding/task_cell.hpp"
#include "seeding/ion_choices.hpp"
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
    // The .param keywords the settings set: [param], then the task's own table
    // (param/settings_keywords.hpp says how they reach the written param).
    std::vector<param::KeywordSetting> geometry_keywords;
    std::vector<param::KeywordSetting> dos_keywords;
    // What the settings add to each task's cell ([cell], then the task's own
    // table, a later entry of a setting replacing an earlier one), and the
    // settings (param::setting_row) whose sections the structure files' own
    // text gives, unchanged.
    std::vector<cell::CellEntries> geometry_cell;
    std::vector<cell::CellEntries> dos_cell;
    std::vector<const param::KeywordRow*> geometry_keep;
    std::vector<const param::KeywordRow*> dos_keep;
};

// Gives every ion without a spin of its own its species' spin from the
// settings, where they give one.
void apply_species_spins(cell::CellDocument& document, const std::vector<SpeciesChoice>& species);

// The seed folder of `document`, with `species` as chosen for it and the
// cutoff in eV (nothing: CASTEP takes it from the potentials it generates,
// and the params ask for BASIS_PRECISION instead). An ion without a spin of
// its own gets its species' spin from the settings, if any. A task whose
// param ends up with SPIN_POLARISED : false gets no spins in its cell and
// SPIN : 0, unless the settings set SPIN. The cells get the settings' [cell]
// entries, a HUBBARD_U block when the species' settings give U values, and
// each of the structure's `sections` that the options keep. An error is a
// keyword the settings could not set.
[[nodiscard]] std::expected<SeedContent, support::Error> seed_content(
    const std::string& seed, cell::CellDocument document, const std::vector<SpeciesChoice>& species,
    std::optional<std::uint64_t> cutoff, const SeedOptions& options = {},
    std::span<const cell::InputSection> sections = {});

// Whether the options keep a section of that name for either task.
[[nodiscard]] bool keeps_section(const SeedOptions& options, std::string_view name);

// Whether an element counts as f-block (La to Lu, Ac to Lr): a structure
// holding one is run with ensemble DFT.
[[nodiscard]] bool is_f_block(periodic_table::ElementSymbol element);

}  // namespace seeding
