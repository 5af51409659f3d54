/*
 * Holds the table of readable structure formats and the name-based lookups on it. FORMATS pairs
 * each format's name with its suffix list and reader. format_of, look_alike_warning and
 * suffixes_text all walk the table in row order, so that order decides which suffix matches first
 * and how messages list them.
 */
#include "cell/reader/formats.hpp"

#include <array>

#include "cell/reader/cell_reader.hpp"
#include "cell/reader/cif_reader.hpp"
#include "cell/reader/poscar_reader.hpp"
#include "cell/reader/res_reader.hpp"
#include "support/text.hpp"

namespace cell {

namespace {

constexpr std::string_view CELL_SUFFIXES[] = {".cell"};
constexpr std::string_view CIF_SUFFIXES[] = {".cif", ".mcif"};
constexpr std::string_view RES_SUFFIXES[] = {".res"};
constexpr std::string_view POSCAR_SUFFIXES[] = {".vasp", ".poscar"};

constexpr std::array<StructureFormat, 4> FORMATS{{
    {"CASTEP cell", CELL_SUFFIXES, &read_cell},
    {"CIF", CIF_SUFFIXES, &read_cif_structure},
    {"AIRSS/SHELX res", RES_SUFFIXES, &read_res},
    {"VASP POSCAR", POSCAR_SUFFIXES, &read_poscar},
}};

}  // namespace

std::span<const StructureFormat> structure_formats() { return FORMATS; }

const StructureFormat* format_of(std::string_view file_name) {
    for (const StructureFormat& format : FORMATS) {
        for (const std::string_view suffix : format.suffixes) {
            // The match is exact and case-sensitive, and the first row and suffix in table order
            // wins.
            if (file_name.ends_with(suffix)) return &format;
        }
    }
    return nullptr;
}

std::optional<std::string> look_alike_warning(std::string_view file_name) {
    // Names that are already read, and names starting with a dot, get no warning.
    if (format_of(file_name) != nullptr || file_name.starts_with('.')) return std::nullopt;
    std::string read_as;
    if (file_name.starts_with("POSCAR") || file_name.starts_with("CONTCAR")) {
        // Any name starting with POSCAR or CONTCAR, such as "POSCAR-1", is told to take .vasp.
        read_as = std::string(file_name) + ".vasp";
    } else {
        for (const StructureFormat& format : FORMATS) {
            for (const std::string_view suffix : format.suffixes) {
                // A stem must come before the suffix, so a name that is only the suffix in other
                // letters is skipped.
                if (file_name.size() <= suffix.size()) continue;
                const std::string_view end = file_name.substr(file_name.size() - suffix.size());
                if (!support::equals_ascii_ci(end, suffix)) continue;
                // The stem keeps its letters and only the suffix is lowered: "NaCl.CIF" becomes
                // "NaCl.cif".
                read_as = std::string(file_name.substr(0, file_name.size() - suffix.size())) + std::string(suffix);
            }
        }
    }
    if (read_as.empty()) return std::nullopt;
    return "not read; name it " + read_as + " to seed it";
}

std::string suffixes_text() {
    std::size_t count = 0;
    for (const StructureFormat& format : FORMATS) count += format.suffixes.size();
    std::string out;
    std::size_t written = 0;
    for (const StructureFormat& format : FORMATS) {
        for (const std::string_view suffix : format.suffixes) {
            // With the six suffixes this writes ".cell, .cif, .mcif, .res, .vasp or .poscar": " or
            // " goes before the last one and ", " before the others.
            if (written > 0) out += written + 1 == count ? " or " : ", ";
            out += suffix;
            ++written;
        }
    }
    return out;
}

}  // namespace cell
