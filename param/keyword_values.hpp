#pragma once
// The value of a .param keyword from a value as a settings file gives it: a
// string, a whole number, a real number or true/false. Each function checks
// the kind and the range and returns the value, or what was expected and what
// was found ("expected a whole number from 0 to 4294967295, found -1").

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "param/model.hpp"

namespace param {

// A value as a settings file gives it.
using ParamValue = std::variant<std::string, std::int64_t, double, bool>;

// The value as the user wrote it, for a message: a string quoted as
// support::quoted quotes it, a number in its shortest text, true or false.
[[nodiscard]] std::string value_text(const ParamValue& value);

// true or false.
[[nodiscard]] std::expected<bool, std::string> flag_value(const ParamValue& value);

// A whole number from 0 to `largest`; a real number is taken when it is whole.
[[nodiscard]] std::expected<std::uint64_t, std::string> unsigned_value(const ParamValue& value,
                                                                       std::uint64_t largest);

// A whole number; a real number is taken when it is whole and in range.
[[nodiscard]] std::expected<std::int64_t, std::string> signed_value(const ParamValue& value);

// A finite number; a whole number is taken when a double holds it exactly
// (at most 2^53 in size).
[[nodiscard]] std::expected<double, std::string> real_value(const ParamValue& value);

// Text that reads back as itself from a .param line: not empty, no control
// characters, no comment characters (#, !, ;), no white space at either end.
[[nodiscard]] std::expected<std::string, std::string> text_value(const ParamValue& value);

// The word a value gives for a list of texts: a string as it is, a whole
// number by its decimal text, true/false by theirs; empty for a real.
[[nodiscard]] std::string member_word(const ParamValue& value);

// Appends "; did you mean "PBESOL"?" when one of `texts` is near `word`.
void append_suggestion(std::string& out, std::string_view word, std::span<const std::string_view> texts);

// The index of the member whose text the value names, compared without
// regard to case. A whole number is taken by its decimal text (IPRINT : 2)
// and true/false by theirs (SPIN_POLARISED : True). A near miss is named.
[[nodiscard]] std::expected<std::size_t, std::string> member_index(const ParamValue& value,
                                                                   std::span<const std::string_view> texts);

// A number in the keyword's default unit, or a string of a number and a unit
// ("0.05 eV") whose unit is one of `unit_texts` (any case): the number and
// the unit's index.
struct QuantityValue {
    double number = 0.0;
    std::optional<std::size_t> unit;
};
[[nodiscard]] std::expected<QuantityValue, std::string> quantity_value(const ParamValue& value,
                                                                       std::span<const std::string_view> unit_texts);

// "Default" (any case) or a file name.
[[nodiscard]] std::expected<ContinuationTarget, std::string> continuation_value(const ParamValue& value);

// A checkpoint value ("ALL") or an option and a value ("SUCCESS=ALL").
[[nodiscard]] std::expected<WriteCheckpoint, std::string> write_checkpoint_value(const ParamValue& value);

}  // namespace param
