#include "seeding/settings.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "periodic_table/element.hpp"
#include "seeding/file_system.hpp"
#include "support/near_miss.hpp"
#include "support/text.hpp"

// toml++ is used header-only and without exceptions, so that a parse error is
// a value like every other mistake; its writers are not needed. No other file
// includes it.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

namespace seeding {

namespace {

constexpr std::string_view top_tables[] = {"kpoints", "cutoff", "param", "elements"};
constexpr std::string_view kpoints_keys[] = {"spacing", "dos_path_spacing"};
constexpr std::string_view cutoff_keys[] = {"level", "margin", "round_to", "minimum", "energy", "common"};
constexpr std::string_view param_tables[] = {"geometry", "dos"};
constexpr std::string_view species_keys[] = {"spin", "potential", "mass", "lcao_states"};
constexpr std::string_view level_words[] = {"coarse", "medium", "fine", "precise", "extreme"};

// The largest energy the cutoff keys take, far above any real cutoff, so that
// the cutoff arithmetic cannot overflow.
constexpr std::uint64_t largest_energy = 1'000'000;
// A settings file is a few dozen lines; a larger one is not one.
constexpr std::size_t largest_settings_file = 1024 * 1024;

// ---- Texts of keys and values ------------------------------------------------------

bool bare_key(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// A key as TOML shows it: bare when it can be, else quoted.
std::string key_text(std::string_view key) {
    if (bare_key(key)) return std::string(key);
    std::string out;
    support::append_quoted(out, key);
    return out;
}

std::optional<param::ParamValue> scalar(const toml::node& node) {
    if (const auto* text = node.as_string()) return param::ParamValue(text->get());
    if (const auto* integer = node.as_integer()) return param::ParamValue(integer->get());
    if (const auto* real = node.as_floating_point()) return param::ParamValue(real->get());
    if (const auto* flag = node.as_boolean()) return param::ParamValue(flag->get());
    return std::nullopt;
}

std::string found_text(const toml::node& node) {
    if (const auto value = scalar(node)) return param::value_text(*value);
    switch (node.type()) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::date: return "a date";
        case toml::node_type::time: return "a time";
        case toml::node_type::date_time: return "a date and time";
        default: return "nothing";
    }
}

// A finite number: a float, or an integer a double holds exactly.
std::optional<double> as_real(const toml::node& node) {
    if (const auto* real = node.as_floating_point()) {
        if (std::isfinite(real->get())) return real->get();
    }
    if (const auto* integer = node.as_integer()) {
        constexpr std::int64_t exact = std::int64_t{1} << 53;
        if (integer->get() >= -exact && integer->get() <= exact) return static_cast<double>(integer->get());
    }
    return std::nullopt;
}

// A whole number from `least` to `largest`; a float that is whole is taken.
std::optional<std::uint64_t> as_whole(const toml::node& node, std::uint64_t least, std::uint64_t largest) {
    std::optional<double> number;
    if (const auto* integer = node.as_integer()) {
        if (integer->get() >= 0 && static_cast<std::uint64_t>(integer->get()) >= least &&
            static_cast<std::uint64_t>(integer->get()) <= largest) {
            return static_cast<std::uint64_t>(integer->get());
        }
        return std::nullopt;
    }
    if (const auto* real = node.as_floating_point()) number = real->get();
    if (!number || *number != std::trunc(*number) || *number < static_cast<double>(least) ||
        *number > static_cast<double>(largest)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(*number);
}

std::string list_of(std::span<const std::string_view> words) {
    std::string out;
    for (const auto word : words) {
        if (!out.empty()) out += ", ";
        out += word;
    }
    return out;
}

// ---- The check ---------------------------------------------------------------------

class Checker {
public:
    std::vector<support::Error> errors;

    void fail(const toml::source_region& where, std::string what) {
        support::Error error = support::Error::at_line(where.begin.line, std::move(what));
        error.column = where.begin.column;
        errors.push_back(std::move(error));
    }

    // "[TABLE] KEY: expected EXPECTED, found VALUE" at the value.
    void refuse(std::string_view table, std::string_view key, const toml::node& node, std::string_view expected) {
        fail(node.source(), "[" + std::string(table) + "] " + key_text(key) + ": expected " + std::string(expected) +
                                ", found " + found_text(node));
    }

    void unknown_key(std::string_view table, const toml::key& key, std::span<const std::string_view> keys) {
        std::string what = "[" + std::string(table) + "] " + key_text(key.str()) + ": unknown key (the keys are " +
                           list_of(keys) + ")";
        if (const auto near = support::near_miss(key.str(), keys)) {
            what += "; did you mean ";
            what += *near;
            what += '?';
        }
        fail(key.source(), std::move(what));
    }

    // Whether the node is a table; refused otherwise.
    bool table(std::string_view shown, const toml::node& node) {
        if (node.is_table()) return true;
        fail(node.source(), std::string(shown) + ": expected a table ([" + std::string(shown) + "]), found " +
                                found_text(node));
        return false;
    }

    void read_kpoints(const toml::table& table, Settings& settings);
    void read_cutoff(const toml::table& table, Settings& settings);
    void read_param(const toml::table& table, Settings& settings);
    void read_param_table(std::string_view shown, const toml::table& table, ParamSettings& entries,
                          bool skip_tables);
    void read_elements(const toml::table& table, Settings& settings);
    void read_species(std::string_view shown, const toml::table& table, SpeciesSettings& species);
    void read_top(const toml::table& root, Settings& settings);
};

void Checker::read_kpoints(const toml::table& table, Settings& settings) {
    for (auto&& [key, node] : table) {
        const std::string_view name = key.str();
        std::optional<double>* target = name == "spacing"            ? &settings.kpoint_spacing
                                        : name == "dos_path_spacing" ? &settings.dos_path_spacing
                                                                     : nullptr;
        if (target == nullptr) {
            unknown_key("kpoints", key, kpoints_keys);
        } else if (const auto spacing = as_real(node); spacing && *spacing > 0.0) {
            *target = *spacing;
        } else {
            refuse("kpoints", name, node, "a number above 0 (1/Å)");
        }
    }
}

void Checker::read_cutoff(const toml::table& table, Settings& settings) {
    CutoffSettings& cutoff = settings.cutoff;
    for (auto&& [key, node] : table) {
        const std::string_view name = key.str();
        if (name == "level") {
            if (const auto* word = node.as_string()) {
                const auto index = param::member_index(word->get(), level_words);
                if (index) {
                    cutoff.level = static_cast<CutoffLevel>(*index);
                } else {
                    fail(node.source(), "[cutoff] level: " + index.error());
                }
            } else {
                refuse("cutoff", name, node, "one of " + list_of(level_words));
            }
        } else if (name == "margin") {
            // In millionths; a margin finer than that is refused rather than rounded.
            const auto margin = as_real(node);
            const double millionths = margin ? *margin * 1e6 : -1.0;
            if (margin && *margin >= 0.0 && *margin <= 1.0 && std::abs(millionths - std::round(millionths)) < 1e-3) {
                cutoff.margin_ppm = static_cast<std::uint32_t>(std::llround(millionths));
            } else {
                refuse("cutoff", name, node, "a fraction from 0 to 1 with at most six decimals (0.1 adds 10 %)");
            }
        } else if (name == "round_to" || name == "minimum" || name == "energy") {
            const std::uint64_t least = name == "round_to" ? 1 : 0;
            if (const auto eV = as_whole(node, least, largest_energy)) {
                (name == "round_to" ? cutoff.round_to : name == "minimum" ? cutoff.minimum : cutoff.energy) = *eV;
            } else {
                refuse("cutoff", name, node,
                       least == 1 ? "a whole number of eV from 1 to 1000000"
                                  : "a whole number of eV from 0 to 1000000");
            }
        } else if (name == "common") {
            if (const auto* flag = node.as_boolean()) {
                cutoff.common = flag->get();
            } else {
                refuse("cutoff", name, node, "true or false");
            }
        } else {
            unknown_key("cutoff", key, cutoff_keys);
        }
    }
}

// The message for a [param] name that is no .param keyword: k-points and
// species rows are .cell settings with tables of their own.
std::string not_a_keyword(std::string_view name, std::string message) {
    std::string upper;
    for (const char c : name) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper.find("KPOINT") != std::string::npos) {
        return "not a .param keyword; the k-point spacings are set in [kpoints]";
    }
    if (upper.starts_with("SPECIES_")) {
        return "not a .param keyword; potentials, masses and LCAO states are set in [elements.SYMBOL]";
    }
    return message;
}

// `skip_tables`: [param] itself, whose tables ([param.geometry], unknown
// ones) and the keys geometry and dos are read or refused as tables.
void Checker::read_param_table(std::string_view shown, const toml::table& table, ParamSettings& entries,
                               bool skip_tables) {
    // Tables iterate by name; the keywords are read in the order of the
    // file, so that a keyword set twice is reported where it is set again.
    std::vector<std::pair<const toml::key*, const toml::node*>> in_order;
    for (auto&& [key, node] : table) in_order.emplace_back(&key, &node);
    std::sort(in_order.begin(), in_order.end(), [](const auto& a, const auto& b) {
        const auto& x = a.first->source().begin;
        const auto& y = b.first->source().begin;
        return std::pair(x.line, x.column) < std::pair(y.line, y.column);
    });
    // Where each keyword (by its text) is set in this table.
    std::map<std::string_view, std::size_t> lines;
    const std::string prefix = "[" + std::string(shown) + "] ";
    for (const auto& [key_in_table, node_in_table] : in_order) {
        const toml::key& key = *key_in_table;
        const toml::node& node = *node_in_table;
        const std::string_view name = key.str();
        const auto text = param::keyword_text(name);
        if (skip_tables && ((node.is_table() && !text) || name == "geometry" || name == "dos")) continue;
        if (!text) {
            auto refused = param::check_keyword(name, true);
            fail(key.source(), prefix + key_text(name) + ": " + not_a_keyword(name, std::move(refused.error())));
            continue;
        }
        const auto value = scalar(node);
        if (!value) {
            refuse(shown, name, node, "a string, a number or true/false");
            continue;
        }
        if (auto checked = param::check_keyword(name, *value); !checked) {
            fail(node.source(), prefix + key_text(name) + ": " + checked.error());
            continue;
        }
        const std::size_t line = key.source().begin.line;
        std::string clash;
        if (const auto seen = lines.find(*text); seen != lines.end()) {
            clash = std::string(*text) + " is set twice in this table (also on line " + std::to_string(seen->second) +
                    ")";
        }
        for (const std::string_view other : param::alternatives(*text)) {
            if (const auto seen = lines.find(other); other != *text && seen != lines.end() && clash.empty()) {
                clash = std::string(*text) + " and " + std::string(other) + " (line " + std::to_string(seen->second) +
                        ") replace each other; set one of them";
            }
        }
        if (!clash.empty()) {
            fail(key.source(), prefix + key_text(name) + ": " + clash);
            continue;
        }
        lines.emplace(*text, line);
        entries.push_back(ParamEntry{{std::string(name), *value}, line, key.source().begin.column});
    }
}

void Checker::read_param(const toml::table& table, Settings& settings) {
    for (auto&& [key, node] : table) {
        const std::string_view name = key.str();
        if (name == "geometry" || name == "dos") {
            const std::string shown = "param." + std::string(name);
            if (this->table(shown, node)) {
                read_param_table(shown, *node.as_table(), name == "dos" ? settings.param_dos : settings.param_geometry,
                                 false);
            }
        } else if (node.is_table() && !param::keyword_text(name)) {
            std::string what = "unknown table [param." + key_text(name) + "] (the tables are [param.geometry] and "
                                                                         "[param.dos])";
            if (const auto near = support::near_miss(name, param_tables)) {
                what += "; did you mean [param." + std::string(*near) + "]?";
            }
            fail(key.source(), std::move(what));
        }
    }
    read_param_table("param", table, settings.param_both, true);
}

// Whether the text is an element symbol as written in structures ("Fe").
bool element_symbol(std::string_view symbol) {
    // from_str also takes atomic numbers, which no structure uses as a name.
    const bool letter = !symbol.empty() && ((symbol[0] >= 'A' && symbol[0] <= 'Z') ||
                                            (symbol[0] >= 'a' && symbol[0] <= 'z'));
    return letter && periodic_table::from_str(symbol).has_value();
}

// Whether the text is a species label: 1 to 8 letters, digits or _.
bool species_label(std::string_view label) {
    return !label.empty() && label.size() <= 8 && bare_key(label) && label.find('-') == std::string_view::npos;
}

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

void Checker::read_species(std::string_view shown, const toml::table& table, SpeciesSettings& species) {
    for (auto&& [key, node] : table) {
        const std::string_view name = key.str();
        if (name == "spin") {
            if (const auto spin = as_real(node)) {
                species.spin = *spin;
            } else {
                refuse(shown, name, node, "a number");
            }
        } else if (name == "potential") {
            const auto* text = node.as_string();
            if (text != nullptr && param::text_value(text->get()) &&
                support::split_whitespace(text->get()).size() == 1) {
                species.potential = text->get();
            } else {
                refuse(shown, name, node, "a file name, a library name or an on-the-fly string, without white space");
            }
        } else if (name == "mass") {
            if (const auto mass = as_real(node); mass && *mass > 0.0) {
                species.mass = *mass;
            } else {
                refuse(shown, name, node, "a number above 0 (atomic mass units)");
            }
        } else if (name == "lcao_states") {
            if (const auto states = as_whole(node, 1, std::numeric_limits<std::uint32_t>::max())) {
                species.lcao_states = static_cast<std::uint32_t>(*states);
            } else {
                refuse(shown, name, node, "a whole number from 1 to 4294967295");
            }
        } else {
            unknown_key(shown, key, species_keys);
        }
    }
}

void Checker::read_elements(const toml::table& table, Settings& settings) {
    for (auto&& [key, node] : table) {
        const std::string_view name = key.str();
        const std::string shown = "elements." + key_text(name);
        const std::size_t colon = name.find(':');
        const std::string_view symbol = name.substr(0, colon);
        if (element_symbol(symbol) && colon != std::string_view::npos && !species_label(name.substr(colon + 1))) {
            fail(key.source(), "[" + shown + "]: a species label is 1 to 8 letters, digits or _ after the element");
        } else if (!element_symbol(symbol)) {
            std::string what = "[" + shown + "]: not an element symbol or a species label such as Fe or \"Fe:1\"";
            if (const auto near = support::near_miss(symbol, element_symbols())) {
                what += "; did you mean ";
                what += *near;
                what += name.substr(symbol.size());
                what += '?';
            }
            fail(key.source(), std::move(what));
        } else if (this->table(shown, node)) {
            read_species(shown, *node.as_table(), settings.species[std::string(name)]);
        }
    }
}

void Checker::read_top(const toml::table& root, Settings& settings) {
    for (auto&& [key, node] : root) {
        const std::string_view name = key.str();
        if (name == "kpoints") {
            if (table("kpoints", node)) read_kpoints(*node.as_table(), settings);
        } else if (name == "cutoff") {
            if (table("cutoff", node)) read_cutoff(*node.as_table(), settings);
        } else if (name == "param") {
            if (table("param", node)) read_param(*node.as_table(), settings);
        } else if (name == "elements") {
            if (table("elements", node)) read_elements(*node.as_table(), settings);
        } else if (node.is_table()) {
            std::string what = "unknown table [" + key_text(name) + "] (the tables are [kpoints], [cutoff], [param], "
                                                                   "[param.geometry], [param.dos] and [elements.X])";
            if (const auto near = support::near_miss(name, top_tables)) {
                what += "; did you mean [" + std::string(*near) + "]?";
            }
            fail(key.source(), std::move(what));
        } else {
            // A key above every table header.
            std::string what = key_text(name) + ": a key outside every table";
            if (param::keyword_text(name)) {
                what += "; .param keywords belong below [param]";
            } else if (const auto near = support::near_miss(name, kpoints_keys)) {
                what += "; did you mean " + std::string(*near) + " below [kpoints]?";
            } else if (const auto near_cutoff = support::near_miss(name, cutoff_keys)) {
                what += "; did you mean " + std::string(*near_cutoff) + " below [cutoff]?";
            }
            fail(key.source(), std::move(what));
        }
    }
}

// The text of the settings file: none when the folder has none. This is the
// one place the module reads from the file system.
std::expected<std::optional<std::string>, support::Error> read_settings_file(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / settings_file_name;
    auto text = fs::read_to_string(path);
    if (text) return std::optional<std::string>(std::move(*text));
    const int code = text.error().code();
    if (code == ENOENT) {
        // A link to nothing is a mistake to report, not a missing file.
        std::error_code ignored;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ignored))) {
            return std::optional<std::string>();
        }
        return std::unexpected(
            support::Error{std::string(settings_file_name), 0, 0, "a symbolic link to nothing", 0});
    }
    support::Error error = code != 0 ? support::Error::from_os(code, "cannot read")
                                     : support::Error{{}, 0, 0, text.error().message(), 0};
    return std::unexpected(std::move(error).in_file(std::string(settings_file_name)));
}

}  // namespace

