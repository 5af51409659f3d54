#include "cell/reader/line_layer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "support/text.hpp"

namespace cell {

namespace {

constexpr std::size_t npos = std::string_view::npos;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The position of the first `a` or `b` in the text, or `npos`. One plain pass:
// find_first_of with a set of characters makes a library call per character.
std::size_t find_either(std::string_view text, char a, char b) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == a || text[i] == b) return i;
    }
    return npos;
}

// A line's text (without its ending) and the length of the ending that
// follows it: 1 for "\n", 2 for "\r\n", 0 at the end of the text.
struct CutLine {
    std::string_view text;
    std::size_t ending;
};

// The line that starts the text. A carriage return ends a line only as part of
// "\r\n"; a lone one makes the line unreadable.
std::optional<CutLine> cut_line(std::string_view text) {
    const std::size_t stop = find_either(text, '\r', '\n');
    if (stop == npos) return CutLine{text, 0};
    if (text[stop] == '\n') return CutLine{text.substr(0, stop), 1};
    if (stop + 1 < text.size() && text[stop + 1] == '\n') return CutLine{text.substr(0, stop), 2};
    return std::nullopt;
}

// Length of the line ending ("\n" or "\r\n") at the front of the text, or 0.
std::size_t line_ending_at(std::string_view text) {
    if (text.starts_with('\n')) return 1;
    if (text.starts_with("\r\n")) return 2;
    return 0;
}

bool equals_ascii_ci(std::string_view text, std::string_view lower_word) {
    return text.size() == lower_word.size() && support::starts_with_ascii_ci(text, lower_word);
}

// ---- Section headers ---------------------------------------------------------

struct NameRow {
    std::string_view name;
    CellSection section;
};

using section::Kpoint;
using section::Lattice;
using section::Positions;
using section::Species;

const std::array<NameRow, 15> BLOCK_NAMES{{
    {"lattice_abc", Lattice{LatticeKeywords::LATTICE_ABC}},
    {"lattice_cart", Lattice{LatticeKeywords::LATTICE_CART}},
    {"positions_frac", Positions{PositionsKeywords::POSITIONS_FRAC}},
    {"positions_abs", Positions{PositionsKeywords::POSITIONS_ABS}},
    {"kpoint_list", Kpoint{KpointKeywords::KPOINT_LIST}},
    {"kpoints_list", Kpoint{KpointKeywords::KPOINT_LIST}},
    {"bs_kpoint_list", Kpoint{KpointKeywords::BS_KPOINT_LIST}},
    {"bs_kpoints_list", Kpoint{KpointKeywords::BS_KPOINT_LIST}},
    {"spectral_kpoint_list", Kpoint{KpointKeywords::BS_KPOINT_LIST}},
    {"spectral_kpoints_list", Kpoint{KpointKeywords::BS_KPOINT_LIST}},
    {"bs_kpoint_path", Kpoint{KpointKeywords::BS_KPOINT_PATH}},
    {"spectral_kpoint_path", Kpoint{KpointKeywords::BS_KPOINT_PATH}},
    {"species_mass", Species{SpeciesKeywords::SPECIES_MASS}},
    {"species_pot", Species{SpeciesKeywords::SPECIES_POT}},
    {"species_lcao_states", Species{SpeciesKeywords::SPECIES_LCAO_STATES}},
}};

const std::array<NameRow, 10> FIELD_NAMES{{
    {"kpoint_mp_grid", Kpoint{KpointKeywords::KPOINT_MP_GRID}},
    {"kpoints_mp_grid", Kpoint{KpointKeywords::KPOINT_MP_GRID}},
    {"kpoint_mp_spacing", Kpoint{KpointKeywords::KPOINT_MP_SPACING}},
    {"kpoints_mp_spacing", Kpoint{KpointKeywords::KPOINT_MP_SPACING}},
    {"kpoint_mp_offset", Kpoint{KpointKeywords::KPOINT_MP_OFFSET}},
    {"kpoints_mp_offset", Kpoint{KpointKeywords::KPOINT_MP_OFFSET}},
    {"bs_kpoint_path_spacing", Kpoint{KpointKeywords::BS_KPOINT_PATH_SPACING}},
    {"spectral_kpoint_path_spacing", Kpoint{KpointKeywords::BS_KPOINT_PATH_SPACING}},
    {"bs_kpoints_path_spacing", Kpoint{KpointKeywords::BS_KPOINT_PATH_SPACING}},
    {"spectral_kpoints_path_spacing", Kpoint{KpointKeywords::BS_KPOINT_PATH_SPACING}},
}};

