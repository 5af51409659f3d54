// The atom sites of a CIF structure: which rows are atoms, of which element,
// and where.

#include <algorithm>
#include <cmath>

#include <gemmi/small.hpp>

#include "cell/reader/cif_gemmi_parts.hpp"

namespace cell::cif_detail {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// The element a type symbol or label names; nullopt when none of the table.
//
// gemmi reads the element from the leading letters, case-blind, and ignores
// what follows: `Fe`, `FE`, `Fe3+`, `Fe1` and `O2-` name Fe, Fe, Fe, Fe and O.
// When those two letters name no element but the first alone does, the first
// letter is the element: CIF files mark oxygen and hydrogen kinds with a
// lowercase letter (`Oh` hydroxyl, `Ow` water oxygen, `Hw`), and no element
// symbol starting with such a letter is then meant. Deuterium (`D`) and
// tritium (`T`) are hydrogen. Anything else, and elements beyond the table, is
// none.
std::optional<int> element_of(const std::string& symbol, int last_atomic_number) {
    if (symbol.empty() || !is_letter(symbol[0])) return std::nullopt;
    if (symbol.size() == 1 || !is_letter(symbol[1])) {
        const char first = gemmi::alpha_up(symbol[0]);
        if (first == 'D' || first == 'T') return 1;
    }
    // Only the leading letters go to gemmi, which tests the second character
    // with std::isalpha: a byte of a multi-byte character must not reach it.
    const std::string letters = symbol.substr(0, symbol.size() > 1 && is_letter(symbol[1]) ? 2 : 1);
    gemmi::SmallStructure::Site probe;
    gemmi::split_element_and_charge(letters, &probe);
    if (probe.element == gemmi::El::X && symbol.size() >= 2 && is_lower(symbol[1])) {
        probe.element = gemmi::Element(std::string(1, symbol[0]));
    }
    const int z = probe.element.atomic_number();
    if (z < 1 || z > last_atomic_number) return std::nullopt;
    return z;
}

// "D" or "T" when `symbol` names deuterium or tritium (its letter alone, in
// either case, before any digits or charge), else empty.
std::string isotope_of(const std::string& symbol) {
    if (symbol.empty() || (symbol.size() > 1 && is_letter(symbol[1]))) return {};
    const char first = gemmi::alpha_up(symbol[0]);
    if (first == 'D' || first == 'T') return std::string(1, first);
    return {};
}

// The standard uncertainty a CIF number gives in brackets, in the number's
// own units ("1.02(3)" gives 0.03); 0 when it gives none.
double uncertainty_of(const std::string& number) {
    const std::size_t open = number.find('(');
    if (open == std::string::npos) return 0.0;
    const std::size_t point = number.find('.');
    const std::size_t decimals = point == std::string::npos || point > open ? 0 : open - point - 1;
    double digits = 0.0;
    for (std::size_t i = open + 1; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
        digits = digits * 10 + (number[i] - '0');
    }
    return digits * std::pow(10.0, -static_cast<double>(decimals));
}

// How far above 1 an occupancy may be written and still be a full site:
// refinements print 1.00(2) or 1.005 for a site that is full.
constexpr double OCCUPANCY_ROUNDING = 0.01;

bool has_moments(cif::Block& block) {
    const std::string prefix = "_atom_site_moment";
    bool found = false;
    for (const cif::Item& item : block.items) {
        if (item.type == cif::ItemType::Pair) found = found || gemmi::istarts_with(item.pair[0], prefix);
        if (item.type != cif::ItemType::Loop) continue;
        for (const std::string& tag : item.loop.tags) found = found || gemmi::istarts_with(tag, prefix);
    }
    return found;
}

// ---- The line of a loop value ------------------------------------------------
//
// gemmi keeps the line of a loop's start, not of its rows. The rows' lines are
// found by reading the loop again as CIF lays it out: white space (blanks,
// tabs, line ends) and comments (from '#' at the start of a word to the end of
// the line) between words; a word is a tag or keyword, a value in single or
// double quotes (closed by its quote before white space or the end), a text
// field (from ';' at the start of a line to the next line starting with ';'),
// or a run of printing characters. Every word read is compared with what gemmi
// holds, so a text laid out otherwise gives no line rather than a wrong one.

bool is_cif_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class LoopWords {
public:
    LoopWords(std::string_view text, std::size_t line) : text_(text), line_(line) {
        // The start of the line: past line - 1 line feeds.
        for (std::size_t feeds = 1; feeds < line && pos_ < text_.size(); ++pos_) {
            if (text_[pos_] == '\n') ++feeds;
        }
    }

    struct Word {
        std::string_view text;
        std::size_t line = 0;
        bool text_field = false;
    };

    // The next word, or nullopt at the end of the text.
    std::optional<Word> next() {
        skip_blanks_and_comments();
        if (pos_ >= text_.size()) return std::nullopt;
        Word word;
        word.line = line_;
        const std::size_t start = pos_;
        const char first = text_[pos_];
        if (first == ';' && (pos_ == 0 || text_[pos_ - 1] == '\n')) {
            word.text_field = true;
            for (++pos_; pos_ < text_.size(); ++pos_) {
                if (text_[pos_] != '\n') continue;
                ++line_;
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == ';') {
                    pos_ += 2;
                    break;
                }
            }
        } else if (first == '\'' || first == '"') {
            for (++pos_; pos_ < text_.size() && text_[pos_] != '\n'; ++pos_) {
                if (text_[pos_] == first && (pos_ + 1 == text_.size() || is_cif_blank(text_[pos_ + 1]) ||
                                             text_[pos_ + 1] == '#')) {
                    ++pos_;
                    break;
                }
            }
        } else {
            while (pos_ < text_.size() && !is_cif_blank(text_[pos_])) ++pos_;
        }
        word.text = text_.substr(start, pos_ - start);
        return word;
    }

private:
    void skip_blanks_and_comments() {
        while (pos_ < text_.size()) {
            if (text_[pos_] == '\n') {
                ++line_;
                ++pos_;
            } else if (is_cif_blank(text_[pos_])) {
                ++pos_;
            } else if (text_[pos_] == '#') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                return;
            }
        }
    }

    std::string_view text_;
    std::size_t line_;
    std::size_t pos_ = 0;
};

