/*
 * Reads cutoff hints from pseudopotential files with a per-run memo, and combines them per
 * structure. PotentialHints keys each file by the path text it was given and keeps its hint or its
 * error. structure_hint takes the largest hint over a structure's species, fetching files through
 * that memo. It parses on-the-fly definitions in place and lists library names, which give no
 * hint.
 */
#include "seeding/cutoffs.hpp"

#include <algorithm>

namespace seeding {

const std::expected<std::uint32_t, support::Error>& PotentialHints::file_hint(const std::string& path) {
    // The key is the path as written, so two spellings of one file are read separately.
    if (const auto it = hints_.find(path); it != hints_.end()) return it->second;
    const std::filesystem::path file(path);
    auto hint = read_hint(file.is_absolute() ? file : root_ / file, rule_.level);
    if (!hint) hint = std::unexpected(std::move(hint.error()).in_file(path));
    // The reference returned stays valid as later entries are added, since std::map never moves
    // its nodes.
    return hints_.emplace(path, std::move(hint)).first->second;
}

std::expected<StructureCutoff, support::Error> structure_hint(const std::vector<SpeciesChoice>& species,
                                                             PotentialHints& hints) {
    StructureCutoff cutoff;
    for (const auto& choice : species) {
        std::uint32_t hint = 0;
        switch (choice.potential.kind) {
            case PotentialKind::Library:
                // A library name gives no hint, and continue keeps it out of the maximum; if every
                // species is one, hint stays empty.
                cutoff.without_hint.push_back(choice.potential.row + " for " + species_text(choice.species));
                continue;
            case PotentialKind::OnTheFly: {
                auto generated = on_the_fly_hint(choice.potential.row, hints.rule().level);
                if (!generated) {
                    support::Error error;
                    error.what = std::move(generated.error());
                    return std::unexpected(std::move(error));
                }
                hint = *generated;
                break;
            }
            case PotentialKind::File: {
                const auto& read = hints.file_hint(choice.potential.path);
                if (!read) return std::unexpected(read.error());
                hint = *read;
                break;
            }
        }
        // For hints 340 and 500, the maximum is 500.
        cutoff.hint = std::max(cutoff.hint.value_or(0), hint);
    }
    return cutoff;
}

std::string origin_text(const CutoffOrigin& origin) {
    return origin.structure + ", " + origin.species + ", " + origin.potential;
}

}  // namespace seeding
