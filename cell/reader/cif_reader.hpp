#pragma once
// Reads a crystal structure from the text of a CIF file into the same cell
// document a .cell file gives: the cell as LATTICE_ABC (Å, degrees) and every
// atom of the unit cell in POSITIONS_FRAC.
//
// gemmi does the CIF syntax, the small-molecule structure and the symmetry
// expansion; this reader picks the data block, checks that the structure can be
// written as ions of the element table, and copies the result.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cell/model.hpp"
#include "cell/reader/cif_gemmi.hpp"
#include "support/error.hpp"

namespace cell {

class CifError final : public support::LegacyError {
public:
    using Kind = CifErrorKind;

    // `message` is the whole user text; `site` the label of the atom site at
    // fault; `line` the 1-based line gemmi names, when it names one.
    CifError(Kind kind, std::string message, std::optional<std::string> site = std::nullopt,
             std::optional<std::size_t> line = std::nullopt)
        : kind_(kind), message_(std::move(message)), site_(std::move(site)), line_(line) {}

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] const std::optional<std::string>& site() const { return site_; }
    [[nodiscard]] std::optional<std::size_t> line() const { return line_; }

    // What went wrong, without the file name or line: the caller names the
    // place (file, or file:line when `line()` is set).
    [[nodiscard]] std::string message() const override { return message_; }
    // gemmi's failures come as exceptions, not as errors of this program, so
    // there is never a cause to report.
    [[nodiscard]] const support::LegacyError* cause() const override { return nullptr; }
    [[nodiscard]] std::string debug() const override;

private:
    Kind kind_;
    std::string message_;
    std::optional<std::string> site_;
    std::optional<std::size_t> line_;
};

[[nodiscard]] std::string_view to_string(CifError::Kind kind);

// Reads the one data block of `text` that has atom sites. The space group
// comes from the symmetry operations the block lists, else from its Hall
// symbol, its Hermann-Mauguin symbol or its International Tables number; a
// block that gives none of them is read as P1. Every site is expanded by the
// group's operations into the unit cell (images closer than gemmi's
// special-position distance counted once), in the order gemmi yields them,
// with coordinates wrapped into [0, 1).
//
// The caller has read `text` and checked it is UTF-8; `file_name` only names
// the input inside gemmi. Like the .cell reader's, the document asks for
// spins and has an empty entry list. Never throws.
[[nodiscard]] std::expected<CellDocument, CifError> read_cif_structure(std::string_view text,
                                                                      std::string_view file_name);

}  // namespace cell
