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

Failure not_a_24th(const std::string& triplet, const std::string& number, std::size_t line) {
    return Failure{text("the symmetry operation ", input(triplet), " cannot be used: its number ", input(number),
                        " is not a multiple of 1/24, as every translation of a space group is"),
                   line};
}

// The operation with every decimal number ("0.5", ".5", "0.500", "1.25")
// written as a fraction of 1/24 ("12/24"), which gemmi reads: it takes
// fractions only. A decimal is taken as written, never rounded: 0.3333 is not
// a third. One that is no multiple of 1/24 (the finest translation gemmi
// keeps; every space-group setting's translations are multiples of it) cannot
// be kept exactly, and the operation is refused, quoting `shown`. A decimal
// inside a fraction ("1.5/2") is left for gemmi to refuse, and one with a
// long whole part for the digit limit.
Result<std::string> with_fractions(const std::string& triplet, const std::string& shown, std::size_t line) {
    const auto digit = [&triplet](std::size_t at) {
        return at < triplet.size() && triplet[at] >= '0' && triplet[at] <= '9';
    };
    std::string out;
    out.reserve(triplet.size());
    std::size_t i = 0;
    while (i < triplet.size()) {
        if (!digit(i) && !(triplet[i] == '.' && digit(i + 1))) {
            out += triplet[i++];
            continue;
        }
        const std::size_t start = i;
        while (digit(i)) ++i;
        const std::size_t point = i;
        if (point >= triplet.size() || triplet[point] != '.') {
            out.append(triplet, start, i - start);
            continue;
        }
        ++i;
        while (digit(i)) ++i;
        std::string whole = triplet.substr(start, point - start);
        std::string fraction = triplet.substr(point + 1, i - point - 1);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        while (whole.size() > 1 && whole.front() == '0') whole.erase(0, 1);
        const bool in_fraction = (start > 0 && triplet[start - 1] == '/') || (i < triplet.size() && triplet[i] == '/');
        if (in_fraction || whole.size() > MAX_OPERATION_DIGITS) {
            out.append(triplet, start, i - start);
            continue;
        }
        // Beyond three decimals (trailing zeros dropped) no number is a
        // multiple of 1/24.
        long thousandths = 0;
        for (const char c : whole) thousandths = thousandths * 10 + (c - '0');
        for (std::size_t k = 0; k < 3; ++k) {
            thousandths = thousandths * 10 + (k < fraction.size() ? fraction[k] - '0' : 0);
        }
        if (fraction.size() > 3 || (thousandths * gemmi::Op::DEN) % 1000 != 0) {
            return not_a_24th(shown, triplet.substr(start, i - start), line);
        }
        out += decimal(static_cast<std::size_t>(thousandths * gemmi::Op::DEN / 1000));
        out += '/';
        out += decimal(static_cast<std::size_t>(gemmi::Op::DEN));
    }
    return out;
}

// What a listed operation is: a spatial one ("x,y,z"), or a magnetic one,
// which carries time reversal as a fourth part ("x,y,z,+1").
enum class Listed : std::uint8_t { Spatial, Magnetic };

