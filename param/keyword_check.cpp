/*
 * Turns a value given for a .param keyword into the text written after the keyword, checked
 * against the keyword's KeywordRow, or into an error message "expected ..., found ...".
 * `written_value` handles single values: it applies `check_sign` first, then dispatches on the
 * row's type. String keywords go through `string_value` (allowed lists, open lists, unit selectors
 * and MP offsets), and physical keywords through `physical_value`. `written_array` handles arrays
 * of three numbers. Every refusal takes its "expected" half from `expected_value`, so accepted
 * forms and error wording must be changed together. `keyword_line` then joins the name and the
 * produced text into one line.
 */
#include "param/keyword_check.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "support/number_text.hpp"
#include "support/text.hpp"
#include "support/tokenizer.hpp"

namespace param {

namespace {

// Only ASCII a to z are raised; every other byte passes through unchanged, so matching does not
// depend on the locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_text(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

// The sizes are compared first, so std::equal never reads past the end of b.
bool same_ci(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && same_ci(text.substr(0, prefix.size()), prefix);
}

// Returns the table's own spelling, not the word as given, so a match comes back in the row's
// case. If several texts match, the first one in the row wins.
std::optional<std::string_view> find_ci(std::string_view word, std::span<const std::string_view> texts) {
    for (const std::string_view text : texts) {
        if (same_ci(word, text)) return text;
    }
    return std::nullopt;
}

void append_list(std::string& out, std::span<const std::string_view> texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        out += texts[i];
    }
}

std::unexpected<std::string> expected_found(std::string_view expected, std::string_view found) {
    std::string message = "expected ";
    message += expected;
    message += ", found ";
    message += found;
    return std::unexpected(std::move(message));
}

// The "expected" half comes from expected_value and the "found" half from value_text.
std::unexpected<std::string> refuse(const KeywordRow& row, const ParamValue& value) {
    return expected_found(expected_value(row), value_text(value));
}

// ---- Kinds of string keyword -------------------------------------------------

// The keywords whose list of values is open, and what else they take.
enum class OpenList : std::uint8_t { None, LibXc, Joined, Qualified };

// This rule applies only to rows that also list allowed values; both callers test that first. Any
// name ending in XC_FUNCTIONAL counts, not just one keyword.
OpenList open_list(const KeywordRow& row) {
    if (row.name.ends_with("XC_FUNCTIONAL")) return OpenList::LibXc;
    if (row.name == "FF_MODEL") return OpenList::Joined;
    if (row.name == "WRITE_CHECKPOINT") return OpenList::Qualified;
    return OpenList::None;
}

constexpr std::string_view libxc_prefix = "LIBXC_";
// These are the same texts as EnumText<WriteCheckpointKind>.
constexpr std::string_view checkpoint_qualifiers[] = {"SUCCESS=", "FAILURE=", "BACKUP="};

// The dimension a unit selector (ENERGY_UNIT) chooses the unit of, when the
// table lists no values for it; empty for any other keyword.
std::string_view selected_dimension(const KeywordRow& row) {
    // Applies only to string rows with no allowed list and a name ending "_UNIT".
    if (!row.allowed.empty() || !row.name.ends_with("_UNIT")) return {};
    // The dimension of the chi(2) unit is named after the quantity alone.
    if (row.name == "EFIELD_CHI2_UNIT") return "chi2";
    // Built once, on the first call, from unit_rows. A dimension is added again only when it
    // differs from the previous row's, so only runs of adjacent rows collapse. Any repeats that
    // remain are harmless to std::find.
    static const std::vector<std::string> dimensions = [] {
        std::vector<std::string> made;
        for (const UnitRow& unit : unit_rows()) {
            if (made.empty() || made.back() != unit.dimension) made.emplace_back(unit.dimension);
        }
        return made;
    }();
    // Lower-cases the name with "_UNIT" removed; for example, ENERGY_UNIT gives "energy".
    const std::string wanted = [&row] {
        std::string lower(row.name.substr(0, row.name.size() - std::string_view("_UNIT").size()));
        for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return lower;
    }();
    const auto found = std::find(dimensions.begin(), dimensions.end(), wanted);
    // The view points into the static vector, which lives until the program ends, so callers may
    // keep it.
    return found != dimensions.end() ? std::string_view(*found) : std::string_view{};
}

bool mp_offset(const KeywordRow& row) { return row.type == KeywordType::String && row.name.ends_with("_MP_OFFSET"); }

// An allowed value, or one the open list takes, as written; none otherwise.
std::optional<std::string> listed_value(const KeywordRow& row, std::string_view word) {
    // An allowed word comes back in the table's spelling; "fine" against an allowed "FINE" gives
    // "FINE".
    if (const auto allowed = find_ci(word, row.allowed)) return std::string(*allowed);
    switch (open_list(row)) {
        case OpenList::None: break;
        case OpenList::LibXc: {
            // std::min keeps substr from throwing on words shorter than the prefix. For example,
            // "libxc_pbe" leaves the name "pbe", which is accepted and upper-cased to "LIBXC_PBE".
            // A bare "LIBXC_" leaves an empty name and is refused.
            const std::string_view name = word.substr(std::min(word.size(), libxc_prefix.size()));
            const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || c == '+';
            });
            if (starts_with_ci(word, libxc_prefix) && plain) return upper_text(word);
            break;
        }
        // Each colon-separated part must match an allowed value and is rewritten in its table
        // spelling: with X and Y allowed, "x:y" becomes "X:Y". An empty part, as in "X:" or
        // "X::Y", is refused unless the row allows empty text. Every path out of this loop
        // returns, so control never falls into the next case.
        case OpenList::Joined: {
            std::string joined;
            for (std::string_view rest = word;;) {
                // When no colon remains, find's npos becomes rest.size(), so the last part runs to
                // the end of the word.
                const std::size_t colon = std::min(rest.find(':'), rest.size());
                const auto part = find_ci(rest.substr(0, colon), row.allowed);
                if (!part) return std::nullopt;
                joined += *part;
                if (colon == rest.size()) return joined;
                joined += ':';
                rest.remove_prefix(colon + 1);
            }
        }
        // A plain allowed value was already accepted above, so this branch handles only qualified
        // forms. The word must start with a qualifier that is followed directly by an allowed
        // value; the result is written as the qualifier plus the table spelling of that value.
        case OpenList::Qualified:
            for (const std::string_view qualifier : checkpoint_qualifiers) {
                if (!starts_with_ci(word, qualifier)) continue;
                if (const auto allowed = find_ci(word.substr(qualifier.size()), row.allowed)) {
                    return std::string(qualifier) + std::string(*allowed);
                }
            }
            break;
    }
    return std::nullopt;
}

