#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "cell/reader/block_rows.hpp"
#include "cell/reader/keyword_parsers.hpp"
#include "cell/reader/line_scan.hpp"
#include "support/text.hpp"

namespace cell {

namespace {

// The index of the line of the data on which the text at `offset` stands.
std::size_t line_of_offset(std::string_view data, std::size_t offset) {
    std::size_t line = 0;
    for (std::size_t i = 0; i < offset && i < data.size(); ++i) line += data[i] == '\n' ? 1 : 0;
    return line;
}

}  // namespace

std::expected<LatticeParamBlock, CellParseError> parse_lattice_param(Cursor& cursor, LatticeKeywords keyword) {
    const Cursor body = cursor;
    const std::optional<std::string> data = get_block_data(cursor);
    if (!data) return std::unexpected(unreadable_block(body, CellParseError::Kind::Invalid));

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
    std::array<std::size_t, 9> offsets{};  // where each number stands in the data
    std::size_t count = 0;
    for (; !word.empty(); word = words.next()) {
        const std::optional<double> number = number_from_text(word);
        if (!number) continue;
        if (count < numbers.size()) {
            numbers[count] = *number;
            offsets[count] = static_cast<std::size_t>(word.data() - data->data());
        }
        ++count;
    }

    const std::size_t expected = keyword == LatticeKeywords::LATTICE_CART ? 9 : 6;
    if (count != expected) return std::unexpected(CellParseError::Kind::Invalid);
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(numbers[i])) {
            return std::unexpected(CellParseError(CellParseError::Kind::NotFinite, line_of_offset(*data, offsets[i])));
        }
    }

    if (keyword == LatticeKeywords::LATTICE_CART) {
        LatticeCart cart;
        for (std::size_t i = 0; i < 9; ++i) cart.vectors[i / 3][i % 3] = numbers[i];
        return LatticeParamBlock{cart, unit};
    }
    LatticeABC abc;
    for (std::size_t i = 0; i < 3; ++i) {
        abc.lengths[i] = numbers[i];
        abc.angles[i] = numbers[i + 3];
    }
    return LatticeParamBlock{abc, unit};
}

std::expected<IonicPositionBlock, CellParseError> parse_ionic_positions(Cursor& cursor, PositionsKeywords keyword) {
    const Cursor body = cursor;
    const std::optional<std::string> data = get_block_data(cursor);
    if (!data) return std::unexpected(unreadable_block(body, CellParseError::Kind::GetBlockDataFailure));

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
    std::optional<CellParseError> error;
    for_each_numbered_line(*data, [&](std::string_view line, std::size_t index) {
        if (first) {
            first = false;
            if (const auto unit = parse_length_unit(line)) {
                block.unit = *unit;
                return true;
            }
        }
        std::optional<IonicPosition> position = parse_line_of_position(line);
        if (!position) {
            error = CellParseError(CellParseError::Kind::Invalid, index);
            return false;
        }
        const Vec3& c = position->coordinates;
        const bool finite = std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]) &&
                            (!position->spin || std::isfinite(*position->spin));
        if (!finite) {
            error = CellParseError(CellParseError::Kind::NotFinite, index);
            return false;
        }
        block.positions.push_back(std::move(*position));
        return true;
    });
    if (error) return std::unexpected(*error);
    if (block.positions.empty()) return std::unexpected(CellParseError::Kind::NoIons);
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

// The spin given in the rest of a position line: the first "spin" in any
// case that follows a blank, then optional blanks, "=", optional blanks and a
// number. Only that first "spin" counts.
std::optional<double> parse_spin(std::string_view rest) {
    constexpr std::string_view word = "spin";
    for (std::size_t pos = 1; pos + word.size() <= rest.size(); ++pos) {
        if (!scan::is_blank(rest[pos - 1]) || !support::starts_with_ascii_ci(rest.substr(pos), word)) continue;
        std::string_view value = rest.substr(pos + word.size());
        scan::blanks(value);
        if (!value.starts_with('=')) return std::nullopt;
        value.remove_prefix(1);
        scan::blanks(value);
        return take_float(value);
    }
    return std::nullopt;
}

}  // namespace

std::optional<IonicPosition> parse_line_of_position(std::string_view line) {
    IonicPosition position;
    std::optional<SpeciesName> species = parse_species(line);
    if (!species) return std::nullopt;
    position.element = species->element;
    position.label = std::move(species->label);

    std::size_t count = 0;
    while (const std::optional<double> number = blanks_then_float(line)) {
        if (count == 3) return std::nullopt;
        position.coordinates[count++] = *number;
    }
    if (count != 3) return std::nullopt;

    position.mixture = parse_mixture(line);
    position.spin = parse_spin(line);
    return position;
}

}  // namespace cell
