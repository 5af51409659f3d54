#pragma once
// The part of the CIF reader that talks to gemmi: parses the text, picks the
// data block, checks the cell and the sites, finds the symmetry operations and
// applies them to every site. cif_reader.cpp turns the result into a cell
// document: it merges the images that fall on one point, refuses atoms on top
// of each other and builds the ions.
//
// gemmi 0.5 is written for C++17, and clang cannot compile its headers in
// C++20 or later (a std::vector of a type still incomplete where it is used),
// so the files behind this header form a library built as C++17 while the
// rest of the program is C++23. Only the structs below cross between the two
// standards, and they hold nothing but bool, int, double, std::size_t,
// std::string and std::vector: libstdc++ gives these one layout and one calling convention
// in every language standard (its dual-ABI switch, not -std, decides the
// string layout). Library types whose implementation changes with the
// standard never cross: libstdc++ builds std::variant and std::optional on a
// different storage from C++20 on (to make them constexpr), so their
// triviality, and with it how they are passed, may differ between the two
// sides. Nor do exceptions: the entry point is noexcept.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cell::cif_detail {

// One row of the atom-site loop that is an atom.
struct GemmiSite {
    std::string label;     // _atom_site_label; without that column the type symbol, "#" and the row number
    int atomic_number = 0; // 1 to the table's last element
    std::string isotope;   // "D" or "T" for a deuterium or tritium site, else empty
    std::size_t line = 0;  // the line of its row (of its x coordinate); 0 when not known
};

// A site moved by one operation of the space group, wrapped into the cell.
struct GemmiImage {
    std::size_t site = 0;  // index into GemmiStructure::sites
    double fract[3] = {0, 0, 0};
};

// A text for a message, in pieces: the reader's own words at even indexes and
// pieces of the input at odd ones, which the C++23 side quotes as every
// message of the program quotes the input (support::quoted). {"the space group
// ", "P 7", " is not known"} reads: the space group "P 7" is not known.
struct GemmiText {
    std::vector<std::string> pieces;
};

// The text as a message of the program, the pieces of input quoted as every
// message quotes input (support::quoted). Defined on the C++23 side
// (cif_reader.cpp), for its readers; the gemmi side never calls it.
std::string message_of(const GemmiText& text);

// What went wrong, and the 1-based line gemmi names (0 when none).
struct GemmiFailure {
    GemmiText what;
    std::size_t line = 0;
};

struct GemmiStructure {
    bool read = false;  // the structure was read; the rest is meaningless otherwise
    // Why it was not read: memory ran out, or the failure.
    bool out_of_memory = false;
    GemmiFailure failure;

    double lengths[3] = {0, 0, 0};  // Å
    double angles[3] = {0, 0, 0};   // degrees
    std::size_t cell_line = 0;      // of _cell_length_a; 0 when gemmi gives none
    std::vector<GemmiSite> sites;   // in the order of the rows
    // Site by site in the order of the rows; each site's own position (the
    // identity) first, then its images under the other operations in the
    // group's order. Images that fall on one point are all listed.
    std::vector<GemmiImage> images;
    std::vector<GemmiText> warnings;  // bare texts, in the order found
};

// The symmetry a SHELX .res or .ins file gives: its LATT number (centring
// |n|, centrosymmetric when n > 0) and its SYMM operations as written
// ("-X, 1/2+Y, -Z"), with their lines.
struct GemmiShelxSymmetry {
    int latt = -1;
    std::size_t latt_line = 0;
    std::vector<std::string> operations;
    std::vector<std::size_t> lines;
};

// Sites moved by every operation of a group, or why not.
struct GemmiImages {
    bool read = false;
    bool out_of_memory = false;
    GemmiFailure failure;  // at the line of the operation at fault, or of the first SYMM (LATT without any)
    // Site by site in the given order: each site's own position first, then
    // its images under the group's other operations; coincident images are
    // all listed.
    std::vector<GemmiImage> images;
};

// Every site moved by every operation of the group `symmetry` gives, read
// and checked as a CIF's listed operations are (a decimal translation taken
// as written; the list must form a group). Never throws.
GemmiImages expand_shelx_with_gemmi(const GemmiShelxSymmetry& symmetry, const std::vector<GemmiImage>& sites) noexcept;

// Elements above `last_atomic_number` are refused as outside the table;
// `source` names the text inside gemmi's messages only. Never throws.
GemmiStructure read_with_gemmi(std::string_view cif_text, const std::string& source, int last_atomic_number) noexcept;

}  // namespace cell::cif_detail
