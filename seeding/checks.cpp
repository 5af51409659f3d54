// The checking pass of a study: everything a run could fail on is found
// before the first write.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <map>
#include <set>

#include "seeding/check_helpers.hpp"
#include "seeding/jobs_folder.hpp"
#include "seeding/seed_slots.hpp"
#include "seeding/study.hpp"
#include "seeding/warnings.hpp"
#include "support/file_state.hpp"
#include "support/number_text.hpp"

namespace seeding {

namespace {

// Warns when a SPIN the settings give a task of `tasks` differs from the sum
// of the spins the structure's cells are written with (none without spin
// polarisation): CASTEP would start from a total spin the ions do not add up
// to. A SPIN several tasks share is warned of once.
void check_settings_spin(std::string& warnings, const std::string& file_name, const Settings& settings,
                         const TaskList& tasks, const cell::CellDocument& document) {
    std::optional<SettingsSpin> warned;
    for (const Task* task : tasks) {
        const std::optional<SettingsSpin> spin = settings_spin(settings, task->name);
        if (!spin || (warned && warned->line == spin->line && warned->column == spin->column)) continue;
        const double sum = settings_unpolarised(settings, task->name) ? 0.0 : document.total_spin();
        if (std::abs(sum - spin->value) <= 1e-9 * std::max(1.0, std::abs(sum))) continue;
        append_warning(warnings, file_name,
                       "its spins sum to " + support::shortest(sum) + ", but " + spin->shown + " (castep-prep.toml:" +
                           std::to_string(spin->line) + ":" + std::to_string(spin->column) + ") sets SPIN " +
                           support::shortest(spin->value) + " for every structure");
        warned = spin;
    }
}

// The names of the sections the structure's cells will not carry over: those
// the settings keep are carried over.
std::vector<std::string> left_out(const cell::StructureRead& read, const SeedOptions& options) {
    std::vector<std::string> names = read.not_carried_over;
    for (const cell::InputSection& section : read.sections) {
        if (keeps_section(options, section.name)) std::erase(names, section.shown_as);
    }
    return names;
}

// Decides the cutoff of every structure of `outcome`, whose hints are
// `hints_of`; false when the checks are to stop.
template <class Problem>
bool decide_cutoffs(CheckOutcome& outcome, const std::vector<std::string>& names,
                    const std::vector<StructureHints>& hints_of, CutoffDecider decider, const Problem& problem) {
    for (std::size_t k = 0; k < outcome.structures.size(); ++k) {
        auto decided = decider.decide(names[outcome.structures[k].index], hints_of[k]);
        if (!decided) {
            if (!problem(std::move(decided.error()))) return false;
            continue;
        }
        outcome.structures[k].cutoff = decided->energy;
        outcome.structures[k].cutoff_origin = std::move(decided->origin);
    }
    auto shared = decider.shared(outcome.structures.size());
    if (!shared) return problem(std::move(shared.error()));
    if (!*shared) return true;
    const CutoffDecider::Shared& one = **shared;
    for (std::size_t k = 0; k < outcome.structures.size(); ++k) {
        outcome.structures[k].cutoff = one.energy;
        outcome.structures[k].cutoff_origin = one.origin;
        if (!hints_of[k].any_hint && !hints_of[k].without_hint.empty()) {
            append_common_without_hint(outcome.warnings, names[outcome.structures[k].index], one,
                                       hints_of[k].without_hint);
        }
    }
    outcome.notes += one.note;
    return true;
}

}  // namespace

CheckOutcome Study::check(const ProblemSink& sink, const std::function<void(std::size_t)>& on_read) {
    CheckOutcome outcome;
    // One summary per structure, held for the whole run: reserved at once, so
    // that the vector's growth does not hold up to twice what it needs.
    outcome.structures.reserve(listing_.names.size());
    const auto problem = [&](support::Error error) {
        outcome.clean = false;
        return sink(std::move(error));
    };
    const auto& names = listing_.names;
    const bool hints_needed = settings_.cutoff.energy == 0;

    // (1) Every structure prepared. What the later checks need of it (the
    // files it uses, its hints) is taken while it is at hand; the document
    // itself is not kept.
    NeededFiles needed;
    std::vector<StructureHints> hints_of;  // per checked structure
    std::vector<std::pair<std::size_t, support::Error>> slot_problems;
    // The task that writes a band-structure path, if any, and whether its cell
    // carries spins, which then tell atoms apart.
    const Task* bands = path_task(options_.tasks);
    const bool bands_spins = bands != nullptr && writes_spins(*bands, options_);
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto prepared = prepare(i);
        if (on_read) on_read(i + 1);
        if (!prepared) {
            if (!problem(std::move(prepared.error()))) return outcome;
            continue;
        }
        auto hints = gather_hints(prepared->species, needed, i, hints_.rule().level, hints_needed);
        if (!hints) {
            if (!problem(std::move(hints.error()).in_file(names[i]))) return outcome;
            continue;
        }
        StructureSummary summary;
        summary.index = i;
        summary.fingerprint = prepared->fingerprint;
        summary.atoms = prepared->read.document.ionic_positions.positions.size();
        summary.total_spin = prepared->read.document.total_spin();
        summary.sha256 = std::move(prepared->sha256);
        if (bands != nullptr) {
            auto path = find_band_path(i, prepared->read.document, bands_spins);
            if (!path) {
                if (!problem(std::move(path.error()))) return outcome;
                continue;
            }
            summary.band_path = std::move(path->first);
            if (!path->second.empty()) append_warning(outcome.warnings, names[i], path->second);
        }
        // What stands in the way in an existing seed folder, reported with
        // the seed folders in (4); only problems are kept.
        const std::string seed = seed_name_of(names[i]);
        const auto folder = listing_.kind_of(seed);
        if (folder == fs::ListedKind::Folder || folder == fs::ListedKind::Unknown) {
            auto found = inspect_seed_folder(root_, seed, file_names(seed), seed_links(prepared->species));
            for (auto& slot : found.problems) slot_problems.emplace_back(i, std::move(slot));
            found.problems.clear();
            summary.folder = std::move(found);
        }
        outcome.structures.push_back(std::move(summary));
        append_not_carried_over(outcome.warnings, names[i], left_out(prepared->read, options_));
        check_settings_spin(outcome.warnings, names[i], settings_, options_.tasks, prepared->read.document);
        for (const auto& text : prepared->read.warnings) append_warning(outcome.warnings, names[i], text);
        if (hints->any_hint && hints_needed) {
            append_hints_only(outcome.warnings, names[i], hints->without_hint);
        }
        hints_of.push_back(std::move(*hints));
    }

