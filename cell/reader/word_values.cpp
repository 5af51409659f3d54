/*
 * Reads one word as a finite number, a whole number or an element symbol, refusing anything else.
 * Numbers are parsed by the shared real parser and then checked to be finite; whole numbers are
 * screened digit by digit before conversion; symbols are screened by shape before the periodic
 * table is asked.
 */
#include "cell/reader/word_values.hpp"

#include <charconv>
#include <cmath>

#include "support/number_text.hpp"
#include "support/text.hpp"

namespace cell::word_values {

std::expected<double, std::string> finite_number(std::string_view word) {
    const std::optional<double> value = support::parse_real(word);
    if (!value) return std::unexpected(support::quoted(word) + " is not a number");
    if (!std::isfinite(*value)) return std::unexpected(support::quoted(word) + " is not a finite number");
    return *value;
}

std::optional<std::uint64_t> whole_number(std::string_view word) {
    if (word.empty()) return std::nullopt;
    for (const char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    const char* const end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    // A value above 2^64 - 1, such as twenty nines, sets ec to out of range and is refused.
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

std::optional<periodic_table::ElementSymbol> element_symbol(std::string_view word) {
    // A word of more than two characters, or one not starting with an upper-case ASCII letter
    // ("Fe1", "26", "fe"), is refused before the lookup.
    if (word.empty() || word.size() > 2 || word.front() < 'A' || word.front() > 'Z') return std::nullopt;
    return periodic_table::from_str(word);
}

}  // namespace cell::word_values
