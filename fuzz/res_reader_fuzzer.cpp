// libFuzzer target: any byte string handed to the .res reader must come back
// as a structure or an error value, without a crash, a hang, an out-of-bounds
// read or undefined behaviour.
//
// It also checks what every result promises: a lattice at a line of the
// text, which the structure checks either refuse or find a cell of finite
// positive lengths, angles strictly between 0 and 180 degrees and a finite
// nonzero volume; at least one ion, finite coordinates and spins, ion lines
// never falling (the images of a SHELX site share its line) within the text;
// an error with a text and a line within the text; and one
// property of the format: a text without carriage returns reads the same once
// every line feed is turned into "\r\n".

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "cell/reader/res_reader.hpp"
#include "cell/structure_checks.hpp"
#include "line_reader_fuzzing.hpp"

namespace {

using fuzzing::line_count;

void check(const std::expected<cell::StructureRead, support::Error>& result, std::string_view text) {
    if (!result) {
        if (result.error().what.empty() || result.error().line > line_count(text)) std::abort();
        return;
    }
    const cell::CellDocument& document = result->document;
    if (document.lattice.line == 0 || document.lattice.line > line_count(text)) std::abort();
    if (!cell::check_lattice(document.lattice)) return;
    const auto* abc = std::get_if<cell::LatticeABC>(&document.lattice.parameter);
    if (abc == nullptr || document.lattice.unit != cell::LengthUnit::Ang) std::abort();
    for (const double length : abc->lengths) {
        if (!(std::isfinite(length) && length > 0)) std::abort();
    }
    for (const double angle : abc->angles) {
        if (!(angle > 0 && angle < 180)) std::abort();
    }
    double c[3];
    for (int i = 0; i < 3; ++i) c[i] = std::cos(abc->angles[i] * 3.14159265358979323846 / 180.0);
    const double volume = abc->lengths[0] * abc->lengths[1] * abc->lengths[2] *
                          std::sqrt(1 - c[0] * c[0] - c[1] * c[1] - c[2] * c[2] + 2 * c[0] * c[1] * c[2]);
    if (!(std::isfinite(volume) && volume > 0)) std::abort();
    const auto& positions = document.ionic_positions;
    if (positions.positions.empty() || positions.keyword != cell::PositionsKeywords::POSITIONS_FRAC) std::abort();
    std::size_t previous = 0;
    for (const cell::IonicPosition& ion : positions.positions) {
        for (const double x : ion.coordinates) {
            if (!std::isfinite(x)) std::abort();
        }
        if (ion.spin && !std::isfinite(*ion.spin)) std::abort();
        if (ion.line == 0 || ion.line < previous || ion.line > line_count(text)) std::abort();
        previous = ion.line;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::read_and_check(
        std::string_view(reinterpret_cast<const char*>(data), size),
        [](std::string_view text) { return cell::read_res(text); }, check,
        [](const cell::StructureRead& a, const cell::StructureRead& b) { return a.document == b.document; });
    return 0;
}
