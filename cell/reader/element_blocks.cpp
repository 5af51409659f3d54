/*
 * Reads the per-species rows of SPECIES_MASS, SPECIES_POT and SPECIES_LCAO_STATES blocks.
 * parse_element and parse_species consume from a string_view held by reference and advance it only
 * on success, so a failed attempt leaves the caller's line as it was. The line parsers build on
 * species_then_blanks and then read their value. The block parsers hand those line parsers to
 * read_block_rows and pass its error on unchanged.
 */
#include <limits>

#include "cell/reader/block_rows.hpp"
#include "cell/reader/keyword_parsers.hpp"
#include "cell/reader/line_scan.hpp"

namespace cell {

namespace {

// The species and the blanks that must follow it; `line` is left at the value.
std::optional<SpeciesName> species_then_blanks(std::string_view& line) {
    std::optional<SpeciesName> species = parse_species(line);
    // At least one blank must separate species and value, so "H:D2.014" fails. Both callers hold
    // `line` by value, so the advance made before a failed blank check is never seen.
    if (!species || scan::blanks(line) == 0) return std::nullopt;
    return species;
}

constexpr bool is_label_char(char c) { return scan::is_letter(c) || scan::is_digit(c) || c == '_'; }
// A label longer than eight characters is refused, not cut.
constexpr std::size_t MAX_LABEL = 8;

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

std::optional<SpeciesName> parse_species(std::string_view& line) {
    std::string_view rest = line;
    const std::optional<ElementSymbol> element = parse_element(rest);
    if (!element) return std::nullopt;
    SpeciesName species{*element, {}};
    // The colon must follow the element directly: in "H :D" there is no label and " :D" stays in
    // the line.
    if (rest.starts_with(':')) {
        rest.remove_prefix(1);
        const std::string_view label = scan::run(rest, is_label_char);
        // The run stops at the first other character: "H:ab-1" is labelled "ab" and leaves "-1".
        // "H:" or a nine-character label fails.
        if (label.empty() || label.size() > MAX_LABEL) return std::nullopt;
        species.label = label;
    }
    line = rest;
    return species;
}

std::optional<SpeciesMass> parse_line_of_mass(std::string_view line) {
    std::optional<SpeciesName> species = species_then_blanks(line);
    if (!species) return std::nullopt;
    const std::optional<double> mass = take_float(line);
    if (!mass) return std::nullopt;
    return SpeciesMass{species->element, *mass, std::move(species->label)};
}

std::optional<SpeciesPot> parse_line_of_pot(std::string_view line) {
    // A library name alone stands for every species.
    if (names_potential_library(line)) return SpeciesPot{std::nullopt, std::string(line), {}};
    std::optional<SpeciesName> species = species_then_blanks(line);
    // The blank scan consumes trailing blanks, so a species followed by nothing fails here.
    if (!species || line.empty()) return std::nullopt;
    return SpeciesPot{species->element, std::string(line), std::move(species->label)};
}

std::optional<LCAOBasis> parse_line_of_lcao(std::string_view line) {
    std::optional<SpeciesName> species = species_then_blanks(line);
    if (!species) return std::nullopt;
    const std::string_view digits = scan::run(line, scan::is_digit);
    if (digits.empty()) return std::nullopt;
    // A value over 255 does not fit and fails; "O -1" fails earlier, since no digits follow the
    // blanks.
    const scan::DigitsValue count = scan::digits_value(digits, std::numeric_limits<std::uint8_t>::max());
    if (!count.fits) return std::nullopt;
    return LCAOBasis{species->element, static_cast<std::uint8_t>(count.value), std::move(species->label)};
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
