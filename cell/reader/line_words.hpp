#pragma once
// What the readers of line-oriented formats (.res, POSCAR) share: the lines of
// a text with their 1-based numbers, the words of a line, numbers, whole
// numbers and element symbols read from one word, and input text quoted for
// a message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "periodic_table/element.hpp"

namespace cell::line_words {

// The lines of a text in order. A line ends at "\n" or "\r\n" (the ending is
// not part of it) or at the end of the text; a text that ends with a line
// ending has no empty line after it.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}

    // The next line, or nothing at the end of the text.
    std::optional<std::string_view> next();
    // The 1-based number of the line `next` gave last (0 before the first).
    [[nodiscard]] std::size_t number() const { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

// Whether a line holds a carriage return, which a line read by `Lines` only
// does when it is not part of a "\r\n" ending.
[[nodiscard]] inline bool has_carriage_return(std::string_view line) {
    return line.find('\r') != std::string_view::npos;
}

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The runs of characters other than spaces and tabs, one at a time.
class Words {
public:
    explicit Words(std::string_view line) : rest_(line) {}
    // The next word, or an empty view when none is left.
    std::string_view next();
    // What follows the last word given, from its next word on (spaces and
    // tabs at both ends trimmed).
    [[nodiscard]] std::string_view rest() const;

private:
    std::string_view rest_;
};

// The number of words of a line.
[[nodiscard]] std::size_t count_words(std::string_view line);

// The first N words `words` gives (empty views past the last) and how many
// words it gives in all.
template <std::size_t N>
struct FirstWords {
    std::array<std::string_view, N> words{};
    std::size_t count = 0;
};

template <std::size_t N>
[[nodiscard]] FirstWords<N> first_words(Words& words) {
    FirstWords<N> first;
    for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
        if (first.count < N) first.words[first.count] = word;
        ++first.count;
    }
    return first;
}

// The line without spaces and tabs at either end.
[[nodiscard]] std::string_view trim_blanks(std::string_view line);

// The real a whole word denotes, in the grammar every reader of the program
// shares (see support/number_text.hpp); nothing for anything else.
[[nodiscard]] std::optional<double> number(std::string_view word);

// A finite number from a word; otherwise the text of the error, quoting the
// word ("\"0,25\" is not a number", "\"inf\" is not a finite number").
[[nodiscard]] std::expected<double, std::string> finite_number(std::string_view word);

// The value of a word of one or more ASCII digits and nothing else, when it
// fits in 64 bits.
[[nodiscard]] std::optional<std::uint64_t> whole_number(std::string_view word);

// The element a word names by its exact symbol ("Fe"; not "FE", "Fe1" or "26").
[[nodiscard]] std::optional<periodic_table::ElementSymbol> element_symbol(std::string_view word);

}  // namespace cell::line_words
