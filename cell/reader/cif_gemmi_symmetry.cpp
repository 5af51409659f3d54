// The space group of a CIF structure, as the list of its operations.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <new>
#include <stdexcept>

#include "cell/reader/cif_gemmi_parts.hpp"

namespace cell::cif_detail {

namespace {

// The largest space group (Fm-3m, Im-3m in a centred setting) has 192
// operations; a longer list cannot describe a crystal and would only make the
// expansion slow.
constexpr std::size_t MAX_OPERATIONS = 192;
// A symmetry operation is a short text such as "-x+1/2,y,-z+3/4"; longer texts
// or numbers with many digits are refused before gemmi reads them, so that its
// integer arithmetic stays far from overflow.
constexpr std::size_t MAX_OPERATION_LENGTH = 80;
constexpr std::size_t MAX_OPERATION_DIGITS = 2;

Failure bad_operation(const std::string& triplet, std::string_view why, std::size_t line) {
    return Failure{text("the symmetry operation ", input(triplet), " cannot be used: ", why), line};
}

// What a listed operation is: a spatial one ("x,y,z"), or a magnetic one,
// which carries time reversal as a fourth part ("x,y,z,+1").
enum class Listed : std::uint8_t { Spatial, Magnetic };

// One operation; of a magnetic one, the fourth part is dropped and the spatial
// part kept.
Result<gemmi::Op> read_operation(const std::string& raw, std::size_t line, Listed listed) {
    std::string triplet = cif::as_string(raw);
    if (triplet.size() > MAX_OPERATION_LENGTH) return bad_operation(triplet, "it is too long", line);
    std::size_t run = 0;
    for (const char c : triplet) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run > MAX_OPERATION_DIGITS) return bad_operation(triplet, "a number in it is too large", line);
    }
    std::string spatial = triplet;
    if (listed == Listed::Magnetic) {
        const std::size_t comma = triplet.find(',', triplet.find(',', triplet.find(',') + 1) + 1);
        if (comma == std::string::npos) {
            return bad_operation(triplet, "a magnetic operation has four parts, the last for time reversal", line);
        }
        spatial.erase(comma);
    }
    gemmi::Op op;
    try {
        op = gemmi::parse_triplet(spatial);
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
    return op.wrap();
}

// Every value of the first of `tags` the block has as operations; an empty list
// when it has none.
Result<std::vector<gemmi::Op>> listed_operations(cif::Block& block, std::initializer_list<const char*> tags,
                                                 Listed listed, std::size_t& line) {
    for (const char* tag : tags) {
        const cif::Column column = block.find_values(tag);
        if (column.item() == nullptr || column.length() == 0) continue;
        line = line_of(column);
        const std::size_t count = static_cast<std::size_t>(column.length());
        if (count > MAX_OPERATIONS) {
            return Failure{
                text("the file gives ", decimal(count), " symmetry operations; a space group has at most 192"), line};
        }
        std::vector<gemmi::Op> ops;
        for (const std::string& raw : column) {
            Result<gemmi::Op> op = read_operation(raw, line, listed);
            if (Failure* f = failed(op)) return std::move(*f);
            ops.push_back(std::get<gemmi::Op>(op));
        }
        return ops;
    }
    return std::vector<gemmi::Op>{};
}

// `ops` with the identity first and every repeat dropped, the others in their
// order.
std::vector<gemmi::Op> identity_first(const std::vector<gemmi::Op>& ops) {
    std::vector<gemmi::Op> out{gemmi::Op::identity()};
    for (const gemmi::Op& op : ops) {
        if (std::find(out.begin(), out.end(), op) == out.end()) out.push_back(op);
    }
    return out;
}

// A list read from the file must be a whole group: the product of any two of
// its operations (translations taken modulo the lattice) is one of them. A
// list missing operations, or mixing two settings, would give a crystal other
// than the file's.
std::optional<Failure> check_group(const std::vector<gemmi::Op>& ops, std::size_t line) {
    std::vector<gemmi::Op> sorted = ops;
    std::sort(sorted.begin(), sorted.end());
    for (const gemmi::Op& a : ops) {
        for (const gemmi::Op& b : ops) {
            const gemmi::Op product = a * b;
            if (std::binary_search(sorted.begin(), sorted.end(), product)) continue;
            return Failure{text("the symmetry operations do not form a group: ", input(a.triplet()), " after ",
                                input(b.triplet()), " gives ", input(product.triplet()), ", which is not listed"),
                           line};
        }
    }
    return std::nullopt;
}

const std::string* first_value(cif::Block& block, std::initializer_list<const char*> tags) {
    for (const char* tag : tags) {
        const std::string* value = block.find_value(tag);
        if (value != nullptr && !cif::is_null(*value)) return value;
    }
    return nullptr;
}

std::vector<gemmi::Op> group_operations(const gemmi::SpaceGroup& group) {
    std::vector<gemmi::Op> ops;
    for (const gemmi::Op& op : group.operations()) ops.push_back(op);
    return identity_first(ops);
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
        key += c;
    }
    return gemmi::to_lower(std::move(key));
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

// A Hermann-Mauguin symbol that names a group with two origin choices but not
// which one ("F d -3 m" rather than "F d -3 m:2"): the same coordinates give
// two different crystals.
bool origin_choice_missing(const std::string& symbol, const gemmi::SpaceGroup& group) {
    if (group.ext != '1' && group.ext != '2') return false;
    return symbol.find(':') == std::string::npos;
}

}  // namespace

