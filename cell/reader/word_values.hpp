#pragma once
// Values the structure readers read from one word (support/tokenizer.hpp cuts
// the words): numbers in the grammar every reader of the program shares (see
// support/number_text.hpp), whole numbers and element symbols. A refusal is
// the text of the error, quoting the word; the reader adds its place.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "periodic_table/element.hpp"

namespace cell::word_values {

// A finite number from a word; otherwise the text of the error, quoting the
// word ("\"0,25\" is not a number", "\"inf\" is not a finite number").
[[nodiscard]] std::expected<double, std::string> finite_number(std::string_view word);

// The value of a word of one or more ASCII digits and nothing else, when it
// fits in 64 bits.
[[nodiscard]] std::optional<std::uint64_t> whole_number(std::string_view word);

// The element a word names by its exact symbol ("Fe"; not "FE", "Fe1" or "26").
[[nodiscard]] std::optional<periodic_table::ElementSymbol> element_symbol(std::string_view word);

}  // namespace cell::word_values
