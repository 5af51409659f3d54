/*
 * Parses CIF text with gemmi, picks the one data block that has atom sites, refuses duplicated
 * structural tags and modulated structures, then reads the cell, the symmetry operations and the
 * sites, and expands every site under every operation into fractional images wrapped into the
 * cell. Each step returns a Result variant, and read_structure stops at the first Failure it
 * meets. The two noexcept entry points turn any exception into a flag or a failure text, so no
 * exception reaches the C++23 side. SHELX symmetry uses the same image_of expansion through
 * expand_shelx_with_gemmi.
 */
#include "cell/reader/cif_gemmi.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gemmi/cif.hpp>

#include "cell/reader/cif_gemmi_parts.hpp"

namespace cell::cif_detail {

// A 64-bit size_t has at most 20 decimal digits, so they fit in this buffer, and end.ptr marks
// where they stop.
std::string decimal(std::size_t value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, end.ptr);
}

// gemmi stores the line as an int, and a value of zero or below means it does not know the line;
// both map to 0, the structs' "unknown".
std::size_t line_of(const cif::Column& column) {
    const cif::Item* item = column.item();
    if (item == nullptr || item->line_number <= 0) return 0;
    return static_cast<std::size_t>(item->line_number);
}

// cif::as_number drops a bracketed uncertainty and gives a non-finite value for text it cannot
// read, such as '?' or '.'; that value, and an infinity, become nullopt.
std::optional<double> finite_number(const std::string& text) {
    const double value = cif::as_number(text);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// ---- Syntax ------------------------------------------------------------------

// gemmi's own checks after parsing fail with "SOURCE:LINE in data_NAME: TEXT"
// or "SOURCE: TEXT"; the source and block are dropped and the line kept apart.
Failure from_gemmi_failure(std::string_view what, std::string_view source) {
    std::size_t line = 0;
    if (starts_with(what, source) && starts_with(what.substr(source.size()), ":")) {
        what.remove_prefix(source.size() + 1);
        std::size_t digits = 0;
        // Reading stops after 12 digits, so line * 10 cannot overflow a 64-bit size_t.
        while (digits < what.size() && digits < 12 && what[digits] >= '0' && what[digits] <= '9') {
            line = line * 10 + static_cast<std::size_t>(what[digits] - '0');
            ++digits;
        }
        what.remove_prefix(digits);
        if (starts_with(what, " in data_")) {
            const std::size_t colon = what.find(": ");
            if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
        }
        while (starts_with(what, " ")) what.remove_prefix(1);
    }
    return Failure{text(what), line};
}

// The syntax and the values gemmi checks (a tag without value); duplicated
// tags are left to `check_duplicates`, which knows which of them matter.
Result<cif::Document> parse_document(std::string_view cif_text, const std::string& source) {
    try {
        // The input is named after the source, so both pegtl positions and gemmi's own messages
        // carry that name; from_gemmi_failure strips it again.
        tao::pegtl::memory_input<> in(cif_text.data(), cif_text.size(), source);
        cif::Document document;
        document.source = source;
        cif::parse_input(document, in);
        cif::check_for_missing_values(document);
        return document;
    } catch (const tao::pegtl::parse_error& e) {
        std::size_t line = 0;
        if (!e.positions().empty()) line = e.positions().front().line;
        return Failure{text(e.message()), line};
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return from_gemmi_failure(e.what(), source);
    }
}

// ---- Data block --------------------------------------------------------------

// `tag` present with at least one value.
bool has_values(cif::Block& block, const std::string& tag) {
    // A tag that is absent gives a column with no item, and the null check keeps that column from
    // being treated as an empty one.
    const cif::Column column = block.find_values(tag);
    return column.item() != nullptr && column.length() > 0;
}

bool has_atom_sites(cif::Block& block) {
    return has_values(block, "_atom_site_label") || has_values(block, "_atom_site_fract_x");
}

// The loop counts every block instead of stopping at the first, so the failure can name how many
// blocks compete.
Result<cif::Block*> atom_site_block(cif::Document& document) {
    cif::Block* found = nullptr;
    std::size_t count = 0;
    for (cif::Block& block : document.blocks) {
        if (!has_atom_sites(block)) continue;
        if (found == nullptr) found = &block;
        ++count;
    }
    if (count == 0) return Failure{text("no data block with atom sites"), 0};
    if (count > 1) {
        return Failure{text("the file holds ", decimal(count), " data blocks with atom sites; one is needed"), 0};
    }
    return found;
}

// A tag this reader takes the structure from, or one of their families: a
// second value for it would leave the structure ambiguous. Other tags (the
// formula, the authors, the displacement parameters, magnetic moments, which
// are not carried over) may be repeated; the first value is the one read.
bool describes_structure(const std::string& lower_tag) {
    // The aniso and moment families are excluded before the loop, because the "_atom_site_" prefix
    // would otherwise match them.
    if (starts_with(lower_tag, "_atom_site_aniso_") || starts_with(lower_tag, "_atom_site_moment")) return false;
    for (const std::string_view prefix :
         {"_cell_length_", "_cell_angle_", "_atom_site_", "_space_group", "_symmetry_"}) {
        if (starts_with(lower_tag, prefix)) return true;
    }
    return false;
}

std::optional<Failure> check_duplicates(const cif::Block& block) {
    // Tags are keyed in lower case because CIF tags match without regard to case. emplace keeps
    // the first line, so a later repeat can point back to it.
    std::unordered_map<std::string, int> first_line;
    const auto seen = [&first_line](const std::string& tag, int line) -> std::optional<Failure> {
        const std::string lower = gemmi::to_lower(tag);
        const auto [at, inserted] = first_line.emplace(lower, line);
        // Only the second occurrence of a structural tag fails. Every tag of a loop carries the
        // line of its loop_.
        if (inserted || !describes_structure(lower)) return std::nullopt;
        const std::string first =
            at->second > 0 ? " (first on line " + decimal(static_cast<std::size_t>(at->second)) + ")" : std::string();
        return Failure{text("the tag ", input(tag), " is given twice", first,
                            "; it describes the structure, so the file is ambiguous"),
                       line > 0 ? static_cast<std::size_t>(line) : 0};
    };
    for (const cif::Item& item : block.items) {
        if (item.type == cif::ItemType::Pair) {
            if (std::optional<Failure> f = seen(item.pair[0], item.line_number)) return f;
        } else if (item.type == cif::ItemType::Loop) {
            for (const std::string& tag : item.loop.tags) {
                if (std::optional<Failure> f = seen(tag, item.line_number)) return f;
            }
        }
    }
    return std::nullopt;
}

// ---- Cell ----------------------------------------------------------------------

// The six values as written; whether they make a cell is the structure
// check's (cell/structure_checks.hpp), at the line of the first length.
Result<std::array<double, 6>> read_cell(cif::Block& block, std::size_t& line) {
    // The order matters: indexes 0 to 2 are the lengths, and 3 and 5 (alpha and gamma) are passed
    // on to space_group_operations.
    static constexpr std::array<const char*, 6> TAGS{"_cell_length_a",  "_cell_length_b",    "_cell_length_c",
                                                     "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    std::array<double, 6> cell{};
    for (std::size_t i = 0; i < TAGS.size(); ++i) {
        const cif::Column column = block.find_values(TAGS[i]);
        // cell_line is set from _cell_length_a even when a later value is refused.
        if (i == 0) line = line_of(column);
        const std::string named = std::string(i < 3 ? "the cell length " : "the cell angle ") + TAGS[i];
        // A CIF null ('?' or '.') counts as missing, not as a value that is not a number.
        if (column.item() == nullptr || column.length() == 0 || cif::is_null(column.at(0))) {
            return Failure{text(named, " is missing"), line_of(column)};
        }
        const std::string& raw = column.at(0);
        const std::optional<double> value = finite_number(raw);
        if (!value) return Failure{text(named, ' ', input(raw), " is not a number"), line_of(column)};
        cell[i] = *value;
    }
    return cell;
}

// ---- Whole structure -----------------------------------------------------------

// x wrapped into [0, 1): -1e-17 becomes 0, not the 1 that x - floor(x) rounds to.
double wrapped(double x) {
    // Example: for x = -1e-17, floor(x) is -1 and x + 1 rounds to 1.0, so the result is set to 0.
    double w = x - std::floor(x);
    if (w >= 1.0) w = 0.0;
    return w;
}

// `op` applied to fractional coordinates. The rotation part is a matrix of
// whole numbers (checked when the operation was read), so a coordinate is only
// added, negated or copied: the identity gives the site's own numbers back,
// and -x is exactly the negation of x.
std::array<double, 3> applied(const gemmi::Op& op, const std::array<double, 3>& x) {
    std::array<double, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < 3; ++j) {
            // rot holds the matrix scaled by DEN, and the division recovers the whole-number
            // factor. Terms with a zero factor are skipped, so x[j] is never multiplied unless it
            // contributes.
            const int factor = op.rot[i][j] / gemmi::Op::DEN;
            if (factor != 0) sum += factor * x[j];
        }
        // tran holds numerators over DEN, so a translation of DEN/2 adds 0.5.
        if (op.tran[i] != 0) sum += static_cast<double>(op.tran[i]) / gemmi::Op::DEN;
        out[i] = sum;
    }
    return out;
}

}  // namespace

