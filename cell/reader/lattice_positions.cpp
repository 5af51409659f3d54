#include <array>
#include <cstddef>

#include "cell/reader/keyword_parsers.hpp"
#include "cell/reader/line_scan.hpp"
#include "support/text.hpp"

namespace cell {

std::expected<LatticeParamBlock, CellParseError> parse_lattice_param(Cursor& cursor, LatticeKeywords keyword) {
    const std::optional<std::string> data = get_block_data(cursor);
    if (!data) return std::unexpected(CellParseError::Kind::Invalid);

    support::Words words(*data);
    std::string_view word = words.next();
    LengthUnit unit = LengthUnit::Ang;
    if (!word.empty()) {
        if (const auto parsed = parse_length_unit(word)) {
            unit = *parsed;
            word = words.next();
        }
    }

    // Only the count matters beyond the ninth number, so nothing grows with
    // the length of the body.
    std::array<double, 9> numbers{};
    std::size_t count = 0;
    for (; !word.empty(); word = words.next()) {
        const std::optional<double> number = number_from_text(word);
        if (!number) continue;
        if (count < numbers.size()) numbers[count] = *number;
        ++count;
    }

    if (keyword == LatticeKeywords::LATTICE_CART) {
        if (count != 9) return std::unexpected(CellParseError::Kind::Invalid);
        LatticeCart cart;
        for (std::size_t i = 0; i < 9; ++i) cart.vectors[i / 3][i % 3] = numbers[i];
        return LatticeParamBlock{cart, unit};
    }
    if (count != 6) return std::unexpected(CellParseError::Kind::Invalid);
    LatticeABC abc;
    for (std::size_t i = 0; i < 3; ++i) {
        abc.lengths[i] = numbers[i];
        abc.angles[i] = numbers[i + 3];
    }
    return LatticeParamBlock{abc, unit};
}

std::expected<IonicPositionBlock, CellParseError> parse_ionic_positions(Cursor& cursor, PositionsKeywords keyword) {
    const std::optional<std::string> data = get_block_data(cursor);
    if (!data) return std::unexpected(CellParseError::Kind::GetBlockDataFailure);

    IonicPositionBlock block;
    block.keyword = keyword;
    // Every position needs a non-empty line of its own: reserving that many
    // makes the list in one allocation (blank lines reserve nothing), where
    // growing by doubling would copy a large block several times over.
    std::size_t lines = 0;
    for_each_nonempty_line(*data, [&lines](std::string_view) {
        ++lines;
        return true;
    });
    block.positions.reserve(lines);
    bool first = true;
    const bool all_read = for_each_nonempty_line(*data, [&](std::string_view line) {
        if (first) {
            first = false;
            if (const auto unit = parse_length_unit(line)) {
                block.unit = *unit;
                return true;
            }
        }
        std::optional<IonicPosition> position = parse_line_of_position(line);
        if (!position) return false;
        block.positions.push_back(*position);
        return true;
    });
    if (!all_read) return std::unexpected(CellParseError::Kind::Invalid);
    return block;
}

namespace {

// One or more blanks, then a number; gives nothing back on failure.
std::optional<double> blanks_then_float(std::string_view& rest) {
    std::string_view probe = rest;
    if (scan::blanks(probe) == 0) return std::nullopt;
    const std::optional<double> number = take_float(probe);
    if (number) rest = probe;
    return number;
}

// Blanks, "mixture" in any case, anything up to the first digit, the index
// digits, blanks and the weight. Nothing when any part is missing or the index
// does not fit 64 bits.
std::optional<Mixture> parse_mixture(std::string_view rest) {
    if (scan::blanks(rest) == 0) return std::nullopt;
    constexpr std::string_view word = "mixture";
    if (!support::starts_with_ascii_ci(rest, word)) return std::nullopt;
    rest.remove_prefix(word.size());
    scan::run(rest, [](char c) { return !scan::is_digit(c); });
    const std::string_view digits = scan::run(rest, scan::is_digit);
    if (digits.empty()) return std::nullopt;
    const scan::DigitsValue index = scan::digits_value(digits, std::numeric_limits<std::uint64_t>::max());
    if (!index.fits) return std::nullopt;
    const std::optional<double> weight = blanks_then_float(rest);
    if (!weight) return std::nullopt;
    return Mixture{index.value, *weight};
}

}  // namespace

std::optional<IonicPosition> parse_line_of_position(std::string_view line) {
    IonicPosition position;
    const std::optional<ElementSymbol> element = parse_element(line);
    if (!element) return std::nullopt;
    position.element = *element;

    std::size_t count = 0;
    while (const std::optional<double> number = blanks_then_float(line)) {
        if (count == 3) return std::nullopt;
        position.coordinates[count++] = *number;
    }
    if (count != 3) return std::nullopt;

    position.mixture = parse_mixture(line);
    return position;
}

}  // namespace cell
