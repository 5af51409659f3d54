#pragma once
// The readers of the sections the .cell reader keeps: lattice and positions,
// k-point lists, paths and Monkhorst-Pack fields, and the three per-species
// blocks. Each section parser is called right after `current_sections` has
// read the section's header and consumes the whole section through
// `get_block_data` or `get_field_data`. The line readers take one cleaned line
// of block data; their failures carry no message.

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
// when the block cannot be read.
[[nodiscard]] std::expected<LatticeParamBlock, CellParseError> parse_lattice_param(Cursor& cursor,
                                                                                  LatticeKeywords keyword);

// The non-empty body lines: an optional length unit alone on the first line,
// then one position per line. GetBlockDataFailure when the block cannot be
// read, Invalid when a position line is malformed.
[[nodiscard]] std::expected<IonicPositionBlock, CellParseError> parse_ionic_positions(Cursor& cursor,
                                                                                     PositionsKeywords keyword);

// An element (letters or an atomic number), exactly three numbers each after
// blanks, an optional "mixture" with an index and a weight; the rest is ignored.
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

// Element, blanks, a number; the rest is ignored.
[[nodiscard]] std::optional<SpeciesMass> parse_line_of_mass(std::string_view line);
// Element, blanks, then the rest of the line as the file name.
[[nodiscard]] std::optional<SpeciesPot> parse_line_of_pot(std::string_view line);
// Element, blanks, digits with a value up to 255; the rest is ignored.
[[nodiscard]] std::optional<LCAOBasis> parse_line_of_lcao(std::string_view line);

[[nodiscard]] std::expected<SpeciesMassBlock, CellParseError> parse_species_mass_block(Cursor& cursor);
[[nodiscard]] std::expected<SpeciesPotBlock, CellParseError> parse_species_pot_block(Cursor& cursor);
[[nodiscard]] std::expected<SpeciesLCAOStatesBlock, CellParseError> parse_species_lcao_block(Cursor& cursor);

}  // namespace cell
