#pragma once
// The .param keywords a settings file sets, and what they add to a written
// .param. Any .param keyword of the table (param/keyword_table.hpp) may be
// set, by any of its names, in any case and with `_` or `.` anywhere:
//
//  - a keyword the param model holds (param/model.hpp), or a synonym of one
//    (SPIN_POLARIZED for SPIN_POLARISED), is set through the model
//    (param/set_keyword.hpp): its value is checked and written as the model
//    writes it, in the model's place, replacing the template's value and its
//    alternatives. A synonym's line carries the synonym's name.
//  - any other keyword is checked against the table (param/keyword_check.hpp)
//    and written as "KEYWORD : value" after the model's keywords, in the order
//    the settings give them.
//  - an obsolete or legacy keyword is taken, with a warning that names its
//    replacement when the table gives one.
//
// Refused, each with the reason: a name that is no keyword (with the nearest
// keyword of the table as "did you mean"); a .cell keyword; a keyword the tool
// sets itself for each task (TASK, CONTINUATION, REUSE, SPECTRAL_TASK); a
// block; a keyword CASTEP reads only inside the XC_DEFINITION block.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "param/keyword_table.hpp"
#include "param/keyword_values.hpp"
#include "param/model.hpp"
#include "param/set_keyword.hpp"

namespace param {

// The row of a .param keyword a settings file may set, or why the name is
// refused ("not a .param keyword; did you mean spin_orbit_coupling?").
[[nodiscard]] std::expected<const KeywordRow*, std::string> settable_keyword(std::string_view name);

// The keyword of the table nearest to a name that is none, in the name's
// style (lower case for a name written in lower case); none when no keyword
// is near.
[[nodiscard]] std::optional<std::string> keyword_suggestion(std::string_view name);
// The same among the keywords of one file only.
[[nodiscard]] std::optional<std::string> keyword_suggestion(std::string_view name, KeywordFile file);

// How a settable keyword is set.
struct SettingKeyword {
    const KeywordRow* row = nullptr;
    // The model's keyword text when the model holds the keyword or a synonym
    // of it; empty when it does not.
    std::string_view model_text;
    // For a keyword the model does not hold: its whole line ("SEDC_SCHEME : TS").
    std::string line;
};

// Checks a value for a settable keyword (from settable_keyword): the
// refusal is what was expected and what was found.
[[nodiscard]] std::expected<SettingKeyword, std::string> check_setting(const KeywordRow& row,
                                                                       const ParamValue& value);

// The warning for an obsolete or legacy keyword ("obsolete; CASTEP now reads
// MD_ION_T"); empty for a current one.
[[nodiscard]] std::string obsolete_warning(const KeywordRow& row);

// What the settings add to a .param text beyond the model.
struct ParamExtras {
    // The lines of the keywords the model does not hold, in order, each with
    // the row of its setting (param::setting_row).
    std::vector<std::pair<const KeywordRow*, std::string>> lines;
    // The model's keywords set under a synonym: the model's text and the name written.
    std::vector<std::pair<std::string_view, std::string_view>> names;
};

// Sets the keywords in order on the document: those the model holds through
// set_keywords, the others kept as lines; a later setting of a keyword (by
// any of its names) replaces an earlier one. A refusal is "NAME: what is
// wrong" (the settings check makes none).
[[nodiscard]] std::expected<ParamExtras, std::string> apply_settings(CastepParam& document,
                                                                     std::span<const KeywordSetting> settings);

// The whole .param text: the document's, with the names of `extras` in place
// of the model's, then the extra lines, each ended by a line feed.
[[nodiscard]] std::string to_string(const CastepParam& document, const ParamExtras& extras);

}  // namespace param
