#pragma once
// "Did you mean ...?" for a word that names nothing known: the known word the
// user most likely meant.

#include <optional>
#include <span>
#include <string_view>

namespace support {

// The candidate nearest to `word`, compared without regard to ASCII case, or
// none when no candidate is near. A candidate is near when
//  - its edit distance from `word` (insertions, deletions, replacements and
//    swaps of two neighbouring characters) is at most a third of the shorter
//    length, and at least 1 ("PBEsoll" -> "PBESOL", "FE" -> "Fe"); or
//  - the parts of the one between underscores are all parts of the other
//    ("kpoint_spacing" -> "spacing"), or the word of three characters or
//    more begins the candidate ("geom" -> "geometry").
// Edit-distance matches come first; among equals the first candidate wins.
[[nodiscard]] std::optional<std::string_view> near_miss(std::string_view word,
                                                        std::span<const std::string_view> candidates);

}  // namespace support
