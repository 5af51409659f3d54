#pragma once
// A TOML document as plain values: what the settings checks need, with the
// line and column of every key and value, and the keys of every table in the
// order of the file. Only toml_tree.cpp includes toml++, which turns the text
// into this tree.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "param/keyword_values.hpp"
#include "support/error.hpp"

namespace seeding {

struct TomlPlace {
    std::size_t line = 0;    // 1-based
    std::size_t column = 0;  // 1-based
    bool operator==(const TomlPlace&) const = default;
};

struct TomlEntry;

struct TomlValue {
    enum class Kind : std::uint8_t { Table, Array, String, Integer, Real, Boolean, Date, Time, DateTime };
    Kind kind = Kind::Table;
    param::ParamValue scalar{};        // a string, integer, real or boolean
    TomlPlace place{};                 // where the value starts ("[" of an inline table or an array)
    std::vector<TomlEntry> entries;  // a table's keys and values, in file order
    std::vector<TomlValue> items;    // an array's values, in order

    [[nodiscard]] bool is_table() const { return kind == Kind::Table; }
    [[nodiscard]] bool is_scalar() const {
        return kind == Kind::String || kind == Kind::Integer || kind == Kind::Real || kind == Kind::Boolean;
    }
};

struct TomlEntry {
    std::string key;
    TomlPlace key_place{};
    TomlValue value{};
};

// The document's root table, or the parser's error at its line and column.
[[nodiscard]] std::expected<TomlValue, support::Error> parse_toml(std::string_view text);

}  // namespace seeding