// Calls `on_value(index, line)` for the loop's values in order (row by row)
// while it returns true. False when the text does not read as the loop gemmi
// holds, which `on_value` may then have seen only in part.
template <class OnValue>
bool walk_loop(std::string_view cif_text, const cif::Loop& loop, std::size_t line, OnValue on_value) {
    if (line == 0) return false;
    LoopWords words(cif_text, line);
    std::optional<LoopWords::Word> word = words.next();
    if (word && gemmi::iequal(std::string(word->text), "loop_")) word = words.next();
    for (const std::string& tag : loop.tags) {
        if (!word || !gemmi::iequal(std::string(word->text), gemmi::to_lower(tag))) return false;
        word = words.next();
    }
    for (std::size_t i = 0; i < loop.values.size(); ++i) {
        if (!word) return false;
        const std::string& held = loop.values[i];
        const bool same = word->text_field ? !held.empty() && held[0] == ';' : word->text == held;
        if (!same) return false;
        if (!on_value(i, word->line)) return true;
        word = words.next();
    }
    return true;
}

// The line of value `index` of the loop that starts at `line`; 0 when the text
// does not read as the loop gemmi holds.
std::size_t loop_value_line(std::string_view cif_text, const cif::Loop& loop, std::size_t line, std::size_t index) {
    std::size_t found = 0;
    const bool read = walk_loop(cif_text, loop, line, [&](std::size_t i, std::size_t value_line) {
        if (i < index) return true;
        found = value_line;
        return false;
    });
    return read ? found : 0;
}

// The line of each row's value in loop column `position`; empty when the text
// does not read as the loop gemmi holds.
std::vector<std::size_t> loop_row_lines(std::string_view cif_text, const cif::Loop& loop, std::size_t line,
                                        std::size_t position) {
    std::vector<std::size_t> lines;
    const std::size_t width = loop.width();
    if (width == 0) return lines;
    lines.reserve(loop.values.size() / width);
    const bool read = walk_loop(cif_text, loop, line, [&](std::size_t i, std::size_t value_line) {
        if (i % width == position) lines.push_back(value_line);
        return true;
    });
    if (!read || lines.size() != loop.values.size() / width) lines.clear();
    return lines;
}

}  // namespace

