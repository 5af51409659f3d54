/*
 * Finds the candidate a mistyped word most likely meant: the nearest by case-folded edit distance
 * with swaps of neighbours, and only if none is near enough, the first candidate that the word
 * begins up to a "_". Candidates whose length alone rules them out are skipped before the distance
 * is computed.
 */
#include "support/near_miss.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "support/text.hpp"

namespace support {

namespace {

// Edit distance with swaps of neighbours (optimal string alignment), case
// folded. Three rows: the distance needs the row before the previous one.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    // The row `before` (row i-2) serves only the swap case; the swaps rotate the rows, so after
    // the loop `previous` holds the last row.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        const char x = ascii_lower(a[i - 1]);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const char y = ascii_lower(b[j - 1]);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (x == y ? 0 : 1)});
            // Two neighbours in swapped order cost one edit: "levle" against "level" gives
            // distance 1, not 2.
            if (i > 1 && j > 1 && x == ascii_lower(b[j - 2]) && ascii_lower(a[i - 2]) == y) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// Whether `word` is the beginning of `candidate` up to one of its "_".
bool begins_with_whole_words(std::string_view candidate, std::string_view word) {
    // Checking the '_' first guarantees that the candidate is longer: "round" matches "round_to",
    // but not "rounding" or "round".
    return !word.empty() && candidate.size() > word.size() && candidate[word.size()] == '_' &&
           starts_with_ascii_ci(candidate, word);
}

}  // namespace

std::optional<std::string_view> near_miss(std::string_view word, std::span<const std::string_view> candidates) {
    constexpr std::size_t longest_word = 256;
    if (word.empty() || word.size() > longest_word) return std::nullopt;
    // An 8-letter word allows 2 edits; a word of 1 to 7 letters allows 1.
    const std::size_t allowed = std::max<std::size_t>(1, word.size() / 4);
    std::optional<std::string_view> best;
    std::size_t best_distance = std::numeric_limits<std::size_t>::max();
    for (const std::string_view candidate : candidates) {
        // The distance is at least the difference in length.
        const std::size_t longer = std::max(word.size(), candidate.size());
        // "FE" against "xc_functional" differs by 11 in length, so it is skipped without a
        // distance.
        if (longer - std::min(word.size(), candidate.size()) > allowed) continue;
        const std::size_t distance = edit_distance(word, candidate);
        // The strict less-than keeps the earlier candidate among equal distances.
        if (distance <= allowed && distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    if (best) return best;
    for (const std::string_view candidate : candidates) {
        if (begins_with_whole_words(candidate, word)) return candidate;
    }
    return std::nullopt;
}

}  // namespace support
