#pragma once
// The structure formats the program reads, one row each: the file-name
// suffixes that mark a file of the format, its name for messages and its
// reader. Finding the structures of a folder, reading one, and every message
// that lists the formats take them from here: a format is one reader file
// and one row of formats.cpp. A name that ends in no row's suffix is no
// structure file and is never read.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cell/reader/structure_read.hpp"
#include "support/error.hpp"

namespace cell {

// A reader: the text of a file and the file's name, which only names the
// input inside a library's own messages (the caller sets the error's file).
using StructureReader = std::expected<StructureRead, support::Error> (*)(std::string_view text,
                                                                        std::string_view file_name);

struct StructureFormat {
    std::string_view name;                       // for messages: "CASTEP cell"
    std::span<const std::string_view> suffixes;  // with the dot, in lower case: ".cell"
    StructureReader read;
};

// Every format, in the order messages list them.
[[nodiscard]] std::span<const StructureFormat> structure_formats();

// The format a file name's suffix gives (exact, lower case: "x.CELL" is no
// structure file), or none.
[[nodiscard]] const StructureFormat* format_of(std::string_view file_name);

// For a name that looks like a structure file but is read as none: the
// warning that says so and how to have it read, bare ("not read; name it
// POSCAR.vasp to seed it"). Such names are VASP's own (POSCAR, CONTCAR and
// their numbered copies, POSCAR-1) and a format's suffix in other letter case
// (NaCl.CIF, X.Res). None for any other name.
[[nodiscard]] std::optional<std::string> look_alike_warning(std::string_view file_name);

// Every suffix, in the formats' order, for messages: ".cell, .cif, .res,
// .vasp or .poscar".
[[nodiscard]] std::string suffixes_text();

}  // namespace cell