Result<std::vector<gemmi::Op>> space_group_operations(cif::Block& block, double alpha, double gamma,
                                                      std::vector<GemmiText>& warnings) {
    std::size_t line = 0;
    Result<std::vector<gemmi::Op>> listed = listed_operations(
        block, {"_space_group_symop_operation_xyz", "_space_group_symop.operation_xyz", "_symmetry_equiv_pos_as_xyz"},
        Listed::Spatial, line);
    if (failed(listed)) return listed;
    if (!std::get<std::vector<gemmi::Op>>(listed).empty()) {
        std::vector<gemmi::Op> ops = identity_first(std::get<std::vector<gemmi::Op>>(listed));
        if (std::optional<Failure> f = check_group(ops, line)) return std::move(*f);
        return ops;
    }

    if (const std::string* hall = first_value(block, {"_space_group_name_Hall", "_symmetry_space_group_name_Hall"})) {
        const std::string symbol = cif::as_string(*hall);
        if (const gemmi::SpaceGroup* group = tabulated_hall(symbol)) return group_operations(*group);
        return Failure{text("the Hall symbol ", input(symbol), " is not known"), 0};
    }

    if (const std::string* hm = first_value(
            block, {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M", "_space_group_name_H-M_ref"})) {
        const std::string symbol = cif::as_string(*hm);
        const gemmi::SpaceGroup* group = gemmi::find_spacegroup_by_name(symbol, alpha, gamma);
        if (group == nullptr) return Failure{text("the space group ", input(symbol), " is not known"), 0};
        if (origin_choice_missing(symbol, *group)) {
            const std::string setting = group->hm;
            return Failure{text("the space group ", input(symbol),
                                " has two origin choices and the file does not say which; write ",
                                input(setting + ":1"), " or ", input(setting + ":2"), ", or list the operations"),
                           0};
        }
        return group_operations(*group);
    }

    // The spatial parts of the magnetic operations, each combined with each
    // centring; time reversal does not move atoms.
    Result<std::vector<gemmi::Op>> magnetic = listed_operations(
        block, {"_space_group_symop_magn_operation.xyz", "_space_group_symop.magn_operation_xyz"}, Listed::Magnetic,
        line);
    if (failed(magnetic)) return magnetic;
    if (!std::get<std::vector<gemmi::Op>>(magnetic).empty()) {
        std::size_t centring_line = 0;
        Result<std::vector<gemmi::Op>> centrings = listed_operations(
            block, {"_space_group_symop_magn_centering.xyz", "_space_group_symop.magn_centering_xyz"},
            Listed::Magnetic, centring_line);
        if (failed(centrings)) return centrings;
        std::vector<gemmi::Op> all;
        for (const gemmi::Op& centring : identity_first(std::get<std::vector<gemmi::Op>>(centrings))) {
            for (const gemmi::Op& op : std::get<std::vector<gemmi::Op>>(magnetic)) all.push_back(centring * op);
        }
        std::vector<gemmi::Op> ops = identity_first(all);
        if (ops.size() > MAX_OPERATIONS) {
            return Failure{text("the magnetic operations and centrings give more than 192 symmetry operations"), line};
        }
        if (std::optional<Failure> f = check_group(ops, line)) return std::move(*f);
        return ops;
    }

    if (const std::string* number = first_value(block, {"_space_group_IT_number", "_symmetry_Int_Tables_number"})) {
        const double value = cif::as_number(*number);
        if (!(value >= 1 && value <= 230 && value == std::floor(value))) {
            return Failure{text("the space group number ", input(*number), " is not between 1 and 230"), 0};
        }
        const gemmi::SpaceGroup& group = gemmi::get_spacegroup_reference_setting(static_cast<int>(value));
        warnings.push_back(text("space group given only by number ", decimal(static_cast<std::size_t>(value)),
                                "; its standard setting ", group.xhm(), " was used"));
        return group_operations(group);
    }

    warnings.push_back(text("no symmetry given; read as P 1"));
    return std::vector<gemmi::Op>{gemmi::Op::identity()};
}

}  // namespace cell::cif_detail
