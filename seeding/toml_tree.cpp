#include "seeding/toml_tree.hpp"

#include <algorithm>
#include <utility>

// toml++ is used header-only and without exceptions, so that a parse error is
// a value like every other mistake; its writers are not needed. This is the
// one file that includes it.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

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

}  // namespace

std::expected<TomlValue, support::Error> parse_toml(std::string_view text) {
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
