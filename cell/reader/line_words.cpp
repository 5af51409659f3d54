/*
 * Splits a text into lines and a line into words by moving `std::string_view`s forward over the
 * text, and reads one word as a real, a finite real, a whole number or an element symbol. Readers
 * get nothing back, or an error text, when the input does not fit.
 */
#include "cell/reader/line_words.hpp"

#include <charconv>
#include <cmath>

#include "support/number_text.hpp"
#include "support/text.hpp"

namespace cell::line_words {

using support::quoted;

std::optional<std::string_view> Lines::next() {
    // An empty rest gives nothing, so a text ending in "\n" yields no empty line after it.
    if (rest_.empty()) return std::nullopt;
    const std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    // Without a "\n", the whole rest is the last line; otherwise the rest moves past the "\n".
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    // A "\r" is dropped only before a "\n": "a\r\nb" gives "a" then "b", while "a\r" at the end of
    // the text stays "a\r".
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    ++number_;
    return line;
}

std::string_view Words::next() {
    std::size_t start = 0;
    while (start < rest_.size() && is_blank(rest_[start])) ++start;
    std::size_t end = start;
    while (end < rest_.size() && !is_blank(rest_[end])) ++end;
    const std::string_view word = rest_.substr(start, end - start);
    // Only up to the word's end is removed, so the blanks before the next word stay in `rest_`,
    // and `rest()` trims them.
    rest_.remove_prefix(end);
    return word;
}

std::string_view Words::rest() const { return trim_blanks(rest_); }

std::size_t count_words(std::string_view line) {
    Words words(line);
    std::size_t count = 0;
    while (!words.next().empty()) ++count;
    return count;
}

std::string_view trim_blanks(std::string_view line) {
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    return line;
}

std::optional<double> number(std::string_view word) { return support::parse_real(word); }

std::expected<double, std::string> finite_number(std::string_view word) {
    const std::optional<double> value = number(word);
    if (!value) return std::unexpected(quoted(word) + " is not a number");
    if (!std::isfinite(*value)) return std::unexpected(quoted(word) + " is not a finite number");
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
    // A run of digits above 2^64−1 makes `from_chars` report out of range, so it gives nothing
    // rather than a wrapped value.
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

std::optional<periodic_table::ElementSymbol> element_symbol(std::string_view word) {
    // Only words of one or two characters that start with an uppercase letter reach the table
    // lookup.
    if (word.empty() || word.size() > 2 || word.front() < 'A' || word.front() > 'Z') return std::nullopt;
    return periodic_table::from_str(word);
}

}  // namespace cell::line_words
