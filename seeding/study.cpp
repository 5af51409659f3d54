#include "seeding/study.hpp"

#include "seeding/structures.hpp"
#include "seeding/warnings.hpp"

namespace seeding {

Study::Study(std::filesystem::path root, StructureListing listing)
    : root_(std::move(root)), listing_(std::move(listing)), hints_(root_, CutoffRule{}) {}

std::expected<SeedContent, support::Error> Study::seed(const StructureSummary& structure, std::string& warnings) {
    const std::string& file_name = listing_.names[structure.index];
    auto read = read_structure(root_, file_name, listing_.kinds[structure.index] == fs::ListedKind::RegularFile);
    if (!read) return std::unexpected(std::move(read.error()));
    const std::string seed = seed_name_of(file_name);
    auto species = choose_species(read->document, seed);
    if (!species) return std::unexpected(std::move(species.error()).in_file(file_name));
    auto hint = structure_hint(*species, hints_);
    if (!hint) {
        auto error = std::move(hint.error());
        if (error.file.empty()) error.file = file_name;
        return std::unexpected(std::move(error));
    }
    std::optional<std::uint64_t> cutoff;
    if (hint->hint) cutoff = cutoff_from_hint(*hint->hint, hints_.rule());

    append_not_carried_over(warnings, file_name, read->not_carried_over);
    for (const auto& text : read->warnings) append_warning(warnings, file_name, text);
    if (hint->hint) append_hints_only(warnings, file_name, hint->without_hint);
    return seed_content(seed, read->document, *species, cutoff);
}

}  // namespace seeding
