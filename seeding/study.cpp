#include "seeding/study.hpp"

#include "seeding/structures.hpp"
#include "seeding/warnings.hpp"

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
    return options;
}

}  // namespace

Study::Study(std::filesystem::path root, StructureListing listing, Settings settings)
    : root_(std::move(root)),
      listing_(std::move(listing)),
      settings_(std::move(settings)),
      options_(options_of(settings_)),
      hints_(root_, rule_of(settings_.cutoff)) {}

std::optional<std::uint64_t> Study::cutoff_of(std::optional<std::uint32_t> hint) const {
    if (settings_.cutoff.energy > 0) return settings_.cutoff.energy;
    if (!hint) return std::nullopt;
    return cutoff_from_hint(settings_.cutoff.common && common_hint_ ? *common_hint_ : *hint, hints_.rule());
}

std::expected<SeedContent, support::Error> Study::seed(const StructureSummary& structure, std::string& warnings) {
    const std::string& file_name = listing_.names[structure.index];
    auto read = read_structure(root_, file_name, listing_.kinds[structure.index]);
    if (!read) return std::unexpected(std::move(read.error()));
    const std::string seed = seed_name_of(file_name);
    auto species = choose_species(read->document, seed, settings_.species);
    if (!species) return std::unexpected(std::move(species.error()).in_file(file_name));
    StructureCutoff hint;
    // A fixed energy reads no hints.
    if (settings_.cutoff.energy == 0) {
        auto found = structure_hint(*species, hints_);
        if (!found) {
            auto error = std::move(found.error());
            if (error.file.empty()) error.file = file_name;
            return std::unexpected(std::move(error));
        }
        hint = std::move(*found);
    }

    append_not_carried_over(warnings, file_name, read->not_carried_over);
    for (const auto& text : read->warnings) append_warning(warnings, file_name, text);
    if (hint.hint) append_hints_only(warnings, file_name, hint.without_hint);
    return seed_content(seed, std::move(read->document), *species, cutoff_of(hint.hint), options_);
}

}  // namespace seeding
