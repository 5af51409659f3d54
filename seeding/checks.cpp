// The checking pass of a study: everything a run could fail on is found
// before the first write.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "cell/close_atoms.hpp"
#include "seeding/seed_slots.hpp"
#include "seeding/structures.hpp"
#include "seeding/study.hpp"
#include "seeding/warnings.hpp"

namespace seeding {

namespace {

// The pseudopotential files the structures use, each with the first
// structure (by index, in name order) that uses it, and the order in which
// the structures first need them.
class NeededFiles {
public:
    void add(std::size_t index, const std::vector<SpeciesChoice>& species) {
        for (const auto& choice : species) {
            if (choice.potential.kind != PotentialKind::File) continue;
            if (first_user_.emplace(choice.potential.path, index).second) order_.push_back(choice.potential.path);
        }
    }
    // Path → index of the first structure that uses it, ascending byte order.
    [[nodiscard]] const std::map<std::string, std::size_t>& by_name() const { return first_user_; }
    [[nodiscard]] const std::vector<std::string>& in_order_of_need() const { return order_; }

private:
    std::map<std::string, std::size_t> first_user_;
    std::vector<std::string> order_;
};

// Whether a needed file is there (following links, as CASTEP will).
std::optional<support::Error> look_for(const std::filesystem::path& root, const std::string& path,
                                       const std::string& user) {
    const std::filesystem::path file(path);
    struct stat st {};
    if (::stat((file.is_absolute() ? file : root / file).c_str(), &st) == 0) return std::nullopt;
    support::Error error;
    error.file = path + " (needed by " + user + ")";
    if (errno == ENOENT || errno == ENOTDIR) {
        error.what = file.is_absolute() ? "no such file" : "no such file in the working folder";
    } else {
        error = support::Error::from_os(errno, "cannot look for the file");
        error.file = path + " (needed by " + user + ")";
    }
    return error;
}

}  // namespace

std::expected<bool, support::Error> check_seed_folder(const std::filesystem::path& root,
                                                      const StructureListing& listing, const std::string& seed_name) {
    const auto refuse = [&seed_name](std::string what) {
        support::Error error;
        error.file = seed_name;
        error.what = std::move(what);
        return std::unexpected(std::move(error));
    };
    std::optional<fs::ListedKind> kind = listing.kind_of(seed_name);
    if (kind == fs::ListedKind::Unknown) {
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
    if (!kind) return false;
    if (*kind == fs::ListedKind::Folder) return true;
    if (*kind == fs::ListedKind::SymbolicLink) {
        return refuse("the seed folder is a symbolic link; move it away, or rename the structure file");
    }
    return refuse("the seed folder's name is taken by something that is not a folder; move it away");
}

CheckOutcome Study::check(const ProblemSink& sink, const std::function<void(std::size_t)>& on_read,
                          bool keep_warnings) {
    CheckOutcome outcome;
    const auto problem = [&](support::Error error) {
        outcome.clean = false;
        return sink(std::move(error));
    };
    const auto& names = listing_.names;

    // (1) Every structure read and parsed and its species chosen. What the
    // later checks need of it (the files it uses) is taken while it is at
    // hand; the document itself is not kept.
    NeededFiles needed;
    std::vector<std::pair<std::size_t, support::Error>> slot_problems;
    std::optional<std::uint32_t> largest_hint;  // over the whole study
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto read = read_structure(root_, names[i], listing_.kinds[i]);
        if (on_read) on_read(i + 1);
        if (!read) {
            if (!problem(std::move(read.error()))) return outcome;
            continue;
        }
        // Two atoms on top of each other are no structure CASTEP can run.
        if (auto close = cell::check_close_atoms(read->document)) {
            if (!problem(std::move(*close).in_file(names[i]))) return outcome;
            continue;
        }
        auto species = choose_species(read->document, seed_name_of(names[i]), settings_.species);
        if (!species) {
            if (!problem(std::move(species.error()).in_file(names[i]))) return outcome;
            continue;
        }
        // On-the-fly definitions give their hints without a file to read;
        // a fixed energy needs no hint.
        const bool hints_needed = settings_.cutoff.energy == 0;
        bool any_hint = false;
        std::vector<std::string> without_hint;
        std::optional<support::Error> bad_definition;
        for (const auto& choice : *species) {
            if (choice.potential.kind == PotentialKind::Library) {
                without_hint.push_back(choice.potential.row + " for " + species_text(choice.species));
                continue;
            }
            any_hint = true;
            if (choice.potential.kind != PotentialKind::OnTheFly || !hints_needed) continue;
            auto hint = on_the_fly_hint(choice.potential.row, hints_.rule().level);
            if (hint) {
                largest_hint = std::max(largest_hint.value_or(0), *hint);
            } else if (!bad_definition) {
                bad_definition.emplace();
                bad_definition->file = names[i];
                bad_definition->what = std::move(hint.error());
            }
        }
        if (bad_definition) {
            if (!problem(std::move(*bad_definition))) return outcome;
            continue;
        }
        needed.add(i, *species);
        outcome.structures.push_back({i, false});
        // What stands in the way in an existing seed folder, reported with
        // the seed folders in (4); only problems are kept.
        const std::string seed = seed_name_of(names[i]);
        const auto folder = listing_.kind_of(seed);
        if (folder == fs::ListedKind::Folder || folder == fs::ListedKind::Unknown) {
            const auto files = seed_file_names(seed);
            std::vector<std::string> links;
            for (auto& link : seed_links(*species)) links.push_back(std::move(link.name));
            for (auto& slot : check_seed_slots(root_, seed, {files.begin(), files.end()}, links)) {
                slot_problems.emplace_back(i, std::move(slot));
            }
        }
        if (keep_warnings) {
            append_not_carried_over(outcome.warnings, names[i], read->not_carried_over);
            for (const auto& text : read->warnings) append_warning(outcome.warnings, names[i], text);
            if (any_hint && hints_needed) append_hints_only(outcome.warnings, names[i], without_hint);
        }
    }

    // (2) The pseudopotential files, in ascending byte order.
    std::set<std::string> missing;
    for (const auto& [path, index] : needed.by_name()) {
        if (auto absent = look_for(root_, path, names[index])) {
            missing.insert(path);
            if (!problem(std::move(*absent))) return outcome;
        }
    }

    // (3) Their hints, each file read once. A file that fails is reported
    // once, however many structures use it, and not at all when (2) has
    // already reported it missing. A fixed energy reads none.
    for (const auto& path : needed.in_order_of_need()) {
        if (missing.contains(path) || settings_.cutoff.energy > 0) continue;
        const auto& hint = hints_.file_hint(path);
        if (!hint) {
            if (!problem(hint.error())) return outcome;
            continue;
        }
        largest_hint = std::max(largest_hint.value_or(0), *hint);
    }
    // One cutoff for the whole study comes from its largest hint: every
    // file read is one some structure uses.
    if (settings_.cutoff.common) common_hint_ = largest_hint;

    // (4) The seed folders. Two structure files with one stem would share
    // one seed folder.
    std::vector<std::pair<std::string, std::size_t>> stems;
    stems.reserve(outcome.structures.size());
    for (const auto& structure : outcome.structures) {
        stems.emplace_back(seed_name_of(names[structure.index]), structure.index);
    }
    std::sort(stems.begin(), stems.end());
    std::vector<bool> shared(names.size(), false);
    std::map<std::size_t, std::string> clashes;  // first structure of a group → every file of it
    for (std::size_t k = 0; k < stems.size();) {
        std::size_t end = k + 1;
        while (end < stems.size() && stems[end].first == stems[k].first) ++end;
        if (end - k > 1) {
            std::string& place = clashes[stems[k].second];
            for (std::size_t m = k; m < end; ++m) {
                shared[stems[m].second] = true;
                if (m != k) place += ", ";
                place += names[stems[m].second];
            }
        }
        k = end;
    }
    std::vector<std::pair<std::string, std::size_t>>().swap(stems);
    std::size_t next_slot = 0;
    for (auto& structure : outcome.structures) {
        while (next_slot < slot_problems.size() && slot_problems[next_slot].first < structure.index) ++next_slot;
        const std::string& file_name = names[structure.index];
        const std::string seed = seed_name_of(file_name);
        if (shared[structure.index]) {
            const auto clash = clashes.find(structure.index);
            if (clash == clashes.end()) continue;
            support::Error error;
            error.file = std::move(clash->second);
            error.what = "two structure files for the one seed folder \"" + seed + "\"; rename one of them";
            if (!problem(std::move(error))) return outcome;
            continue;
        }
        auto folder = check_seed_folder(root_, listing_, seed);
        if (!folder) {
            if (!problem(std::move(folder.error()))) return outcome;
            continue;
        }
        structure.folder_exists = *folder;
        for (; next_slot < slot_problems.size() && slot_problems[next_slot].first == structure.index; ++next_slot) {
            if (!problem(std::move(slot_problems[next_slot].second))) return outcome;
        }
    }
    return outcome;
}

}  // namespace seeding
