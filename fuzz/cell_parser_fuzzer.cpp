// libFuzzer target: any byte string handed to the .cell reader must come back
// as a structure or an error value, without a crash, a hang, an out-of-bounds
// read or undefined behaviour.
//
// It also checks properties of the format:
//  - a text without carriage returns reads the same once every line feed is
//    turned into "\r\n";
//  - an error names a line of the text (or none, for a missing block), and
//    every ion and species row its own line;
//  - the written text of a structure reads back to a structure of the same
//    shape: lattice kind and unit, ions with their species, species rows.
//    (Numbers are written to fixed decimals, so values may round; a mass
//    below the last written decimal would be written as 0 and is left out.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cell/reader/cell_reader.hpp"
#include "cell/writer.hpp"

namespace {

using Result = std::expected<cell::StructureRead, support::Error>;

// The same outcome, as far as it can be told without comparing reals (a NaN
// never equals itself).
bool same_outcome(const Result& a, const Result& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return a.error() == b.error();
    const cell::CellDocument& x = a->document;
    const cell::CellDocument& y = b->document;
    return x.lattice.parameter.index() == y.lattice.parameter.index() && x.lattice.unit == y.lattice.unit &&
           x.ionic_positions.positions.size() == y.ionic_positions.positions.size() &&
           x.ionic_positions.unit == y.ionic_positions.unit && x.entries->size() == y.entries->size() &&
           a->not_carried_over == b->not_carried_over;
}

std::size_t line_count(std::string_view text) {
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

// Same lattice kind and unit, same ions by species, same species rows.
bool same_shape(const cell::CellDocument& x, const cell::CellDocument& y) {
    if (x.lattice.parameter.index() != y.lattice.parameter.index() || x.lattice.unit != y.lattice.unit) return false;
    const auto& a = x.ionic_positions;
    const auto& b = y.ionic_positions;
    if (a.keyword != b.keyword || a.unit != b.unit || a.positions.size() != b.positions.size()) return false;
    for (std::size_t i = 0; i < a.positions.size(); ++i) {
        const auto& p = a.positions[i];
        const auto& q = b.positions[i];
        if (p.element != q.element || p.label != q.label || p.mixture.has_value() != q.mixture.has_value()) {
            return false;
        }
    }
    if (x.entries->size() != y.entries->size()) return false;
    for (std::size_t i = 0; i < x.entries->size(); ++i) {
        if ((*x.entries)[i].index() != (*y.entries)[i].index()) return false;
        if (cell::to_string((*x.entries)[i]).size() != cell::to_string((*y.entries)[i]).size()) return false;
    }
    return true;
}

bool has_tiny_mass(const cell::CellDocument& document) {
    for (const auto& entry : *document.entries) {
        if (const auto* block = std::get_if<cell::SpeciesMassBlock>(&entry)) {
            for (const auto& row : block->masses) {
                if (row.mass < 1e-10) return true;
            }
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Result result = cell::read_cell(text);
    const std::size_t lines = line_count(text);
    if (result) {
        const cell::CellDocument& document = result->document;
        // Every returned structure is complete, asks for spins, and knows
        // where each ion came from.
        if (!document.ionic_positions.write_spins || !document.entries) std::abort();
        if (document.ionic_positions.positions.empty()) std::abort();
        for (const auto& ion : document.ionic_positions.positions) {
            if (ion.line == 0 || ion.line > lines) std::abort();
        }
        if (!has_tiny_mass(document)) {
            const Result again = cell::read_cell(cell::to_string(document));
            if (!again || !same_shape(again->document, document)) std::abort();
        }
    } else if (result.error().line > lines || result.error().what.empty() || !result.error().file.empty()) {
        std::abort();
    }

    if (text.find('\r') == std::string_view::npos) {
        std::string crlf;
        crlf.reserve(size * 2);
        for (const char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        if (!same_outcome(result, cell::read_cell(crlf))) std::abort();
    }
    return 0;
}