std::array<double, 3> image_of(const gemmi::Op& op, const std::array<double, 3>& x) {
    const std::array<double, 3> moved = applied(op, x);
    return {wrapped(moved[0]), wrapped(moved[1]), wrapped(moved[2])};
}

namespace {

GemmiStructure read_structure(std::string_view cif_text, const std::string& source, int last_atomic_number) {
    GemmiStructure out;
    // fail moves the failure into out and returns out; out is not used after that.
    const auto fail = [&out](Failure f) {
        out.failure = std::move(f);
        return std::move(out);
    };
    Result<cif::Document> document = parse_document(cif_text, source);
    if (Failure* f = failed(document)) return fail(std::move(*f));
    Result<cif::Block*> found = atom_site_block(std::get<cif::Document>(document));
    if (Failure* f = failed(found)) return fail(std::move(*f));
    cif::Block& block = *std::get<cif::Block*>(found);

    // The duplicate and modulation checks come before any value is read, and the cell comes before
    // the operations, which need alpha and gamma.
    if (std::optional<Failure> f = check_duplicates(block)) return fail(std::move(*f));
    if (std::optional<Failure> f = modulated_structure(block)) return fail(std::move(*f));
    Result<std::array<double, 6>> cell = read_cell(block, out.cell_line);
    if (Failure* f = failed(cell)) return fail(std::move(*f));
    const std::array<double, 6>& abc = std::get<std::array<double, 6>>(cell);
    Result<std::vector<gemmi::Op>> ops = space_group_operations(block, abc[3], abc[5], out.warnings);
    if (Failure* f = failed(ops)) return fail(std::move(*f));
    Result<std::vector<SiteRow>> rows = read_sites(cif_text, block, last_atomic_number, out.warnings);
    if (Failure* f = failed(rows)) return fail(std::move(*f));

    // Lengths and angles are copied only once every step has succeeded.
    for (int i = 0; i < 3; ++i) {
        out.lengths[i] = abc[static_cast<std::size_t>(i)];
        out.angles[i] = abc[static_cast<std::size_t>(i) + 3];
    }
    const std::vector<gemmi::Op>& operations = std::get<std::vector<gemmi::Op>>(ops);
    std::vector<SiteRow>& sites = std::get<std::vector<SiteRow>>(rows);
    out.sites.reserve(sites.size());
    // Images are site-major. For example, 2 sites under 4 operations give 8 images, where indexes
    // 0 to 3 belong to site 0, and the identity first puts each site's own wrapped position at s *
    // 4.
    out.images.reserve(sites.size() * operations.size());
    for (std::size_t s = 0; s < sites.size(); ++s) {
        for (const gemmi::Op& op : operations) {
            const std::array<double, 3> moved = image_of(op, sites[s].fract);
            out.images.push_back(GemmiImage{s, {moved[0], moved[1], moved[2]}});
        }
        // The site is moved out only after its images are made from its fract, and its index in
        // out.sites equals s, the index the images carry.
        out.sites.push_back(std::move(sites[s].site));
    }
    // read becomes true only here, after every step has succeeded.
    out.read = true;
    return out;
}

}  // namespace

