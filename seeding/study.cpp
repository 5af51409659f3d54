/*
 * Carries out Study. The constructor turns the settings once into SeedOptions, the band-path
 * tolerance and the cutoff rule. prepare reads one listed file, checks the structure, chooses its
 * species and applies their spins. seed prepares again, refuses a file whose fingerprint no longer
 * matches the checked one, and builds the seed folder's content, adding run.sh with [run]
 * settings. check_edits calls seed only when a seed file was changed by hand, and then
 * edited_files compares each such file with what would be written.
 */
#include "seeding/study.hpp"

#include <algorithm>
#include <cmath>

#include "cell/band_path.hpp"
#include "cell/structure_checks.hpp"
#include "seeding/run_script.hpp"
#include "support/text.hpp"
#include "seeding/warnings.hpp"
#include "support/file_state.hpp"

namespace seeding {

namespace {

// How the cutoff is made from the hints, as the settings ask.
CutoffRule rule_of(const CutoffSettings& settings) {
    CutoffRule rule;
    rule.margin_ppm = settings.margin_ppm;
    rule.round_to = settings.round_to;
    rule.minimum = settings.minimum;
    switch (settings.level) {
        case CutoffLevel::Coarse: rule.level = HintLevel::Coarse; break;
        case CutoffLevel::Medium: rule.level = HintLevel::Medium; break;
        // Fine sets nothing, so the rule keeps its default level and scale. Precise and Extreme
        // scale that result by 120 and 160 percent.
        case CutoffLevel::Fine: break;
        case CutoffLevel::Precise: rule.scale_percent = 120; break;
        case CutoffLevel::Extreme: rule.scale_percent = 160; break;
    }
    return rule;
}

SeedOptions options_of(const Settings& settings) {
    SeedOptions options;
    // Each spacing that the settings leave unset takes its default.
    options.spacings.scf = settings.kpoint_spacing.value_or(default_kpoint_spacing);
    options.spacings.dos_path = settings.dos_path_spacing.value_or(default_dos_path_spacing);
    options.spacings.dos_mesh = settings.dos_spacing.value_or(default_dos_spacing);
    options.spacings.bands_path = settings.bands_path_spacing.value_or(default_bands_path_spacing);
    options.precision = settings.cutoff.level;
    options.tasks = active_tasks(settings.tasks);
    for (const Task* task : options.tasks) {
        // A task's keywords are the [param] entries followed by its own table's entries, so its
        // own entries come later.
        auto& keywords = options.keywords[task->name];
        for (const auto& entry : settings.param_both) keywords.push_back(entry.keyword);
        if (const auto own = settings.param_tasks.find(task->name); own != settings.param_tasks.end()) {
            for (const auto& entry : own->second) keywords.push_back(entry.keyword);
        }
    }
    // On the cluster, CASTEP stops by the job's wall time less the margin and
    // writes its checkpoint, unless the settings give their own RUN_TIME.
    if (settings.run) {
        const auto sets_run_time = [](const std::vector<param::KeywordSetting>& keywords) {
            return std::any_of(keywords.begin(), keywords.end(), [](const param::KeywordSetting& keyword) {
                // The match ignores ASCII case, so a "RUN_TIME" or "run_time" the user set keeps
                // the computed one out.
                return support::equals_ascii_ci(keyword.name, "run_time");
            });
        };
        if (const auto run_time = castep_run_time(*settings.run)) {
            const param::KeywordSetting keyword{"RUN_TIME", static_cast<std::int64_t>(*run_time)};
            for (auto& [name, keywords] : options.keywords) {
                // The computed RUN_TIME is added only to tasks whose keyword list sets none.
                if (!sets_run_time(keywords)) keywords.push_back(keyword);
            }
        }
    }
    // [cell], then the task's table: a later entry of a setting replaces an
    // earlier one, and one set false (a keyword present or absent) is left out.
    for (const Task* task : options.tasks) {
        std::vector<const CellEntry*> given;
        auto& cell = options.cells[task->name];
        std::vector<const CellSettings*> tables{&settings.cell_both};
        if (const auto own = settings.cell_tasks.find(task->name); own != settings.cell_tasks.end()) {
            tables.push_back(&own->second);
        }
        for (const CellSettings* table : tables) {
            for (const CellEntry& entry : table->entries) {
                const param::KeywordRow* setting = &param::setting_row(*entry.row);
                // Entries are matched by the address of their setting's row. A later entry for the
                // same keyword drops the earlier one and goes to the end; for example, fix_com in
                // [cell.dos] replaces fix_com in [cell] for the DOS task.
                std::erase_if(given, [setting](const CellEntry* e) { return &param::setting_row(*e->row) == setting; });
                given.push_back(&entry);
            }
            // Keep names from both tables are added one after another.
            for (const KeptName& name : table->keep) cell.keep.push_back(&param::setting_row(*name.row));
        }
        for (const CellEntry* entry : given) {
            // An entry whose `written` is false still displaces earlier ones but is not emitted,
            // so a keyword set false is left out.
            if (entry->written) cell.entries.push_back(entry->entry);
        }
    }
    return options;
}

}  // namespace

Study::Study(std::filesystem::path root, StructureListing listing, Settings settings, EditedFiles edited)
    : root_(std::move(root)),
      listing_(std::move(listing)),
      settings_(std::move(settings)),
      options_(options_of(settings_)),
      symprec_(settings_.symprec.value_or(cell::DEFAULT_SYMPREC)),
      hints_(root_, rule_of(settings_.cutoff)),
      edited_(edited) {}


std::expected<PreparedStructure, support::Error> Study::prepare(std::size_t index) const {
    const std::string& file_name = listing_.names[index];
    auto file = read_structure(root_, file_name, listing_.kinds[index],
                               settings_.run ? FileDigest::WithSha256 : FileDigest::FingerprintOnly);
    if (!file) return std::unexpected(std::move(file.error()));
    PreparedStructure prepared{std::move(file->read), {}, file->fingerprint, std::move(file->sha256)};
    cell::CellDocument& document = prepared.read.document;
    // A cell CASTEP can take, with positions in it, and no two atoms on top
    // of each other.
    if (auto sound = cell::check_structure(document); !sound) {
        return std::unexpected(std::move(sound.error()).in_file(file_name));
    }
    // Species are chosen only after the structure check has passed.
    auto species = choose_species(document, seed_name_of(file_name), settings_.species);
    if (!species) return std::unexpected(std::move(species.error()).in_file(file_name));
    prepared.species = std::move(*species);
    // Spins are applied before the sum is checked, and a total that is not finite is refused.
    apply_species_spins(document, prepared.species);
    if (!std::isfinite(document.total_spin())) {
        support::Error error;
        error.file = file_name;
        error.what = "the spins of its ions sum to more than a number can hold; check them";
        return std::unexpected(std::move(error));
    }
    return prepared;
}

std::expected<SeedContent, support::Error> Study::seed(const StructureSummary& structure) const {
    auto prepared = prepare(structure.index);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    const std::string& file_name = listing_.names[structure.index];
    // The writing pass compares fingerprints so that it never writes from bytes other than the
    // ones checked.
    if (prepared->fingerprint != structure.fingerprint) {
        support::Error error;
        error.file = file_name;
        error.what = "changed while castep-prep was running; run again";
        return std::unexpected(std::move(error));
    }
    const std::string seed = seed_name_of(file_name);
    auto content = seed_content(seed, std::move(prepared->read.document), prepared->species, structure.cutoff,
                                options_, structure.band_path ? &*structure.band_path : nullptr,
                                prepared->read.sections);
    if (content && settings_.run) {
        // run.sh goes last, in the same order file_names gives.
        content->files.emplace_back("run.sh", render_run_script(task_seeds(seed, options_.tasks), settings_.run->launch));
    }
    return content;
}

std::vector<std::string> Study::file_names(const std::string& seed) const {
    auto names = seed_file_names(seed, options_.tasks);
    if (settings_.run) names.emplace_back("run.sh");
    return names;
}

std::expected<std::pair<cell::SpectralKpointPath, std::string>, support::Error> Study::find_band_path(
    std::size_t index, cell::CellDocument& document, bool with_spins) const {
    // Spins the cell does not carry do not tell atoms apart.
    if (!with_spins) {
        // The caller's document is changed in place. Zeroing the spins keeps the symmetry search
        // from telling apart ions that differ only in spin.
        for (auto& ion : document.ionic_positions.positions) ion.spin = 0.0;
    }
    auto found = cell::band_path(document, symprec_);
    if (!found) {
        support::Error error = std::move(found.error());
        error.what = "no band-structure path for [tasks] bands: " + error.what;
        return std::unexpected(std::move(error).in_file(listing_.names[index]));
    }
    // When cell::folding_warning gives no warning, the warning string is empty.
    return std::pair{std::move(found->path), cell::folding_warning(*found).value_or(std::string())};
}

std::vector<support::Error> Study::check_edits(StructureSummary& structure, std::string& warnings) const {
    std::vector<support::Error> problems;
    auto& files = structure.folder->files;
    // When no file was edited, nothing is read and the seed content is not rebuilt.
    if (std::none_of(files.begin(), files.end(), [](const SeedFileState& file) { return file.edited; })) return problems;
    auto content = seed(structure);
    if (!content) {
        problems.push_back(std::move(content.error()));
        return problems;
    }
    return edited_files(*structure.folder, *content, warnings);
}

std::vector<support::Error> Study::edited_files(SeedFolderState& folder, const SeedContent& content,
                                                std::string& warnings) const {
    std::vector<support::Error> problems;
    auto& files = folder.files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].edited) continue;
        // content.files and folder.files are indexed alike, so both lists must be in the same
        // order.
        const auto& [name, wanted] = content.files[i];
        const std::string place = content.seed + "/" + name;
        // The read is capped at 64 MiB; an unreadable file, or one the read fails on, counts as
        // different.
        auto found = support::fs::read_file(root_ / content.seed / name, 64ULL << 20);
        // The flag is cleared in every case. A file that holds exactly the wanted content takes
        // that content's fingerprint and so counts as current.
        files[i].edited = false;
        if (found && *found == wanted) {
            files[i].current = support::fingerprint_of(wanted);
        } else if (edited_ == EditedFiles::Overwrite) {
            append_warning(warnings, place, "changed since castep-prep wrote it; overwritten, as --overwrite-edits asks");
        } else {
            // An unreadable file is compared as empty text.
            problems.push_back(edited_file_error(place, found ? std::string_view(*found) : std::string_view{}, wanted));
        }
    }
    return problems;
}

}  // namespace seeding
