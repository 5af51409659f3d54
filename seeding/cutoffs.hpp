#pragma once
// The cutoff of a structure: the largest hint over the pseudopotentials its
// species use, each pseudopotential file read once for the whole run.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "seeding/energy_cutoff.hpp"
#include "seeding/ion_choices.hpp"
#include "support/error.hpp"

namespace seeding {

// The species and pseudopotential whose hint gave a cutoff, and the structure
// they belong to (another one than the seed's own with a common cutoff).
struct CutoffOrigin {
    std::string structure;  // structure file name, "NaCl.cell"
    std::string species;    // "Cl", "Fe:1"
    std::string potential;  // "Cl_00PBE.usp", a library name or an on-the-fly definition
};

// "NaCl.cell, Cl, Cl_00PBE.usp".
[[nodiscard]] std::string origin_text(const CutoffOrigin& origin);

class PotentialHints {
public:
    PotentialHints(std::filesystem::path root, CutoffRule rule) : root_(std::move(root)), rule_(rule) {}

    [[nodiscard]] const CutoffRule& rule() const { return rule_; }

    // The hint of the pseudopotential file `path` (relative to the working
    // folder, or absolute). The file is read the first time only; its hint or
    // its error is remembered. An error carries the file as its place.
    [[nodiscard]] const std::expected<std::uint32_t, support::Error>& file_hint(const std::string& path);

private:
    std::filesystem::path root_;
    CutoffRule rule_;
    std::map<std::string, std::expected<std::uint32_t, support::Error>, std::less<>> hints_;
};

struct StructureCutoff {
    // The largest hint over the species that give one; nothing when none does.
    std::optional<std::uint32_t> hint;
    // "C19 for Si": the species whose pseudopotential gives no hint (a library name).
    std::vector<std::string> without_hint;
};

// The largest hint over `species`. Errors: a file's (placed at the file) or an
// on-the-fly definition's (without a place).
[[nodiscard]] std::expected<StructureCutoff, support::Error> structure_hint(const std::vector<SpeciesChoice>& species,
                                                                           PotentialHints& hints);

}  // namespace seeding