// One operation; of a magnetic one, the fourth part is dropped and the spatial
// part kept. Messages quote `shown`, the operation as the file writes it.
Result<gemmi::Op> read_operation(const std::string& triplet, const std::string& shown, std::size_t line,
                                 Listed listed) {
    if (triplet.size() > MAX_OPERATION_LENGTH) return bad_operation(shown, "it is too long", line);
    // The digits after a decimal point are checked as it is rewritten.
    std::size_t run = 0;
    bool decimals = false;
    for (const char c : triplet) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit) decimals = c == '.';
        run = digit && !decimals ? run + 1 : 0;
        if (run > MAX_OPERATION_DIGITS) return bad_operation(shown, "a number in it is too large", line);
    }
    Result<std::string> rewritten = with_fractions(triplet, shown, line);
    if (Failure* f = failed(rewritten)) return std::move(*f);
    std::string spatial = std::get<std::string>(std::move(rewritten));
    if (listed == Listed::Magnetic) {
        const std::size_t comma = spatial.find(',', spatial.find(',', spatial.find(',') + 1) + 1);
        if (comma == std::string::npos) {
            return bad_operation(shown, "a magnetic operation has four parts, the last for time reversal", line);
        }
        spatial.erase(comma);
    }
    gemmi::Op op;
    try {
        op = gemmi::parse_triplet(spatial);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return bad_operation(shown, e.what(), line);
    }
    // A crystallographic operation maps the lattice onto itself: an integer
    // rotation part with determinant +1 or -1. The entries are checked first
    // so that the determinant cannot overflow.
    for (const auto& row : op.rot) {
        for (const int entry : row) {
            if (entry % gemmi::Op::DEN != 0 || entry > 3 * gemmi::Op::DEN || entry < -3 * gemmi::Op::DEN) {
                return bad_operation(shown, "it is not a crystallographic operation", line);
            }
        }
    }
    constexpr int UNIT_DET = gemmi::Op::DEN * gemmi::Op::DEN * gemmi::Op::DEN;
    if (const int det = op.det_rot(); det != UNIT_DET && det != -UNIT_DET) {
        return bad_operation(shown, "it is not a crystallographic operation", line);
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
            const std::string triplet = cif::as_string(raw);
            Result<gemmi::Op> op = read_operation(triplet, triplet, line, listed);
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

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A tag of a modulated (incommensurate or composite) structure, whose atoms
// are not one three-dimensional periodic set: the wave vectors, the
// superspace group and its operations, and the Fourier terms of the sites.
// A modulation dimension of 0 says the structure is not modulated.
bool modulation_tag(const std::string& tag, const std::string* value) {
    const std::string lower = gemmi::to_lower(tag);
    if (starts_with(lower, "_cell_modulation_dimension")) return value == nullptr || cif::as_string(*value) != "0";
    if (starts_with(lower, "_cell_wave_vector") || starts_with(lower, "_cell_subsystem")) return true;
    if (starts_with(lower, "_space_group") && lower.find("ssg") != std::string::npos) return true;
    return starts_with(lower, "_atom_site") && lower.find("fourier") != std::string::npos;
}

// Tags that name the symmetry in a form this reader does not read: with one
// of them and no form it reads, the file has symmetry, and reading it as P 1
// would drop atoms.
bool unread_symmetry_tag(const std::string& tag) {
    static constexpr std::string_view PREFIXES[] = {
        "_space_group_magn.name", "_space_group_magn.number", "_space_group.magn_name", "_space_group.magn_number",
        "_space_group_magn_name", "_space_group_magn_number", "_space_group_name_schoenflies",
        "_space_group.name_schoenflies", "_symmetry_space_group_name_schoenflies", "_space_group.transform",
        "_space_group_symop_magn", "_space_group_symop.magn"};
    const std::string lower = gemmi::to_lower(tag);
    for (const std::string_view prefix : PREFIXES) {
        if (starts_with(lower, prefix)) return true;
    }
    return false;
}

// The first tag of the block, in order, for which `pick` holds; with its line.
template <class Pick>
std::optional<std::pair<std::string, std::size_t>> first_tag(const cif::Block& block, Pick pick) {
    for (const cif::Item& item : block.items) {
        const std::size_t line = item.line_number > 0 ? static_cast<std::size_t>(item.line_number) : 0;
        if (item.type == cif::ItemType::Pair && !cif::is_null(item.pair[1]) && pick(item.pair[0], &item.pair[1])) {
            return std::make_pair(item.pair[0], line);
        }
        if (item.type != cif::ItemType::Loop) continue;
        for (const std::string& tag : item.loop.tags) {
            if (pick(tag, nullptr)) return std::make_pair(tag, line);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Failure> modulated_structure(const cif::Block& block) {
    const auto found = first_tag(block, modulation_tag);
    if (!found) return std::nullopt;
    return Failure{text("the tag ", input(found->first),
                        " describes a modulated structure, which is not one three-dimensional periodic structure; "
                        "only such a structure is read"),
                   found->second};
}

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

    if (const std::string* hall = first_value(
            block, {"_space_group_name_Hall", "_space_group.name_Hall", "_symmetry_space_group_name_Hall"})) {
        const std::string symbol = cif::as_string(*hall);
        if (const gemmi::SpaceGroup* group = tabulated_hall(symbol)) return group_operations(*group);
        return Failure{text("the Hall symbol ", input(symbol), " is not known"), 0};
    }

    if (const std::string* hm = first_value(
            block, {"_space_group_name_H-M_alt", "_space_group.name_H-M_alt", "_symmetry_space_group_name_H-M",
                    "_space_group_name_H-M_ref"})) {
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

    if (const std::string* number = first_value(
            block, {"_space_group_IT_number", "_space_group.IT_number", "_symmetry_Int_Tables_number"})) {
        const double value = cif::as_number(*number);
        if (!(value >= 1 && value <= 230 && value == std::floor(value))) {
            return Failure{text("the space group number ", input(*number), " is not between 1 and 230"), 0};
        }
        const gemmi::SpaceGroup& group = gemmi::get_spacegroup_reference_setting(static_cast<int>(value));
        warnings.push_back(text("space group given only by number ", decimal(static_cast<std::size_t>(value)),
                                "; its standard setting ", group.xhm(), " was used"));
        return group_operations(group);
    }

    if (const auto unread = first_tag(block, [](const std::string& tag, const std::string*) {
            return unread_symmetry_tag(tag);
        })) {
        return Failure{text("the symmetry is given only by ", input(unread->first),
                            ", which is not read; list the operations (_space_group_symop_operation_xyz) or give "
                            "the Hermann-Mauguin symbol"),
                       unread->second};
    }
    warnings.push_back(text("no symmetry given; read as P 1"));
    return std::vector<gemmi::Op>{gemmi::Op::identity()};
}

Result<std::vector<gemmi::Op>> shelx_operations(const GemmiShelxSymmetry& symmetry) {
    if (symmetry.operations.size() > MAX_OPERATIONS) {
        return Failure{text("the file gives ", decimal(symmetry.operations.size()),
                            " symmetry operations; a space group has at most 192"),
                       symmetry.lines.empty() ? 0 : symmetry.lines.front()};
    }
    std::vector<gemmi::Op> listed;
    for (std::size_t i = 0; i < symmetry.operations.size(); ++i) {
        // SHELX writes "-X, 1/2+Y, -Z": letters in either case, blanks anywhere.
        const std::string& shown = symmetry.operations[i];
        std::string triplet;
        for (const char c : shown) {
            if (c != ' ' && c != '\t') triplet += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        const std::size_t line = i < symmetry.lines.size() ? symmetry.lines[i] : 0;
        Result<gemmi::Op> op = read_operation(triplet, shown, line, Listed::Spatial);
        if (Failure* f = failed(op)) return std::move(*f);
        listed.push_back(std::get<gemmi::Op>(op));
    }

    // The lattice centring |LATT| adds translations; a positive LATT adds the
    // inversion at the origin.
    constexpr int H = gemmi::Op::DEN / 2;
    constexpr int T = gemmi::Op::DEN / 3;
    static const std::vector<std::vector<std::array<int, 3>>> CENTRINGS = {
        {},                                          // 1: P
        {{H, H, H}},                                 // 2: I
        {{2 * T, T, T}, {T, 2 * T, 2 * T}},          // 3: R, obverse
        {{0, H, H}, {H, 0, H}, {H, H, 0}},           // 4: F
        {{0, H, H}},                                 // 5: A
        {{H, 0, H}},                                 // 6: B
        {{H, H, 0}},                                 // 7: C
    };
    const int type = symmetry.latt < 0 ? -symmetry.latt : symmetry.latt;
    if (type < 1 || type > 7) return Failure{text("LATT must be 1 to 7 or -1 to -7"), symmetry.latt_line};
    std::vector<gemmi::Op> translations{gemmi::Op::identity()};
    for (const std::array<int, 3>& shift : CENTRINGS[static_cast<std::size_t>(type - 1)]) {
        gemmi::Op centring = gemmi::Op::identity();
        for (std::size_t axis = 0; axis < 3; ++axis) centring.tran[axis] = shift[axis];
        translations.push_back(centring);
    }
    std::vector<gemmi::Op> inversions{gemmi::Op::identity()};
    if (symmetry.latt > 0) {
        gemmi::Op inversion = gemmi::Op::identity();
        for (std::size_t axis = 0; axis < 3; ++axis) inversion.rot[axis][axis] = -gemmi::Op::DEN;
        inversions.push_back(inversion);
    }
    std::vector<gemmi::Op> all;
    for (const gemmi::Op& base : identity_first(listed)) {
        for (const gemmi::Op& inversion : inversions) {
            for (const gemmi::Op& translation : translations) all.push_back((translation * (inversion * base)).wrap());
        }
    }
    std::vector<gemmi::Op> ops = identity_first(all);
    const std::size_t line = symmetry.lines.empty() ? symmetry.latt_line : symmetry.lines.front();
    if (ops.size() > MAX_OPERATIONS) {
        return Failure{text("LATT and SYMM give more than 192 symmetry operations"), line};
    }
    if (std::optional<Failure> f = check_group(ops, line)) return std::move(*f);
    return ops;
}

}  // namespace cell::cif_detail
