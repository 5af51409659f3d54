#pragma once
// A study: the structures of a working folder, checked all together before
// anything is written, then turned one by one into the content of their seed
// folders. What the writing pass needs of each structure is kept in a small
// summary; the parsed documents themselves are not kept, so memory does not
// grow with the number of structures.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "seeding/cutoffs.hpp"
#include "seeding/discovery.hpp"
#include "seeding/seed_content.hpp"
#include "support/error.hpp"

namespace seeding {

// What the writing pass needs of one structure once it has been checked.
struct StructureSummary {
    std::size_t index = 0;       // in the listing
    bool folder_exists = false;  // its seed folder is there already
};

// Called with every problem found; returns whether to go on looking.
using ProblemSink = std::function<bool(support::Error)>;

struct CheckOutcome {
    std::vector<StructureSummary> structures;  // those that were read, in name order
    std::string warnings;                      // with `keep_warnings`: the warning lines of a run
    bool clean = true;                         // no problem was found
};

class Study {
public:
    Study(std::filesystem::path root, StructureListing listing);

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }
    [[nodiscard]] const StructureListing& listing() const { return listing_; }

    // Runs every check of a run, in this order: (1) every structure file read
    // and parsed, and its species chosen, in name order; (2) the
    // pseudopotential files they use looked for, in ascending byte order of
    // their names; (3) their cutoff hints read, each file once, in the order
    // the structures first need them; (4) the seed folders, in name order,
    // each with every entry in it that stands in the way of the seed's files
    // and links (see seed_slots.hpp).
    // Each problem goes to `sink`; the checks stop as soon as it returns
    // false. `on_read`, when given, is called with the count of structure
    // files read so far.
    [[nodiscard]] CheckOutcome check(const ProblemSink& sink, const std::function<void(std::size_t)>& on_read = {},
                                     bool keep_warnings = false);

    // Reads a checked structure again and makes its seed folder's content;
    // its warning lines are appended to `warnings`.
    [[nodiscard]] std::expected<SeedContent, support::Error> seed(const StructureSummary& structure,
                                                                  std::string& warnings);

private:
    std::filesystem::path root_;
    StructureListing listing_;
    PotentialHints hints_;
};

// Checks the place where a seed folder goes, as the listing shows it (asking
// the entry itself where the listing does not say): nothing there or a real
// folder is fine, and the result tells whether the folder exists; a symbolic
// link or any other kind of entry is refused, placed at the seed folder.
[[nodiscard]] std::expected<bool, support::Error> check_seed_folder(const std::filesystem::path& root,
                                                                    const StructureListing& listing,
                                                                    const std::string& seed_name);

}  // namespace seeding
