#include "seeding/toml_tree.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "support/text.hpp"

// toml++ is used header-only and without exceptions, so that a parse error is
// a value like every other mistake; its writers are not needed. This is the
// one file that includes it.
//
// toml++ 3.3 asserts on some malformed input that its parser goes on to
// report as an error ("[#": a table header without a key), and in optimised
// builds turns the same checks into assumptions, which such input breaks. Its
// checks are therefore made to do nothing, in every build, so that the error
// is what comes out.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#define TOML_ASSERT(expr) static_cast<void>(0)
#pragma push_macro("NDEBUG")
#undef NDEBUG
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")

namespace seeding {

namespace {

TomlPlace place_of(const toml::source_region& region) { return {region.begin.line, region.begin.column}; }

// toml++ limits the nesting of tables and arrays, so the recursion is bounded.
TomlValue convert(const toml::node& node) {
    TomlValue value;
    value.place = place_of(node.source());
    switch (node.type()) {
        case toml::node_type::table: {
            value.kind = TomlValue::Kind::Table;
            for (auto&& [key, child] : *node.as_table()) {
                value.entries.push_back(TomlEntry{std::string(key.str()), place_of(key.source()), convert(child)});
            }
            // toml++ keeps a table's keys by name; the checks report in file order.
            std::sort(value.entries.begin(), value.entries.end(), [](const TomlEntry& a, const TomlEntry& b) {
                const TomlPlace& x = a.key_place;
                const TomlPlace& y = b.key_place;
                return std::pair(x.line, x.column) < std::pair(y.line, y.column);
            });
            break;
        }
        case toml::node_type::array: value.kind = TomlValue::Kind::Array; break;
        case toml::node_type::string:
            value.kind = TomlValue::Kind::String;
            value.scalar = node.as_string()->get();
            break;
        case toml::node_type::integer:
            value.kind = TomlValue::Kind::Integer;
            value.scalar = node.as_integer()->get();
            break;
        case toml::node_type::floating_point:
            value.kind = TomlValue::Kind::Real;
            value.scalar = node.as_floating_point()->get();
            break;
        case toml::node_type::boolean:
            value.kind = TomlValue::Kind::Boolean;
            value.scalar = node.as_boolean()->get();
            break;
        case toml::node_type::date: value.kind = TomlValue::Kind::Date; break;
        case toml::node_type::time: value.kind = TomlValue::Kind::Time; break;
        default: value.kind = TomlValue::Kind::DateTime; break;
    }
    return value;
}

// The first character toml++ 3.3 must not be given: one that is not ASCII
// outside quotes and comments, where TOML allows none (keys, numbers, dates
// and the rest are ASCII), or right after a backslash in a multi-line basic
// string, where TOML allows one after a line-ending backslash. On some of
// these (an "é" as a key) toml++ reaches a point it declares unreachable,
// which is undefined behaviour; here they are refused before it reads.
//
// A quote opens a string only where TOML lets one start: at the start of a
// line or after white space, =, [, {, a comma, or a dot between keys. toml++
// reads 3"é" or 0.'é' as one bare value, through the quote, so that "é" is
// outside quotes.
std::optional<support::Error> unreadable_character(std::string_view text) {
    enum class State : std::uint8_t { Outside, Comment, Basic, Literal, MultiBasic, MultiLiteral, AfterBackslash };
    State state = State::Outside;
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t i = 0;
    char previous = '\n';  // the last character read outside strings and comments
    bool in_value = false;  // after =, or in an array, rather than among keys
    std::string nesting;    // the open [ of arrays and { of inline tables
    // Follows whether keys or a value come next, for the dots.
    const auto note = [&](char c) {
        if (c == '=') in_value = true;
        if (c == '{') nesting += c;
        if (c == '[' && in_value) nesting += c;  // an array; a table header holds keys
        if ((c == ']' || c == '}') && !nesting.empty() && (nesting.back() == '[') == (c == ']')) {
            nesting.pop_back();
            in_value = true;
        }
        if (c == '{' || c == ',') in_value = !nesting.empty() && nesting.back() == '[';
        if (c == '\n' && nesting.empty()) in_value = false;
    };
    const auto at = [&text, &i](std::string_view what) { return text.substr(i).starts_with(what); };
    // Moves past `count` bytes, counting lines and characters.
    const auto advance = [&](std::size_t count) {
        for (const std::size_t end = std::min(text.size(), i + count); i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(text[i]) & 0xC0U) != 0x80U) {
                ++column;
            }
        }
    };
    const auto refuse = [&](std::string_view why) {
        std::size_t length = 1;
        while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0U) == 0x80U) ++length;
        std::string what;
        support::append_quoted(what, text.substr(i, length));
        what += why;
        support::Error error = support::Error::at_line(line, std::move(what));
        error.column = column;
        return error;
    };
    while (i < text.size()) {
        const char c = text[i];
        const bool ascii = (static_cast<unsigned char>(c) & 0x80U) == 0;
        switch (state) {
            case State::Outside: {
                if (!ascii) return refuse(" outside quotes, where TOML allows only ASCII characters");
                const bool opens = std::string_view(" \t\r\n=[{,").find(previous) != std::string_view::npos ||
                                   (previous == '.' && !in_value);
                previous = c;
                note(c);
                if (opens && (at(R"(""")") || at("'''"))) {
                    state = c == '"' ? State::MultiBasic : State::MultiLiteral;
                    advance(3);
                    continue;
                }
                if (c == '#') state = State::Comment;
                if (opens && c == '"') state = State::Basic;
                if (opens && c == '\'') state = State::Literal;
                break;
            }
            case State::Comment:
                if (c == '\n') {
                    state = State::Outside;
                    note(c);
                }
                previous = c;
                break;
            case State::Basic:
                if (c == '\\') advance(1);  // the escaped character is skipped with it
                if (c == '"' || c == '\n') state = State::Outside;
                previous = c;
                break;
            case State::Literal:
                if (c == '\'' || c == '\n') state = State::Outside;
                previous = c;
                break;
            case State::MultiBasic:
            case State::MultiLiteral: {
                const std::string_view close = state == State::MultiBasic ? R"(""")" : "'''";
                if (state == State::MultiBasic && c == '\\') {
                    state = State::AfterBackslash;
                } else if (at(close)) {
                    // Up to two more quotes belong to the string: the last three close it.
                    std::size_t run = 3;
                    while (run < 5 && i + run < text.size() && text[i + run] == close[0]) ++run;
                    advance(run);
                    state = State::Outside;
                    previous = close[0];
                    continue;
                }
                break;
            }
            case State::AfterBackslash:
                if (!ascii) return refuse(" right after a backslash in a multi-line string, which cannot be read");
                if (c != ' ' && c != '\t' && c != '\r' && c != '\n') state = State::MultiBasic;
                break;
        }
        advance(1);
    }
    return std::nullopt;
}

}  // namespace

std::expected<TomlValue, support::Error> parse_toml(std::string_view text) {
    if (auto refused = unreadable_character(text)) return std::unexpected(std::move(*refused));
    toml::parse_result parsed = toml::parse(text);
    if (!parsed) {
        const TomlPlace place = place_of(parsed.error().source());
        support::Error error = support::Error::at_line(place.line, std::string(parsed.error().description()));
        error.column = place.column;
        return std::unexpected(std::move(error));
    }
    return convert(parsed.table());
}

}  // namespace seeding
