// libFuzzer target: any byte string handed to the .cell reader must come back
// as a document or an error value, without a crash, a hang, an out-of-bounds
// read or undefined behaviour.
//
// It also checks one property of the format: a text without carriage returns
// reads the same once every line feed is turned into "\r\n".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cell/reader/cell_parser.hpp"

namespace {

using Result = std::expected<cell::CellDocument, cell::CellParseError>;

Result parse(std::string_view text) {
    cell::CellParser parser(text);
    return parser.parse();
}

// The same outcome, as far as it can be told without comparing reals (a NaN
// never equals itself).
bool same_outcome(const Result& a, const Result& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return a.error() == b.error();
    return a->lattice.parameter.index() == b->lattice.parameter.index() && a->lattice.unit == b->lattice.unit &&
           a->ionic_positions.positions.size() == b->ionic_positions.positions.size() &&
           a->ionic_positions.unit == b->ionic_positions.unit && a->entries->size() == b->entries->size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Result result = parse(text);
    if (result) {
        // Every returned document is complete and asks for spins.
        if (!result->ionic_positions.write_spins || !result->entries) std::abort();
    } else {
        (void)result.error().message();
    }

    if (text.find('\r') == std::string_view::npos) {
        std::string crlf;
        crlf.reserve(size * 2);
        for (const char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        if (!same_outcome(result, parse(crlf))) std::abort();
    }
    return 0;
}
