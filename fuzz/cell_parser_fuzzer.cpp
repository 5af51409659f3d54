// libFuzzer target: any byte string handed to the .cell reader must come back
// as a document or an error value, without a crash, a hang, an out-of-bounds
// read or undefined behaviour.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "cell/reader/cell_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    cell::CellParser parser(text);
    const auto result = parser.parse();
    if (result) {
        // Every returned document is complete and asks for spins.
        if (!result->ionic_positions.write_spins || !result->entries) std::abort();
        // Walk the whole document so that a broken value would be touched.
        std::size_t rows = result->ionic_positions.positions.size();
        for (const cell::CellEntries& entry : *result->entries) rows += entry.index();
        if (rows == static_cast<std::size_t>(-1)) std::abort();
    } else {
        (void)result.error().message();
    }
    return 0;
}
