#pragma once
// What one seed folder holds: the two task cells, the two task params and a
// link to every pseudopotential file its species use.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cell/model.hpp"
#include "seeding/species.hpp"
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

// The seed folder of `document`, with `species` as chosen for it and the
// cutoff in eV (nothing: CASTEP takes it from the potentials it generates,
// and the params ask for BASIS_PRECISION : FINE instead).
[[nodiscard]] SeedContent seed_content(const std::string& seed, const cell::CellDocument& document,
                                       const std::vector<SpeciesChoice>& species,
                                       std::optional<std::uint64_t> cutoff);

// Whether an element counts as f-block (La to Lu, Ac to Lr): a structure
// holding one is run with ensemble DFT.
[[nodiscard]] bool is_f_block(periodic_table::ElementSymbol element);

}  // namespace seeding
