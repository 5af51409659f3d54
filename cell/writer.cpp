#include "cell/writer.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "support/number_text.hpp"

namespace cell {

namespace {

using support::append_fixed_round_trip;
using support::append_right;
using support::append_shortest;
using support::append_unsigned;

// Starts a new body line: a line feed unless the body is still empty.
void next_line(std::string& out, std::size_t body_start) {
    if (out.size() != body_start) out += '\n';
}

void append_symbol(std::string& out, ElementSymbol element, std::size_t width) {
    append_right(out, periodic_table::to_string(element), width);
}

// A species in a column of `width`: a bare symbol right-aligned as always; a
// labelled one ("Fe:1") left-aligned and never cut. Returns by how many
// characters it runs past its column, which the next column gives up.
std::size_t append_species(std::string& out, ElementSymbol element, std::string_view label, std::size_t width) {
    if (label.empty()) {
        append_symbol(out, element, width);
        return 0;
    }
    const std::size_t start = out.size();
    out += periodic_table::to_string(element);
    out += ':';
    out += label;
    const std::size_t written = out.size() - start;
    if (written < width) out.append(width - written, ' ');
    return written > width ? written - width : 0;
}

// The width left to a column after the text before it ran `overflow` into it.
std::size_t shrunk(std::size_t width, std::size_t overflow) { return overflow < width ? width - overflow : 0; }

void append_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

// A real in R(w.p) in a column that follows other text directly; a value
// that R(w.p) would not give back exactly (1e-300 as 0.0000000000, 1/3 as
// 0.333333) in the shortest text that does. A value that fills or overflows
// its field would touch the text before it ("Ge-439.45...", or two
// coordinates run into one number), which no reader can split again; such a
// value is preceded by one blank. Values that fit are unchanged.
void append_column(std::string& out, double value, int precision, std::size_t width) {
    const std::size_t start = out.size();
    append_fixed_round_trip(out, value, precision, width);
    if (out.size() - start >= width && start > 0 && out[start - 1] != ' ' && out[start - 1] != '\n' &&
        out[start] != ' ') {
        out.insert(start, 1, ' ');
    }
}

// Three reals in R(w.p), run together; the first column `overflow` narrower.
void append_vec3(std::string& out, const Vec3& values, int precision, std::size_t width, std::size_t overflow = 0) {
    append_column(out, values[0], precision, shrunk(width, overflow));
    append_column(out, values[1], precision, width);
    append_column(out, values[2], precision, width);
}

// An unsigned integer right-aligned in `width`, kept apart from text before it.
void append_unsigned_column(std::string& out, std::uint64_t value, std::size_t width) {
    const std::size_t start = out.size();
    append_unsigned(out, value, width);
    if (start > 0 && out[start - 1] != ' ' && out[start] != ' ') out.insert(start, 1, ' ');
}

// Lattice rows: three R(24.18) values (exact, as in a column) separated by
// single spaces.
void append_lattice_row(std::string& out, const Vec3& row) {
    append_fixed_round_trip(out, row[0], 18, 24);
    for (std::size_t i = 1; i < row.size(); ++i) {
        out += ' ';
        append_fixed_round_trip(out, row[i], 18, 24);
    }
}

std::size_t estimated_size(const CellDocument& document) {
    // About a hundred characters per ion line and a few hundred per section.
    std::size_t size = 512 + 96 * document.ionic_positions.positions.size();
    if (document.entries) size += 256 * document.entries->size();
    return size;
}

}  // namespace

// ---- Lattice and positions -------------------------------------------------

std::string_view block_tag(const LatticeParamBlock& block) {
    return std::holds_alternative<LatticeCart>(block.parameter) ? "LATTICE_CART" : "LATTICE_ABC";
}

void append_entries(std::string& out, const LatticeParamBlock& block) {
    if (block.unit != LengthUnit::Ang) {
        out += support::unit_text(block.unit);
        out += '\n';
    }
    if (const auto* cart = std::get_if<LatticeCart>(&block.parameter)) {
        append_lattice_row(out, cart->vectors[0]);
        out += '\n';
        append_lattice_row(out, cart->vectors[1]);
        out += '\n';
        append_lattice_row(out, cart->vectors[2]);
    } else {
        const auto& abc = std::get<LatticeABC>(block.parameter);
        append_lattice_row(out, abc.lengths);
        out += '\n';
        append_lattice_row(out, abc.angles);
    }
}

std::string_view block_tag(const IonicPositionBlock& block) { return to_string(block.keyword); }

void append_entries(std::string& out, const IonicPositionBlock& block) {
    const std::size_t start = out.size();
    if (block.unit != LengthUnit::Ang) out += support::unit_text(block.unit);
    for (const IonicPosition& position : block.positions) {
        next_line(out, start);
        append_export_line(out, position, block.write_spins);
    }
}

void append_export_line(std::string& out, const IonicPosition& position, bool write_spins) {
    const std::size_t overflow = append_species(out, position.element, position.label, 3);
    append_vec3(out, position.coordinates, 16, 20, overflow);
    if (write_spins) {
        // -0 compares equal to 0 and is not written either.
        if (const double spin = written_spin(position); spin != 0.0) {
            out += " SPIN=";
            append_fixed_round_trip(out, spin, 10, 14);
        }
    }
    if (position.mixture) {
        out += " MIXTURE:(";
        append_unsigned(out, position.mixture->index, 5);
        append_column(out, position.mixture->weight, 6, 10);
        out += ')';
    }
}

// ---- Constraints -----------------------------------------------------------

std::string_view field_tag(const FixAllCell&) { return "FIX_ALL_CELL"; }
std::string_view field_tag(const FixCom&) { return "FIX_COM"; }
void append_value(std::string& out, const FixAllCell& field) { append_bool(out, field.fixed); }
void append_value(std::string& out, const FixCom& field) { append_bool(out, field.fixed); }

std::string_view block_tag(const IonicConstraintsBlock&) { return "IONIC_CONSTRAINTS"; }

void append_entries(std::string&, const IonicConstraintsBlock&) {}

// ---- K-points --------------------------------------------------------------

std::string_view field_tag(const KpointMPSpacing&) { return "KPOINT_MP_SPACING"; }

// The space is written even when the default unit leaves no text after it.
void append_value(std::string& out, const KpointMPSpacing& field) {
    append_shortest(out, field.spacing);
    out += ' ';
    if (field.unit != InvLengthUnit::Ang) out += support::unit_text(field.unit);
}

std::string_view field_tag(const BSKpointPathSpacing&) { return "BS_KPOINT_PATH_SPACING"; }

namespace {

// A spacing and, unless it is the default 1/ang, a blank and its unit.
void append_spacing(std::string& out, double spacing, InvLengthUnit unit) {
    append_shortest(out, spacing);
    if (unit != InvLengthUnit::Ang) {
        out += ' ';
        out += support::unit_text(unit);
    }
}

}  // namespace

void append_value(std::string& out, const BSKpointPathSpacing& field) {
    append_spacing(out, field.spacing, field.unit);
}

std::string_view field_tag(const SpectralKpointPathSpacing&) { return "SPECTRAL_KPOINT_PATH_SPACING"; }
std::string_view field_tag(const SpectralKpointMPSpacing&) { return "SPECTRAL_KPOINT_MP_SPACING"; }

void append_value(std::string& out, const SpectralKpointPathSpacing& field) {
    append_spacing(out, field.spacing, field.unit);
}

void append_value(std::string& out, const SpectralKpointMPSpacing& field) {
    append_spacing(out, field.spacing, field.unit);
}

std::string_view block_tag(const SpectralKpointPath&) { return "SPECTRAL_KPOINT_PATH"; }

// The coordinates in the columns of a positions block, without the species.
void append_entries(std::string& out, const SpectralKpointPath& block) {
    const std::size_t start = out.size();
    for (const PathPoint& point : block.points) {
        next_line(out, start);
        if (point.break_before && out.size() != start) out += "BREAK\n";
        append_vec3(out, point.coordinates, 16, 20);
        if (!point.label.empty()) {
            out += " ! ";
            out += point.label;
        }
    }
}

// ---- External fields -------------------------------------------------------

std::string_view block_tag(const ExtEFieldBlock&) { return "EXTERNAL_EFIELD"; }

void append_entries(std::string& out, const ExtEFieldBlock& block) {
    if (block.unit != EFieldUnit{}) {
        out += cell::to_string(block.unit);
        out += '\n';
    }
    append_vec3(out, block.field, 10, 16);
}

std::string_view block_tag(const ExtPressureBlock&) { return "EXTERNAL_PRESSURE"; }

// The upper triangle, each value under the column of its tensor position.
void append_entries(std::string& out, const ExtPressureBlock& block) {
    const auto& t = block.tensor;
    if (block.unit != PressureUnit::Gpa) {
        out += support::unit_text(block.unit);
        out += '\n';
    }
    append_column(out, t[0], 10, 16);
    append_column(out, t[1], 10, 16);
    append_column(out, t[2], 10, 16);
    out += '\n';
    out.append(16, ' ');
    append_column(out, t[3], 10, 16);
    append_column(out, t[4], 10, 16);
    out += '\n';
    out.append(32, ' ');
    append_column(out, t[5], 10, 16);
}

// ---- Species ---------------------------------------------------------------

std::string_view block_tag(const SpeciesMassBlock&) { return "SPECIES_MASS"; }
std::string_view block_tag(const SpeciesPotBlock&) { return "SPECIES_POT"; }
std::string_view block_tag(const SpeciesLCAOStatesBlock&) { return "SPECIES_LCAO_STATES"; }

void append_entries(std::string& out, const SpeciesMassBlock& block) {
    const std::size_t start = out.size();
    for (const SpeciesMass& row : block.masses) {
        next_line(out, start);
        const std::size_t overflow = append_species(out, row.element, row.label, 8);
        append_column(out, row.mass, 10, shrunk(17, overflow));
    }
}

void append_entries(std::string& out, const SpeciesPotBlock& block) {
    const std::size_t start = out.size();
    for (const SpeciesPot& row : block.potentials) {
        next_line(out, start);
        // A row without species is a library name for every species.
        if (row.element) {
            append_species(out, *row.element, row.label, 8);
            out += "  ";
        }
        out += row.pot_file;
    }
}

void append_entries(std::string& out, const SpeciesLCAOStatesBlock& block) {
    const std::size_t start = out.size();
    for (const LCAOBasis& row : block.states) {
        next_line(out, start);
        const std::size_t overflow = append_species(out, row.element, row.label, 8);
        append_unsigned_column(out, row.num_states, shrunk(9, overflow));
    }
}

// ---- Sections given by name -------------------------------------------------

std::string_view block_tag(const TextBlock& block) { return block.name; }

void append_entries(std::string& out, const TextBlock& block) {
    const std::size_t start = out.size();
    for (const std::string& line : block.lines) {
        next_line(out, start);
        out += line;
    }
}

void append_text(std::string& out, const KeywordLine& line) {
    out += line.name;
    if (!line.value.empty()) {
        out += " : ";
        out += line.value;
    }
    out += '\n';
}

void append_text(std::string& out, const VerbatimSection& section) { out += section.text; }

// ---- Entries and documents -------------------------------------------------

void append_text(std::string& out, const CellEntries& entry) {
    std::visit([&out](const auto& held) { append_text(out, held); }, entry);
}

std::string_view entry_name(const CellEntries& entry) {
    return std::visit(
        [](const auto& held) -> std::string_view {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, KeywordLine> || std::is_same_v<Held, VerbatimSection>) {
                return held.name;
            } else if constexpr (BlockDisplay<Held>) {
                return block_tag(held);
            } else {
                return field_tag(held);
            }
        },
        entry);
}

std::string to_string(const CellEntries& entry) {
    std::string out;
    append_text(out, entry);
    return out;
}

void append_text(std::string& out, const CellDocument& document) {
    append_text(out, document.lattice);
    append_text(out, document.ionic_positions);
    if (!document.entries) return;
    bool first = true;
    for (const CellEntries& entry : *document.entries) {
        if (!first) out += '\n';
        first = false;
        append_text(out, entry);
    }
}

std::string to_string(const CellDocument& document) {
    std::string out;
    out.reserve(estimated_size(document));
    append_text(out, document);
    return out;
}

}  // namespace cell
