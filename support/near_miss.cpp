#include "support/near_miss.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "support/text.hpp"

namespace support {

namespace {

using support::ascii_lower;
using support::equals_ascii_ci;

// Edit distance with swaps of neighbours (optimal string alignment), case
// folded. Three rows: the distance needs the row before the previous one.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = ascii_lower(a[i - 1]) == ascii_lower(b[j - 1]) ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && ascii_lower(a[i - 1]) == ascii_lower(b[j - 2]) && ascii_lower(a[i - 2]) == ascii_lower(b[j - 1])) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::vector<std::string_view> parts(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('_'), text.size());
        if (end > 0) out.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

// Whether every part of `some` is a part of `all`.
bool parts_within(const std::vector<std::string_view>& some, const std::vector<std::string_view>& all) {
    return !some.empty() && std::all_of(some.begin(), some.end(), [&all](std::string_view part) {
        return std::any_of(all.begin(), all.end(), [part](std::string_view other) { return equals_ascii_ci(part, other); });
    });
}

}  // namespace

std::optional<std::string_view> near_miss(std::string_view word, std::span<const std::string_view> candidates) {
    // Edit distances are only worth computing for short words; a key of
    // thousands of characters is no one's typing mistake.
    constexpr std::size_t longest_word = 256;
    if (word.empty() || word.size() > longest_word) return std::nullopt;
    std::optional<std::string_view> best;
    std::size_t best_distance = std::numeric_limits<std::size_t>::max();
    for (const std::string_view candidate : candidates) {
        const std::size_t distance = edit_distance(word, candidate);
        const std::size_t allowed = std::max<std::size_t>(1, std::min(word.size(), candidate.size()) / 3);
        if (distance <= allowed && distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    if (best) return best;
    const auto word_parts = parts(word);
    for (const std::string_view candidate : candidates) {
        const auto candidate_parts = parts(candidate);
        const bool begins = word.size() >= 3 && word.size() < candidate.size() &&
                            equals_ascii_ci(word, candidate.substr(0, word.size()));
        if (begins || parts_within(candidate_parts, word_parts) || parts_within(word_parts, candidate_parts)) {
            const std::size_t distance = edit_distance(word, candidate);
            if (distance < best_distance) {
                best = candidate;
                best_distance = distance;
            }
        }
    }
    return best;
}

}  // namespace support