// Three numbers, each in its shortest exact text, joined by spaces.
std::optional<std::string> three_numbers(std::span<const ParamValue> items, bool whole) {
    // Anything other than exactly three items is refused, and so is the whole list if any single
    // item fails to convert.
    if (items.size() != 3) return std::nullopt;
    std::string out;
    for (const ParamValue& item : items) {
        if (!out.empty()) out += ' ';
        if (whole) {
            const auto number = signed_value(item);
            if (!number) return std::nullopt;
            support::append_signed(out, *number);
        } else {
            const auto number = real_value(item);
            if (!number) return std::nullopt;
            support::append_shortest(out, *number);
        }
    }
    return out;
}

std::expected<std::string, std::string> string_value(const KeywordRow& row, const ParamValue& value) {
    // A whole number stands for its text (CHARGE_CORR_DIR : 0), true/false for theirs.
    const std::string word = member_word(value);
    if (!row.allowed.empty()) {
        if (auto listed = listed_value(row, word)) return std::move(*listed);
        auto refused = refuse(row, value);
        append_suggestion(refused.error(), word, row.allowed);
        return refused;
    }
    // A unit selector accepts only a string value naming a unit of its dimension. The unit is
    // returned exactly as given, not re-spelt from the table.
    if (const std::string_view dimension = selected_dimension(row); !dimension.empty()) {
        if (std::holds_alternative<std::string>(value) && find_unit(dimension, word)) return word;
        return refuse(row, value);
    }
    // For an MP offset, "0.25 0.25 0" gives "0.25 0.25 0". Parsing stops at the first word that is
    // not a number, so "0.5 x 0.5" yields one number and is refused, and four numbers are refused
    // as well. A numeric value that is not a string is refused even if three numbers could be read
    // from it.
    if (mp_offset(row)) {
        if (std::holds_alternative<std::string>(value) && same_ci(word, "INCLUDE_GAMMA")) return "INCLUDE_GAMMA";
        std::vector<ParamValue> numbers;
        for (const std::string_view part : support::split_whitespace(word)) {
            const auto number = support::parse_real(part);
            if (!number) break;
            numbers.emplace_back(*number);
        }
        if (auto text = three_numbers(numbers, false); text && std::holds_alternative<std::string>(value)) {
            return std::move(*text);
        }
        return refuse(row, value);
    }
    return text_value(value);
}

