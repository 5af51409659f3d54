/*
 * Runs the checks of the seeding pass that span several structures. gather_hints is called per
 * structure and registers each pseudopotential file it names in a shared NeededFiles, whose ids
 * then index the file hints that a CutoffDecider reads, while look_for checks each such file on
 * disk. CutoffDecider::decide is called for every structure; when the settings ask for one common
 * cutoff it only records the largest hint, so shared must be called after all of them to get the
 * energy. stem_clashes, check_seed_folder and check_seed_name refuse seed folder names that would
 * collide with each other, with non-folders or with the tool's own names, or that would be too
 * long.
 */
#include "seeding/check_helpers.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

#include "seeding/jobs_folder.hpp"
#include "seeding/seed_slots.hpp"
#include "seeding/study.hpp"
#include "seeding/warnings.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"

namespace seeding {

std::uint32_t NeededFiles::add(const std::string& path, std::size_t user) {
    // The candidate id is the current count, so a new path gets the next index of files_. A path
    // already present keeps its id and its first user, and the emplace leaves the map unchanged.
    const auto [it, added] = ids_.emplace(path, static_cast<std::uint32_t>(files_.size()));
    if (added) files_.push_back({path, user});
    return it->second;
}

std::vector<std::uint32_t> NeededFiles::in_order_of_need() const {
    // Ids are given in the order files are first needed.
    std::vector<std::uint32_t> order(files_.size());
    // So the order is simply 0 to size - 1; three files give {0, 1, 2}.
    std::iota(order.begin(), order.end(), 0U);
    return order;
}

namespace {

// Gives text such as "cutoff 500 eV"; the refusal, the shared note and the warning all use it, so
// they read alike.
std::string decided_text_of(std::uint64_t energy) {
    std::string text = "cutoff ";
    support::append_unsigned(text, energy);
    text += " eV";
    return text;
}

// The refusal of a cutoff above max_cutoff.
// "Cl, Cl_00PBE.usp": the species and potential of a hint.
std::string hint_text(const CutoffOrigin& origin) { return origin.species + ", " + origin.potential; }

support::Error too_high(std::uint64_t energy, const CutoffOrigin& origin) {
    support::Error error;
    error.file = origin.structure;
    // Placed at the structure that gave the hint, for example "cutoff 120000 eV from the hint of
    // Cl, Cl_00PBE.usp is above 100000 eV, ...".
    error.what = decided_text_of(energy) + " from the hint of " + hint_text(origin) + " is above ";
    support::append_unsigned(error.what, max_cutoff);
    error.what += " eV, more than any calculation needs; check the hint";
    return error;
}

// "on-the-fly \"2|1.4|...\"" or the file's path, as written.
std::string potential_text(const PotentialChoice& potential) {
    // A file choice shows its path as written; any other kind shows as "on-the-fly" followed by
    // its quoted row.
    if (potential.kind == PotentialKind::File) return potential.path;
    std::string text = "on-the-fly ";
    support::append_quoted(text, potential.row);
    return text;
}


}  // namespace

std::expected<StructureHints, support::Error> gather_hints(const std::vector<SpeciesChoice>& species,
                                                           NeededFiles& needed, std::size_t user, HintLevel level,
                                                           bool read_definitions) {
    StructureHints hints;
    // Sorts each species by the kind of its potential. A library name only adds to without_hint,
    // and a file is registered in `needed` so that its hint can be looked up later by id. An
    // on-the-fly definition falls out of the switch and has its hint read here.
    for (const auto& choice : species) {
        switch (choice.potential.kind) {
            case PotentialKind::Library:
                hints.without_hint.push_back(choice.potential.row + " for " + species_text(choice.species));
                // `continue` inside the switch moves to the next species, so only the OnTheFly
                // case reaches the code after the switch.
                continue;
            case PotentialKind::File:
                hints.any_hint = true;
                hints.files.push_back({needed.add(choice.potential.path, user), species_text(choice.species)});
                continue;
            case PotentialKind::OnTheFly: break;
        }
        hints.any_hint = true;
        // Without reading definitions the structure still counts as having a hint, but own_hint
        // stays 0.
        if (!read_definitions) continue;
        auto hint = on_the_fly_hint(choice.potential.row, level);
        if (!hint) {
            support::Error error;
            error.what = std::move(hint.error());
            // The error carries no file; the caller names the structure.
            return std::unexpected(std::move(error));
        }
        // Strictly greater, so when hints are equal the first species in order keeps the origin.
        if (*hint > hints.own_hint) {
            hints.own_hint = *hint;
            hints.own_species = species_text(choice.species);
            hints.own_potential = potential_text(choice.potential);
        }
    }
    return hints;
}

std::expected<void, support::Error> look_for(const std::filesystem::path& root, const std::string& path,
                                             const std::string& user,
                                             const std::set<std::string, std::less<>>& seeds) {
    const std::filesystem::path file(path);
    // The part of the path inside the working folder, if it is there.
    std::filesystem::path inside = file.lexically_normal();
    // An absolute path is made relative to the normalised root, so /work/NaCl/Na.usp with root
    // /work gives NaCl/Na.usp; a path outside the root starts with "..".
    if (inside.is_absolute()) inside = inside.lexically_relative(root.lexically_normal());
    if (!inside.empty() && inside.begin() != inside.end()) {
        const std::string first = inside.begin()->string();
        // Refused only when the first part names a seed and something follows it. With seed NaCl,
        // "NaCl/Na.usp" is refused while a file named just "NaCl" is not.
        if (first != ".." && std::next(inside.begin()) != inside.end() && seeds.contains(first)) {
            support::Error error;
            error.file = path;
            error.what = "this pseudopotential file (needed by " + user + ") is in the seed folder \"" + first +
                         "\", which this run writes; keep it in the working folder and name it from there";
            return std::unexpected(std::move(error));
        }
    }
    struct stat st {};
    // stat follows symbolic links, and a relative path is resolved against root rather than the
    // process's current folder.
    if (::stat((file.is_absolute() ? file : root / file).c_str(), &st) == 0) return {};
    // errno is saved at once, because building the error below can change it.
    const int code = errno;
    support::Error error;
    if (code == ENOENT || code == ENOTDIR) {
        // Only a relative path that stays under root is reported as missing from the working
        // folder; an absolute path gets the plain text even when it lies under root.
        const bool in_working_folder = !file.is_absolute() && !inside.empty() && inside.begin()->string() != "..";
        error.what = in_working_folder ? "no such file in the working folder" : "no such file";
    } else {
        error = support::Error::from_os(code, "cannot look for the file");
    }
    error.what += " (needed by " + user + ")";
    error.file = path;
    return std::unexpected(std::move(error));
}

std::expected<CutoffDecider::Decision, support::Error> CutoffDecider::decide(const std::string& file_name,
                                                                             const StructureHints& hints) {
    // A fixed energy wins over any hint and carries no origin.
    if (settings_.energy > 0) return Decision{settings_.energy, {}};
    // The structure's largest hint and where it comes from.
    std::uint32_t hint = hints.own_hint;
    CutoffOrigin origin{file_name, hints.own_species, hints.own_potential};
    // Hints of files that were not read are empty and skipped. Strict > makes the own definition
    // hint win ties, then the earlier file. With an own hint of 500 and file hints of 700 and 700,
    // the first 700 file sets the origin.
    for (const auto& use : hints.files) {
        const auto& file_hint = file_hints_[use.file];
        if (file_hint && *file_hint > hint) {
            hint = *file_hint;
            origin.species = use.species;
            origin.potential = needed_.file(use.file).path;
        }
    }
    if (hint == 0) return Decision{};
    // In common mode only the study's largest hint is kept, and only shared turns it into an
    // energy, so the per-structure decisions carry none.
    if (settings_.common) {
        if (hint > largest_) {
            largest_ = hint;
            largest_origin_ = std::move(origin);
        }
        return Decision{};
    }
    const std::uint64_t energy = cutoff_from_hint(hint, rule_);
    if (energy > max_cutoff) return std::unexpected(too_high(energy, origin));
    return Decision{energy, std::move(origin)};
}

std::expected<std::optional<CutoffDecider::Shared>, support::Error> CutoffDecider::shared(std::size_t count) const {
    // Nothing when the cutoff is not common, a fixed energy is set, or no structure had a hint.
    if (!settings_.common || settings_.energy > 0 || largest_ == 0) return std::nullopt;
    Shared one;
    one.energy = cutoff_from_hint(largest_, rule_);
    // The limit is checked once for the study, and the refusal is placed at the structure with the
    // largest hint.
    if (one.energy > max_cutoff) return std::unexpected(too_high(one.energy, largest_origin_));
    one.origin = largest_origin_;
    one.note = decided_text_of(one.energy) + " for ";
    support::append_unsigned(one.note, count);
    // A count of 1 gives "cutoff ... for 1 structure: from ...".
    one.note += count == 1 ? " structure: from " : " structures: from ";
    one.note += origin_text(one.origin);
    one.note += '\n';
    return one;
}

void append_common_without_hint(std::string& out, const std::string& file_name, const CutoffDecider::Shared& shared,
                                const std::vector<std::string>& without_hint) {
    std::string text = decided_text_of(shared.energy) + ", the study's one cutoff, though ";
    // Names are joined by commas; with two or more names, the verb below becomes "give".
    for (std::size_t i = 0; i < without_hint.size(); ++i) {
        if (i != 0) text += ", ";
        text += without_hint[i];
    }
    text += without_hint.size() == 1 ? " gives no hint" : " give no hint";
    append_warning(out, file_name, text);
}

std::map<std::size_t, std::string> stem_clashes(const std::vector<StructureSummary>& structures,
                                                const std::vector<std::string>& names) {
    // Pairs each stem with its structure index and sorts the pairs, so equal stems sit together in
    // index order and the first of a group has the lowest index.
    std::vector<std::pair<std::string, std::size_t>> stems;
    stems.reserve(structures.size());
    for (const auto& structure : structures) stems.emplace_back(seed_name_of(names[structure.index]), structure.index);
    std::sort(stems.begin(), stems.end());
    std::map<std::size_t, std::string> clashes;
    for (std::size_t k = 0; k < stems.size();) {
        std::size_t end = k + 1;
        while (end < stems.size() && stems[end].first == stems[k].first) ++end;
        if (end - k > 1) {
            // Reported at the first file of the group, naming the others.
            std::string text;
            for (std::size_t m = k + 1; m < end; ++m) {
                // The separators give "b, c and d" for three others and just "b" for one.
                if (m != k + 1) text += m + 1 == end ? " and " : ", ";
                text += names[stems[m].second];
                // operator[] inserts an empty text for each other member, so every clashing index
                // becomes a key while only the first gets the message.
                clashes[stems[m].second];
            }
            clashes[stems[k].second] = "has the stem of " + text + " too, so they would share the seed folder \"" +
                                       stems[k].first + "\"; rename all but one of them";
        }
        k = end;
    }
    return clashes;
}

std::expected<bool, support::Error> check_seed_folder(const std::filesystem::path& root,
                                                      const StructureListing& listing, const std::string& seed_name) {
    // Returns true for an existing folder and false when nothing has the name; a symbolic link or
    // any other kind of entry is refused.
    const auto refuse = [&seed_name](std::string what) {
        support::Error error;
        error.file = seed_name;
        error.what = std::move(what);
        return std::unexpected(std::move(error));
    };
    std::optional<fs::ListedKind> kind = listing.kind_of(seed_name);
    if (kind == fs::ListedKind::Unknown) {
        // When the listing cannot tell the kind, lstat looks without following links, so a link to
        // a folder is still seen as a link. A missing entry counts as absent.
        struct stat st {};
        if (::lstat((root / seed_name).c_str(), &st) != 0) {
            if (errno != ENOENT) return std::unexpected(support::Error::from_os(errno, "cannot look at the seed folder").in_file(seed_name));
            kind.reset();
        } else {
            kind = S_ISLNK(st.st_mode)   ? fs::ListedKind::SymbolicLink
                   : S_ISDIR(st.st_mode) ? fs::ListedKind::Folder
                                         : fs::ListedKind::Other;
        }
    }
    // kind is empty when the listing has no entry or when lstat found none.
    if (!kind) return false;
    if (*kind == fs::ListedKind::Folder) return true;
    if (*kind == fs::ListedKind::SymbolicLink) {
        return refuse("the seed folder is a symbolic link; move it away, or rename the structure file");
    }
    return refuse("the seed folder's name is taken by something that is not a folder; move it away");
}

std::expected<void, support::Error> check_seed_name(const std::string& file_name, const std::string& seed,
                                                    const TaskList& tasks) {
    support::Error error;
    error.file = file_name;
    // Both names are entries the tool places in the working folder itself, so a seed folder with
    // either name would clash.
    if (seed == settings_file_name) {
        error.what = "its seed folder would take the name of the settings file; rename the structure file";
        return std::unexpected(std::move(error));
    }
    if (seed == jobs_folder_name) {
        error.what = "its seed folder would take the name jobs, where a [run] table puts the job scripts; rename "
                     "the structure file";
        return std::unexpected(std::move(error));
    }
    // A file name may have at most 255 bytes; the longest of the seed
    // folder's files is the seed name with the longest suffix.
    constexpr std::size_t NAME_MAX_BYTES = 255;
    // The longest name among the seed folder's files decides: a 250-byte seed with a 6-byte suffix
    // gives 256 bytes and is refused.
    const auto files = seed_file_names(seed, tasks);
    const auto longest = std::max_element(files.begin(), files.end(),
                                          [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    if (longest->size() > NAME_MAX_BYTES) {
        error.what = "the seed name is ";
        support::append_unsigned(error.what, seed.size());
        // The suffix is the longest name without its first seed.size() bytes.
        error.what += " bytes long, so its file " + longest->substr(seed.size()) + " would have a name of ";
        support::append_unsigned(error.what, longest->size());
        error.what += " bytes, more than the 255 a file name may have; rename the structure file";
        return std::unexpected(std::move(error));
    }
    return {};
}

}  // namespace seeding
