#pragma once
// Reads the text of one .cell file into a CellDocument: the lattice, the ionic
// positions, the k-point sections and the three per-species blocks. Every
// other block and field is read over and dropped; their names are kept as the
// sections read past.

#include <cstddef>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cell/model.hpp"
#include "cell/reader/line_layer.hpp"
#include "cell/reader/parse_error.hpp"

namespace cell {

class CellParser {
public:
    // The caller keeps the text alive until `parse` has returned. A UTF-8
    // byte-order mark at the very start is not part of the text.
    explicit CellParser(std::string_view text);

    // Reads the whole text once. The first malformed section ends the reading
    // with its error, which carries the 1-based number of the line at fault:
    // a bad line inside a block is that line, a bad field its line, a block
    // without its end line (or a second lattice or positions block) its
    // header line. A document lacking a lattice or positions block gives
    // RequiredSectionMissing, without a line.
    std::expected<CellDocument, CellParseError> parse();

    // After `parse`: the names of the blocks and fields read past without
    // being kept (every unknown section, and the k-point fields whose values
    // the document does not keep), as written, ASCII upper-cased, each once,
    // in order of first appearance. Empty names are not listed.
    [[nodiscard]] const std::vector<std::string>& skipped_sections() const { return skipped_; }

private:
    std::expected<CellDocument, CellParseError> parse_text();
    // Reads the section that `current_sections` has just named; nothing on
    // success (the result goes into the stores), the error otherwise.
    std::optional<CellParseError> read_section(const CellSection& section);
    std::optional<CellParseError> read_kpoint_section(KpointKeywords keyword);
    std::optional<CellParseError> read_species_section(SpeciesKeywords keyword);

    // The 1-based number of the line on which the cursor's text starts.
    // Calls must not go backwards in the text: counting resumes where the
    // last call stopped.
    std::size_t line_at(Cursor position);
    // Records the name of the section whose header starts at `header`.
    void skip(Cursor header);

    std::string_view text_;
    Cursor cursor_;
    std::size_t counted_ = 0;  // bytes of the text whose line feeds are counted
    std::size_t line_ = 1;     // line number at `counted_`
    std::optional<LatticeParamBlock> lattice_;
    std::optional<IonicPositionBlock> positions_;
    std::vector<CellEntries> entries_;
    std::vector<std::string> skipped_;
    std::set<std::string, std::less<>> skipped_seen_;
};

}  // namespace cell
