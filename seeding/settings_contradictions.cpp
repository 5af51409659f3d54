// Settings that are each sound but contradict each other for a task: the
// task's keywords are those of [param] (or [cell]) with its own table's on
// top, a keyword of the task's table replacing the same setting of [param].
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "param/keyword_values.hpp"
#include "seeding/settings_check.hpp"

namespace seeding::settings_check {

namespace {

using param::KeywordRow;

// A [param] keyword as a task sees it, with the table that gives it.
struct Given {
    // Points into the Settings being checked; it is valid only while those settings live.
    const ParamEntry* entry;
    const KeywordRow* row;
    std::string table;
};

// The .param settings of the task named `task` by setting
// (param::setting_row): the task's table wins over [param].
std::map<const KeywordRow*, Given> task_params(const Settings& settings, std::string_view task) {
    // Keyed by the setting's row, not the keyword's, so two names for one setting share one slot.
    // insert_or_assign lets a later entry replace an earlier one, which includes a repeat within
    // one table. Keywords find_keyword does not know are skipped.
    std::map<const KeywordRow*, Given> given;
    const auto add = [&given](const ParamSettings& entries, std::string table) {
        for (const ParamEntry& entry : entries) {
            const KeywordRow* row = param::find_keyword(entry.keyword.name);
            if (row != nullptr) given.insert_or_assign(&param::setting_row(*row), Given{&entry, row, table});
        }
    };
    add(settings.param_both, "param");
    if (const auto own = settings.param_tasks.find(task); own != settings.param_tasks.end()) {
        add(own->second, "param." + std::string(task));
    }
    return given;
}

const Given* find(const std::map<const KeywordRow*, Given>& given, std::string_view name) {
    // Looked up through the setting's row, so any name of a setting finds what was given under
    // another of its names. Gives nullptr for an unknown name or one not given.
    const KeywordRow* row = param::find_keyword(name);
    if (row == nullptr) return nullptr;
    const auto at = given.find(&param::setting_row(*row));
    return at == given.end() ? nullptr : &at->second;
}

std::string shown(const Given& given) {
    return "[" + given.table + "] " + key_text(given.entry->keyword.name);
}

TomlPlace place_of(const Given& given) { return {given.entry->line, given.entry->column}; }

// Compares line first, then column. Equal places are not later, so pair() then reports at b.
bool later(TomlPlace a, TomlPlace b) { return std::pair(a.line, a.column) > std::pair(b.line, b.column); }

// Reports each contradiction once, though several tasks may see it.
class Contradictions {
public:
    explicit Contradictions(SettingsReport& report) : report_(report) {}

    // Two settings that may not be given together, at the later of the two.
    void pair(const Given& a, const Given& b, std::string_view why) {
        const Given& at = later(place_of(a), place_of(b)) ? a : b;
        // Compared by address, so the entry not chosen is named as the other, even when the two
        // have equal contents.
        const Given& other = &at == &a ? b : a;
        add(place_of(at), shown(at) + ": " + std::string(at.row->name) + " and " + std::string(other.row->name) +
                              " (line " + std::to_string(other.entry->line) + ") " + std::string(why));
    }

