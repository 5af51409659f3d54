#include <limits>

#include "cell/reader/block_rows.hpp"
#include "cell/reader/keyword_parsers.hpp"
#include "cell/reader/line_scan.hpp"

namespace cell {

namespace {

// The element and the blanks that must follow it; `line` is left at the value.
std::optional<ElementSymbol> element_then_blanks(std::string_view& line) {
    const std::optional<ElementSymbol> element = parse_element(line);
    if (!element || scan::blanks(line) == 0) return std::nullopt;
    return element;
}

}  // namespace

std::optional<ElementSymbol> parse_element(std::string_view& line) {
    std::string_view rest = line;
    scan::blanks(rest);
    if (rest.empty()) return std::nullopt;
    const std::string_view word =
        scan::is_letter(rest.front()) ? scan::run(rest, scan::is_letter) : scan::run(rest, scan::is_digit);
    if (word.empty()) return std::nullopt;
    const auto element = periodic_table::from_str(word);
    if (!element) return std::nullopt;
    line = rest;
    return *element;
}

std::optional<SpeciesMass> parse_line_of_mass(std::string_view line) {
    const std::optional<ElementSymbol> element = element_then_blanks(line);
    if (!element) return std::nullopt;
    const std::optional<double> mass = take_float(line);
    if (!mass) return std::nullopt;
    return SpeciesMass{*element, *mass};
}

std::optional<SpeciesPot> parse_line_of_pot(std::string_view line) {
    const std::optional<ElementSymbol> element = element_then_blanks(line);
    if (!element || line.empty()) return std::nullopt;
    return SpeciesPot{*element, std::string(line)};
}

std::optional<LCAOBasis> parse_line_of_lcao(std::string_view line) {
    const std::optional<ElementSymbol> element = element_then_blanks(line);
    if (!element) return std::nullopt;
    const std::string_view digits = scan::run(line, scan::is_digit);
    if (digits.empty()) return std::nullopt;
    const scan::DigitsValue count = scan::digits_value(digits, std::numeric_limits<std::uint8_t>::max());
    if (!count.fits) return std::nullopt;
    return LCAOBasis{*element, static_cast<std::uint8_t>(count.value)};
}

std::expected<SpeciesMassBlock, CellParseError> parse_species_mass_block(Cursor& cursor) {
    auto rows = read_block_rows<SpeciesMass>(cursor, parse_line_of_mass);
    if (!rows) return std::unexpected(rows.error());
    return SpeciesMassBlock{std::move(*rows)};
}

std::expected<SpeciesPotBlock, CellParseError> parse_species_pot_block(Cursor& cursor) {
    auto rows = read_block_rows<SpeciesPot>(cursor, parse_line_of_pot);
    if (!rows) return std::unexpected(rows.error());
    return SpeciesPotBlock{std::move(*rows)};
}

std::expected<SpeciesLCAOStatesBlock, CellParseError> parse_species_lcao_block(Cursor& cursor) {
    auto rows = read_block_rows<LCAOBasis>(cursor, parse_line_of_lcao);
    if (!rows) return std::unexpected(rows.error());
    return SpeciesLCAOStatesBlock{std::move(*rows)};
}

}  // namespace cell
