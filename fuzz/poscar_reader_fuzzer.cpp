// libFuzzer target: any byte string handed to the POSCAR reader must come
// back as a structure or an error value, without a crash, a hang, an
// out-of-bounds read or undefined behaviour.
//
// It also checks what every result promises: finite lattice vectors of a
// cell with volume, at least one ion, finite coordinates, no spins of the
// ions' own, ion lines rising within the text, an error with a text and a
// line at most one past the text's end; and one property of the format: a
// text without carriage returns reads the same once every line feed is turned
// into "\r\n".

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "cell/reader/poscar_reader.hpp"
#include "line_reader_fuzzing.hpp"

namespace {

using fuzzing::line_count;

void check(const std::expected<cell::StructureRead, support::Error>& result, std::string_view text) {
    if (!result) {
        if (result.error().what.empty() || result.error().line == 0 || result.error().line > line_count(text) + 1) {
            std::abort();
        }
        return;
    }
    const cell::CellDocument& document = result->document;
    const auto* cart = std::get_if<cell::LatticeCart>(&document.lattice.parameter);
    if (cart == nullptr || document.lattice.unit != cell::LengthUnit::Ang) std::abort();
    for (const cell::Vec3& row : cart->vectors) {
        for (const double x : row) {
            if (!std::isfinite(x)) std::abort();
        }
    }
    const cell::Mat3& m = cart->vectors;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (det == 0) std::abort();
    const auto& positions = document.ionic_positions;
    if (positions.positions.empty() || positions.unit != cell::LengthUnit::Ang) std::abort();
    std::size_t previous = 0;
    for (const cell::IonicPosition& ion : positions.positions) {
        for (const double x : ion.coordinates) {
            if (!std::isfinite(x)) std::abort();
        }
        if (ion.spin || ion.line <= previous || ion.line > line_count(text)) std::abort();
        previous = ion.line;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::read_and_check(
        std::string_view(reinterpret_cast<const char*>(data), size),
        [](std::string_view text) { return cell::read_poscar(text); }, check,
        [](const cell::StructureRead& a, const cell::StructureRead& b) {
            return a.document == b.document && a.not_carried_over == b.not_carried_over;
        });
    return 0;
}
