/*
 * Reads the settings TOML into a Settings value. Each table's keys are checked against what they
 * accept. Every refusal and warning is collected with its place instead of stopping at the first
 * one, so one run reports all of them. Checker::read_top sends each top-level table to its reader
 * (cutoff, param and its task tables, elements and their species, run and others). Each reader
 * writes into Settings only values that pass. parse_settings runs the checker, checks
 * contradictions only on a clean read, and sorts messages into file order. read_settings reads the
 * file, then stamps the text's SHA-256 and the file name onto the result.
 */
#include "seeding/settings.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <limits>
#include <span>
#include <system_error>
#include <utility>

#include "param/keyword_check.hpp"
#include "param/settings_keywords.hpp"
#include "periodic_table/element.hpp"
#include "seeding/settings_check.hpp"
#include "seeding/settings_run.hpp"
#include "seeding/toml_tree.hpp"
#include "seeding/warnings.hpp"
#include "support/file_system.hpp"
#include "support/near_miss.hpp"
#include "support/sha256.hpp"
#include "support/text.hpp"
#include "support/tokenizer.hpp"

namespace seeding::settings_check {

namespace {

// The names a misspelt top-level table is compared with for a "did you mean" hint.
constexpr std::string_view top_tables[] = {"tasks", "kpoints", "cutoff", "param", "cell", "elements", "run"};
constexpr std::string_view cutoff_keys[] = {"level", "margin", "round_to", "minimum", "energy", "common"};
constexpr std::string_view species_keys[] = {"spin", "potential", "mass", "lcao_states", "hubbard_u"};
// Order matters: an index here is cast to CutoffLevel, and level_word indexes by BasisPrecision,
// so both enums must list the levels in this order from 0.
constexpr std::string_view level_words[] = {"coarse", "medium", "fine", "precise", "extreme"};

// The largest energy the cutoff keys take, far above any real cutoff, so that
// the cutoff arithmetic cannot overflow.
constexpr std::uint64_t largest_energy = 1'000'000;

using Kind = TomlValue::Kind;

}  // namespace

// A key whose value is refused leaves its field at its prior value. Unknown keys go to unknown_key
// with cutoff_keys as the candidates.
void Checker::read_cutoff(const TomlValue& table, CutoffSettings& cutoff) {
    for (const TomlEntry& entry : table.entries) {
        const std::string_view name = entry.key;
        if (name == "level") {
            if (const std::string* word = as_text(entry.value)) {
                if (const auto index = param::member_index(*word, level_words)) {
                    cutoff.level = static_cast<CutoffLevel>(*index);
                } else {
                    param_refusal(entry.value.place, "cutoff", entry.key, index.error());
                }
            } else {
                refuse("cutoff", entry, "one of " + list_of(level_words));
            }
        } else if (name == "margin") {
            // In millionths; a margin finer than that is refused rather than rounded.
            const auto margin = as_real(entry.value);
            // The value in millionths, or -1 when it is not a number. 0.1 gives
            // 100000.00000000001, within the 1e-3 tolerance, and is stored as 100000. 0.0000005
            // gives 0.5 millionths and is refused rather than rounded.
            const double millionths = margin ? *margin * 1e6 : -1.0;
            if (margin && *margin >= 0.0 && *margin <= 1.0 && std::abs(millionths - std::round(millionths)) < 1e-3) {
                cutoff.margin_ppm = static_cast<std::uint32_t>(std::llround(millionths));
            } else {
                refuse("cutoff", entry, "a fraction from 0 to 1 with at most six decimals (0.1 adds 10 %)");
            }
        } else if (name == "round_to" || name == "minimum" || name == "energy") {
            // round_to refuses 0, while minimum and energy accept it; all three are capped at
            // largest_energy.
            const std::uint64_t least = name == "round_to" ? 1 : 0;
            if (const auto eV = as_whole(entry.value, least, largest_energy)) {
                (name == "round_to" ? cutoff.round_to : name == "minimum" ? cutoff.minimum : cutoff.energy) = *eV;
            } else {
                refuse("cutoff", entry,
                       least == 1 ? "a whole number of eV from 1 to 1000000"
                                  : "a whole number of eV from 0 to 1000000");
            }
        } else if (name == "common") {
            // Only a TOML boolean is taken; a text such as "true" is refused.
            if (entry.value.kind == Kind::Boolean) {
                cutoff.common = std::get<bool>(entry.value.scalar);
            } else {
                refuse("cutoff", entry, "true or false");
            }
        } else {
            unknown_key("cutoff", entry, cutoff_keys);
        }
    }
}

namespace {

// Where the settings set what a [param] name that is a .cell setting, or
// looks like one, stands for: k-points and species rows have tables of their own.
std::string_view cell_hint(std::string_view name) {
    // Matched on the upper-cased name, so "kpoint_mp_grid" and "Species_Pot" get hints as well.
    const std::string upper = support::ascii_upper(name);
    if (upper.find("KPOINT") != std::string::npos) return "the k-point spacings are set in [kpoints]";
    if (upper.starts_with("SPECIES_")) return "potentials, masses and LCAO states are set in [elements.SYMBOL]";
    return {};
}

// Why a [param] name is refused, with the table that sets what it asks for.
std::string refused_name(std::string_view name, std::string reason) {
    // No hint: the reason stands. A name that only looks like a .cell setting: the reason is
    // replaced by "not a .param keyword" and the hint. A real keyword: the reason with the hint
    // added.
    const std::string_view hint = cell_hint(name);
    if (hint.empty()) return reason;
    if (param::find_keyword(name) == nullptr) return "not a .param keyword; " + std::string(hint);
    return reason + "; " + std::string(hint);
}

}  // namespace

// In [param] itself, its tables ([param.geometry], unknown ones) and its keys
// named after a task are read or refused as tables.
void Checker::read_param_table(std::string_view shown, const TomlValue& table, ParamSettings& entries,
                               ParamTable which) {
    // Where each setting (by its row, param::setting_row) and each keyword of
    // the model is given in this table: the row named and the line.
    std::map<const param::KeywordRow*, std::pair<const param::KeywordRow*, std::size_t>> settings_seen;
    // Model text to the line that set it, for finding keywords that replace each other.
    std::map<std::string_view, std::size_t> model_seen;
    const std::string prefix = table_prefix(shown);
    for (const TomlEntry& entry : table.entries) {
        const std::string_view name = entry.key;
        const bool keyword = param::find_keyword(name) != nullptr;
        // In [param] itself, task tables and tables that are not keywords were handled by
        // read_param and are skipped. A keyword given a table value still comes through and is
        // refused as not a single value.
        if (which == ParamTable::Every && ((entry.value.is_table() && !keyword) || task_table(name))) {
            continue;
        }
        const std::string what = prefix + key_text(name) + ": ";
        const auto row = param::settable_keyword(name);
        if (!row) {
            fail(entry.key_place, what + refused_name(name, row.error()));
            continue;
        }
        if (!entry.value.is_scalar()) {
            refuse(shown, entry, param::expected_value(**row));
            continue;
        }
        const auto checked = param::check_setting(**row, entry.value.scalar);
        if (!checked) {
            fail(entry.value.place, what + checked.error());
            continue;
        }
        const std::string_view row_name = (*row)->name;
        std::string clash;
        const param::KeywordRow* setting = &param::setting_row(**row);
        // The same keyword twice gives "set twice". Two keywords that map to one setting row give
        // "set one of them", naming the first one's line.
        if (const auto seen = settings_seen.find(setting); seen != settings_seen.end()) {
            const auto [other, line] = seen->second;
            clash = other == *row ? std::string(row_name) + " is set twice in this table (also on line " +
                                        std::to_string(line) + ")"
                                  : std::string(row_name) + " and " + std::string(other->name) + " (line " +
                                        std::to_string(line) + ") set one setting; set one of them";
        }
        // At most one clash is reported per entry. A clashing entry is not recorded, so later
        // entries are compared only with the one first accepted.
        for (const std::string_view other : param::alternatives(checked->model_text)) {
            if (const auto seen = model_seen.find(other); other != checked->model_text &&
                                                          seen != model_seen.end() && clash.empty()) {
                clash = std::string(row_name) + " and " + std::string(other) + " (line " +
                        std::to_string(seen->second) + ") replace each other; set one of them";
            }
        }
        if (!clash.empty()) {
            fail(entry.key_place, what + clash);
            continue;
        }
        // Only accepted entries are recorded and kept, each with its key, value, line and column.
        settings_seen.emplace(setting, std::pair{*row, entry.key_place.line});
        if (!checked->model_text.empty()) model_seen.emplace(checked->model_text, entry.key_place.line);
        if (std::string warning = param::obsolete_warning(**row); !warning.empty()) {
            warn(entry.key_place, what + warning);
        }
        entries.push_back(ParamEntry{{entry.key, entry.value.scalar}, entry.key_place.line, entry.key_place.column});
    }
}

// Task tables go to param_tasks under their task name. Any other table that is not a keyword is
// refused, with a near-miss hint among task names. The plain keys are read last, in Every mode.
void Checker::read_param(const TomlValue& table, Settings& settings) {
    for (const TomlEntry& entry : table.entries) {
        const std::string_view name = entry.key;
        if (task_table(name)) {
            const std::string shown = "param." + entry.key;
            if (this->table(shown, entry)) {
                read_param_table(shown, entry.value, settings.param_tasks[entry.key], ParamTable::Task);
            }
        } else if (entry.value.is_table() && param::find_keyword(name) == nullptr) {
            std::string what = "unknown table [param." + key_text(name) + "] (the tables are " +
                               task_tables_text("param") + ")";
            if (const auto near = support::near_miss(name, task_names)) {
                what += "; did you mean [param." + std::string(*near) + "]?";
            }
            fail(entry.key_place, std::move(what));
        }
    }
    read_param_table("param", table, settings.param_both, ParamTable::Every);
}

namespace {

// Whether the text is an element symbol as written in structures ("Fe").
bool element_symbol(std::string_view symbol) {
    // from_str also takes atomic numbers, which no structure uses as a name.
    const bool letter = !symbol.empty() && ((symbol[0] >= 'A' && symbol[0] <= 'Z') ||
                                            (symbol[0] >= 'a' && symbol[0] <= 'z'));
    return letter && periodic_table::from_str(symbol).has_value();
}

// Whether the text is a species label: 1 to 8 letters, digits or _.
bool species_label(std::string_view label) {
    // bare_key admits the characters of a bare TOML key, which include '-'; the extra test leaves
    // letters, digits and _.
    return !label.empty() && label.size() <= 8 && bare_key(label) && label.find('-') == std::string_view::npos;
}

// Built once, on first use, as the candidates for the near-miss hint on a misspelt element symbol.
const std::vector<std::string_view>& element_symbols() {
    static const std::vector<std::string_view> symbols = [] {
        std::vector<std::string_view> made;
        for (const auto& element : periodic_table::ELEMENT_TABLE) {
            made.push_back(periodic_table::to_string(element.symbol));
        }
        return made;
    }();
    return symbols;
}

}  // namespace

// Spin takes any real, negatives included. The potential must be one word accepted by
// param::text_value. The mass must be above 0. Refused keys leave the species' field unchanged.
void Checker::read_species(std::string_view shown, const TomlValue& table, SpeciesSettings& species) {
    for (const TomlEntry& entry : table.entries) {
        const std::string_view name = entry.key;
        if (name == "spin") {
            if (const auto spin = as_real(entry.value)) {
                species.spin = *spin;
            } else {
                refuse(shown, entry, "a number");
            }
        } else if (name == "potential") {
            const std::string* text = as_text(entry.value);
            if (text != nullptr && param::text_value(*text) && support::count_words(*text) == 1) {
                species.potential = *text;
            } else {
                refuse(shown, entry, "a file name, a library name or an on-the-fly string, without white space");
            }
        } else if (name == "mass") {
            if (const auto mass = as_real(entry.value); mass && *mass > 0.0) {
                species.mass = *mass;
            } else {
                refuse(shown, entry, "a number above 0 (atomic mass units)");
            }
        } else if (name == "hubbard_u") {
            read_hubbard_u(shown, entry, species, *this);
        } else if (name == "lcao_states") {
            // The cell file's SPECIES_LCAO_STATES block holds at most 255.
            if (const auto states = as_whole(entry.value, 1, 255)) {
                species.lcao_states = static_cast<std::uint32_t>(*states);
            } else {
                refuse(shown, entry, "a whole number from 1 to 255");
            }
        } else {
            unknown_key(shown, entry, species_keys);
        }
    }
}

// The key is split at its first colon: "Fe" is a symbol alone, "Fe:1" a symbol and the label "1",
// and "Fe:" an empty label, which is refused. Each accepted key, with its label, gets its own
// species entry.
void Checker::read_elements(const TomlValue& table, Settings& settings) {
    for (const TomlEntry& entry : table.entries) {
        const std::string_view name = entry.key;
        const std::string shown = "elements." + key_text(name);
        const std::size_t colon = name.find(':');
        const std::string_view symbol = name.substr(0, colon);
        if (element_symbol(symbol) && colon != std::string_view::npos && !species_label(name.substr(colon + 1))) {
            fail(entry.key_place, "[" + shown + "]: a species label is 1 to 8 letters, digits or _ after the element");
        } else if (!element_symbol(symbol)) {
            std::string what = "[" + shown + "]: not an element symbol or a species label such as Fe or \"Fe:1\"";
            if (const auto near = support::near_miss(symbol, element_symbols())) {
                what += "; did you mean ";
                what += *near;
                // The part from the colon on is kept, so a hint for "Fx:1" is the suggested symbol
                // followed by ":1".
                what += name.substr(symbol.size());
                what += '?';
            }
            fail(entry.key_place, std::move(what));
        } else if (this->table(shown, entry)) {
            read_species(shown, entry.value, settings.species[entry.key]);
        }
    }
}

// Each known table is read only if table() accepts the entry as one. Unknown tables get a
// near-miss hint from top_tables; loose keys get at most one hint, tried in the order below.
void Checker::read_top(const TomlValue& root, Settings& settings) {
    for (const TomlEntry& entry : root.entries) {
        const std::string_view name = entry.key;
        if (name == "tasks") {
            if (table("tasks", entry)) read_tasks(entry.value, settings.tasks);
        } else if (name == "kpoints") {
            if (table("kpoints", entry)) read_kpoints(entry.value, settings);
        } else if (name == "cutoff") {
            if (table("cutoff", entry)) read_cutoff(entry.value, settings.cutoff);
        } else if (name == "param") {
            if (table("param", entry)) read_param(entry.value, settings);
        } else if (name == "cell") {
            if (table("cell", entry)) read_cell_tables(entry.value, settings, *this);
        } else if (name == "elements") {
            if (table("elements", entry)) read_elements(entry.value, settings);
        } else if (name == "run") {
            if (table("run", entry)) {
                settings.run = read_run_settings(entry.value,
                                                 [this](TomlPlace place, std::string what) { fail(place, std::move(what)); });
            }
        } else if (entry.value.is_table()) {
            std::string what = "unknown table [" + key_text(name) + "] (the tables are [tasks], [kpoints], [cutoff], " +
                               "[param], " + task_tables_text("param", ", ") + ", [cell], " +
                               task_tables_text("cell", ", ") + ", [elements.X] and [run])";
            if (const auto near = support::near_miss(name, top_tables)) {
                what += "; did you mean [" + std::string(*near) + "]?";
            }
            fail(entry.key_place, std::move(what));
        } else {
            // A key above every table header.
            std::string what = key_text(name) + ": a key outside every table";
            // `row` from this if's initialiser is still in scope in the else-if branches, where a
            // non-null row is a .cell keyword.
            if (const auto* row = param::find_keyword(name); row != nullptr && row->file == param::KeywordFile::Param) {
                what += "; .param keywords belong below [param]";
            } else if (row != nullptr) {
                what += "; .cell keywords belong below [cell]";
            } else if (const auto near_task = support::near_miss(name, tasks_keys())) {
                what += "; did you mean " + std::string(*near_task) + " below [tasks]?";
            } else if (const auto near = support::near_miss(name, kpoints_keys())) {
                what += "; did you mean " + std::string(*near) + " below [kpoints]?";
            } else if (const auto near_cutoff = support::near_miss(name, cutoff_keys)) {
                what += "; did you mean " + std::string(*near_cutoff) + " below [cutoff]?";
            }
            fail(entry.key_place, std::move(what));
        }
    }
}

}  // namespace seeding::settings_check

