/*
 * Turns a ParamValue variant into checked, typed values. Each function returns either the value or
 * a message of the form "expected X, found Y", with Y from value_text. Integers and whole-valued
 * doubles are treated alike through whole(). List membership goes through member_word and find_ci,
 * and a string input that fails also gets a near-miss suggestion. quantity_value,
 * continuation_value and write_checkpoint_value build on these steps for a value with a unit, a
 * file name or an option prefix.
 */
#include "param/keyword_values.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "support/near_miss.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"
#include "support/tokenizer.hpp"

namespace param {

namespace {

// The largest whole number a double holds exactly, with all below it.
constexpr std::int64_t exact_in_double = std::int64_t{1} << 53;

// Returns std::unexpected, so any function returning std::expected<T, std::string> can return the
// result directly. Example: expected "true or false" with the value 3 gives "expected true or
// false, found 3".
std::unexpected<std::string> expected_found(std::string_view expected, const ParamValue& value) {
    std::string message = "expected ";
    message += expected;
    message += ", found ";
    message += value_text(value);
    return std::unexpected(std::move(message));
}

// Joins with ", " and no final "or". An empty span appends nothing.
void append_list(std::string& out, std::span<const std::string_view> texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        out += texts[i];
    }
}

// The index of the text equal to `word` without regard to case.
std::optional<std::size_t> find_ci(std::string_view word, std::span<const std::string_view> texts) {
    // A linear scan, so with duplicate texts the lower index wins.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (support::equals_ascii_ci(word, texts[i])) return i;
    }
    return std::nullopt;
}

// A whole number held by a double, when it is one and within int64.
std::optional<std::int64_t> whole(double number) {
    // 2^63 is exact in a double; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // Refuses NaN, infinities and fractions. The range runs from -2^63 inclusive to 2^63
    // exclusive, which are the exact bounds of int64. Example: 3.0 gives 3, 3.5 gives nullopt and
    // 1e19 gives nullopt.
    if (!std::isfinite(number) || number != std::trunc(number) || number < -limit || number >= limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

}  // namespace

// Tests the types in order with bool last. The variant always holds one of its four types, so
// std::get<bool> cannot throw here.
std::string value_text(const ParamValue& value) {
    std::string out;
    if (const auto* text = std::get_if<std::string>(&value)) {
        support::append_quoted(out, *text);
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        support::append_signed(out, *integer);
    } else if (const auto* number = std::get_if<double>(&value)) {
        support::append_shortest(out, *number);
    } else {
        out += std::get<bool>(value) ? "true" : "false";
    }
    return out;
}

std::expected<bool, std::string> flag_value(const ParamValue& value) {
    if (const auto* flag = std::get_if<bool>(&value)) return *flag;
    return expected_found("true or false", value);
}

// A bool or a string leaves number empty and is refused, and a real that is not whole is refused
// the same way. Example: with largest 10, the value 2.5 gives "expected a whole number from 0 to
// 10, found 2.5".
std::expected<std::uint64_t, std::string> unsigned_value(const ParamValue& value, std::uint64_t largest) {
    std::optional<std::int64_t> number;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) number = *integer;
    if (const auto* real = std::get_if<double>(&value)) number = whole(*real);
    if (number && *number >= 0 && static_cast<std::uint64_t>(*number) <= largest) {
        return static_cast<std::uint64_t>(*number);
    }
    std::string expected = "a whole number from 0";
    // Once largest reaches the int64 maximum, every non-negative int64 passes, so the message says
    // "from 0 up" instead of naming a bound.
    if (largest < static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        expected += " to ";
        support::append_unsigned(expected, largest);
    } else {
        expected += " up";
    }
    return expected_found(expected, value);
}

// A bool is refused here rather than read as 0 or 1.
std::expected<std::int64_t, std::string> signed_value(const ParamValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) {
        if (const auto number = whole(*real)) return *number;
    }
    return expected_found("a whole number", value);
}

std::expected<double, std::string> real_value(const ParamValue& value) {
    if (const auto* real = std::get_if<double>(&value)) {
        if (std::isfinite(*real)) return *real;
        return expected_found("a finite number", value);
    }
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        // The bounds are inclusive at plus or minus 2^53. Past them, neighbouring integers no
        // longer all have their own double.
        if (*integer >= -exact_in_double && *integer <= exact_in_double) return static_cast<double>(*integer);
        return expected_found("a number of at most 2^53 in size (held exactly)", value);
    }
    return expected_found("a number", value);
}

std::expected<std::string, std::string> text_value(const ParamValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    // A number or a flag is refused here even though it could be printed; the caller must give a
    // string.
    if (text == nullptr) return expected_found("text in quotes", value);
    if (text->empty()) return std::unexpected(std::string("expected text, found an empty string"));
    for (const char c : *text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and the DEL byte count as control characters. Bytes 0x80 and above
        // pass, so UTF-8 text is kept.
        if (u < 0x20U || u == 0x7FU) {
            return expected_found("text without control characters or line breaks", value);
        }
        if (c == '#' || c == '!' || c == ';') {
            return expected_found("text without #, ! or ; (CASTEP reads them as the start of a comment)", value);
        }
    }
    // Runs after the character scan, and support::trim's notion of white space decides what counts
    // as white space.
    if (support::trim(*text).size() != text->size()) {
        return expected_found("text without white space at either end (CASTEP drops it)", value);
    }
    return *text;
}