// A number value is written alone in its shortest text. A string must be exactly two words: a
// finite number and a unit of the row's dimension. For example, "0.50 eV" becomes the number's
// shortest text followed by "eV", with the unit kept as typed. A row with no dimension accepts no
// unit string at all.
std::expected<std::string, std::string> physical_value(const KeywordRow& row, const ParamValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) {
        const auto number = real_value(value);
        if (!number) return refuse(row, value);
        return support::shortest(*number);
    }
    const auto words = support::split_whitespace(*text);
    const auto number = words.size() == 2 ? support::parse_real(words[0]) : std::nullopt;
    if (!number || !std::isfinite(*number) || row.dimension.empty()) return refuse(row, value);
    // The message quotes the unit, repeats the value, lists every unit of the dimension and may
    // add a suggestion drawn from that list.
    if (!find_unit(row.dimension, words[1])) {
        std::string message = "unknown unit ";
        support::append_quoted(message, words[1]);
        message += " in ";
        message += value_text(value);
        message += " (units of ";
        message += row.dimension;
        message += ": ";
        const auto units = units_of(row.dimension);
        append_list(message, units);
        message += ')';
        append_suggestion(message, words[1], units);
        return std::unexpected(std::move(message));
    }
    std::string out = support::shortest(*number);
    out += ' ';
    out += words[1];
    return out;
}

// The number a value holds for the sign rule: a number, or the first word of
// a string that reads as one ("-0.05 eV").
std::optional<double> number_of(const ParamValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* text = std::get_if<std::string>(&value)) {
        // Only the first word is read. A string whose first word is not a number gets no sign
        // check here.
        support::Words words(*text);
        return support::parse_real(words.next().text);
    }
    return std::nullopt;
}

// Whether `part` stands at the start of the name or right after a "_".
bool holds_part(std::string_view name, std::string_view part) {
    // Every occurrence is tried, each search starting one character after the last match. For
    // example, "MAX_" in "GEOM_MAX_ITER" is found at 5 after a '_', so the result is true; a match
    // preceded by a letter does not count on its own.
    for (std::size_t at = name.find(part); at != std::string_view::npos; at = name.find(part, at + 1)) {
        if (at == 0 || name[at - 1] == '_') return true;
    }
    return false;
}

}  // namespace

// Produces the text that follows "expected " in refusals, chosen by the row's type and, for
// strings, by the same tests string_value applies, in the same order.
std::string expected_value(const KeywordRow& row) {
    std::string out;
    switch (row.type) {
        case KeywordType::String:
            if (!row.allowed.empty()) {
                out = "one of ";
                append_list(out, row.allowed);
                // The open-list wording is added only when the row lists allowed values, matching
                // listed_value.
                switch (open_list(row)) {
                    case OpenList::None: break;
                    case OpenList::LibXc: out += ", or a libXC functional LIBXC_<name>"; break;
                    case OpenList::Joined: out += ", or several of them joined by \":\""; break;
                    case OpenList::Qualified: out += ", each also after SUCCESS=, FAILURE= or BACKUP="; break;
                }
            } else if (const std::string_view dimension = selected_dimension(row); !dimension.empty()) {
                out = "a unit of ";
                out += dimension;
                out += " in quotes (";
                append_list(out, units_of(dimension));
                out += ')';
            } else if (mp_offset(row)) {
                out = "three fractions (an array, or one string) or \"INCLUDE_GAMMA\"";
            } else {
                out = "text in quotes";
            }
            return out;
        case KeywordType::Integer:
            if (row.allowed.empty()) return "a whole number";
            out = "one of ";
            append_list(out, row.allowed);
            return out;
        case KeywordType::RealNumber: return "a number";
        case KeywordType::Logical: return "true or false";
        case KeywordType::Physical:
            // Physical rows without a dimension accept a plain number only, as physical_value
            // shows.
            if (row.dimension.empty()) return "a number, in CASTEP's default unit (no unit is documented for it)";
            out = "a number, or a number and a unit of ";
            out += row.dimension;
            out += " in one string (\"0.5 ";
            // front() requires units_of to return at least one unit for every dimension named in
            // the table.
            out += units_of(row.dimension).front();
            out += "\"; units: ";
            append_list(out, units_of(row.dimension));
            out += ')';
            return out;
        case KeywordType::IntegerVector: return "an array of three whole numbers";
        case KeywordType::RealVector: return "an array of three numbers";
        case KeywordType::Block: return "the lines of a block, which one value cannot give";
        case KeywordType::Defined: return "true (the keyword is written alone)";
    }
    // Reached only when row.type holds a value outside its enumerators, in which case the result
    // is empty.
    return out;
}