GemmiStructure read_with_gemmi(std::string_view cif_text, const std::string& source,
                               int last_atomic_number) noexcept {
    try {
        try {
            return read_structure(cif_text, source, last_atomic_number);
        } catch (const std::bad_alloc&) {
            GemmiStructure out;
            out.out_of_memory = true;
            return out;
        } catch (const std::exception& e) {
            GemmiStructure out;
            // The exception's text carries no line, so failure.line stays 0.
            out.failure.what = text(e.what());
            return out;
        }
    } catch (...) {
        // Reporting the failure ran out of memory too; a flag needs no memory.
        GemmiStructure out;
        out.out_of_memory = true;
        return out;
    }
}

namespace {

GemmiImages expand(const GemmiShelxSymmetry& symmetry, const std::vector<GemmiImage>& sites) {
    GemmiImages out;
    // The SHELX operations are built and checked first; a Failure leaves read false and no images.
    Result<std::vector<gemmi::Op>> ops = shelx_operations(symmetry);
    if (Failure* f = failed(ops)) {
        out.failure = std::move(*f);
        return out;
    }
    const std::vector<gemmi::Op>& operations = std::get<std::vector<gemmi::Op>>(ops);
    out.images.reserve(sites.size() * operations.size());
    // Each given entry's site index is kept as it stands, so the caller's numbering passes
    // through, and its fract is taken as the site's own position.
    for (const GemmiImage& site : sites) {
        const std::array<double, 3> fract{site.fract[0], site.fract[1], site.fract[2]};
        for (const gemmi::Op& op : operations) {
            const std::array<double, 3> moved = image_of(op, fract);
            out.images.push_back(GemmiImage{site.site, {moved[0], moved[1], moved[2]}});
        }
    }
    // read is set only after every site has been expanded under every operation.
    out.read = true;
    return out;
}

}  // namespace

GemmiImages expand_shelx_with_gemmi(const GemmiShelxSymmetry& symmetry, const std::vector<GemmiImage>& sites) noexcept {
    // The same two-level catch as read_with_gemmi: the outer handler covers anything thrown while
    // the inner handlers build their result.
    try {
        try {
            return expand(symmetry, sites);
        } catch (const std::bad_alloc&) {
            GemmiImages out;
            out.out_of_memory = true;
            return out;
        } catch (const std::exception& e) {
            GemmiImages out;
            out.failure.what = text(e.what());
            return out;
        }
    } catch (...) {
        GemmiImages out;
        out.out_of_memory = true;
        return out;
    }
}

}  // namespace cell::cif_detail