Result<std::vector<SiteRow>> read_sites(std::string_view cif_text, cif::Block& block, int last_atomic_number,
                                        std::vector<GemmiText>& warnings) {
    for (const char* tag : {"_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"}) {
        if (block.find_values(tag).item() == nullptr) {
            return Failure{text("the atom sites have no ", tag, " column"), 0};
        }
    }
    enum { X, Y, Z, Label, Symbol, Occupancy };
    cif::Table table =
        block.find("_atom_site_", {"fract_x", "fract_y", "fract_z", "?label", "?type_symbol", "?occupancy"});
    if (!table.ok()) return Failure{text("the atom site columns _atom_site_fract_x, _y and _z are not in one loop"), 0};
    if (!table.has_column(Label) && !table.has_column(Symbol)) {
        return Failure{text("the atom sites have neither an _atom_site_label nor an _atom_site_type_symbol column"), 0};
    }

    // The line of a row's value in `column`: in a loop, read from the text;
    // for a site given as single items, the item's.
    static constexpr const char* TAGS[] = {"_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                                           "_atom_site_label",   "_atom_site_type_symbol", "_atom_site_occupancy"};
    const auto line_at = [&](const cif::Table::Row& row, int column) -> std::size_t {
        if (table.loop_item == nullptr || table.loop_item->line_number <= 0) {
            return line_of(block.find_values(TAGS[column]));
        }
        const cif::Loop& loop = table.loop_item->loop;
        const int position = table.positions[static_cast<std::size_t>(column)];
        if (position < 0 || row.row_index < 0) return 0;
        return loop_value_line(cif_text, loop, static_cast<std::size_t>(table.loop_item->line_number),
                               static_cast<std::size_t>(row.row_index) * loop.width() +
                                   static_cast<std::size_t>(position));
    };

    // Each row's line, that of its x coordinate, for what is said of its site later.
    std::vector<std::size_t> row_lines;
    if (table.loop_item != nullptr && table.loop_item->line_number > 0) {
        row_lines = loop_row_lines(cif_text, table.loop_item->loop,
                                   static_cast<std::size_t>(table.loop_item->line_number),
                                   static_cast<std::size_t>(table.positions[X]));
    }
    const auto row_line = [&](const cif::Table::Row& row) -> std::size_t {
        if (table.loop_item == nullptr) return line_at(row, X);
        const auto index = static_cast<std::size_t>(row.row_index);
        return row.row_index >= 0 && index < row_lines.size() ? row_lines[index] : 0;
    };

    std::vector<SiteRow> sites;
    sites.reserve(table.length());
    std::size_t row_number = 0;
    for (const auto row : table) {
        ++row_number;
        const bool has_symbol = row.has2(Symbol);  // the column, with a value other than '?' or '.'
        const std::string symbol = has_symbol ? cif::as_string(row[Symbol]) : std::string();
        std::string label;
        if (table.has_column(Label)) {
            label = cif::is_null(row[Label]) ? row[Label] : cif::as_string(row[Label]);
        } else {
            label = has_symbol ? symbol : std::string();
            label += '#';
            label += decimal(row_number);
        }

        // Without a type symbol the label names the element. A row whose type
        // is unknown ('?', '.') and whose label starts with no element symbol
        // (written with its capital, as refinement programs write labels) is
        // a residual-density peak such as `max`, `min` or `Q1`, not an atom.
        const std::string& element_text = has_symbol ? symbol : label;
        if (!has_symbol && table.has_column(Symbol) &&
            (label.empty() || !is_upper(label[0]) || !element_of(label, last_atomic_number))) {
            warnings.push_back(text("skipped site ", input(label), ": not an atom"));
            continue;
        }

        SiteRow site;
        for (const int axis : {X, Y, Z}) {
            const std::string& raw = row[static_cast<std::size_t>(axis)];
            const std::optional<double> value = finite_number(raw);
            if (!value) {
                return Failure{text("site ", input(label), ": coordinate ", input(raw), " is not a number"),
                               line_at(row, axis)};
            }
            site.fract[static_cast<std::size_t>(axis)] = *value;
        }

        if (row.has2(Occupancy)) {
            const std::string& raw = row[Occupancy];
            const std::optional<double> occupancy = finite_number(raw);
            if (!occupancy) {
                return Failure{text("site ", input(label), ": occupancy ", input(raw), " is not a number"),
                               line_at(row, Occupancy)};
            }
            if (*occupancy > 1.0 + std::max(uncertainty_of(raw), OCCUPANCY_ROUNDING)) {
                return Failure{text("site ", input(label), " has occupancy ", input(raw),
                                    ", more than 1: a site holds at most one atom"),
                               line_at(row, Occupancy)};
            }
            if (*occupancy < 1.0) {
                return Failure{text("site ", input(label), " has occupancy ", input(raw),
                                    "; a partly occupied site cannot be written as one ion"),
                               line_at(row, Occupancy)};
            }
        }

        const std::optional<int> element = element_of(element_text, last_atomic_number);
        if (!element) {
            return Failure{
                text("site ", input(label), ": element ", input(element_text), " is not in the element table"),
                line_at(row, has_symbol ? Symbol : Label)};
        }
        site.site.label = label;
        site.site.line = row_line(row);
        site.site.atomic_number = *element;
        site.site.isotope = isotope_of(element_text);
        sites.push_back(std::move(site));
    }
    if (has_moments(block)) {
        warnings.push_back(text("magnetic moments (_atom_site_moment) are not carried over; the spins written are the ",
                                "element table's"));
    }
    return sites;
}

}  // namespace cell::cif_detail