std::string_view to_string(CutoffLevel level) { return level_words[static_cast<std::size_t>(level)]; }

std::expected<Settings, std::vector<support::Error>> parse_settings(std::string_view text) {
    if (text.size() > largest_settings_file) {
        return std::unexpected(
            std::vector{support::Error{{}, 0, 0, "larger than 1 MiB, which no settings file is", 0}});
    }
    toml::parse_result parsed = toml::parse(text);
    Checker checker;
    if (!parsed) {
        checker.fail(parsed.error().source(), std::string(parsed.error().description()));
        return std::unexpected(std::move(checker.errors));
    }
    Settings settings;
    settings.present = true;
    checker.read_top(parsed.table(), settings);
    if (!checker.errors.empty()) {
        std::stable_sort(checker.errors.begin(), checker.errors.end(), [](const auto& a, const auto& b) {
            return std::pair(a.line, a.column) < std::pair(b.line, b.column);
        });
        return std::unexpected(std::move(checker.errors));
    }
    return settings;
}

std::expected<Settings, std::vector<support::Error>> read_settings(const std::filesystem::path& folder) {
    auto text = read_settings_file(folder);
    if (!text) return std::unexpected(std::vector{std::move(text.error())});
    if (!*text) return Settings{};
    auto settings = parse_settings(**text);
    if (!settings) {
        for (auto& error : settings.error()) error.file = settings_file_name;
    }
    return settings;
}

}  // namespace seeding