    // (2) The pseudopotential files, in ascending byte order: each is there,
    // and none lies in a seed folder this run writes.
    std::set<std::string, std::less<>> seeds;
    for (const auto& structure : outcome.structures) seeds.insert(seed_name_of(names[structure.index]));
    std::set<std::uint32_t> missing;
    for (const auto& [path, id] : needed.by_name()) {
        auto found = look_for(root_, path, names[needed.file(id).first_user], seeds);
        if (!found) {
            missing.insert(id);
            if (!problem(std::move(found.error()))) return outcome;
        }
    }

    // (3) Their hints, each file read once. A file that fails is reported
    // once, however many structures use it, and not at all when (2) has
    // already reported it. A fixed energy reads none. Then every structure's
    // cutoff is decided.
    std::vector<std::optional<std::uint32_t>> file_hints(needed.size());
    for (const std::uint32_t id : needed.in_order_of_need()) {
        if (missing.contains(id) || !hints_needed) continue;
        const auto& hint = hints_.file_hint(needed.file(id).path);
        if (!hint) {
            if (!problem(hint.error())) return outcome;
            continue;
        }
        file_hints[id] = *hint;
    }
    // Cutoffs are decided only over hints that could all be read.
    if (outcome.clean && !decide_cutoffs(outcome, names, hints_of, {settings_.cutoff, hints_.rule(), needed, file_hints},
                                          problem)) {
        return outcome;
    }
    std::vector<StructureHints>().swap(hints_of);

