#pragma once
// A study: the structures of a working folder, checked all together before
// anything is written, then turned one by one into the content of their seed
// folders.
//
// Both passes go through one function per structure, `prepare`: read the
// file, check the structure, choose its species. The checking pass keeps of
// each structure only a small summary (the fingerprint of the file's bytes,
// the cutoff decided for it, its band-structure path when a task needs one),
// so memory does not grow with the size of the structures; the writing pass
// prepares the structure again and refuses a file whose bytes are no longer
// the ones checked, so what is written is always what was checked.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cell/reader/structure_read.hpp"
#include "seeding/cutoffs.hpp"
#include "seeding/discovery.hpp"
#include "seeding/ion_choices.hpp"
#include "seeding/seed_content.hpp"
#include "seeding/seed_slots.hpp"
#include "seeding/settings.hpp"
#include "seeding/structures.hpp"
#include "support/error.hpp"

namespace seeding {

// What the writing pass needs of one structure once it has been checked.
struct StructureSummary {
    std::size_t index = 0;  // in the listing
    // Its seed folder as the checks found it; nothing when there was none.
    std::optional<SeedFolderState> folder;
    Fingerprint fingerprint{};   // of the file's bytes as checked
    // The cutoff in eV; nothing: the params ask for BASIS_PRECISION.
    std::optional<std::uint64_t> cutoff;
    // What decided the cutoff; nothing for a fixed energy or none.
    std::optional<CutoffOrigin> cutoff_origin;
    // For the jobs' manifest: the atoms, the sum of the written spins, and
    // the SHA-256 of the file's bytes (taken only with [run] settings).
    std::size_t atoms = 0;
    double total_spin = 0;
    std::string sha256;
    // The band-structure path, found once by the checks when a task writes
    // one, so that the writing pass does not search the symmetry again.
    std::optional<cell::SpectralKpointPath> band_path;
};

// One structure read, checked and with its species chosen.
struct PreparedStructure {
    cell::StructureRead read;
    std::vector<SpeciesChoice> species;
    Fingerprint fingerprint{};
    std::string sha256;  // with [run] settings only
};

// The jobs/ folder a run writes, with [run] settings.
struct JobsPlan {
    SeedContent content;
    std::optional<SeedFolderState> folder;  // as the checks found it; nothing when there was none
};

// Called with every problem found; returns whether to go on looking.
using ProblemSink = std::function<bool(support::Error)>;

struct CheckOutcome {
    std::vector<StructureSummary> structures;  // those that were read, in name order
    std::string warnings;                      // the warning lines of the run, in order
    std::string notes;                         // what decided a cutoff shared by many structures
    std::optional<JobsPlan> jobs;              // with [run] settings, once every structure passed
    bool clean = true;                         // no problem was found
};

// What the user asks of the run beyond the settings.
enum class EditedFiles : std::uint8_t {
    Refuse,     // a seed file changed by hand stops the run
    Overwrite,  // it is overwritten, with a warning
};

class Study {
public:
    Study(std::filesystem::path root, StructureListing listing, Settings settings = {},
          EditedFiles edited = EditedFiles::Refuse);

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }
    [[nodiscard]] const StructureListing& listing() const { return listing_; }

    // Reads the structure file of the listing's entry `index`, checks the
    // structure (its lattice, positions and spins, atoms too close) and
    // chooses its species. Errors are placed at the file.
    [[nodiscard]] std::expected<PreparedStructure, support::Error> prepare(std::size_t index) const;

    // Runs every check of a run, in this order: (1) every structure prepared,
    // in name order, with its band-structure path when a task writes one (a
    // structure without one is refused; a supercell of its primitive cell
    // gets a warning); (2) the pseudopotential files they use looked for, in
    // ascending byte order of their names; (3) their cutoff hints read, each
    // file once, in the order the structures first need them, and the cutoff
    // of every structure decided; (4) the seed folders, in name order, each
    // with every entry in it that stands in the way of the seed's files and
    // links (see seed_slots.hpp); (5) with [run] settings, the jobs/ folder
    // (jobs_folder.hpp) and what in it stands in the way.
    // Each problem goes to `sink`; the checks stop as soon as it returns
    // false. `on_read`, when given, is called with the count of structure
    // files read so far.
    [[nodiscard]] CheckOutcome check(const ProblemSink& sink, const std::function<void(std::size_t)>& on_read = {});

    // Prepares a checked structure again and makes its seed folder's content.
    // A file whose bytes differ from the ones checked is refused.
    [[nodiscard]] std::expected<SeedContent, support::Error> seed(const StructureSummary& structure) const;

private:
    // The names of the files of a seed folder, in writing order.
    [[nodiscard]] std::vector<std::string> file_names(const std::string& seed) const;
    // (5) of `check`: the jobs/ folder of the checked structures, planned
    // when they passed every check.
    void check_jobs(CheckOutcome& outcome, const std::function<bool(support::Error)>& problem) const;
    // The refusals of the files of `folder` changed by hand that differ from
    // `content`, what the run would write there (warnings instead with
    // EditedFiles::Overwrite).
    [[nodiscard]] std::vector<support::Error> edited_files(SeedFolderState& folder, const SeedContent& content,
                                                           std::string& warnings) const;

    // The refusals of the seed files of `structure`'s existing folder that
    // were changed by hand and differ from what the run would write; a file
    // that holds what the run would write is not one. With
    // EditedFiles::Overwrite an edited file gets a warning instead.
    [[nodiscard]] std::vector<support::Error> check_edits(StructureSummary& structure, std::string& warnings) const;

    // The band-structure path of a prepared structure, as the path task
    // writes its cell, and its warning (empty: none); the error names the file.
    [[nodiscard]] std::expected<std::pair<cell::SpectralKpointPath, std::string>, support::Error> find_band_path(
        std::size_t index, cell::CellDocument& document, bool with_spins) const;

    std::filesystem::path root_;
    StructureListing listing_;
    Settings settings_;
    SeedOptions options_;
    double symprec_;  // Å, the tolerance of the symmetry search for the path
    PotentialHints hints_;
    EditedFiles edited_;
};

// Checks the place where a seed folder goes, as the listing shows it (asking
// the entry itself where the listing does not say): nothing there or a real
// folder is fine, and the result tells whether the folder exists; a symbolic
// link or any other kind of entry is refused, placed at the seed folder.
[[nodiscard]] std::expected<bool, support::Error> check_seed_folder(const std::filesystem::path& root,
                                                                    const StructureListing& listing,
                                                                    const std::string& seed_name);

}  // namespace seeding
