#pragma once
// Suggested plane-wave cutoff energies from the header of a pseudopotential
// file. Real files carry one hint per accuracy level near the top, a number
// followed by the level word, e.g. "   340 FINE" or "680   FINE".

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include "seeding/errors.hpp"

namespace seeding {

enum class EnergyCutoff : std::uint8_t { Coarse, Medium, Fine, FinePlusTenPercent };

// The word that marks the level's hint line.
[[nodiscard]] std::string_view hint_word(EnergyCutoff level);
// The factor applied to the hint.
[[nodiscard]] double factor(EnergyCutoff level);

// Lines longer than this many bytes (not counting the line feed) cannot hold
// a hint: they are read past without being kept.
inline constexpr std::size_t max_hint_line_length = 64 * 1024;

// Reads the file line by line up to the first line containing the level's
// hint word, takes that line's first token as an unsigned 32-bit integer,
// scales it by the level's factor (truncating toward zero) and rounds up to a
// multiple of ten. The rest of the file is never read. A hint of 0 is an
// error (ZeroHint). Memory stays bounded whatever the file holds.
[[nodiscard]] std::expected<double, EnergyCutoffError> get_cutoff_energy_from_pot(EnergyCutoff level,
                                                                                  std::filesystem::path path);

// The hint token as an unsigned 32-bit integer: an optional "+", then only
// ASCII digits, value at most 4294967295.
[[nodiscard]] std::expected<std::uint32_t, EnergyCutoffError> parse_hint(std::string_view token);

// factor × hint truncated to an unsigned 32-bit value (saturating), then
// rounded up to a multiple of ten (in 64 bits, so it cannot wrap).
[[nodiscard]] std::uint64_t scale_and_round(double factor, std::uint32_t hint);

}  // namespace seeding
