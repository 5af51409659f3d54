#include "seeding/study.hpp"

#include <algorithm>
#include <cmath>

#include "cell/structure_checks.hpp"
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
        case CutoffLevel::Fine: break;
        case CutoffLevel::Precise: rule.scale_percent = 120; break;
        case CutoffLevel::Extreme: rule.scale_percent = 160; break;
    }
    return rule;
}

param::BasisPrecision precision_of(CutoffLevel level) {
    switch (level) {
        case CutoffLevel::Coarse: return param::BasisPrecision::Coarse;
        case CutoffLevel::Medium: return param::BasisPrecision::Medium;
        case CutoffLevel::Fine: break;
        case CutoffLevel::Precise: return param::BasisPrecision::Precise;
        case CutoffLevel::Extreme: return param::BasisPrecision::Extreme;
    }
    return param::BasisPrecision::Fine;
}

SeedOptions options_of(const Settings& settings) {
    SeedOptions options;
    options.spacings.scf = settings.kpoint_spacing.value_or(default_kpoint_spacing);
    options.spacings.dos_path = settings.dos_path_spacing.value_or(default_dos_path_spacing);
    options.precision = precision_of(settings.cutoff.level);
    for (const auto& entry : settings.param_both) {
        options.geometry_keywords.push_back(entry.keyword);
        options.dos_keywords.push_back(entry.keyword);
    }
    for (const auto& entry : settings.param_geometry) options.geometry_keywords.push_back(entry.keyword);
    for (const auto& entry : settings.param_dos) options.dos_keywords.push_back(entry.keyword);
    // [cell], then the task's table: a later entry of a setting replaces an
    // earlier one, and one set false (a keyword present or absent) is left out.
    for (const bool geometry : {true, false}) {
        std::vector<const CellEntry*> given;
        auto& keep = geometry ? options.geometry_keep : options.dos_keep;
        for (const CellSettings* table : {&settings.cell_both, geometry ? &settings.cell_geometry : &settings.cell_dos}) {
            for (const CellEntry& entry : table->entries) {
                const param::KeywordRow* setting = &param::setting_row(*entry.row);
                std::erase_if(given, [setting](const CellEntry* e) { return &param::setting_row(*e->row) == setting; });
                given.push_back(&entry);
            }
            for (const KeptName& name : table->keep) keep.push_back(&param::setting_row(*name.row));
        }
        auto& entries = geometry ? options.geometry_cell : options.dos_cell;
        for (const CellEntry* entry : given) {
            if (entry->written) entries.push_back(entry->entry);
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
      hints_(root_, rule_of(settings_.cutoff)),
      edited_(edited) {}


std::expected<PreparedStructure, support::Error> Study::prepare(std::size_t index) const {
    const std::string& file_name = listing_.names[index];
    auto file = read_structure(root_, file_name, listing_.kinds[index]);
    if (!file) return std::unexpected(std::move(file.error()));
    PreparedStructure prepared{std::move(file->read), {}, file->fingerprint};
    cell::CellDocument& document = prepared.read.document;
    // A cell CASTEP can take, with positions in it, and no two atoms on top
    // of each other.
    if (auto sound = cell::check_structure(document); !sound) {
        return std::unexpected(std::move(sound.error()).in_file(file_name));
    }
    auto species = choose_species(document, seed_name_of(file_name), settings_.species);
    if (!species) return std::unexpected(std::move(species.error()).in_file(file_name));
    prepared.species = std::move(*species);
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
    if (prepared->fingerprint != structure.fingerprint) {
        support::Error error;
        error.file = file_name;
        error.what = "changed while castep-prep was running; run again";
        return std::unexpected(std::move(error));
    }
    return seed_content(seed_name_of(file_name), std::move(prepared->read.document), prepared->species,
                        structure.cutoff, options_, prepared->read.sections);
}

std::vector<support::Error> Study::check_edits(StructureSummary& structure, std::string& warnings) const {
    std::vector<support::Error> problems;
    auto& files = structure.folder->files;
    if (std::none_of(files.begin(), files.end(), [](const SeedFileState& file) { return file.edited; })) return problems;
    auto content = seed(structure);
    if (!content) {
        problems.push_back(std::move(content.error()));
        return problems;
    }
    const std::string seed_name = seed_name_of(listing_.names[structure.index]);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].edited) continue;
        const auto& [name, wanted] = content->files[i];
        const std::string place = seed_name + "/" + name;
        auto found = support::fs::read_file(root_ / seed_name / name, 64ULL << 20);
        files[i].edited = false;
        if (found && *found == wanted) {
            files[i].current = support::fingerprint_of(wanted);
        } else if (edited_ == EditedFiles::Overwrite) {
            append_warning(warnings, place, "changed since castep-prep wrote it; overwritten, as --overwrite-edits asks");
        } else {
            problems.push_back(edited_file_error(place, found ? std::string_view(*found) : std::string_view{}, wanted));
        }
    }
    return problems;
}

}  // namespace seeding
