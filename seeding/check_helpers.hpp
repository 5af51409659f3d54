#pragma once
// The parts of the checking pass that see more than one structure: the
// pseudopotential files the study needs, the hints each structure has, the
// cutoff decided for each, and the names of the seed folders.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "seeding/cutoffs.hpp"
#include "seeding/energy_cutoff.hpp"
#include "seeding/ion_choices.hpp"
#include "seeding/settings.hpp"
#include "seeding/tasks.hpp"
#include "support/error.hpp"

namespace seeding {

struct StructureSummary;

// The pseudopotential files the structures use, each with an id, the first
// structure (by index, in name order) that uses it, and the order in which
// the structures first need them.
class NeededFiles {
public:
    struct File {
        std::string path;
        std::size_t first_user = 0;
    };
    // The id of `path`, added with `user` as its first user when new.
    std::uint32_t add(const std::string& path, std::size_t user);
    [[nodiscard]] const File& file(std::uint32_t id) const { return files_[id]; }
    [[nodiscard]] std::size_t size() const { return files_.size(); }
    // Path → id, ascending byte order of the paths.
    [[nodiscard]] const std::map<std::string, std::uint32_t, std::less<>>& by_name() const { return ids_; }
    [[nodiscard]] std::vector<std::uint32_t> in_order_of_need() const;

private:
    std::vector<File> files_;
    std::map<std::string, std::uint32_t, std::less<>> ids_;
};

// Where the hints of one structure come from.
struct StructureHints {
    struct FileUse {
        std::uint32_t file = 0;  // id in NeededFiles
        std::string species;     // "Na"
    };
    std::uint32_t own_hint = 0;   // the largest on-the-fly hint, eV; 0 for none
    std::string own_species;      // the species of the largest definition hint
    std::string own_potential;    // that definition, as potential_text shows it
    std::vector<FileUse> files;   // in species order
    std::vector<std::string> without_hint;  // "C19 for Si": library names, which give no hint
    bool any_hint = false;        // some species gives a hint (a file or a definition)
};

// The hints of a structure's species; its files are added to `needed` with
// `user` as their user. `read_definitions`: on-the-fly definitions are read
// for their hint at `level` (not with a fixed energy). An error is a
// definition without a hint (placed nowhere: the caller names the file).
[[nodiscard]] std::expected<StructureHints, support::Error> gather_hints(const std::vector<SpeciesChoice>& species,
                                                                         NeededFiles& needed, std::size_t user,
                                                                         HintLevel level, bool read_definitions);

// Whether the pseudopotential file `path`, which `user` needs, is there
// (following links, as CASTEP will) and is not inside one of the `seeds`'
// folders, which the run writes.
[[nodiscard]] std::expected<void, support::Error> look_for(const std::filesystem::path& root,
                                                           const std::string& path, const std::string& user,
                                                           const std::set<std::string, std::less<>>& seeds);

// The highest cutoff the program writes, in eV: far above what any
// pseudopotential needs, so a larger one comes from a hint that is wrong.
inline constexpr std::uint64_t max_cutoff = 100000;

// Decides the cutoff of every structure, as the settings ask: a fixed energy;
// else the one cutoff of the whole study (`common`); else each structure's
// own largest hint. `file_hints` holds, by file id, the hint of every file
// that was read.
class CutoffDecider {
public:
    struct Decision {
        std::optional<std::uint64_t> energy;  // nothing: BASIS_PRECISION
        std::optional<CutoffOrigin> origin;   // nothing for a fixed energy or none
    };
    struct Shared {
        std::uint64_t energy = 0;
        CutoffOrigin origin;
        std::string note;  // "cutoff 1010 eV for 15 structures: from ..." and a line feed
    };

    CutoffDecider(const CutoffSettings& settings, const CutoffRule& rule, const NeededFiles& needed,
                  const std::vector<std::optional<std::uint32_t>>& file_hints)
        : settings_(settings), rule_(rule), needed_(needed), file_hints_(file_hints) {}

    // The cutoff of the structure `file_name`; refused when it would be above
    // max_cutoff. With `common` this only takes the structure's hints into
    // account (and gives no energy): call it for every structure, then `shared`.
    [[nodiscard]] std::expected<Decision, support::Error> decide(const std::string& file_name,
                                                                 const StructureHints& hints);
    // With `common` and some hint in the study: the one cutoff of the `count`
    // structures and what decided it; nothing otherwise. Refused when it
    // would be above max_cutoff, placed at the structure that decided it.
    [[nodiscard]] std::expected<std::optional<Shared>, support::Error> shared(std::size_t count) const;

private:
    const CutoffSettings& settings_;
    const CutoffRule& rule_;
    const NeededFiles& needed_;
    const std::vector<std::optional<std::uint32_t>>& file_hints_;
    // With `common`: the largest hint seen so far and where it comes from.
    std::uint32_t largest_ = 0;
    CutoffOrigin largest_origin_;
};

// Appends the warning of a structure whose species give no hint and which
// takes the study's one cutoff.
void append_common_without_hint(std::string& out, const std::string& file_name, const CutoffDecider::Shared& shared,
                                const std::vector<std::string>& without_hint);

// Structures whose stems clash: each one's index, with the refusal text for
// the first of its group and an empty text for the others.
[[nodiscard]] std::map<std::size_t, std::string> stem_clashes(const std::vector<StructureSummary>& structures,
                                                              const std::vector<std::string>& names);

// Refuses a seed name that is one the tool uses for itself in the working
// folder, or too long for the names of the files its folder holds.
// `tasks` are the tasks whose files the folder holds.
[[nodiscard]] std::expected<void, support::Error> check_seed_name(const std::string& file_name,
                                                                  const std::string& seed, const TaskList& tasks);

}  // namespace seeding