std::expected<std::string, std::string> written_value(const KeywordRow& row, const ParamValue& value) {
    // The sign is checked before anything else, so a negative value for a listed keyword is
    // refused with the sign message even when its type would also have refused it.
    if (auto sign = check_sign(row, value); !sign) return std::unexpected(std::move(sign.error()));
    switch (row.type) {
        case KeywordType::String: return string_value(row, value);
        // Allowed integers are matched by their decimal text. With "0", "1" and "2" allowed, a
        // value of 3 gives "3", which is not found, so it is refused.
        case KeywordType::Integer: {
            const auto number = signed_value(value);
            if (!number) return refuse(row, value);
            std::string out;
            support::append_signed(out, *number);
            if (!row.allowed.empty() && !find_ci(out, row.allowed)) return refuse(row, value);
            return out;
        }
        case KeywordType::RealNumber: {
            const auto number = real_value(value);
            // Here the refusal text comes from real_value's own error rather than from refuse; the
            // Logical case below does the same with flag_value.
            if (!number) return std::unexpected(std::move(number.error()));
            return support::shortest(*number);
        }
        case KeywordType::Logical: {
            const auto flag = flag_value(value);
            if (!flag) return std::unexpected(std::move(flag.error()));
            return std::string(*flag ? "true" : "false");
        }
        case KeywordType::Physical: return physical_value(row, value);
        case KeywordType::Defined:
            // Only the bool true is accepted. It yields an empty text, which keyword_line writes
            // as the bare name.
            if (const auto* flag = std::get_if<bool>(&value); flag != nullptr && *flag) return std::string();
            return refuse(row, value);
        // A vector or block cannot come from one value; vectors are accepted only through
        // written_array.
        case KeywordType::IntegerVector:
        case KeywordType::RealVector:
        case KeywordType::Block: break;
    }
    return refuse(row, value);
}

// Vector rows and MP offset rows take exactly three items. Only IntegerVector requires whole
// numbers; the other rows take reals. The "found" half of a refusal is always "an array", whatever
// the items were.
std::expected<std::string, std::string> written_array(const KeywordRow& row, std::span<const ParamValue> items) {
    const bool vector = row.type == KeywordType::IntegerVector || row.type == KeywordType::RealVector;
    if (vector || mp_offset(row)) {
        if (auto text = three_numbers(items, row.type == KeywordType::IntegerVector)) return std::move(*text);
    }
    return expected_found(expected_value(row), "an array");
}

// Only integer, real and physical rows are judged, and only by their names. For example,
// MAX_SCF_CYCLES matches both the "_CYCLES" ending and the "MAX_" part.
bool takes_no_negative(const KeywordRow& row) {
    if (row.type != KeywordType::Integer && row.type != KeywordType::RealNumber && row.type != KeywordType::Physical) {
        return false;
    }
    static constexpr std::string_view endings[] = {"_TOL",     "_ITER",  "_CYCLES", "_STEPS",      "_WIN",
                                                   "_NPOINTS", "_SPACING", "_WIDTH", "_SIZE",       "NBANDS",
                                                   "EXTRA_BANDS", "_STATES"};
    static constexpr std::string_view parts[] = {"MAX_", "NUM_", "CUT_OFF_ENERGY"};
    const std::string_view name = row.name;
    return std::any_of(std::begin(endings), std::end(endings), [name](auto e) { return name.ends_with(e); }) ||
           std::any_of(std::begin(parts), std::end(parts), [name](auto p) { return holds_part(name, p); });
}

// Zero is accepted. A string is judged by its first word, so "-0.05 eV" is refused for a listed
// keyword. "-0" reads as negative zero, which is not less than 0.0, so it passes. Rows that are
// not listed accept any sign.
std::expected<void, std::string> check_sign(const KeywordRow& row, const ParamValue& value) {
    if (!takes_no_negative(row)) return {};
    if (const auto number = number_of(value); number && *number < 0.0) {
        std::string message = "expected a value of 0 or more (";
        message += row.name;
        message += " is never negative), found ";
        message += value_text(value);
        return std::unexpected(std::move(message));
    }
    return {};
}

// An empty value, as produced for a Defined keyword, gives the name alone; otherwise the line is
// "NAME : value".
std::string keyword_line(std::string_view name, std::string_view value) {
    std::string line(name);
    if (!value.empty()) {
        line += " : ";
        line += value;
    }
    return line;
}

}  // namespace param
