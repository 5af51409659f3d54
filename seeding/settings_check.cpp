#include "seeding/settings_check.hpp"

#include <algorithm>
#include <utility>

#include "support/text.hpp"

namespace seeding {

bool bare_key(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::string key_text(std::string_view key) {
    if (bare_key(key)) return std::string(key);
    std::string out;
    support::append_quoted(out, key);
    return out;
}

std::string found_text(const TomlValue& value) {
    switch (value.kind) {
        case TomlValue::Kind::Table: return "a table";
        case TomlValue::Kind::Array: return "an array";
        case TomlValue::Kind::Date: return "a date";
        case TomlValue::Kind::Time: return "a time";
        case TomlValue::Kind::DateTime: return "a date and time";
        default: return param::value_text(value.scalar);
    }
}

void SettingsReport::fail(TomlPlace place, std::string what) {
    support::Error error = support::Error::at_line(place.line, std::move(what));
    error.column = place.column;
    errors.push_back(std::move(error));
}

void SettingsReport::warn(TomlPlace place, std::string what) {
    support::Error note = support::Error::at_line(place.line, std::move(what));
    note.column = place.column;
    warnings.push_back(std::move(note));
}

}  // namespace seeding
