/*
 * Reads the [kpoints] and [tasks] tables and gives the settings reader its shared helpers. The
 * free functions turn TOML values into numbers, whole numbers or text, and build the text of each
 * refusal. Checker is a SettingsReport, so each refusal it makes becomes an error at the line and
 * column of the offending key or value. read_kpoints and read_tasks walk a table's entries once,
 * in file order. They keep each accepted value in the settings and report every bad or unknown
 * entry without stopping, so one pass lists every mistake.
 */
#include "seeding/settings_check.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "param/keyword_check.hpp"
#include "param/keyword_values.hpp"
#include "support/near_miss.hpp"
#include "support/text.hpp"

namespace seeding::settings_check {

namespace {

using Kind = TomlValue::Kind;

// A key of [kpoints]: a number above 0 in the unit shown.
struct NumberKey {
    std::string_view name;
    // A member pointer: read_kpoints stores an accepted number through it, so a new [kpoints] key
    // needs only a new row below, not new reading code.
    std::optional<double> Settings::*target;
    std::string_view expected;
};

// read_kpoints finds a row by matching its name. The order of the rows only sets the order in
// which the keys are listed in unknown-key errors.
constexpr NumberKey kpoints_rows[] = {
    {"spacing", &Settings::kpoint_spacing, "a number above 0 (1/Å)"},
    {"dos_path_spacing", &Settings::dos_path_spacing, "a number above 0 (1/Å)"},
    {"dos_spacing", &Settings::dos_spacing, "a number above 0 (1/Å)"},
    {"bands_path_spacing", &Settings::bands_path_spacing, "a number above 0 (1/Å)"},
    {"symprec", &Settings::symprec, "a number above 0 (Å)"},
};

// Built at compile time from kpoints_rows, so the names listed in errors and returned by
// kpoints_keys always match the rows that are read.
constexpr auto kpoints_names = [] {
    std::array<std::string_view, std::size(kpoints_rows)> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = kpoints_rows[i].name;
    return names;
}();

// These must match the keys read_tasks accepts; they are listed in its unknown-key errors and
// returned by tasks_keys.
constexpr std::string_view tasks_names[] = {"dos", "bands"};

}  // namespace

std::span<const std::string_view> kpoints_keys() { return kpoints_names; }
std::span<const std::string_view> tasks_keys() { return tasks_names; }

bool task_table(std::string_view name) {
    // A linear search of task_names for an exact, case-sensitive match.
    return std::find(std::begin(task_names), std::end(task_names), name) != std::end(task_names);
}

// With three task names, i = 1 is preceded by ", " and i = 2, the last, by `last`. A single name
// gets no separator, and no names give an empty string.
std::string task_tables_text(std::string_view table, std::string_view last) {
    std::string out;
    for (std::size_t i = 0; i < std::size(task_names); ++i) {
        if (i > 0) out += i + 1 == std::size(task_names) ? last : ", ";
        out += '[';
        out += table;
        out += '.';
        out += task_names[i];
        out += ']';
    }
    return out;
}

// Built by appending: GCC 12 at -O3 wrongly warns of an overlapping copy
// (-Wrestrict) in `"[" + std::string(table)`.
std::string table_prefix(std::string_view table) {
    std::string out = "[";
    out += table;
    out += "] ";
    return out;
}

bool bare_key(std::string_view key) {
    // An empty key is not bare, so key_text quotes it. Only ASCII letters and digits, '_' and '-'
    // count; any other byte forces quoting.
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

std::string found_text(const TomlValue& value) { return shown_value(value); }

std::optional<double> as_real(const TomlValue& value) {
    // Integers are taken too, because param::real_value reads the scalar. Any other kind, or a
    // scalar it refuses, gives none.
    if (value.kind == Kind::Real || value.kind == Kind::Integer) {
        if (auto number = param::real_value(value.scalar)) return *number;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> as_whole(const TomlValue& value, std::uint64_t least, std::uint64_t largest) {
    // Non-numeric kinds are refused before parsing. unsigned_value enforces the upper bound and
    // the lower bound is checked here, so with least = 1 a value of 0 gives none.
    if (value.kind != Kind::Real && value.kind != Kind::Integer) return std::nullopt;
    const auto number = param::unsigned_value(value.scalar, largest);
    if (!number || *number < least) return std::nullopt;
    return *number;
}

const std::string* as_text(const TomlValue& value) {
    // The pointer points into `value` and is valid only while that value lives.
    return value.kind == Kind::String ? std::get_if<std::string>(&value.scalar) : nullptr;
}

std::string list_of(std::span<const std::string_view> words) {
    std::string out;
    for (const auto word : words) {
        if (!out.empty()) out += ", ";
        out += word;
    }
    return out;
}

void SettingsReport::fail(TomlPlace place, std::string what) {
    // at_line is given only the line, so the column is set afterwards.
    support::Error error = support::Error::at_line(place.line, std::move(what));
    error.column = place.column;
    errors.push_back(std::move(error));
}

void SettingsReport::warn(TomlPlace place, std::string what) {
    support::Error note = support::Error::at_line(place.line, std::move(what));
    note.column = place.column;
    warnings.push_back(std::move(note));
}

// The refusal text from param/ is passed on unchanged, after the table and key, e.g. "[tasks] dos:
// " followed by it.
void Checker::param_refusal(TomlPlace place, std::string_view table, std::string_view key, std::string refusal) {
    fail(place, table_prefix(table) + key_text(key) + ": " + refusal);
}

void Checker::refuse(std::string_view table, const TomlEntry& entry, std::string_view expected) {
    fail(entry.value.place, table_prefix(table) + key_text(entry.key) + ": expected " +
                                std::string(expected) + ", found " + found_text(entry.value));
}

void Checker::unknown_key(std::string_view table, const TomlEntry& entry, std::span<const std::string_view> keys) {
    std::string what = table_prefix(table) + key_text(entry.key) + ": unknown key (the keys are " +
                       list_of(keys) + ")";
    if (const auto near = support::near_miss(entry.key, keys)) {
        what += "; did you mean ";
        what += *near;
        what += '?';
    }
    // Placed at the key rather than the value, since the key is what is wrong. The suggestion is
    // added only when near_miss finds one.
    fail(entry.key_place, std::move(what));
}

bool Checker::table(std::string_view shown, const TomlEntry& entry) {
    if (entry.value.is_table()) return true;
    // On false the refusal is already recorded, at the value's place.
    fail(entry.value.place, std::string(shown) + ": expected a table ([" + std::string(shown) + "]), found " +
                                found_text(entry.value));
    return false;
}

void Checker::read_tasks(const TomlValue& table, TaskSettings& tasks) {
    // Entries are handled in file order, so if a key came twice the later valid value would
    // replace the earlier one.
    for (const TomlEntry& entry : table.entries) {
        if (entry.key == "bands") {
            if (entry.value.kind == Kind::Boolean) {
                tasks.bands = std::get<bool>(entry.value.scalar);
            } else {
                refuse("tasks", entry, "true or false");
            }
        } else if (entry.key == "dos") {
            if (const std::string* word = as_text(entry.value)) {
                if (const auto index = param::member_index(*word, dos_mesh_words)) {
                    // The word's index in dos_mesh_words becomes the DosMesh value, so that list
                    // and the enum must keep the same order.
                    tasks.dos = static_cast<DosMesh>(*index);
                } else {
                    // member_index gives either the position or a refusal text, and the text is
                    // reported as it stands.
                    param_refusal(entry.value.place, "tasks", entry.key, index.error());
                }
            } else {
                refuse("tasks", entry, "one of " + list_of(dos_mesh_words));
            }
        } else {
            unknown_key("tasks", entry, tasks_names);
        }
    }
}

void Checker::read_kpoints(const TomlValue& table, Settings& settings) {
    for (const TomlEntry& entry : table.entries) {
        const auto* row = std::find_if(std::begin(kpoints_rows), std::end(kpoints_rows),
                                       [&entry](const NumberKey& key) { return key.name == entry.key; });
        if (row == std::end(kpoints_rows)) {
            unknown_key("kpoints", entry, kpoints_names);
        } else if (const auto number = as_real(entry.value); number && *number > 0.0) {
            settings.*(row->target) = *number;
        } else {
            refuse("kpoints", entry, row->expected);
        }
    }
}

}  // namespace seeding::settings_check
