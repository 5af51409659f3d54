#pragma once
// The parts of the settings reader its tables share: the texts of keys and
// values, the values of each kind a key takes, and the checker that reads the
// tables into Settings, collecting every mistake with its line and column.
// Only the settings reader's own sources include this header: settings.cpp
// and settings_check.cpp read the file's tables, settings_cell.cpp its [cell]
// tables and HUBBARD_U values, settings_contradictions.cpp what two settings
// together ask.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "seeding/settings.hpp"
#include "seeding/toml_tree.hpp"
#include "support/error.hpp"

namespace seeding::settings_check {

// The keys of [kpoints] and of [tasks].
[[nodiscard]] std::span<const std::string_view> kpoints_keys();
[[nodiscard]] std::span<const std::string_view> tasks_keys();

// Whether a key names the table of a task: [param.dos], [cell.bands].
[[nodiscard]] bool task_table(std::string_view name);
// The tables of every task below `table`, "[param.geometry], [param.dos]"
// with `last` before the last one (" and [param.bands]").
[[nodiscard]] std::string task_tables_text(std::string_view table, std::string_view last = " and ");

// "[TABLE] ", the start of a refusal.
[[nodiscard]] std::string table_prefix(std::string_view table);
// Whether a key is written bare in TOML: letters, digits, _ and -.
[[nodiscard]] bool bare_key(std::string_view key);
// A key as TOML shows it: bare when it can be, else quoted.
[[nodiscard]] std::string key_text(std::string_view key);
// What a value is, for a refusal: "a table", "\"fine\"", "0.5", ...
[[nodiscard]] std::string found_text(const TomlValue& value);
// A finite number: a float, or an integer a double holds exactly.
[[nodiscard]] std::optional<double> as_real(const TomlValue& value);
// A whole number from `least` to `largest`; a float that is whole is taken.
[[nodiscard]] std::optional<std::uint64_t> as_whole(const TomlValue& value, std::uint64_t least,
                                                    std::uint64_t largest);
// The text of a string value; none for any other value.
[[nodiscard]] const std::string* as_text(const TomlValue& value);
// "a, b, c".
[[nodiscard]] std::string list_of(std::span<const std::string_view> words);

// The mistakes and warnings found so far, each at its place in the file.
struct SettingsReport {
    std::vector<support::Error> errors;
    std::vector<support::Error> warnings;

    void fail(TomlPlace place, std::string what);
    void warn(TomlPlace place, std::string what);
};

// Which table of .param keywords is read: [param] itself, for every task, or
// the table of one task.
enum class ParamTable : std::uint8_t { Every, Task };

// Reads the tables into Settings; every mistake becomes an error at its line
// and column, every obsolete keyword a warning.
class Checker : public SettingsReport {
public:
    // "[TABLE] KEY: REFUSAL" at `place`, for a refusal of param/, which is a
    // bare text: the one place param's refusals become errors of the file.
    void param_refusal(TomlPlace place, std::string_view table, std::string_view key, std::string refusal);
    // "[TABLE] KEY: expected EXPECTED, found VALUE" at the value.
    void refuse(std::string_view table, const TomlEntry& entry, std::string_view expected);
    // "[TABLE] KEY: unknown key (the keys are ...)", with the nearest key.
    void unknown_key(std::string_view table, const TomlEntry& entry, std::span<const std::string_view> keys);
    // Whether the entry's value is a table; refused otherwise.
    bool table(std::string_view shown, const TomlEntry& entry);

    void read_tasks(const TomlValue& table, TaskSettings& tasks);
    void read_kpoints(const TomlValue& table, Settings& settings);
    void read_cutoff(const TomlValue& table, CutoffSettings& cutoff);
    void read_param(const TomlValue& table, Settings& settings);
    void read_param_table(std::string_view shown, const TomlValue& table, ParamSettings& entries, ParamTable which);
    void read_elements(const TomlValue& table, Settings& settings);
    void read_species(std::string_view shown, const TomlValue& table, SpeciesSettings& species);
    void read_top(const TomlValue& root, Settings& settings);
};

// Reads [cell] and its task tables ([cell.NAME] of each task).
void read_cell_tables(const TomlValue& table, Settings& settings, SettingsReport& report);

// Reads `hubbard_u = { d = 6.0 }` of an [elements.X] table into the species.
void read_hubbard_u(std::string_view shown, const TomlEntry& entry, SpeciesSettings& species,
                    SettingsReport& report);

// Refuses what two settings together ask that CASTEP cannot do or would read
// otherwise than the user meant (README: "Settings that contradict each
// other"), at the place of the later one.
void check_contradictions(const Settings& settings, SettingsReport& report);

}  // namespace seeding::settings_check
