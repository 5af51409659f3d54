#pragma once
// "Did you mean ...?": the one search of the program for the known name a
// user most likely meant by a name that names nothing known. Every
// suggestion of every message comes from here.
//
// Names are compared without regard to ASCII letter case. A candidate is near
// the typed word when
//
//  1. its edit distance from the word (insertions, deletions, replacements and
//     swaps of two neighbouring characters: Damerau-Levenshtein, restricted
//     to one edit per character) is at most max(1, length / 4), the length
//     being the typed word's: "PBEsoll" -> "PBESOL", "levle" -> "level",
//     "FE" -> "Fe", "xc_functionall" -> "xc_functional"; or
//  2. the typed word is its beginning up to a "_", whole "_"-separated words:
//     "round" -> "round_to", "dos_path" -> "dos_path_spacing".
//
// Nothing else is suggested: never a shorter name the word merely contains
// ("spin_orbit_coupling" gets no "spin", "kpoint_spacing" no "spacing"), nor
// a longer one it begins inside a word ("geom" gets no "geometry"). Among
// candidates near by (1) the smallest distance wins, the first among equals;
// only without one, the first candidate near by (2). A word of more than 256
// characters is no one's typing mistake and gets none.

#include <optional>
#include <span>
#include <string_view>

namespace support {

[[nodiscard]] std::optional<std::string_view> near_miss(std::string_view word,
                                                        std::span<const std::string_view> candidates);

}  // namespace support
