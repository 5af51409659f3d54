// libFuzzer target: any byte string handed to the CIF reader must come back as
// a structure or an error value, without a crash, a hang, an out-of-bounds
// read, undefined behaviour or an exception escaping.
//
// It also checks what every returned structure promises: fractional positions
// wrapped into the cell, finite and positive cell lengths, angles strictly
// between 0 and 180 degrees, no two atoms closer than 0.5 Å (periodic images
// included), a species label only for H:D and H:T, and a non-empty text for
// every error and warning.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "cell/close_atoms.hpp"
#include "cell/reader/cif_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = cell::read_cif_structure(text, "fuzz.cif");
    if (!result) {
        if (result.error().what.empty()) std::abort();
        return 0;
    }
    for (const std::string& warning : result->warnings) {
        if (warning.empty()) std::abort();
    }
    const cell::CellDocument& document = result->document;
    const auto* abc = std::get_if<cell::LatticeABC>(&document.lattice.parameter);
    if (abc == nullptr) std::abort();
    for (const double length : abc->lengths) {
        if (!(std::isfinite(length) && length > 0)) std::abort();
    }
    for (const double angle : abc->angles) {
        if (!(angle > 0 && angle < 180)) std::abort();
    }
    for (const cell::IonicPosition& ion : document.ionic_positions.positions) {
        for (const double x : ion.coordinates) {
            if (!(x >= 0 && x < 1)) std::abort();
        }
        if (!ion.label.empty() && !(ion.element == cell::ElementSymbol::H && (ion.label == "D" || ion.label == "T"))) {
            std::abort();
        }
    }
    if (cell::check_close_atoms(document)) std::abort();
    return 0;
}
