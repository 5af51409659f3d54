#pragma once
// What the parts of the settings check share (settings.cpp reads the file's
// tables, settings_cell.cpp its [cell] tables and HUBBARD_U values,
// settings_contradictions.cpp what two settings together ask): how keys and
// values are shown, and where mistakes and warnings are collected.

#include <string>
#include <string_view>
#include <vector>

#include "seeding/settings.hpp"
#include "seeding/toml_tree.hpp"
#include "support/error.hpp"

namespace seeding {

// A key as TOML shows it: bare when it can be, else quoted.
[[nodiscard]] std::string key_text(std::string_view key);

// Whether the key is a bare TOML key (letters, digits, _ and -).
[[nodiscard]] bool bare_key(std::string_view key);

// A value as a refusal quotes it: the scalar's text, or "a table", "an array", ...
[[nodiscard]] std::string found_text(const TomlValue& value);

// The mistakes and warnings found so far, each at its place in the file.
struct SettingsReport {
    std::vector<support::Error> errors;
    std::vector<support::Error> warnings;

    void fail(TomlPlace place, std::string what);
    void warn(TomlPlace place, std::string what);
};

// Reads [cell] and its task tables ([cell.geometry], [cell.dos]).
void read_cell_tables(const TomlValue& table, Settings& settings, SettingsReport& report);

// Reads `hubbard_u = { d = 6.0 }` of an [elements.X] table into the species.
void read_hubbard_u(std::string_view shown, const TomlEntry& entry, SpeciesSettings& species,
                    SettingsReport& report);

// Refuses what two settings together ask that CASTEP cannot do or would read
// otherwise than the user meant (README: "Settings that contradict each
// other"), at the place of the later one.
void check_contradictions(const Settings& settings, SettingsReport& report);

}  // namespace seeding
