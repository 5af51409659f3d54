#include "seeding/toml_tree.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "support/text.hpp"
#include "support/tokenizer.hpp"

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
        case toml::node_type::array:
            value.kind = TomlValue::Kind::Array;
            value.items.reserve(node.as_array()->size());
            for (const toml::node& item : *node.as_array()) value.items.push_back(convert(item));
            break;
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
// outside strings and comments, where TOML allows none (keys, numbers, dates
// and the rest are ASCII), or right after a backslash in a multi-line basic
// string, where TOML allows one after a line-ending backslash. On some of
// these (an "é" as a key) toml++ reaches a point it declares unreachable,
// which is undefined behaviour; here they are refused before it reads.
//
// The scan follows where toml++ sees strings, line by line (the program's
// tokenizer cuts the lines and counts the columns, in characters as toml++
// does). A value that does not start with a quote, [ or { is read as one bare
// value up to white space, a comma, ], } or #, quotes and brackets included:
// in 3"é" or 0.'é' the "é" is outside strings. A comment ends with its line,
// and so does a single-line string unless a backslash escapes its line feed.
class UnreadableCharacters {
public:
    explicit UnreadableCharacters(std::string_view text) : text_(text), lines_(text) {}

    std::expected<void, support::Error> check() {
        while (const std::optional<support::Line> line = lines_.next()) {
            line_ = *line;
            for (i_ = 0; i_ < line_.text.size();) {
                const char c = line_.text[i_];
                if (!ascii(c) && (state_ == State::Outside || state_ == State::BareValue)) {
                    return refuse(" outside quotes, where TOML allows only ASCII characters");
                }
                if (!ascii(c) && state_ == State::AfterBackslash) {
                    return refuse(" right after a backslash in a multi-line string, which cannot be read");
                }
                step(c);
            }
            // A backslash that ends a line in a basic string escapes the
            // line's end as toml++ sees it: its line feed (the string goes
            // on), or the carriage return of a CRLF.
            const std::size_t end = static_cast<std::size_t>(line_.text.data() - text_.data()) + line_.text.size();
            const bool escaped_line_feed = i_ > line_.text.size() && !(end < text_.size() && text_[end] == '\r');
            i_ = line_.text.size();
            if (!escaped_line_feed) step('\n');
        }
        return {};
    }

private:
    enum class State : std::uint8_t {
        Outside, BareValue, Comment, Basic, Literal, MultiBasic, MultiLiteral, AfterBackslash
    };

    static bool ascii(char c) { return (static_cast<unsigned char>(c) & 0x80U) == 0; }
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    [[nodiscard]] bool at(std::string_view what) const { return line_.text.substr(i_).starts_with(what); }

    // Reads the character `c` at i_ (a line feed: the end of the line).
    void step(char c) {
        switch (state_) {
            case State::BareValue:
                if (!(space(c) || c == ',' || c == ']' || c == '}' || c == '#')) break;
                state_ = State::Outside;
                [[fallthrough]];
            case State::Outside:
                if (at(R"(""")") || at("'''")) {
                    state_ = c == '"' ? State::MultiBasic : State::MultiLiteral;
                    i_ += 3;
                    return;
                }
                outside(c);
                break;
            case State::Comment:
                if (c == '\n') {
                    state_ = State::Outside;
                    outside(c);
                }
                break;
            case State::Basic:
                if (c == '\\') ++i_;  // the escaped character goes with it
                if (c == '"' || c == '\n') state_ = State::Outside;
                break;
            case State::Literal:
                if (c == '\'' || c == '\n') state_ = State::Outside;
                break;
            case State::MultiBasic:
            case State::MultiLiteral: {
                const std::string_view close = state_ == State::MultiBasic ? R"(""")" : "'''";
                if (state_ == State::MultiBasic && c == '\\') {
                    state_ = State::AfterBackslash;
                } else if (at(close)) {
                    // Up to two more quotes belong to the string: the last three close it.
                    std::size_t run = 3;
                    while (run < 5 && i_ + run < line_.text.size() && line_.text[i_ + run] == close[0]) ++run;
                    i_ += run;
                    state_ = State::Outside;
                    previous_ = close[0];
                    return;
                }
                break;
            }
            case State::AfterBackslash:
                if (!space(c)) state_ = State::MultiBasic;
                break;
        }
        ++i_;
    }

    // A character outside strings, comments and bare values: follows whether
    // keys or a value come next, and where strings, comments and bare values start.
    void outside(char c) {
        const bool value_starts = in_value_ && (space(previous_) || previous_ == '=' || previous_ == '[' ||
                                                previous_ == ',');
        previous_ = c;
        if (c == '#') state_ = State::Comment;
        if (c == '"') state_ = State::Basic;
        if (c == '\'') state_ = State::Literal;
        if (c == '=') in_value_ = true;
        if (c == '{') nesting_ += c;
        if (c == '[' && in_value_) nesting_ += c;  // an array; a table header holds keys
        if ((c == ']' || c == '}') && !nesting_.empty() && (nesting_.back() == '[') == (c == ']')) {
            nesting_.pop_back();
            in_value_ = true;
        }
        if (c == '{' || c == ',') in_value_ = !nesting_.empty() && nesting_.back() == '[';
        if (c == '\n' && nesting_.empty()) in_value_ = false;
        const bool delimiter = space(c) || c == '#' || c == '"' || c == '\'' || c == '=' || c == '[' || c == ']' ||
                               c == '{' || c == '}' || c == ',';
        if (value_starts && !delimiter) state_ = State::BareValue;
    }

    [[nodiscard]] std::unexpected<support::Error> refuse(std::string_view why) const {
        std::size_t length = 1;
        const std::string_view rest = line_.text.substr(i_);
        while (length < rest.size() && (static_cast<unsigned char>(rest[length]) & 0xC0U) == 0x80U) ++length;
        support::Error error =
            support::Error::at_line(line_.number, support::quoted(rest.substr(0, length)) + std::string(why));
        error.column = line_.column_at(i_);
        return std::unexpected(std::move(error));
    }

    std::string_view text_;
    support::Lines lines_;
    support::Line line_;
    std::size_t i_ = 0;  // the byte of the line being read
    State state_ = State::Outside;
    char previous_ = '\n';  // the last character outside strings, comments and bare values
    bool in_value_ = false;  // after =, or in an array, rather than among keys
    std::string nesting_;    // the open [ of arrays and { of inline tables
};

}  // namespace

std::expected<TomlValue, support::Error> parse_toml(std::string_view text) {
    if (auto readable = UnreadableCharacters(text).check(); !readable) {
        return std::unexpected(std::move(readable.error()));
    }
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