// A name that begins with a known name must be exactly that name; a name that
// begins with none of them is some other section.
template <std::size_t N>
std::optional<CellSection> classify(std::string_view name, const std::array<NameRow, N>& table,
                                    CellSection other) {
    for (const NameRow& row : table) {
        if (support::starts_with_ascii_ci(name, row.name)) {
            if (name.size() == row.name.size()) return row.section;
            return std::nullopt;
        }
    }
    return other;
}

// "%block" in any case, one or more spaces or tabs, then the rest of the line
// as the block's name. Leaves the cursor untouched when any part is missing.
std::optional<std::string_view> block_header(Cursor& cursor) {
    constexpr std::string_view marker = "%block";
    if (!support::starts_with_ascii_ci(cursor, marker)) return std::nullopt;
    Cursor rest = cursor.substr(marker.size());
    std::size_t blanks = 0;
    while (blanks < rest.size() && (rest[blanks] == ' ' || rest[blanks] == '\t')) ++blanks;
    if (blanks == 0) return std::nullopt;
    rest.remove_prefix(blanks);
    const std::optional<std::string_view> name = effective_line(rest);
    if (!name) return std::nullopt;
    cursor = rest;
    return name;
}

// The field's name runs up to the first ":", "=", space or line-ending
// character; that character stays at the cursor.
std::string_view field_header(Cursor& cursor) {
    std::size_t stop = cursor.find_first_of(":= \r\n");
    if (stop == npos) stop = cursor.size();
    const std::string_view name = support::trim(cursor.substr(0, stop));
    cursor.remove_prefix(stop);
    return name;
}

// ---- Numbers -------------------------------------------------------------------

std::size_t skip_digits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    return pos;
}

constexpr bool is_exponent_letter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// The end of the unsigned decimal number that starts the text: a mantissa
// (digits, optionally a point and more digits; or a point and one or more
// digits), then an optional exponent. `npos` when there is no mantissa, or when
// an exponent letter follows it without digits.
std::size_t scan_decimal(std::string_view text) {
    const std::size_t int_end = skip_digits(text, 0);
    std::size_t pos = int_end;
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t frac_end = skip_digits(text, pos + 1);
        if (int_end == 0 && frac_end == pos + 1) return npos;
        pos = frac_end;
    } else if (int_end == 0) {
        return npos;
    }
    if (pos < text.size() && is_exponent_letter(text[pos])) {
        std::size_t exp = pos + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
        const std::size_t exp_end = skip_digits(text, exp);
        if (exp_end == exp) return npos;
        pos = exp_end;
    }
    return pos;
}

// A fraction "N/M" at the front of the text, N and M runs of digits.
struct Fraction {
    std::string_view numerator;
    std::string_view denominator;
    std::size_t end;
};

// The fraction that starts the text when its first digits are followed by
// "/": nothing when the text does not start that way, and `failed` when the
// "/" is not followed by digits of a nonzero value.
struct FractionScan {
    std::optional<Fraction> fraction;
    bool failed = false;
};

FractionScan scan_fraction(std::string_view text) {
    const std::size_t slash = skip_digits(text, 0);
    if (slash == 0 || slash >= text.size() || text[slash] != '/') return {};
    const std::size_t end = skip_digits(text, slash + 1);
    const std::string_view denominator = text.substr(slash + 1, end - slash - 1);
    if (denominator.find_first_not_of('0') == npos) return {std::nullopt, true};  // no digits, or zero
    return {Fraction{text.substr(0, slash), denominator, end}, false};
}

