#pragma once
// Suggested plane-wave cutoff energies. A pseudopotential file carries one
// hint per accuracy level near its top, a whole number of eV followed by the
// level word ("   340 FINE", "680   FINE"); an on-the-fly definition carries
// them in hartree as its third to fifth "|"-separated fields
// ("2|1.4|10|12|13|20:21(qc=7)": COARSE 10, MEDIUM 12, FINE 13 Ha). A cutoff
// is a hint scaled, given a margin and rounded up, all in whole numbers so
// that no hint lands on the wrong side of a multiple by a rounding error.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace seeding {

enum class HintLevel : std::uint8_t { Coarse, Medium, Fine };

// The word that marks the level's hint line: "COARSE", "MEDIUM", "FINE".
[[nodiscard]] std::string_view hint_word(HintLevel level);

// Lines longer than this many bytes (not counting the line feed) cannot hold
// a hint: they are read past without being kept.
inline constexpr std::size_t max_hint_line_length = 64 * 1024;

// Reads the file line by line up to the first line holding the level's word
// as a whole word (not inside "FINEST" or "REDEFINED") and takes that line's
// first token as the hint: an optional "+" and digits, at most 4294967295. A
// hint of 0 is refused. The rest of the file is never read, and memory stays
// bounded whatever the file holds. Errors carry what went wrong (and the
// system's error number); the caller names the file.
[[nodiscard]] std::expected<std::uint32_t, support::Error> read_hint(const std::filesystem::path& path,
                                                                     HintLevel level);

// The hint of an on-the-fly definition in eV: its field for the level (the
// third, fourth or fifth "|"-separated field), in hartree, times 27.211386
// and rounded to the nearest eV, as CASTEP writes it into the file it
// generates. An error text when the field is missing or not a positive number.
[[nodiscard]] std::expected<std::uint32_t, std::string> on_the_fly_hint(std::string_view definition,
                                                                        HintLevel level);

// How a cutoff is made from the largest hint of a structure.
struct CutoffRule {
    HintLevel level = HintLevel::Fine;
    std::uint32_t scale_percent = 100;  // 120 for PRECISE, 160 for EXTREME (of the FINE hint)
    std::uint32_t margin_ppm = 100000;  // the margin added, in millionths: 10 %
    std::uint64_t round_to = 10;        // eV, at least 1
    std::uint64_t minimum = 0;          // eV
};

// hint × scale × (1 + margin), truncated to whole eV, rounded up to a
// multiple of `round_to`, and at least `minimum`. Exact in integers.
[[nodiscard]] std::uint64_t cutoff_from_hint(std::uint32_t hint, const CutoffRule& rule);

}  // namespace seeding