    void add(TomlPlace place, std::string what) {
        // reported_ is keyed by place alone. The same pair seen by several tasks through [param]
        // gives one error, and only the first message at any place is kept.
        if (reported_.emplace(place.line, place.column).second) report_.fail(place, std::move(what));
    }

private:
    SettingsReport& report_;
    std::set<std::pair<std::size_t, std::size_t>> reported_;
};

void check_param(const Settings& settings, std::string_view task, Contradictions& found) {
    // Runs per task because a task's own table can add or replace any of these keywords.
    const auto given = task_params(settings, task);
    const Given* spin = find(given, "SPIN");
    for (const std::string_view other : {"NUP", "NDOWN"}) {
        if (const Given* count = find(given, other); count != nullptr && spin != nullptr) {
            found.pair(*spin, *count, "both set the spin; set SPIN, or NUP and NDOWN");
        }
    }
    const Given* cutoff = find(given, "CUT_OFF_ENERGY");
    const Given* precision = find(given, "BASIS_PRECISION");
    if (cutoff != nullptr && precision != nullptr) {
        found.pair(*cutoff, *precision, "both set the basis; set one of them");
    }
    // [cutoff] energy counts as set only when it is above 0.
    if (precision != nullptr && settings.cutoff.energy > 0) {
        found.add(place_of(*precision), shown(*precision) + ": BASIS_PRECISION takes the place of the cutoff energy "
                                                            "[cutoff] energy sets; set one of them");
    }
    const Given* polarised = find(given, "SPIN_POLARISED");
    const auto flag = polarised ? param::flag_value(polarised->entry->keyword.value) : std::expected<bool, std::string>{};
    // Goes on only when SPIN_POLARISED is given and its value parses as false. An unparsable flag
    // is not checked here.
    if (polarised == nullptr || !flag || *flag) return;
    const auto spin_value = spin ? param::real_value(spin->entry->keyword.value) : std::expected<double, std::string>{};
    // SPIN = 0, or a SPIN that does not parse, raises nothing. The return keeps a species spin
    // from also being reported against the same SPIN_POLARISED.
    if (spin != nullptr && spin_value && *spin_value != 0.0) {
        found.pair(*spin, *polarised, "contradict each other: a spin without spin polarisation");
        return;
    }
    // Only the first species in map order with a nonzero spin is named, since the loop returns
    // after it.
    for (const auto& [name, species] : settings.species) {
        if (species.spin && *species.spin != 0.0) {
            found.add(place_of(*polarised),
                      shown(*polarised) + ": " + std::string(polarised->row->name) + " is false, but [elements." +
                          key_text(name) + "] spin gives its ions a spin; remove one of them");
            return;
        }
    }
}

// A [cell] setting or kept name as a task sees it.
struct CellGiven {
    const KeywordRow* row;
    TomlPlace place;
    // Written into the message with ": " and the reason after it.
    std::string what;  // "[cell] keep: HUBBARD_U"
};

void check_cell(const Settings& settings, std::string_view task, Contradictions& found) {
    // set keeps one entry per setting, the task table's replacing [cell]'s, while kept keeps every
    // keep name from both tables.
    std::map<const KeywordRow*, CellGiven> set;
    std::vector<CellGiven> kept;
    const auto add = [&](const CellSettings& cell, const std::string& table) {
        for (const CellEntry& entry : cell.entries) {
            set.insert_or_assign(&param::setting_row(*entry.row),
                                 CellGiven{entry.row, {entry.line, entry.column},
                                           "[" + table + "] " + std::string(entry.row->name)});
        }
        for (const KeptName& name : cell.keep) {
            kept.push_back({name.row, {name.line, name.column}, "[" + table + "] keep: " + std::string(name.row->name)});
        }
    };
    add(settings.cell_both, "cell");
    if (const auto own = settings.cell_tasks.find(task); own != settings.cell_tasks.end()) {
        add(own->second, "cell." + std::string(task));
    }
    const auto hubbard = std::find_if(settings.species.begin(), settings.species.end(),
                                      [](const auto& species) { return species.second.hubbard_u.has_value(); });
    // find_keyword must know HUBBARD_U, since its result is dereferenced at once.
    const KeywordRow* hubbard_row = &param::setting_row(*param::find_keyword("HUBBARD_U"));
    const auto against_hubbard = [&](const CellGiven& given) {
        // When several species give hubbard_u, only the first in map order is named.
        if (hubbard != settings.species.end() && &param::setting_row(*given.row) == hubbard_row) {
            found.add(given.place, given.what + ": [elements." + key_text(hubbard->first) +
                                       "] hubbard_u writes HUBBARD_U too; give the U values in one place");
        }
    };
    for (const auto& entry : set) against_hubbard(entry.second);
    for (const CellGiven& name : kept) {
        against_hubbard(name);
        const auto at = set.find(&param::setting_row(*name.row));
        if (at == set.end()) continue;
        // The message goes at whichever of the keep name and the set keyword comes later, and it
        // cites the line of the earlier one.
        const CellGiven& first = later(name.place, at->second.place) ? at->second : name;
        const CellGiven& second = &first == &name ? at->second : name;
        found.add(second.place, second.what + ": " + first.what + " (line " + std::to_string(first.place.line) +
                                    ") gives it too; either set it or keep the structure's own");
    }
}

}  // namespace

void check_contradictions(const Settings& settings, SettingsReport& report) {
    Contradictions found(report);
    // Every task's tables, active or not: a contradiction in the file is
    // refused whichever tasks [tasks] turns on.
    for (const std::string_view task : task_names) {
        // Both checks share `found`, so a place already reported for one task is not reported
        // again for another.
        check_param(settings, task, found);
        check_cell(settings, task, found);
    }
}

}  // namespace seeding::settings_check

namespace seeding {

using settings_check::find;
using settings_check::Given;

std::optional<SettingsSpin> settings_spin(const Settings& settings, std::string_view task) {
    // SPIN as this task sees it, with the task table winning. It gives none when SPIN is not given
    // or does not parse as a number, and the place and shown text let the caller point at the
    // keyword.
    const auto given = settings_check::task_params(settings, task);
    const Given* spin = find(given, "SPIN");
    if (spin == nullptr) return std::nullopt;
    const auto value = param::real_value(spin->entry->keyword.value);
    if (!value) return std::nullopt;
    return SettingsSpin{*value, spin->entry->line, spin->entry->column, settings_check::shown(*spin)};
}

bool settings_unpolarised(const Settings& settings, std::string_view task) {
    // True only when SPIN_POLARISED is given for the task and parses as false; absent or
    // unparsable gives false.
    const auto given = settings_check::task_params(settings, task);
    const Given* polarised = find(given, "SPIN_POLARISED");
    if (polarised == nullptr) return false;
    const auto flag = param::flag_value(polarised->entry->keyword.value);
    return flag && !*flag;
}

}  // namespace seeding
