#pragma once
// The structures of a working folder and the checks made on all of them
// before anything is written: every structure file read and parsed, every
// needed pseudopotential file found, every cutoff hint read, every seed folder
// looked at. What the writing pass needs of each structure is kept in a small
// summary; the parsed documents themselves are not kept.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cell/model.hpp"
#include "seeding/configurator.hpp"
#include "seeding/errors.hpp"
#include "seeding/file_system.hpp"

namespace seeding {

// The structure files of a folder, the names that look like one but are
// skipped because they are not valid UTF-8, and what else the folder holds
// that the run needs to know.
struct StructureListing {
    std::vector<std::string> names;          // ascending byte order
    std::vector<fs::ListedKind> kinds;       // per name, as the listing gives it
    std::vector<std::string> skipped;        // ascending byte order
    std::vector<fs::ListedEntry> others;     // every other entry, ascending by name
    std::vector<std::string> temporary_folders;  // left by runs that were writing

    // What the listing says of the entry `name`; nothing when there is none.
    [[nodiscard]] std::optional<fs::ListedKind> kind_of(std::string_view name) const;
};

// Lists the "*.cell", "*.cif", "*.res", "*.vasp" and "*.poscar" entries of
// `root` (any kind of entry, hidden names included); the listing may be empty. GlobError when the folder cannot be
// listed; InvalidPattern when the folder's path is not UTF-8.
[[nodiscard]] std::expected<StructureListing, SeedingErrors> list_structure_files(const std::filesystem::path& root);

// "warning: NAME: file name is not valid UTF-8; skipped", with every byte that
// is not part of a UTF-8 character written as \xHH.
[[nodiscard]] std::string skipped_name_warning(std::string_view name);

// The seed name of a structure file: its name without the last extension.
[[nodiscard]] std::string seed_name_of(std::string_view file_name);

// Reads and parses one structure file of the working folder. Errors carry the
// file (and the line the reader rejected) as their place.
struct ParsedStructure {
    cell::CellDocument document;
    std::vector<std::string> not_carried_over;  // sections the reader read past
};
// `known_regular`: the listing showed a regular file.
[[nodiscard]] std::expected<ParsedStructure, SeedingErrors> read_structure(const std::filesystem::path& root,
                                                                           const std::string& file_name,
                                                                           bool known_regular = false);

// Appends "warning: FILE: not carried over: A, B" and a line break, unless
// `names` is empty.
void append_not_carried_over(std::string& out, const std::string& file_name, const std::vector<std::string>& names);

// What the writing pass needs of one structure once it has been checked.
struct StructureSummary {
    std::size_t index = 0;       // in the listing
    bool folder_exists = false;  // its seed folder is there already
};

// Called with every problem found; returns whether to go on looking.
using ProblemSink = std::function<bool(SeedingErrors)>;

// Runs every check of a run over the listed structures, in the run's order:
// (1) every structure file read and parsed, in name order; (2) the needed
// pseudopotential files looked for, in ascending byte order of their names;
// (3) the cutoffs, seeds in name order and each seed's elements by atomic
// number (each file read once, through the configurator); (4) the seed
// folders, in name order. Each problem goes to `sink`; the checks stop as soon
// as it returns false. `on_read`, when given, is called with the count of
// structure files read so far. Returns the summaries of the structures that
// parsed, whether no problem was found, and (with `keep_warnings`) the
// warning lines for what the structures do not carry over.
struct CheckOutcome {
    std::vector<StructureSummary> structures;
    std::string warnings;
    bool clean = true;
};
[[nodiscard]] CheckOutcome check_structures(const std::filesystem::path& root, const StructureListing& listing,
                                            const Configurator& configurator, const ProblemSink& sink,
                                            const std::function<void(std::size_t)>& on_read = {},
                                            bool keep_warnings = false);

// The largest FINE+10% cutoff over the table pseudopotential files of the
// document's elements, read through the configurator; an error carries the
// pseudopotential file (or, for a structure without ions, `file_name`) as its
// place.
[[nodiscard]] std::expected<double, SeedingErrors> structure_cutoff(const Configurator& configurator,
                                                                    const cell::CellDocument& document,
                                                                    const std::string& file_name);

// Checks the place where a seed folder goes, as the listing shows it (asking
// the entry itself where the listing does not say): nothing there or a real
// folder is fine, and the result tells whether the folder exists; a symbolic
// link, any other kind of entry, or a seed name that does not name a folder
// of its own is a CreateSeedDir error placed at the seed folder.
[[nodiscard]] std::expected<bool, SeedingErrors> check_seed_folder(const std::filesystem::path& root,
                                                                   const StructureListing& listing,
                                                                   const std::string& seed_name);

}  // namespace seeding