// Whether a nonzero decimal number (as accepted by scan_decimal) is at least 1
// in magnitude: that is what tells an overflow from an underflow when the
// conversion reports a value out of range.
bool magnitude_at_least_one(std::string_view text) {
    constexpr long long exponent_cap = 1'000'000'000'000LL;
    long long digits_seen = 0;
    long long digits_before_point = -1;
    long long first_nonzero = -1;
    std::size_t pos = 0;
    for (; pos < text.size() && !is_exponent_letter(text[pos]); ++pos) {
        if (text[pos] == '.') {
            digits_before_point = digits_seen;
            continue;
        }
        if (first_nonzero < 0 && text[pos] != '0') first_nonzero = digits_seen;
        ++digits_seen;
    }
    if (first_nonzero < 0) return false;
    if (digits_before_point < 0) digits_before_point = digits_seen;
    long long exponent = 0;
    if (pos < text.size()) {
        ++pos;
        bool negative = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
        for (; pos < text.size(); ++pos) {
            if (exponent < exponent_cap) exponent = exponent * 10 + (text[pos] - '0');
        }
        if (negative) exponent = -exponent;
    }
    // The value is d.ddd times ten to this power.
    return exponent + (digits_before_point - 1 - first_nonzero) >= 0;
}

// Converts an unsigned decimal number already checked by scan_decimal, with
// correct rounding. Out-of-range magnitudes become an infinity or a zero.
// std::from_chars accepts every text of that grammar in full once a Fortran
// exponent letter is spelled "e"; should it ever stop short, the number is
// refused rather than cut.
std::optional<double> convert_decimal(std::string_view text, bool negative) {
    std::string spelled;
    if (const std::size_t d = find_either(text, 'd', 'D'); d != npos) {
        spelled.assign(text);
        spelled[d] = 'e';
        text = spelled;
    }
    double value = 0.0;
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ptr != end) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        value = magnitude_at_least_one(text) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{}) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// The value of a fraction: each digit run converted on its own, then divided.
std::optional<double> convert_fraction(const Fraction& fraction, bool negative) {
    const std::optional<double> n = convert_decimal(fraction.numerator, false);
    const std::optional<double> m = convert_decimal(fraction.denominator, false);
    if (!n || !m) return std::nullopt;
    const double value = *n / *m;
    return negative ? -value : value;
}

double signed_infinity(bool negative) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return negative ? -inf : inf;
}

double signed_nan(bool negative) {
    return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
}

}  // namespace

std::optional<std::string_view> effective_line(Cursor& cursor) {
    const std::optional<CutLine> cut = cut_line(cursor);
    if (!cut) return std::nullopt;
    cursor.remove_prefix(cut->text.size() + cut->ending);
    std::string_view line = cut->text;
    line = line.substr(0, find_either(line, '!', '#'));
    return support::trim(line);
}

bool skip_comments_blank_lines(Cursor& cursor) {
    if (cursor.empty()) return true;
    if (cursor.front() == '#' || cursor.front() == '!') {
        const std::optional<CutLine> cut = cut_line(cursor);
        if (cut && cut->ending != 0) {
            cursor.remove_prefix(cut->text.size() + cut->ending);
            return true;
        }
        return false;
    }
    if (const std::size_t ending = line_ending_at(cursor)) {
        cursor.remove_prefix(ending);
        return true;
    }
    return false;
}

void skip_to_section(Cursor& cursor) {
    for (;;) {
        const std::size_t before = cursor.size();
        if (!skip_comments_blank_lines(cursor) || cursor.size() == before) break;
    }
}

std::optional<CellSection> current_sections(Cursor& cursor) {
    skip_to_section(cursor);
    if (cursor.empty()) return section::End{};

    if (const std::optional<std::string_view> name = block_header(cursor)) {
        return classify(*name, BLOCK_NAMES, section::OtherBlock{});
    }
    return classify(field_header(cursor), FIELD_NAMES, section::OtherField{});
}

std::string_view header_name(Cursor cursor) {
    if (const std::optional<std::string_view> name = block_header(cursor)) return *name;
    const std::string_view name = field_header(cursor);
    return support::trim(name.substr(0, find_either(name, '!', '#')));
}

// The first "%" that is not inside a comment. A "%" in a comment (as in
// "! 50% occupied") is part of the comment; ending the block there would drop
// every later line of the block without a word.
std::size_t find_block_end(std::string_view text) {
    bool in_comment = false;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '\n') {
            in_comment = false;
        } else if (!in_comment) {
            if (c == '%') return pos;
            if (c == '!' || c == '#') in_comment = true;
        }
    }
    return npos;
}

