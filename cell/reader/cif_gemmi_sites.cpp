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

}  // namespace

Result<std::vector<SiteRow>> read_sites(cif::Block& block, int last_atomic_number,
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
            if (!value) return Failure{text("site ", input(label), ": coordinate ", input(raw), " is not a number"), 0};
            site.fract[static_cast<std::size_t>(axis)] = *value;
        }

        if (row.has2(Occupancy)) {
            const std::string& raw = row[Occupancy];
            const std::optional<double> occupancy = finite_number(raw);
            if (!occupancy) {
                return Failure{text("site ", input(label), ": occupancy ", input(raw), " is not a number"), 0};
            }
            if (*occupancy > 1.0 + std::max(uncertainty_of(raw), OCCUPANCY_ROUNDING)) {
                return Failure{text("site ", input(label), " has occupancy ", input(raw),
                                    ", more than 1: a site holds at most one atom"),
                               0};
            }
            if (*occupancy < 1.0) {
                return Failure{text("site ", input(label), " has occupancy ", input(raw),
                                    "; a partly occupied site cannot be written as one ion"),
                               0};
            }
        }

        const std::optional<int> element = element_of(element_text, last_atomic_number);
        if (!element) {
            return Failure{
                text("site ", input(label), ": element ", input(element_text), " is not in the element table"), 0};
        }
        site.site.label = label;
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