// A real gives an empty word, so member_index refuses 2.0 for a list containing "2" without
// searching, while the integer 2 matches.
std::string member_word(const ParamValue& value) {
    std::string word;
    if (const auto* text = std::get_if<std::string>(&value)) {
        word = *text;
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        support::append_signed(word, *integer);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        word = *flag ? "true" : "false";
    }
    return word;
}

void append_suggestion(std::string& out, std::string_view word, std::span<const std::string_view> texts) {
    if (const auto near = support::near_miss(word, texts)) {
        out += "; did you mean ";
        support::append_quoted(out, *near);
        out += '?';
    }
}

std::expected<std::size_t, std::string> member_index(const ParamValue& value,
                                                     std::span<const std::string_view> texts) {
    const std::string word = member_word(value);
    // An empty string also skips the search and is refused with the full list.
    if (!word.empty()) {
        if (const auto index = find_ci(word, texts)) return *index;
    }
    std::string expected = "one of ";
    append_list(expected, texts);
    auto refused = expected_found(expected, value);
    // A near miss is offered only for string input. A wrong number or flag gets the list alone.
    if (std::holds_alternative<std::string>(value)) append_suggestion(refused.error(), word, texts);
    return refused;
}

std::expected<QuantityValue, std::string> quantity_value(const ParamValue& value,
                                                         std::span<const std::string_view> unit_texts) {
    const auto* text = std::get_if<std::string>(&value);
    // A number, flag or other non-string goes to real_value and so is refused unless it is a
    // finite number. A number that passes is taken in the default unit, so unit stays empty.
    if (text == nullptr) {
        auto number = real_value(value);
        if (!number) return std::unexpected(std::move(number.error()));
        return QuantityValue{*number, std::nullopt};
    }
    // unit_texts.front() is read here, so unit_texts must not be empty whenever the value is a
    // string.
    std::string expected = "a number, or a number and a unit in one string (\"0.5 ";
    expected += unit_texts.front();
    expected += "\"; units: ";
    append_list(expected, unit_texts);
    expected += ')';
    support::Words cursor(*text);
    const auto [words, count] = support::first_words<2>(cursor);
    // Exactly two words are needed, so a string holding only a number, such as "0.5", is refused.
    if (count != 2) return expected_found(expected, value);
    const auto parsed = support::parse_real(words[0].text);
    // Text that parses to an infinity or a NaN is refused like text that does not parse.
    if (!parsed || !std::isfinite(*parsed)) return expected_found(expected, value);
    const double number = *parsed;
    const auto unit = find_ci(words[1].text, unit_texts);
    // An unknown unit gets its own message. It quotes the unit and the whole value, lists the
    // accepted units and may name a near miss.
    if (!unit) {
        std::string message = "unknown unit ";
        support::append_quoted(message, words[1].text);
        message += " in ";
        message += value_text(value);
        message += " (units: ";
        append_list(message, unit_texts);
        message += ')';
        append_suggestion(message, words[1].text, unit_texts);
        return std::unexpected(std::move(message));
    }
    // The unit comes back as its index into unit_texts, not as the text the user wrote.
    return QuantityValue{number, *unit};
}

std::expected<ContinuationTarget, std::string> continuation_value(const ParamValue& value) {
    // "Default" is tested before text_value runs, so the word in any case is never taken as a file
    // name.
    if (const auto* text = std::get_if<std::string>(&value);
        text != nullptr && support::equals_ascii_ci(*text, "default")) {
        return ContinuationTarget{ContinuationDefault{}};
    }
    auto file = text_value(value);
    if (!file) {
        // A number or a flag gets a message naming both accepted forms. A bad string keeps
        // text_value's own reason.
        if (!std::holds_alternative<std::string>(value)) return expected_found("\"Default\" or a file name", value);
        return std::unexpected(std::move(file.error()));
    }
    return ContinuationTarget{std::move(*file)};
}

std::expected<WriteCheckpoint, std::string> write_checkpoint_value(const ParamValue& value) {
    constexpr auto values = std::span(EnumText<WriteCheckpointValue>::texts);
    const auto* text = std::get_if<std::string>(&value);
    // Only a string that contains "=" takes the option path. Every other value, numbers included,
    // is matched against the plain values by member_index.
    const std::size_t equals = text != nullptr ? text->find('=') : std::string::npos;
    if (equals == std::string::npos) {
        auto index = member_index(value, values);
        if (!index) return std::unexpected(std::move(index.error()));
        return WriteCheckpoint{static_cast<WriteCheckpointValue>(*index)};
    }
    constexpr auto kinds = std::span(EnumText<WriteCheckpointKind>::texts);
    // The kind is matched with its "=" included, so each kind text ends in "=". The value is
    // everything after the first "=". Example: "success=all" splits into "success=" and "all".
    const auto kind = find_ci(std::string_view(*text).substr(0, equals + 1), kinds);
    const auto member = find_ci(std::string_view(*text).substr(equals + 1), values);
    // Either part failing gives one message listing both forms, with no near-miss suggestion.
    if (!kind || !member) {
        std::string expected = "one of ";
        append_list(expected, values);
        expected += ", or one of ";
        append_list(expected, kinds);
        expected += " directly followed by one of them";
        return expected_found(expected, value);
    }
    // The indices are cast straight to the enums, which requires the EnumText texts to be in
    // enumerator order.
    return WriteCheckpoint{WriteCheckpointOption{static_cast<WriteCheckpointKind>(*kind),
                                                 static_cast<WriteCheckpointValue>(*member)}};
}

}  // namespace param
