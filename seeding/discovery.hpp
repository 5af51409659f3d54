#pragma once
// Finding the structures of a working folder: which names are structure
// files and in which format, which are skipped, and what else the folder
// holds that the run needs to know (the kind of every entry, the temporary
// folders left by runs that were writing).

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seeding/temporaries.hpp"
#include "support/file_system.hpp"
#include "support/error.hpp"

namespace seeding {

namespace fs = support::fs;

// The suffixes of structure files, for messages: ".cell, .cif, .mcif, .res, .vasp or
// .poscar" (the formats of cell/reader/formats.hpp).
[[nodiscard]] std::string structure_suffixes_text();

struct StructureListing {
    std::vector<std::string> names;              // structure files, ascending byte order
    std::vector<fs::ListedKind> kinds;           // per name, as the listing gives it
    std::vector<std::string> skipped;            // names that are not UTF-8, ascending byte order
    // Entries other than folders that look like structure files but are read as none (POSCAR,
    // NaCl.CIF), ascending byte order, each with its warning, bare:
    // "not read; name it POSCAR.vasp to seed it" (cell/reader/formats.hpp).
    std::vector<std::string> look_alikes;
    std::vector<std::string> look_alike_warnings;
    std::vector<fs::ListedEntry> others;         // every other entry, ascending by name
    TemporaryEntries temporaries;                // entries with the temporary prefix, by whose they are

    // What the listing says of the entry `name`; nothing when there is none.
    [[nodiscard]] std::optional<fs::ListedKind> kind_of(std::string_view name) const;
};

// Lists the structure files of `root`: the names a format of
// cell/reader/formats.hpp has the suffix of (any kind of entry; hidden names,
// which start with ".", are never structures, as the shell's `*.cell` skips
// them).
// The listing may be empty.
[[nodiscard]] std::expected<StructureListing, support::Error> list_structure_files(const std::filesystem::path& root);

// The seed name of a structure file: its name without the last suffix.
[[nodiscard]] std::string seed_name_of(std::string_view file_name);

}  // namespace seeding
