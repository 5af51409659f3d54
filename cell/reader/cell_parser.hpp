#pragma once
// Reads the text of one .cell file into a CellDocument: the lattice, the ionic
// positions, the k-point sections and the three per-species blocks. Every
// other block and field is read over and dropped.

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "cell/model.hpp"
#include "cell/reader/line_layer.hpp"
#include "cell/reader/parse_error.hpp"

namespace cell {

class CellParser {
public:
    // The caller keeps the text alive until `parse` has returned.
    explicit CellParser(std::string_view text) : cursor_(text) {}

    // Reads the whole text once. The first malformed section ends the reading
    // with its error; a document lacking a lattice or positions block gives
    // RequiredSectionMissing.
    std::expected<CellDocument, CellParseError> parse();

private:
    // Reads the section that `current_sections` has just named; nothing on
    // success (the result goes into the stores), the error otherwise.
    std::optional<CellParseError> read_section(const CellSection& section);
    std::optional<CellParseError> read_kpoint_section(KpointKeywords keyword);
    std::optional<CellParseError> read_species_section(SpeciesKeywords keyword);

    Cursor cursor_;
    std::optional<LatticeParamBlock> lattice_;
    std::optional<IonicPositionBlock> positions_;
    std::vector<CellEntries> entries_;
};

}  // namespace cell
