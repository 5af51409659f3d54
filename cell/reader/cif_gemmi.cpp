#include "cell/reader/cif_gemmi.hpp"

#include <array>
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gemmi/cif.hpp>
#include <gemmi/smcif.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include "support/number_text.hpp"

namespace cell::cif_detail {

namespace {

namespace cif = gemmi::cif;

using Kind = CifErrorKind;

template <class T>
using Result = std::variant<T, Failure>;

template <class T>
Failure* failed(Result<T>& result) {
    return std::get_if<Failure>(&result);
}

Failure failure(Kind kind, std::string message, std::optional<std::string> site = std::nullopt,
                std::optional<std::size_t> line = std::nullopt) {
    return Failure{kind, std::move(message), std::move(site), line};
}

std::optional<std::size_t> line_of(const cif::Column& column) {
    const cif::Item* item = column.item();
    if (item == nullptr || item->line_number <= 0) return std::nullopt;
    return static_cast<std::size_t>(item->line_number);
}

// `tag` present with at least one value.
bool has_values(cif::Block& block, const std::string& tag) {
    const cif::Column column = block.find_values(tag);
    return column.item() != nullptr && column.length() > 0;
}

bool has_atom_sites(cif::Block& block) {
    return has_values(block, "_atom_site_label") || has_values(block, "_atom_site_fract_x");
}

// A CIF number (an uncertainty in brackets allowed) that is finite; nullopt for
// anything else, including '?' and '.'.
std::optional<double> finite_number(const std::string& text) {
    const double value = cif::as_number(text);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::string backticked(std::string_view text) {
    std::string out = "`";
    out += text;
    out += '`';
    return out;
}

// ---- Syntax ------------------------------------------------------------------

// gemmi's own checks after parsing fail with "SOURCE:LINE in data_NAME: TEXT"
// or "SOURCE: TEXT"; the source and block are dropped and the line kept apart.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

Failure from_gemmi_failure(std::string_view what, std::string_view source) {
    std::optional<std::size_t> line;
    if (starts_with(what, source) && starts_with(what.substr(source.size()), ":")) {
        what.remove_prefix(source.size() + 1);
        std::size_t digits = 0;
        std::size_t number = 0;
        while (digits < what.size() && digits < 12 && what[digits] >= '0' && what[digits] <= '9') {
            number = number * 10 + static_cast<std::size_t>(what[digits] - '0');
            ++digits;
        }
        if (digits > 0) line = number;
        what.remove_prefix(digits);
        if (starts_with(what, " in data_")) {
            const std::size_t colon = what.find(": ");
            if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
        }
        while (starts_with(what, " ")) what.remove_prefix(1);
    }
    return failure(Kind::Syntax, std::string(what), std::nullopt, line);
}

Result<cif::Document> parse_document(std::string_view text, const std::string& source) {
    try {
        return cif::read_memory(text.data(), text.size(), source.c_str());
    } catch (const tao::pegtl::parse_error& e) {
        std::optional<std::size_t> line;
        if (!e.positions().empty()) line = e.positions().front().line;
        return failure(Kind::Syntax, std::string(e.message()), std::nullopt, line);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return from_gemmi_failure(e.what(), source);
    }
}

// ---- Data block --------------------------------------------------------------

Result<cif::Block*> atom_site_block(cif::Document& document) {
    cif::Block* found = nullptr;
    std::size_t count = 0;
    for (cif::Block& block : document.blocks) {
        if (!has_atom_sites(block)) continue;
        if (found == nullptr) found = &block;
        ++count;
    }
    if (count == 0) return failure(Kind::NoAtomSites, "no data block with atom sites");
    if (count > 1) {
        std::string text = "the file holds ";
        support::append_unsigned(text, count);
        text += " data blocks with atom sites; one is needed";
        return failure(Kind::SeveralAtomSites, std::move(text));
    }
    return found;
}

// ---- Cell ----------------------------------------------------------------------

std::optional<Failure> check_cell(cif::Block& block) {
    struct Value {
        const char* tag;
        const char* what;
        double low;
        double high;
    };
    static constexpr std::array<Value, 6> VALUES{{
        {"_cell_length_a", "the cell length", 0.0, HUGE_VAL},
        {"_cell_length_b", "the cell length", 0.0, HUGE_VAL},
        {"_cell_length_c", "the cell length", 0.0, HUGE_VAL},
        {"_cell_angle_alpha", "the cell angle", 0.0, 180.0},
        {"_cell_angle_beta", "the cell angle", 0.0, 180.0},
        {"_cell_angle_gamma", "the cell angle", 0.0, 180.0},
    }};
    for (const Value& v : VALUES) {
        const cif::Column column = block.find_values(v.tag);
        std::string text = v.what;
        text += ' ';
        text += v.tag;
        if (column.item() == nullptr || column.length() == 0 || cif::is_null(column.at(0))) {
            text += " is missing";
            return failure(Kind::MissingCellValue, std::move(text), std::nullopt, line_of(column));
        }
        const std::string& raw = column.at(0);
        const std::optional<double> value = finite_number(raw);
        if (!value) {
            text += ' ';
            text += backticked(raw);
            text += " is not a number";
            return failure(Kind::CellValueNotNumber, std::move(text), std::nullopt, line_of(column));
        }
        if (!(*value > v.low && *value < v.high)) {
            text += ' ';
            text += backticked(raw);
            text += v.high == 180.0 ? " is not between 0 and 180 degrees" : " is not above 0";
            return failure(Kind::BadCell, std::move(text), std::nullopt, line_of(column));
        }
    }
    return std::nullopt;
}

// ---- Symmetry ------------------------------------------------------------------

// The largest space group (Fm-3m, Im-3m in a centred setting) has 192
// operations; a longer list cannot describe a crystal and would only make the
// expansion slow.
constexpr std::size_t MAX_OPERATIONS = 192;
// A symmetry operation is a short text such as "-x+1/2,y,-z+3/4"; longer texts
// or numbers with many digits are refused before gemmi reads them, so that its
// integer arithmetic stays far from overflow.
constexpr std::size_t MAX_OPERATION_LENGTH = 80;
constexpr std::size_t MAX_OPERATION_DIGITS = 2;

Failure bad_operation(const std::string& triplet, std::string_view why, std::optional<std::size_t> line) {
    std::string text = "the symmetry operation ";
    text += backticked(triplet);
    text += " cannot be used: ";
    text += why;
    return failure(Kind::BadSymmetry, std::move(text), std::nullopt, line);
}

Result<gemmi::Op> read_operation(const std::string& raw, std::optional<std::size_t> line) {
    const std::string triplet = cif::as_string(raw);
    if (triplet.size() > MAX_OPERATION_LENGTH) return bad_operation(triplet, "it is too long", line);
    std::size_t run = 0;
    for (const char c : triplet) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run > MAX_OPERATION_DIGITS) return bad_operation(triplet, "a number in it is too large", line);
    }
    gemmi::Op op;
    try {
        op = gemmi::parse_triplet(triplet);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return bad_operation(triplet, e.what(), line);
    }
    // A crystallographic operation maps the lattice onto itself: an integer
    // rotation part with determinant +1 or -1. The entries are checked first
    // so that the determinant cannot overflow.
    for (const auto& row : op.rot) {
        for (const int entry : row) {
            if (entry % gemmi::Op::DEN != 0 || entry > 3 * gemmi::Op::DEN || entry < -3 * gemmi::Op::DEN) {
                return bad_operation(triplet, "it is not a crystallographic operation", line);
            }
        }
    }
    constexpr int UNIT_DET = gemmi::Op::DEN * gemmi::Op::DEN * gemmi::Op::DEN;
    if (const int det = op.det_rot(); det != UNIT_DET && det != -UNIT_DET) {
        return bad_operation(triplet, "it is not a crystallographic operation", line);
    }
    return op;
}

std::vector<gemmi::Op> group_operations(const gemmi::GroupOps& group) {
    std::vector<gemmi::Op> ops;
    for (const gemmi::Op& op : group) ops.push_back(op);
    return ops;
}

const std::string* first_value(cif::Block& block, std::initializer_list<const char*> tags) {
    for (const char* tag : tags) {
        const std::string* value = block.find_value(tag);
        if (value != nullptr && !cif::is_null(*value)) return value;
    }
    return nullptr;
}

// A Hall symbol as compared: blanks (and underscores, which some files write
// for them) collapsed to one blank, none at the ends, letters in lower case.
std::string hall_key(std::string_view symbol) {
    std::string key;
    bool blank = false;
    for (const char c : symbol) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '_') {
            blank = true;
            continue;
        }
        if (blank && !key.empty()) key += ' ';
        blank = false;
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

// The space-group setting of gemmi's table with this Hall symbol. Only the
// table's symbols are accepted: gemmi's Hall parser is not safe on arbitrary
// text (a symbol such as "P-6 23" makes it index outside an array).
const gemmi::SpaceGroup* tabulated_hall(const std::string& symbol) {
    const std::string key = hall_key(symbol);
    for (const gemmi::SpaceGroup& group : gemmi::spacegroup_tables::main) {
        if (hall_key(group.hall) == key) return &group;
    }
    return nullptr;
}

// Every operation of the space group, the identity included: those listed in
// the block, else those of its Hall symbol, H-M symbol or number; just the
// identity when the block names no symmetry at all.
Result<std::vector<gemmi::Op>> space_group_operations(cif::Block& block, double alpha,
                                                                        double gamma) {
    for (const char* tag :
         {"_space_group_symop_operation_xyz", "_space_group_symop.operation_xyz", "_symmetry_equiv_pos_as_xyz"}) {
        const cif::Column column = block.find_values(tag);
        if (column.item() == nullptr || column.length() == 0) continue;
        const std::size_t count = static_cast<std::size_t>(column.length());
        if (count > MAX_OPERATIONS) {
            std::string text = "the file gives ";
            support::append_unsigned(text, count);
            text += " symmetry operations; a space group has at most 192";
            return failure(Kind::BadSymmetry, std::move(text), std::nullopt, line_of(column));
        }
        std::vector<gemmi::Op> ops;
        for (const std::string& raw : column) {
            Result<gemmi::Op> op = read_operation(raw, line_of(column));
            if (Failure* f = failed(op)) return std::move(*f);
            ops.push_back(std::get<gemmi::Op>(op));
        }
        return ops;
    }

    if (const std::string* hall = first_value(block, {"_space_group_name_Hall", "_symmetry_space_group_name_Hall"})) {
        const std::string symbol = cif::as_string(*hall);
        if (const gemmi::SpaceGroup* group = tabulated_hall(symbol)) return group_operations(group->operations());
        std::string text = "the Hall symbol ";
        text += backticked(symbol);
        text += " is not known";
        return failure(Kind::BadSymmetry, std::move(text));
    }

    if (const std::string* hm =
            first_value(block, {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M"})) {
        const std::string symbol = cif::as_string(*hm);
        if (const gemmi::SpaceGroup* group = gemmi::find_spacegroup_by_name(symbol, alpha, gamma)) {
            return group_operations(group->operations());
        }
        std::string text = "the space group ";
        text += backticked(symbol);
        text += " is not known";
        return failure(Kind::BadSymmetry, std::move(text));
    }

    if (const std::string* number = first_value(block, {"_space_group_IT_number", "_symmetry_Int_Tables_number"})) {
        const double value = cif::as_number(*number);
        if (value >= 1 && value <= 230 && value == std::floor(value)) {
            return group_operations(gemmi::get_spacegroup_reference_setting(static_cast<int>(value)).operations());
        }
        std::string text = "the space group number ";
        text += backticked(*number);
        text += " is not between 1 and 230";
        return failure(Kind::BadSymmetry, std::move(text));
    }

    return std::vector<gemmi::Op>{gemmi::Op::identity()};
}

// ---- Sites ---------------------------------------------------------------------

// The element a site's type symbol names; the label stands in when the type
// symbol is absent or unknown ('?', '.').
//
// gemmi reads the element from the leading letters, case-blind, and ignores
// what follows: `Fe`, `FE`, `Fe3+`, `Fe1` and `O2-` name Fe, Fe, Fe, Fe and O.
// When those two letters name no element but the first alone does, the first
// letter is the element: CIF files mark oxygen and hydrogen kinds with a
// lowercase letter (`Oh` hydroxyl, `Ow` water oxygen, `Hw`), and no element
// symbol starting with such a letter is then meant. Deuterium (`D`) is
// hydrogen. Anything else, and elements beyond the table, is refused.
std::optional<int> site_element(const std::string& symbol, int last_atomic_number) {
    if (symbol.empty()) return std::nullopt;
    gemmi::SmallStructure::Site probe;
    gemmi::split_element_and_charge(symbol, &probe);
    if (probe.element == gemmi::El::X && symbol.size() >= 2 && symbol[1] >= 'a' && symbol[1] <= 'z') {
        probe.element = gemmi::Element(std::string(1, symbol[0]));
    }
    const int z = probe.element.atomic_number();
    if (z < 1 || z > last_atomic_number) return std::nullopt;
    return z;
}

// Checks every site and gives each its element, in the order of the rows.
Result<std::vector<int>> site_elements(cif::Block& block, int last_atomic_number) {
    for (const char* tag : {"_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"}) {
        if (block.find_values(tag).item() == nullptr) {
            std::string text = "the atom sites have no ";
            text += tag;
            text += " column";
            return failure(Kind::MissingColumn, std::move(text));
        }
    }
    enum { Label, Symbol, X, Y, Z, Occupancy };
    cif::Table table =
        block.find("_atom_site_", {"label", "?type_symbol", "fract_x", "fract_y", "fract_z", "?occupancy"});
    if (!table.ok()) {
        return failure(Kind::MissingColumn,
                             "the atom site columns _atom_site_label and _atom_site_fract_x, _y, _z are not in one "
                             "loop");
    }
    std::vector<int> elements;
    elements.reserve(table.length());
    for (const auto row : table) {
        const std::string& raw_label = row[Label];
        const std::string label = cif::is_null(raw_label) ? raw_label : cif::as_string(raw_label);
        std::string prefix = "site ";
        prefix += label;

        for (const int axis : {X, Y, Z}) {
            const std::string& raw = row[static_cast<std::size_t>(axis)];
            if (!finite_number(raw)) {
                std::string text = prefix + ": coordinate " + backticked(raw) + " is not a number";
                return failure(Kind::CoordinateNotNumber, std::move(text), label);
            }
        }

        if (row.has2(Occupancy)) {
            const std::string& raw = row[Occupancy];
            const std::optional<double> occupancy = finite_number(raw);
            if (!occupancy) {
                std::string text = prefix + ": occupancy " + backticked(raw) + " is not a number";
                return failure(Kind::OccupancyNotNumber, std::move(text), label);
            }
            if (*occupancy < 1.0) {
                std::string text = prefix + " has occupancy " + raw +
                                   "; a partly occupied site cannot be written as one ion";
                return failure(Kind::PartialOccupancy, std::move(text), label);
            }
        }

        const std::string symbol = row.has2(Symbol) ? cif::as_string(row[Symbol]) : label;
        const std::optional<int> element = site_element(symbol, last_atomic_number);
        if (!element) {
            std::string text = prefix + ": element " + backticked(symbol) + " is not in the element table";
            return failure(Kind::UnknownElement, std::move(text), label);
        }
        elements.push_back(*element);
    }
    return elements;
}

// ---- Whole structure -----------------------------------------------------------

Result<Structure> read_structure(std::string_view text, const std::string& source, int last_atomic_number) {
    Result<cif::Document> document = parse_document(text, source);
    if (Failure* f = failed(document)) return std::move(*f);
    Result<cif::Block*> block = atom_site_block(std::get<cif::Document>(document));
    if (Failure* f = failed(block)) return std::move(*f);
    cif::Block& sites_block = *std::get<cif::Block*>(block);

    if (std::optional<Failure> f = check_cell(sites_block)) return std::move(*f);
    Result<std::vector<int>> elements = site_elements(sites_block, last_atomic_number);
    if (Failure* f = failed(elements)) return std::move(*f);
    const std::vector<int>& atomic_numbers = std::get<std::vector<int>>(elements);

    gemmi::SmallStructure small = gemmi::make_small_structure_from_block(sites_block);
    if (!(small.cell.volume > 0.0) || !std::isfinite(small.cell.volume)) {
        return failure(Kind::BadCell, "the cell lengths and angles do not describe a cell");
    }
    if (small.sites.size() != atomic_numbers.size()) {
        return failure(Kind::Other, "the atom sites could not be read");
    }
    Result<std::vector<gemmi::Op>> ops = space_group_operations(sites_block, small.cell.alpha, small.cell.gamma);
    if (Failure* f = failed(ops)) return std::move(*f);

    // The images gemmi applies to each site are the group's operations other
    // than the identity.
    small.cell.images.clear();
    for (const gemmi::Op& op : std::get<std::vector<gemmi::Op>>(ops)) {
        if (op == gemmi::Op::identity()) continue;
        small.cell.images.emplace_back(gemmi::Transform{gemmi::rot_as_mat33(op), gemmi::tran_as_vec3(op)});
    }
    // The element travels with each site through the expansion.
    for (std::size_t i = 0; i < small.sites.size(); ++i) small.sites[i].element = gemmi::Element(atomic_numbers[i]);
    const std::vector<gemmi::SmallStructure::Site> all = small.get_all_unit_cell_sites();

    Structure structure;
    structure.lengths[0] = small.cell.a;
    structure.lengths[1] = small.cell.b;
    structure.lengths[2] = small.cell.c;
    structure.angles[0] = small.cell.alpha;
    structure.angles[1] = small.cell.beta;
    structure.angles[2] = small.cell.gamma;
    structure.atoms.reserve(all.size());
    for (const gemmi::SmallStructure::Site& site : all) {
        const gemmi::Fractional wrapped = site.fract.wrap_to_unit();
        structure.atoms.push_back(Atom{site.element.atomic_number(), {wrapped.x, wrapped.y, wrapped.z}});
    }
    return structure;
}

}  // namespace

std::variant<Structure, Failure> read_with_gemmi(std::string_view text, const std::string& source,
                                                 int last_atomic_number) noexcept {
    try {
        return read_structure(text, source, last_atomic_number);
    } catch (const std::bad_alloc&) {
        return failure(Kind::OutOfMemory, "not enough memory to read the structure");
    } catch (const std::exception& e) {
        return failure(Kind::Other, e.what());
    } catch (...) {
        return failure(Kind::Other, "the CIF reader failed");
    }
}

}  // namespace cell::cif_detail
