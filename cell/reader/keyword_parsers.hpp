#pragma once
// The readers of the sections the .cell reader keeps: lattice and positions,
// k-point lists, paths and Monkhorst-Pack fields, and the three per-species
// blocks. Each section parser is called right after `current_sections` has
// read the section's header and consumes the whole section through
// `get_block_data` or `get_field_data`. The line readers take one cleaned line
// of block data; their failures carry no message.
//
// A block parser's error that concerns one line of the body carries that
// line's index in the body as its line (0 for the line after the header; the
// document assembly turns it into the line number of the file). An error of
// the block as a whole (no end line, a wrong count of lattice values, no ions)
// carries no line. Field parsers' errors carry no line.

#include <expected>
#include <optional>
#include <string_view>

#include "cell/model.hpp"
#include "cell/reader/line_layer.hpp"
#include "cell/reader/parse_error.hpp"

namespace cell {

// ---- Lattice and positions -----------------------------------------------------

// The block body as one stream of words: an optional length unit as the first
// word, then exactly nine (Cartesian) or six (a, b, c, alpha, beta, gamma)
// numbers; words that are not numbers are dropped. Invalid otherwise, and also
// when the block cannot be read; NotFinite, at the line of the first such
// value, when the count is right but a value is infinite or NaN.
[[nodiscard]] std::expected<LatticeParamBlock, CellParseError> parse_lattice_param(Cursor& cursor,
                                                                                  LatticeKeywords keyword);

// The non-empty body lines: an optional length unit alone on the first line,
// then one position per line. GetBlockDataFailure when the block cannot be
// read, Invalid when a position line is malformed, NotFinite when a coordinate
// or spin of a line is infinite or NaN (lines are checked in order, so an
// earlier malformed line wins), NoIons when no position line is there.
[[nodiscard]] std::expected<IonicPositionBlock, CellParseError> parse_ionic_positions(Cursor& cursor,
                                                                                     PositionsKeywords keyword);

// A species (see `parse_species`), exactly three numbers each after blanks, an
// optional "mixture" with an index and a weight right after them. In the rest
// of the line, the first word "spin" (any ASCII case) that follows a blank,
// when optional blanks, "=", optional blanks and a number follow it, gives the
// ion's spin; anything else there ("SPIN:2", "SPIN=( 1 0 0 )") gives none and
// no later "spin" is looked for. Everything else is ignored.
[[nodiscard]] std::optional<IonicPosition> parse_line_of_position(std::string_view line);

// ---- K-points -----------------------------------------------------------------------

// Exactly four numbers: three fractional coordinates and the weight.
[[nodiscard]] std::optional<WeightedKpoint> parse_line_of_kpoint(std::string_view line);
// Exactly three numbers: one point of a band-structure path.
[[nodiscard]] std::optional<Vec3> parse_line_of_kpoint_path(std::string_view line);

// "KPOINT_LIST": the k-points of the main calculation.
[[nodiscard]] std::expected<KpointSettings, CellParseError> parse_kpoint_list_block(Cursor& cursor);
// "BS_KPOINT_LIST" and its spellings: the k-points of a band structure.
[[nodiscard]] std::expected<NCKpointSettings, CellParseError> parse_bs_kpoint_list_block(Cursor& cursor);
// "BS_KPOINT_PATH" and its spelling: the points of a band-structure path.
[[nodiscard]] std::expected<NCKpointSettings, CellParseError> parse_bs_kpoint_path_block(Cursor& cursor);

// Three unsigned 32-bit integers. GetFieldDataFailure, UnexpectedValueType for
// the first word that is no such integer, UnexpectedLength for a count other
// than three.
[[nodiscard]] std::expected<KpointSettings, CellParseError> parse_kpoint_mp_grid_field(Cursor& cursor);
// A number and an optional inverse length unit ("1/", "1/m", "1/nm", "1/ang").
[[nodiscard]] std::expected<KpointSettings, CellParseError> parse_kpoint_mp_spacing_field(Cursor& cursor);

// ---- Species ------------------------------------------------------------------------

// Skips blanks, then reads an element word (ASCII letters, or else ASCII
// digits) and converts it. Advances `line` past the word on success.
[[nodiscard]] std::optional<ElementSymbol> parse_element(std::string_view& line);

// An element, then optionally ":" and a label: the longest run of ASCII
// letters, digits and "_" after the colon, 1 to 8 of them. Fails on an empty
// or longer label. Advances `line` past the species on success.
[[nodiscard]] std::optional<SpeciesName> parse_species(std::string_view& line);

// Species, blanks, a number; the rest is ignored.
[[nodiscard]] std::optional<SpeciesMass> parse_line_of_mass(std::string_view line);
// Species, blanks, then the rest of the line as the entry (a file name, a
// library name or a definition generated on the fly); or a library name alone,
// a row without species.
[[nodiscard]] std::optional<SpeciesPot> parse_line_of_pot(std::string_view line);
// Species, blanks, digits with a value up to 255; the rest is ignored.
[[nodiscard]] std::optional<LCAOBasis> parse_line_of_lcao(std::string_view line);

[[nodiscard]] std::expected<SpeciesMassBlock, CellParseError> parse_species_mass_block(Cursor& cursor);
[[nodiscard]] std::expected<SpeciesPotBlock, CellParseError> parse_species_pot_block(Cursor& cursor);
[[nodiscard]] std::expected<SpeciesLCAOStatesBlock, CellParseError> parse_species_lcao_block(Cursor& cursor);

}  // namespace cell
