/*
 * Turns a settings file's keyword settings into a .param document plus extra text.
 * settable_keyword refuses names that cannot be set, and check_setting and apply_settings check
 * values. apply_settings then splits the settings into two kinds: those the model holds are passed
 * to set_keywords under the model's text, and the rest are kept as finished lines in ParamExtras.
 * to_string writes the document, puts synonym names on their lines and appends the extra lines.
 * The name lists and model texts are built once, on first use, from keyword_rows().
 */
#include "param/settings_keywords.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "param/keyword_check.hpp"
#include "param/writer.hpp"
#include "support/near_miss.hpp"

namespace param {

namespace {

// The keywords castep-prep sets itself for each task: what the task is, and
// where the DOS task continues from.
constexpr std::string_view tool_owned[] = {"TASK", "CONTINUATION", "REUSE", "SPECTRAL_TASK"};

// Lower-cases only A to Z; every other byte is kept as it is.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The names of every keyword, and of the keywords of each file.
const std::vector<std::string_view>& keyword_names(std::optional<KeywordFile> file = std::nullopt) {
    // Built once, on the first call: index 0 holds every row's name, 1 the names of .param rows
    // and 2 those of every other file, each in table order. The return line maps no file to 0,
    // Param to 1 and any other file to 2.
    static const std::array<std::vector<std::string_view>, 3> names = [] {
        std::array<std::vector<std::string_view>, 3> made;
        for (const KeywordRow& row : keyword_rows()) {
            made[0].push_back(row.name);
            made[row.file == KeywordFile::Param ? 1 : 2].push_back(row.name);
        }
        return made;
    }();
    return names[!file ? 0 : *file == KeywordFile::Param ? 1 : 2];
}

std::optional<std::string> suggestion_among(std::string_view name, const std::vector<std::string_view>& names) {
    auto near = support::near_miss(name, names);
    // A keyword much shorter than the name shares only a word or two with it
    // (SPIN for spin_orbit); the suggestion is sought among the longer ones.
    const auto long_enough = [&name](std::string_view candidate) { return 3 * candidate.size() >= 2 * name.size(); };
    // For "spin_orbit" (10 characters) a candidate needs 3 * size >= 20, so at least 7 characters;
    // SPIN (4) fails, and the search repeats among names of 7 or more. If that second search finds
    // nothing, no suggestion is given at all.
    if (near && !long_enough(*near)) {
        std::vector<std::string_view> longer;
        std::copy_if(names.begin(), names.end(), std::back_inserter(longer), long_enough);
        near = support::near_miss(name, longer);
    }
    if (!near) return std::nullopt;
    // In the user's style: lower case for a name written in lower case.
    const bool lower_case = name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos;
    std::string out(*near);
    if (lower_case) std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

// The model's text of the keyword, or of a synonym the model holds; empty
// when the model holds neither. Found once for every row.
std::string_view model_text_of(const KeywordRow& row) {
    // Parallel to keyword_rows(): each entry is the row's own model text when it has one.
    // Otherwise it is the model text of the first alias that is a synonym of the row and has one;
    // once a text is found, later aliases are skipped.
    static const std::vector<std::string_view> texts = [] {
        std::vector<std::string_view> made;
        for (const KeywordRow& each : keyword_rows()) {
            std::string_view text;
            if (const auto own = keyword_text(each.name)) text = *own;
            for (const std::string_view alias : each.aliases) {
                const KeywordRow* other = find_keyword(alias);
                if (!text.empty() || other == nullptr || !synonyms(each, *other)) continue;
                if (const auto synonym = keyword_text(other->name)) text = *synonym;
            }
            made.push_back(text);
        }
        return made;
    }();
    // The index is the row's place in keyword_rows(), so `row` must be an element of that table,
    // not a copy of one.
    return texts[static_cast<std::size_t>(&row - keyword_rows().data())];
}

// Puts `written` in place of the keyword text `model` at the start of the
// line that sets it ("SPIN_POLARISED : True").
void rename_line(std::string& text, std::string_view model, std::string_view written) {
    // Looks only at line starts, `at` moving to the character after each line feed. The keyword
    // must be followed by a space, so XC_FUNCTIONAL does not match a longer keyword's line that
    // begins with it. Only the first matching line is renamed.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = at + model.size();
        if (end < text.size() && text.compare(at, model.size(), model) == 0 && text[end] == ' ') {
            text.replace(at, model.size(), written);
            return;
        }
        at = text.find('\n', at);
        if (at == std::string::npos) return;
        ++at;
    }
}

}  // namespace

std::optional<std::string> keyword_suggestion(std::string_view name) {
    return suggestion_among(name, keyword_names());
}

std::optional<std::string> keyword_suggestion(std::string_view name, KeywordFile file) {
    return suggestion_among(name, keyword_names(file));
}

std::expected<const KeywordRow*, std::string> settable_keyword(std::string_view name) {
    // The checks run in this order, so a name that fails several of them gets only the first
    // refusal; a .cell block, for example, is refused as a .cell keyword.
    const KeywordRow* row = find_keyword(name);
    if (row == nullptr) {
        std::string message = "not a .param keyword";
        if (const auto near = keyword_suggestion(name)) message += "; did you mean " + *near + '?';
        return std::unexpected(std::move(message));
    }
    if (row->file == KeywordFile::Cell) {
        return std::unexpected(std::string(row->name) + " is a .cell keyword; [param] takes .param keywords only, [cell] "
                                                    ".cell keywords");
    }
    if (std::find(std::begin(tool_owned), std::end(tool_owned), row->name) != std::end(tool_owned)) {
        return std::unexpected(std::string(row->name) + " is set by castep-prep itself for each task");
    }
    if (row->section == "xc_definition_block") {
        return std::unexpected(std::string(row->name) +
                               " is read only as a line inside %BLOCK XC_DEFINITION, not as a keyword of its own");
    }
    if (row->type == KeywordType::Block) {
        return std::unexpected(std::string(row->name) + " is a block (%BLOCK " + std::string(row->name) +
                               "), which one value cannot give");
    }
    return row;
}

std::expected<SettingKeyword, std::string> check_setting(const KeywordRow& row, const ParamValue& value) {
    // The sign check runs first, so a value with a bad sign gets that refusal even where the model
    // or the table would also refuse it.
    if (auto sign = check_sign(row, value); !sign) return std::unexpected(std::move(sign.error()));
    if (const std::string_view model = model_text_of(row); !model.empty()) {
        // A keyword the model holds is checked as set_keyword checks its model text, so a synonym
        // takes exactly the values of the model's keyword. No line is made, because the model
        // writes it.
        if (auto checked = check_keyword(model, value); !checked) return std::unexpected(std::move(checked.error()));
        return SettingKeyword{&row, model, {}};
    }
    auto text = written_value(row, value);
    if (!text) return std::unexpected(std::move(text.error()));
    // The line carries the row's own table name, whatever name the user wrote.
    return SettingKeyword{&row, {}, keyword_line(row.name, *text)};
}

std::string obsolete_warning(const KeywordRow& row) {
    std::string warning;
    switch (row.status) {
        // Current returns at once, so a replacement is named only for an obsolete or legacy
        // keyword.
        case KeywordStatus::Current: return warning;
        case KeywordStatus::Obsolete: warning = "obsolete (withdrawn or deprecated in CASTEP's documentation)"; break;
        case KeywordStatus::Legacy: warning = "obsolete (no longer in CASTEP's documentation)"; break;
    }
    if (const KeywordRow* instead = replacement(row)) {
        warning += "; use ";
        warning += instead->name;
        warning += " instead";
    }
    return warning;
}

// Every setting is checked before the document is touched, so a refusal from the loop leaves the
// document unchanged. Only set_keywords, called once at the end with the model's settings, changes
// it.
std::expected<ParamExtras, std::string> apply_settings(CastepParam& document,
                                                       std::span<const KeywordSetting> settings) {
    ParamExtras extras;
    std::vector<KeywordSetting> modelled;
    // Where the line of each setting is; a line replaced by a later setting
    // is emptied, and the empty ones go at the end.
    std::map<const KeywordRow*, std::size_t> line_of;
    for (const KeywordSetting& setting : settings) {
        auto row = settable_keyword(setting.name);
        if (!row) return std::unexpected(setting.name + ": " + row.error());
        // The model's keywords are checked as set_keywords sets them.
        const std::string_view model = model_text_of(**row);
        // Model keywords skip check_setting here and are checked by set_keywords; the sign check
        // below covers them as well.
        auto checked = model.empty() ? check_setting(**row, setting.value) : SettingKeyword{*row, model, {}};
        if (!checked) return std::unexpected(setting.name + ": " + checked.error());
        if (auto sign = check_sign(**row, setting.value); !sign) {
            return std::unexpected(setting.name + ": " + sign.error());
        }
        // Keyed by setting_row, so a keyword set twice under different names shares one entry.
        const KeywordRow* key = &setting_row(**row);
        // The earlier line is emptied rather than erased so that the indexes stored in line_of
        // stay valid. Settings A, B, A give lines ["", B, A], and the empty one is dropped after
        // the loop.
        if (const auto seen = line_of.find(key); seen != line_of.end()) extras.lines[seen->second].second.clear();
        if (model.empty()) {
            line_of[key] = extras.lines.size();
            extras.lines.emplace_back(key, std::move(checked->line));
            continue;
        }
        modelled.push_back({std::string(model), setting.value});
        // Only the last renaming of a model keyword stays. Setting it first by a synonym and then
        // by the model's own name leaves no renaming, so its line keeps the model's text.
        std::erase_if(extras.names, [model](const auto& name) { return name.first == model; });
        if ((*row)->name != model) extras.names.emplace_back(model, (*row)->name);
    }
    std::erase_if(extras.lines, [](const auto& line) { return line.second.empty(); });
    // set_keywords itself makes a later setting of a model keyword replace an earlier one, and its
    // refusal already names the model text, so it is passed on unchanged.
    if (auto set = set_keywords(document, modelled); !set) return std::unexpected(std::move(set.error()));
    return extras;
}

std::string to_string(const CastepParam& document, const ParamExtras& extras) {
    // to_string(document) ends with a line feed when it is not empty, so each extra line starts a
    // line of its own. With an empty document the text is the extra lines alone.
    std::string text = to_string(document);
    for (const auto& [model, written] : extras.names) rename_line(text, model, written);
    for (const auto& line : extras.lines) {
        text += line.second;
        text += '\n';
    }
    return text;
}

}  // namespace param