namespace seeding {

namespace {

// A settings file is a few dozen lines; a larger one is not one.
constexpr std::size_t largest_settings_file = 1024 * 1024;

// The text of the settings file: none when the folder has none. This is the
// one place the module reads from the file system.
std::expected<std::optional<std::string>, support::Error> read_settings_file(const std::filesystem::path& folder) {
    // The read allows four times the size parse_settings accepts, so a file somewhat over the
    // limit reaches that function's own refusal.
    const std::filesystem::path path = folder / settings_file_name;
    auto text = support::fs::read_to_string(path, 4 * largest_settings_file);
    if (text) return std::optional<std::string>(std::move(*text));
    const int code = text.error().os_error;
    // The path is read through links, so a link to nothing also fails with ENOENT. symlink_status
    // tells the two apart, and a failing status counts as no link, so the file is taken as
    // missing.
    if (code == ENOENT) {
        // A link to nothing is a mistake to report, not a missing file.
        std::error_code ignored;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ignored))) {
            return std::optional<std::string>();
        }
        return std::unexpected(support::Error{std::string(settings_file_name), 0, 0, "a symbolic link to nothing", 0});
    }
    support::Error error = std::move(text.error());
    // Keeps a message the read already gave and supplies one only when it is empty.
    if (error.what.empty()) error.what = "cannot read";
    return std::unexpected(std::move(error).in_file(std::string(settings_file_name)));
}

}  // namespace

