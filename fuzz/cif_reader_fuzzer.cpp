// libFuzzer target: any byte string handed to the CIF reader must come back as
// a document or an error value, without a crash, a hang, an out-of-bounds read,
// undefined behaviour or an exception escaping.
//
// It also checks what every returned document promises: fractional positions
// wrapped into the cell, finite and positive cell lengths, angles strictly
// between 0 and 180 degrees, and a non-empty message for every error.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "cell/reader/cif_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = cell::read_cif_structure(text, "fuzz.cif");
    if (!result) {
        if (result.error().message().empty()) std::abort();
        (void)result.error().debug();
        return 0;
    }
    const auto* abc = std::get_if<cell::LatticeABC>(&result->lattice.parameter);
    if (abc == nullptr) std::abort();
    for (const double length : abc->lengths) {
        if (!(std::isfinite(length) && length > 0)) std::abort();
    }
    for (const double angle : abc->angles) {
        if (!(angle > 0 && angle < 180)) std::abort();
    }
    for (const cell::IonicPosition& ion : result->ionic_positions.positions) {
        for (const double x : ion.coordinates) {
            if (!(x >= 0 && x <= 1)) std::abort();
        }
    }
    return 0;
}
