#pragma once
// What each species of a structure is written with: its pseudopotential, its
// mass, its LCAO state count and the spin of its ions that give none. A row of
// the structure file's own species blocks wins; then, for a labelled species
// ("Fe:1"), the row of its element; then, for the pseudopotential, a library
// name given alone ("QC5"); then the study settings' [elements] table of the
// species, then of its element; then the element table.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cell/model.hpp"
#include "seeding/settings.hpp"
#include "support/error.hpp"

namespace seeding {

enum class PotentialKind : std::uint8_t {
    File,      // a pseudopotential file, linked into the seed folder
    Library,   // a built-in library name such as "C19": CASTEP generates the potential
    OnTheFly,  // a definition CASTEP generates the potential from ("2|1.4|10|12|13|20:21(qc=7)")
};

struct PotentialChoice {
    PotentialKind kind = PotentialKind::File;
    // The text of the written row: the link's name for a file, otherwise the
    // entry as the input gives it.
    std::string row;
    // For a file: the file to read, as given (relative to the working folder,
    // or absolute), and the text of the link to it in the seed folder
    // ("../Na_00PBE.usp", "../pots/Si.usp", or the absolute path).
    std::string path;
    std::string link_target;
    std::size_t line = 0;  // of the input's row; 0 for the table's file
};

struct SpeciesChoice {
    cell::SpeciesName species;
    PotentialChoice potential;
    double mass = 0.0;  // amu
    std::uint8_t lcao_states = 0;
    std::optional<double> spin;  // from the settings; nothing: the element table's
    std::optional<std::string> hubbard_u;  // from the settings: its HUBBARD_U row after the species
};

// The choices for every species of the document (elements by atomic number,
// each followed by its labels in order of first appearance). Refused, at the
// row's line: a file entry that names no file, two different files with one
// file name (they would need one link name), and a file whose name is taken
// by a seed file. The error names no file: the caller adds it.
[[nodiscard]] std::expected<std::vector<SpeciesChoice>, support::Error> choose_species(
    const cell::CellDocument& document, const std::string& seed,
    const std::map<std::string, SpeciesSettings>& settings = {});

// "Fe" or "Fe:1".
[[nodiscard]] std::string species_text(const cell::SpeciesName& species);

}  // namespace seeding
