/*
 * Parses k-point input: the rows of KPOINT_LIST, BS_KPOINT_LIST and BS_KPOINT_PATH blocks and the
 * values of the KPOINT_MP_GRID and KPOINT_MP_SPACING fields. Block parsers feed a line reader to
 * read_block_rows and tag the rows with their target. Field parsers fetch the value through
 * get_field_data and split it into words with support::Words. Both field results target the main
 * Scf calculation.
 */
#include <array>
#include <cstddef>
#include <limits>

#include "cell/reader/block_rows.hpp"
#include "cell/reader/keyword_parsers.hpp"
#include "cell/reader/line_scan.hpp"
#include "support/text.hpp"

namespace cell {

namespace {

// Exactly N numbers, every word a number.
template <std::size_t N>
std::optional<std::array<double, N>> exact_numbers(std::string_view line) {
    std::array<double, N> numbers{};
    std::size_t count = 0;
    support::Words words(line);
    // Words yields an empty word once the line is used up, which ends the loop.
    for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
        const std::optional<double> number = number_from_text(word);
        // Every word must be a number, and a word past the N-th fails at once: for N = 4, "0 0 0 1
        // 2" fails on "2".
        if (!number || count == N) return std::nullopt;
        numbers[count++] = *number;
    }
    // Fewer than N also fails, so "0 0 0" is no weighted k-point.
    if (count != N) return std::nullopt;
    return numbers;
}

// An optional "+", then ASCII digits with a value that fits 32 bits unsigned.
std::optional<std::uint32_t> grid_integer(std::string_view word) {
    // One leading '+' is dropped: "+4" reads 4, while "++4" and "-1" fail in the digit check.
    if (word.starts_with('+')) word.remove_prefix(1);
    // A lone "+" or an empty word fails here.
    if (word.empty()) return std::nullopt;
    for (const char c : word) {
        if (!scan::is_digit(c)) return std::nullopt;
    }
    const scan::DigitsValue value = scan::digits_value(word, std::numeric_limits<std::uint32_t>::max());
    // Values above 4294967295 do not fit and fail.
    if (!value.fits) return std::nullopt;
    return static_cast<std::uint32_t>(value.value);
}

}  // namespace

std::optional<WeightedKpoint> parse_line_of_kpoint(std::string_view line) {
    const auto numbers = exact_numbers<4>(line);
    if (!numbers) return std::nullopt;
    const auto& n = *numbers;
    return WeightedKpoint{{n[0], n[1], n[2]}, n[3]};
}

std::optional<Vec3> parse_line_of_kpoint_path(std::string_view line) { return exact_numbers<3>(line); }

std::expected<KpointSettings, CellParseError> parse_kpoint_list_block(Cursor& cursor) {
    auto kpoints = read_block_rows<WeightedKpoint>(cursor, parse_line_of_kpoint);
    if (!kpoints) return std::unexpected(kpoints.error());
    // Both list blocks share this line reader and differ only in the target they set.
    return KpointListBlock{std::move(*kpoints), KpointTarget::Scf};
}

std::expected<NCKpointSettings, CellParseError> parse_bs_kpoint_list_block(Cursor& cursor) {
    auto kpoints = read_block_rows<WeightedKpoint>(cursor, parse_line_of_kpoint);
    if (!kpoints) return std::unexpected(kpoints.error());
    return KpointListBlock{std::move(*kpoints), KpointTarget::BandStructure};
}

std::expected<NCKpointSettings, CellParseError> parse_bs_kpoint_path_block(Cursor& cursor) {
    auto points = read_block_rows<Vec3>(cursor, parse_line_of_kpoint_path);
    if (!points) return std::unexpected(points.error());
    return BSKpointPath{std::move(*points)};
}

std::expected<KpointSettings, CellParseError> parse_kpoint_mp_grid_field(Cursor& cursor) {
    const std::optional<std::string> value = get_field_data(cursor);
    if (!value) return std::unexpected(CellParseError::Kind::GetFieldDataFailure);
    KpointMPGrid grid;
    std::size_t count = 0;
    support::Words words(*value);
    for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
        const std::optional<std::uint32_t> integer = grid_integer(word);
        if (!integer) return std::unexpected(CellParseError::Kind::UnexpectedValueType);
        // Counting goes on past three without writing, so "2 2 2 2" ends as UnexpectedLength. A
        // non-integer anywhere wins first: "2 2 2 x" gives UnexpectedValueType.
        if (count < grid.grid.size()) grid.grid[count] = *integer;
        ++count;
    }
    if (count != 3) return std::unexpected(CellParseError::Kind::UnexpectedLength);
    grid.target = KpointTarget::Scf;
    return grid;
}

std::expected<KpointSettings, CellParseError> parse_kpoint_mp_spacing_field(Cursor& cursor) {
    const std::optional<std::string> value = get_field_data(cursor);
    if (!value) return std::unexpected(CellParseError::Kind::GetFieldDataFailure);
    support::Words words(*value);
    const std::optional<double> spacing = number_from_text(words.next());
    if (!spacing) return std::unexpected(CellParseError::Kind::Invalid);

    // With no unit word, the spacing is taken per Å.
    InvLengthUnit unit = InvLengthUnit::Ang;
    // Only the first word after the number is examined, and any further words are ignored. Units
    // compare exactly, so "1/Ang" is Invalid.
    if (const std::string_view word = words.next(); !word.empty()) {
        if (word == "1/") {
            // "1/" alone means inverse Bohr.
            unit = InvLengthUnit::Bohr;
        } else if (word == "1/m") {
            unit = InvLengthUnit::Meter;
        } else if (word == "1/nm") {
            unit = InvLengthUnit::Nanometer;
        } else if (word == "1/ang") {
            unit = InvLengthUnit::Ang;
        } else {
            return std::unexpected(CellParseError::Kind::Invalid);
        }
    }
    return KpointMPSpacing{*spacing, unit, KpointTarget::Scf};
}

}  // namespace cell