    // (4) The seed folders: a name the tool itself uses, a name too long for
    // the files in it, two structure files with one stem (they would share one
    // seed folder), and what is at the folder's place and in it.
    const auto clashes = stem_clashes(outcome.structures, names);
    std::size_t next_slot = 0;
    for (auto& structure : outcome.structures) {
        while (next_slot < slot_problems.size() && slot_problems[next_slot].first < structure.index) ++next_slot;
        const std::string& file_name = names[structure.index];
        const std::string seed = seed_name_of(file_name);
        if (auto usable = check_seed_name(file_name, seed, options_.tasks); !usable) {
            if (!problem(std::move(usable.error()))) return outcome;
            continue;
        }
        if (const auto clash = clashes.find(structure.index); clash != clashes.end()) {
            if (clash->second.empty()) continue;  // reported at the first file of its group
            support::Error error;
            error.file = file_name;
            error.what = clash->second;
            if (!problem(std::move(error))) return outcome;
            continue;
        }
        auto folder = check_seed_folder(root_, listing_, seed);
        if (!folder) {
            if (!problem(std::move(folder.error()))) return outcome;
            continue;
        }
        if (!*folder) structure.folder.reset();
        for (; next_slot < slot_problems.size() && slot_problems[next_slot].first == structure.index; ++next_slot) {
            if (!problem(std::move(slot_problems[next_slot].second))) return outcome;
        }
        if (structure.folder) {
            for (auto& edit : check_edits(structure, outcome.warnings)) {
                if (!problem(std::move(edit))) return outcome;
            }
        }
    }

    // (5) The jobs/ folder.
    check_jobs(outcome, problem);
    return outcome;
}

void Study::check_jobs(CheckOutcome& outcome, const std::function<bool(support::Error)>& problem) const {
    if (!settings_.run || !outcome.clean) return;
    const std::string jobs(jobs_folder_name);
    const auto& names = listing_.names;
    std::vector<ManifestRow> rows;
    rows.reserve(outcome.structures.size());
    std::vector<std::string> tasks;
    for (const Task* task : options_.tasks) tasks.emplace_back(task->name);
    for (const auto& structure : outcome.structures) {
        const std::string& file_name = names[structure.index];
        rows.push_back({seed_name_of(file_name), file_name, structure.atoms, structure.cutoff,
                        structure.cutoff_origin, structure.total_spin, tasks, structure.sha256});
    }
    JobsPlan plan{jobs_content(rows, settings_.sha256, *settings_.run), std::nullopt};
    std::vector<ManifestRow>().swap(rows);
    auto exists = check_seed_folder(root_, listing_, jobs);
    if (!exists) {
        (void)problem(std::move(exists.error()));
        return;
    }
    if (*exists) {
        std::vector<std::string> file_names;
        for (const auto& file : plan.content.files) file_names.push_back(file.first);
        auto found = inspect_seed_folder(root_, jobs, file_names, {});
        for (auto& slot : found.problems) {
            if (!problem(std::move(slot))) return;
        }
        found.problems.clear();
        // A jobs/ folder without the tool's record is the user's own: a file
        // in it is overwritten only when it already holds what would be written.
        if (!found.record) {
            for (std::size_t i = 0; i < found.files.size(); ++i) {
                if (found.files[i].entry.kind == fs::EntryKind::None) continue;
                const auto& [name, wanted] = plan.content.files[i];
                auto held = support::fs::read_file(root_ / jobs / name, wanted.size() + 1);
                if (held && *held == wanted) continue;
                support::Error error;
                error.file = jobs + "/" + name;
                error.what = "not written by castep-prep, and in the way of its job files; move it away";
                if (!problem(std::move(error))) return;
            }
        }
        for (auto& edit : edited_files(found, plan.content, outcome.warnings)) {
            if (!problem(std::move(edit))) return;
        }
        plan.folder = std::move(found);
        if (auto logs = check_logs_folder(root_); !logs && !problem(std::move(logs.error()))) return;
    }
    if (outcome.clean) outcome.jobs = std::move(plan);
}

}  // namespace seeding
