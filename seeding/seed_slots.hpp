#pragma once
// The names a seed folder's entries take, and what may already stand at them.
// In a seed folder that exists, a seed file's name may hold a regular file or
// a link (either is replaced, a link never written through) and a link's name
// may hold a link (replaced when its text differs); anything else there is
// the user's and is never deleted or overwritten to make room: the run stops
// and says what to move away.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "support/file_system.hpp"

namespace seeding {

// The four seed files of `seed`, in writing order: the geometry and DOS
// params, then the geometry and DOS cells.
[[nodiscard]] std::array<std::string, 4> seed_file_names(std::string_view seed);

enum class SeedSlot : std::uint8_t { SeedFile, Link };

// The refusal of an entry of kind `kind` at a slot, placed at `place`
// ("NaCl/Na_00PBE.usp"), or nothing when the writer may put its entry there:
//     NaCl/Na_00PBE.usp: a file that is not a link is in the way of the pseudopotential link; move it away
[[nodiscard]] std::optional<support::Error> refuse_slot(SeedSlot slot, support::fs::EntryKind kind,
                                                        std::string place);

// Every entry in the seed folder `seed` of `root` that stands in the way of
// one of `file_names` or `link_names`. Nothing when the folder does not exist
// or is no folder (the seed folder's own check says so); a failure to look is
// reported at the folder or entry it is about.
[[nodiscard]] std::vector<support::Error> check_seed_slots(const std::filesystem::path& root, const std::string& seed,
                                                           const std::vector<std::string>& file_names,
                                                           const std::vector<std::string>& link_names);

}  // namespace seeding