// Indexes level_words by the enum's value, so the two must stay in the same order.
std::string_view level_word(param::BasisPrecision level) { return settings_check::level_words[static_cast<std::size_t>(level)]; }

std::expected<Settings, std::vector<support::Error>> parse_settings(std::string_view text) {
    // Checked before parsing so that an oversized text is refused with one message instead of
    // parse errors.
    if (text.size() > largest_settings_file) {
        return std::unexpected(
            std::vector{support::Error{{}, 0, 0, "larger than 1 MiB, which no settings file is", 0}});
    }
    auto root = parse_toml(text);
    if (!root) return std::unexpected(std::vector{std::move(root.error())});
    Settings settings;
    settings.present = true;
    settings_check::Checker checker;
    checker.read_top(*root, settings);
    // Contradictions are checked only after a clean read, so they compare values that were all
    // accepted.
    if (checker.errors.empty()) settings_check::check_contradictions(settings, checker);
    // The tables are read in the order of their meaning, not of the file.
    const auto in_file_order = [](std::vector<support::Error>& list) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return std::pair(a.line, a.column) < std::pair(b.line, b.column);
        });
    };
    // On errors, the warnings are not returned.
    if (!checker.errors.empty()) {
        in_file_order(checker.errors);
        return std::unexpected(std::move(checker.errors));
    }
    in_file_order(checker.warnings);
    settings.warnings = std::move(checker.warnings);
    return settings;
}

std::string settings_warnings(const Settings& settings) {
    std::string out;
    for (const auto& warning : settings.warnings) append_warning(out, warning.place(), warning.what);
    return out;
}

std::expected<Settings, std::vector<support::Error>> read_settings(const std::filesystem::path& folder) {
    auto text = read_settings_file(folder);
    if (!text) return std::unexpected(std::vector{std::move(text.error())});
    // No settings file gives a default Settings, without the `present` mark that parse_settings
    // sets.
    if (!*text) return Settings{};
    auto settings = parse_settings(**text);
    // The hash of the exact text read, set only when the text parses.
    if (settings) settings->sha256 = support::sha256_hex(**text);
    // Messages from parsing carry no file name; each warning or error is placed in the settings
    // file here.
    for (auto& error : settings ? settings->warnings : settings.error()) error.file = settings_file_name;
    return settings;
}

}  // namespace seeding
