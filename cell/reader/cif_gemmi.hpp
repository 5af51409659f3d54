#pragma once
// The part of the CIF reader that talks to gemmi: parses the text, picks the
// data block, checks the structure and expands it by symmetry. It returns
// plain values; cif_reader.cpp turns them into a cell document or a CifError.
//
// gemmi 0.5 is written for C++17, and clang cannot compile its headers in
// C++20 or later (a std::vector of a type still incomplete where it is used),
// so the file behind this header is built as C++17 and this header uses
// nothing newer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cell {

enum class CifErrorKind : std::uint8_t {
    Syntax,              // not CIF, truncated, a tag without value, a duplicate tag
    NoAtomSites,         // no data block with atom sites
    SeveralAtomSites,    // more than one data block with atom sites
    MissingColumn,       // an atom site column the structure needs is absent
    MissingCellValue,    // a cell length or angle is absent or unknown ('?', '.')
    CellValueNotNumber,  // a cell length or angle is not a finite number
    BadCell,             // the six values describe no cell
    BadSymmetry,         // a symmetry operation or symbol that cannot be used
    PartialOccupancy,    // a site with occupancy below 1
    OccupancyNotNumber,  // an occupancy that is not a number
    UnknownElement,      // a site whose element is not in the element table
    CoordinateNotNumber, // a fractional coordinate that is not a finite number
    OutOfMemory,         // the structure does not fit in memory
    Other,               // any other failure reported by gemmi
};

namespace cif_detail {

struct Failure {
    CifErrorKind kind = CifErrorKind::Other;
    std::string message;
    std::optional<std::string> site;
    std::optional<std::size_t> line;
};

struct Atom {
    int atomic_number = 0;  // 1 to the table's last element
    double fract[3] = {0, 0, 0};
};

struct Structure {
    double lengths[3] = {0, 0, 0};  // Å
    double angles[3] = {0, 0, 0};   // degrees
    std::vector<Atom> atoms;        // the unit cell, in gemmi's order
};

// Elements above `last_atomic_number` are refused as outside the table.
// Never throws.
std::variant<Structure, Failure> read_with_gemmi(std::string_view text, const std::string& source,
                                                 int last_atomic_number) noexcept;

}  // namespace cif_detail
}  // namespace cell