std::optional<std::size_t> block_fault_line(Cursor cursor) {
    const std::size_t end_mark = find_block_end(cursor);
    if (end_mark == npos) return std::nullopt;
    for (std::size_t pos = 0; pos < cursor.size(); ++pos) {
        if (cursor[pos] == '\r' && (pos + 1 == cursor.size() || cursor[pos + 1] != '\n')) {
            std::size_t line = 0;
            for (std::size_t i = 0; i < pos; ++i) line += cursor[i] == '\n' ? 1 : 0;
            return line;
        }
        if (pos > end_mark && cursor[pos] == '\n') break;
    }
    return std::nullopt;
}

std::optional<std::string> get_block_data(Cursor& cursor) {
    const std::size_t end_mark = find_block_end(cursor);
    if (end_mark == npos) return std::nullopt;
    const std::optional<CutLine> end_line = cut_line(cursor.substr(end_mark));
    if (!end_line) return std::nullopt;

    Cursor body = cursor.substr(0, end_mark);
    std::string data;
    data.reserve(body.size());
    bool first = true;
    while (!body.empty()) {
        const std::optional<std::string_view> line = effective_line(body);
        if (!line) return std::nullopt;
        if (!first) data += '\n';
        first = false;
        data += *line;
    }
    cursor.remove_prefix(end_mark + end_line->text.size() + end_line->ending);
    return data;
}

std::optional<std::string> get_field_data(Cursor& cursor) {
    const std::optional<std::string_view> line = effective_line(cursor);
    if (!line) return std::nullopt;
    std::string value;
    value.reserve(line->size());
    for (const char c : *line) {
        if (c != ':') value += c;
    }
    value.erase(0, value.size() - support::trim_start(value).size());
    // "KEYWORD = value" reads as "KEYWORD : value".
    if (value.starts_with('=')) {
        const std::string_view after = support::trim_start(std::string_view(value).substr(1));
        value.erase(0, value.size() - after.size());
    }
    return value;
}

std::optional<double> number_from_text(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (equals_ascii_ci(text, "inf") || equals_ascii_ci(text, "infinity")) return signed_infinity(negative);
    if (equals_ascii_ci(text, "nan")) return signed_nan(negative);
    if (const FractionScan scan = scan_fraction(text); scan.fraction || scan.failed) {
        if (scan.failed || scan.fraction->end != text.size()) return std::nullopt;
        return convert_fraction(*scan.fraction, negative);
    }
    if (scan_decimal(text) != text.size()) return std::nullopt;
    return convert_decimal(text, negative);
}

std::optional<double> take_float(Cursor& cursor) {
    if (cursor.empty()) return std::nullopt;
    if (cursor.front() == 'n' || cursor.front() == 'N') {
        if (!support::starts_with_ascii_ci(cursor, "nan")) return std::nullopt;
        cursor.remove_prefix(3);
        return signed_nan(false);
    }
    std::size_t sign = 0;
    bool negative = false;
    if (cursor.front() == '+' || cursor.front() == '-') {
        negative = cursor.front() == '-';
        sign = 1;
    }
    const std::string_view rest = cursor.substr(sign);
    for (const std::string_view word : {std::string_view("infinity"), std::string_view("inf")}) {
        if (support::starts_with_ascii_ci(rest, word)) {
            cursor.remove_prefix(sign + word.size());
            return signed_infinity(negative);
        }
    }
    if (const FractionScan scan = scan_fraction(rest); scan.fraction || scan.failed) {
        if (scan.failed) return std::nullopt;
        const std::optional<double> value = convert_fraction(*scan.fraction, negative);
        if (value) cursor.remove_prefix(sign + scan.fraction->end);
        return value;
    }
    const std::size_t end = scan_decimal(rest);
    if (end == npos) return std::nullopt;
    const std::optional<double> value = convert_decimal(rest.substr(0, end), negative);
    if (value) cursor.remove_prefix(sign + end);
    return value;
}

}  // namespace cell
