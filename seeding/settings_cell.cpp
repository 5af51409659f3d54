// The [cell] tables of the settings and the HUBBARD_U values of [elements]:
// .cell keywords that are not the structure itself, checked against the
// keyword table (param/keyword_table.hpp) as [param] is, blocks given as
// arrays of rows, and the `keep` list of sections carried over from the
// structure files.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "param/keyword_check.hpp"
#include "param/settings_keywords.hpp"
#include "seeding/settings_check.hpp"
#include "support/near_miss.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"

namespace seeding::settings_check {

namespace {

using Kind = TomlValue::Kind;
using param::KeywordRow;

// The .cell settings the written cells hold from the structure or from other
// settings, each with where it comes from. Each row stands for its keyword and
// every other name of its setting (param::setting_row).
struct StructureKeyword {
    // A listed keyword name, looked up in the keyword table when checked.
    std::string_view name;
    // The rest of the refusal message, which follows the keyword's own name.
    std::string_view reason;
};

// Each reason completes a sentence that starts with the refused keyword's name, as in
// "LATTICE_CART is the structure itself, which the structure files give".
constexpr std::string_view the_structure = "is the structure itself, which the structure files give";
constexpr std::string_view the_kpoints = "would replace the k-points written from [kpoints] spacing";
constexpr std::string_view the_path_spacing =
    "would replace the DOS and band k-points written from [kpoints] dos_path_spacing and bands_path_spacing";
constexpr std::string_view the_path = "would replace the band-structure path written from the crystal's symmetry";
constexpr std::string_view the_mesh = "would replace the DOS k-points written from [kpoints] dos_spacing";

// Searched from the top, so the first entry whose setting matches gives the reason.
constexpr StructureKeyword structure_keywords[] = {
    {"LATTICE_CART", the_structure},
    {"LATTICE_ABC", the_structure},
    {"POSITIONS_FRAC", the_structure},
    {"POSITIONS_ABS", the_structure},
    {"SPECIES_MASS", "is written from the structure files and [elements.SYMBOL] mass"},
    {"SPECIES_POT", "is written from the structure files and [elements.SYMBOL] potential"},
    {"SPECIES_LCAO_STATES", "is written from the structure files and [elements.SYMBOL] lcao_states"},
    {"KPOINT_MP_SPACING", the_kpoints},
    {"KPOINTS_MP_SPACING", the_kpoints},
    {"KPOINT_MP_GRID", the_kpoints},
    {"KPOINT_LIST", the_kpoints},
    {"SPECTRAL_KPOINT_PATH_SPACING", the_path_spacing},
    {"SPECTRAL_KPOINT_PATH", the_path},
    {"SPECTRAL_KPOINT_LIST", the_path},
    {"SPECTRAL_KPOINT_MP_GRID", the_mesh},
    {"SPECTRAL_KPOINT_MP_SPACING", the_mesh},
};

// Why the keyword may not be set in [cell] or kept; empty when it may.
std::string_view structure_reason(const KeywordRow& row) {
    // Settings are compared by their setting rows, not by name. An alias, or a keyword that
    // replaces a listed one, is refused with the listed keyword's reason. A listed name the
    // keyword table lacks matches nothing.
    const KeywordRow* setting = &param::setting_row(row);
    for (const StructureKeyword& owned : structure_keywords) {
        const KeywordRow* listed = param::find_keyword(owned.name);
        if (listed != nullptr && &param::setting_row(*listed) == setting) return owned.reason;
    }
    return {};
}

// The .cell keyword a [cell] key or a `keep` name gives, or why it is refused.
std::expected<const KeywordRow*, std::string> cell_keyword(std::string_view name) {
    // The checks run in a fixed order: unknown names first (with a suggestion from the .cell
    // keywords), then .param keywords, then keywords the structure or other settings own. Only a
    // name passing all three gives a row.
    const KeywordRow* row = param::find_keyword(name);
    if (row == nullptr) {
        std::string message = "not a .cell keyword";
        if (const auto near = param::keyword_suggestion(name, param::KeywordFile::Cell)) {
            message += "; did you mean " + *near + '?';
        }
        return std::unexpected(std::move(message));
    }
    if (row->file == param::KeywordFile::Param) {
        return std::unexpected(std::string(row->name) + " is a .param keyword; it belongs below [param]");
    }
    if (const std::string_view reason = structure_reason(*row); !reason.empty()) {
        return std::unexpected(std::string(row->name) + ' ' + std::string(reason));
    }
    return row;
}

// One row of a block: a line of text as it is, or an array of numbers and
// words joined by single spaces.
std::expected<std::string, std::string> block_line(const TomlValue& row) {
    // Both integers and reals must pass real_value first. Integers are then written from their own
    // text, and reals in their shortest form.
    const auto word = [](const TomlValue& item) -> std::expected<std::string, std::string> {
        if (item.kind == Kind::Integer || item.kind == Kind::Real) {
            const auto number = param::real_value(item.scalar);
            if (!number) return std::unexpected(number.error());
            return item.kind == Kind::Integer ? param::value_text(item.scalar) : support::shortest(*number);
        }
        if (item.kind == Kind::String) {
            auto text = param::text_value(item.scalar);
            // A row starting with % would be read as a %BLOCK or %ENDBLOCK marker in the .cell
            // file. A failed text_value keeps its own error.
            if (text && text->starts_with('%')) return std::unexpected("a line of a block may not start with %");
            return text;
        }
        return std::unexpected("expected a number or a word, found " + found_text(item));
    };
    // A row that is not an array is a single word or line, taken as it is. An array is joined:
    // ["Fe", 1, 0.5] gives "Fe 1 0.5".
    if (row.kind != Kind::Array) return word(row);
    std::string line;
    for (const TomlValue& item : row.items) {
        auto text = word(item);
        if (!text) return std::unexpected(std::move(text.error()));
        if (!line.empty()) line += ' ';
        line += *text;
    }
    // An array of only empty words also ends here, since the joined line stays empty.
    if (line.empty()) return std::unexpected(std::string("expected a row of numbers or words, found an empty array"));
    return line;
}

// Where a block's row or one of its items goes wrong: the first item that
// is neither a number nor a word, else the row.
TomlPlace place_of_fault(const TomlValue& row) {
    // A scalar row has no items, so its own place is returned. An empty array, or a row whose
    // items all pass, points at the row too.
    for (const TomlValue& item : row.items) {
        if (!block_line(item)) return item.place;
    }
    return row.place;
}

// The entry a [cell] key's value gives: a keyword line, or a block of rows.
std::expected<cell::CellEntries, std::pair<TomlPlace, std::string>> cell_entry(const KeywordRow& row,
                                                                                const TomlValue& value) {
    // Each refusal carries its place, so the error points at the value or at the failing item
    // rather than at the key.
    const auto refused = [](TomlPlace place, std::string what) { return std::unexpected(std::pair{place, what}); };
    // A block's rows are read in order, and the first bad row refuses the whole value. An empty
    // array gives a block with no lines.
    if (row.type == param::KeywordType::Block) {
        if (value.kind != Kind::Array) {
            return refused(value.place, "expected an array of rows (a row: an array of numbers and words, or a "
                                        "line of text), found " + found_text(value));
        }
        cell::TextBlock block{std::string(row.name), {}};
        for (const TomlValue& item : value.items) {
            auto line = block_line(item);
            if (!line) return refused(place_of_fault(item), std::move(line.error()));
            block.lines.push_back(std::move(*line));
        }
        return block;
    }
    // Every branch below assigns the result, so the empty starting error is never reported.
    std::expected<std::string, std::string> text = std::unexpected(std::string());
    if (value.is_scalar()) {
        text = param::written_value(row, value.scalar);
    } else if (value.kind == Kind::Array && std::all_of(value.items.begin(), value.items.end(),
                                                        [](const TomlValue& item) { return item.is_scalar(); })) {
        std::vector<param::ParamValue> items;
        for (const TomlValue& item : value.items) items.push_back(item.scalar);
        text = param::written_array(row, items);
    } else {
        text = std::unexpected("expected " + param::expected_value(row) + ", found " + found_text(value));
    }
    if (!text) return refused(value.place, std::move(text.error()));
    // The line is named by the row's own name, which may differ from the key as written.
    return cell::KeywordLine{std::string(row.name), std::move(*text)};
}

// Reads one [cell] table; in [cell] itself, the task tables are skipped.
void read_cell_table(std::string_view shown, const TomlValue& table, CellSettings& cell, bool task,
                     SettingsReport& report) {
    // Where each setting is given in this table: the row named and the line.
    std::map<const KeywordRow*, std::pair<const KeywordRow*, std::size_t>> seen;
    const std::string prefix = table_prefix(shown);
    // The map is keyed by setting row, so a key and its alias collide as well as a key named
    // twice. The first place is kept, and every later one is reported against it. A false return
    // tells the caller to drop the entry.
    const auto once = [&](const KeywordRow& row, TomlPlace place, std::string_view what) {
        const KeywordRow* setting = &param::setting_row(row);
        const auto [at, fresh] = seen.try_emplace(setting, &row, place.line);
        if (fresh) return true;
        const auto [other, line] = at->second;
        report.fail(place, std::string(what) +
                               (other == &row ? std::string(row.name) + " is named twice in this table (also on line "
                                              : std::string(row.name) + " and " + std::string(other->name) +
                                                    " are one setting (line ") +
                               std::to_string(line) + "); name it once");
        return false;
    };
    // `seen` is shared by `keep` and the keyword keys. A keyword both set and kept in one table is
    // reported as named twice.
    for (const TomlEntry& entry : table.entries) {
        const std::string_view name = entry.key;
        // [cell] itself: its tables are read, or refused, by read_cell_tables.
        if (!task && entry.value.is_table()) continue;
        const std::string what = prefix + key_text(name) + ": ";
        if (name == "keep") {
            if (entry.value.kind != Kind::Array) {
                report.fail(entry.value.place, what + "expected an array of .cell section names, found " +
                                                   found_text(entry.value));
                continue;
            }
            for (const TomlValue& item : entry.value.items) {
                // Both the kind and the held alternative are checked before the name is used.
                const std::string* text = std::get_if<std::string>(&item.scalar);
                if (item.kind != Kind::String || text == nullptr) {
                    report.fail(item.place, what + "expected a .cell section name, found " + found_text(item));
                    continue;
                }
                const auto row = cell_keyword(*text);
                if (!row) {
                    report.fail(item.place, what + support::quoted(*text) + ": " + row.error());
                } else if (once(**row, item.place, what)) {
                    cell.keep.push_back(KeptName{*row, item.place.line, item.place.column});
                }
            }
            continue;
        }
        // The value is checked before the duplicate test. A repeated key with a bad value reports
        // the value, and only valid entries count towards duplicates.
        const auto row = cell_keyword(name);
        if (!row) {
            report.fail(entry.key_place, what + row.error());
            continue;
        }
        // A keyword that is present or absent, set false, is absent.
        const bool absent = (*row)->type == param::KeywordType::Defined && entry.value.kind == Kind::Boolean &&
                            !std::get<bool>(entry.value.scalar);
        // An absent keyword becomes a keyword line with no value, and the entry is marked
        // unwritten.
        auto made = absent ? cell::CellEntries{cell::KeywordLine{std::string((*row)->name), {}}}
                           : cell_entry(**row, entry.value);
        if (!made) {
            report.fail(made.error().first, what + made.error().second);
            continue;
        }
        if (!once(**row, entry.key_place, what)) continue;
        // Obsolete warnings come only for entries that are taken, after the value and duplicate
        // checks pass.
        if (std::string warning = param::obsolete_warning(**row); !warning.empty()) {
            report.warn(entry.key_place, what + warning);
        }
        cell.entries.push_back(
            CellEntry{*row, std::move(*made), !absent, entry.key_place.line, entry.key_place.column});
    }
}

}  // namespace

// Sub-tables are handled here first. Then [cell]'s own keys are read with `task` false, so
// read_cell_table skips the sub-tables it would otherwise reject. A task table gets its map entry
// even when it sets nothing.
void read_cell_tables(const TomlValue& table, Settings& settings, SettingsReport& report) {
    for (const TomlEntry& entry : table.entries) {
        const std::string_view name = entry.key;
        // A task name given a non-table value is refused, and nothing is recorded for that task.
        if (task_table(name)) {
            const std::string shown = "cell." + entry.key;
            if (entry.value.is_table()) {
                read_cell_table(shown, entry.value, settings.cell_tasks[entry.key], true, report);
            } else {
                report.fail(entry.value.place, shown + ": expected a table ([" + shown + "]), found " +
                                                   found_text(entry.value));
            }
        } else if (entry.value.is_table()) {
            std::string what = "unknown table [cell." + key_text(name) + "] (the tables are " +
                               task_tables_text("cell") + ")";
            if (const auto near = support::near_miss(name, task_names)) {
                what += "; did you mean [cell." + std::string(*near) + "]?";
            }
            report.fail(entry.key_place, std::move(what));
        }
    }
    read_cell_table("cell", table, settings.cell_both, false, report);
}

// Takes the U values of one species by orbital and stores them as HUBBARD_U row text in s, p, d, f
// order, whatever the file order. For example, { f = 2.5, d = 6 } gives "d: 6 f: 2.5". A table
// with no valid values leaves `hubbard_u` as it was.
void read_hubbard_u(std::string_view shown, const TomlEntry& entry, SpeciesSettings& species,
                    SettingsReport& report) {
    static constexpr std::array<std::string_view, 4> orbitals{"s", "p", "d", "f"};
    const std::string what = table_prefix(shown) + "hubbard_u: ";
    if (!entry.value.is_table()) {
        report.fail(entry.value.place, what + "expected a table of U values in eV by orbital, such as { d = 6.0 }, "
                                              "found " + found_text(entry.value));
        return;
    }
    std::array<std::optional<double>, 4> values;
    for (const TomlEntry& orbital : entry.value.entries) {
        const auto at = std::find(orbitals.begin(), orbitals.end(), orbital.key);
        if (at == orbitals.end()) {
            report.fail(orbital.key_place, what + key_text(orbital.key) + ": not an orbital (s, p, d or f)");
            continue;
        }
        const auto number = param::real_value(orbital.value.scalar);
        // Booleans, strings and negative numbers are refused. The kind check also keeps any
        // non-number that real_value might accept from passing.
        if ((orbital.value.kind != Kind::Integer && orbital.value.kind != Kind::Real) || !number || *number < 0.0) {
            report.fail(orbital.value.place, what + orbital.key + ": expected a number of eV, 0 or more, found " +
                                                 found_text(orbital.value));
            continue;
        }
        // The slot is the orbital's position in `orbitals`. This fixed position gives the output
        // its s, p, d, f order.
        values[static_cast<std::size_t>(at - orbitals.begin())] = *number;
    }
    std::string text;
    for (std::size_t i = 0; i < orbitals.size(); ++i) {
        if (!values[i]) continue;
        if (!text.empty()) text += ' ';
        text += orbitals[i];
        text += ": ";
        text += support::shortest(*values[i]);
    }
    if (!text.empty()) species.hubbard_u = std::move(text);
}

}  // namespace seeding::settings_check
