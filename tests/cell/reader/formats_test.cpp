// The table of structure formats: which names each format takes, the text
// messages list them with, and the README's list of input formats.

#include "cell/reader/formats.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "reader_fixtures.hpp"

namespace cell {
namespace {

TEST(Formats, NamesTakeTheFormatOfTheirExactSuffix) {
    const struct {
        std::string_view file_name;
        std::string_view format;  // empty: no structure file
    } cases[] = {
        {"NaCl.cell", "CASTEP cell"}, {"SrTiO3.cif", "CIF"},         {"LiFeSiO.res", "AIRSS/SHELX res"},
        {"TiO2.vasp", "VASP POSCAR"}, {"TiO2.poscar", "VASP POSCAR"}, {"x.y.cell", "CASTEP cell"},
        {"NaCl.CELL", ""},            {"NaCl.cell.bak", ""},         {"POSCAR", ""},
        {"CONTCAR", ""},              {"NaCl.txt", ""},              {"NaCl", ""},
        {"cell", ""},                 {"Fe.mcif", "CIF"},            {"Fe.MCIF", ""},
    };
    for (const auto& c : cases) {
        const StructureFormat* format = format_of(c.file_name);
        // A null result becomes the empty view, so one comparison covers rows that expect a format
        // and rows that expect none.
        EXPECT_EQ(format == nullptr ? std::string_view{} : format->name, c.format) << c.file_name;
    }
}

// Checks the table's own rules: every row has a name and a reader, every suffix starts with a dot,
// and no suffix appears in two rows.
TEST(Formats, EverySuffixBelongsToOneFormat) {
    std::set<std::string_view> seen;
    for (const StructureFormat& format : structure_formats()) {
        EXPECT_FALSE(format.name.empty());
        EXPECT_NE(format.read, nullptr) << format.name;
        for (const std::string_view suffix : format.suffixes) {
            EXPECT_TRUE(suffix.starts_with('.')) << suffix;
            // set::insert gives false as its second member when the suffix is already present, so
            // a suffix shared by two rows fails here the second time it is seen.
            EXPECT_TRUE(seen.insert(suffix).second) << suffix;
            std::string name = "x";
            name += suffix;
            // A round trip through the lookup: for ".cif" the name "x.cif" must return this very
            // row, compared by address, so the table and format_of cannot disagree.
            EXPECT_EQ(format_of(name), &format) << suffix;
        }
    }
    // The exact list that messages print, with commas between suffixes and "or" before the last; a
    // suffix added to the table has to appear in this text too.
    EXPECT_EQ(suffixes_text(), ".cell, .cif, .mcif, .res, .vasp or .poscar");
}

// Names that look like structure files but are read as none get a warning
// with the name that would be read; other names get none.
TEST(Formats, LookAlikeNamesSayHowToHaveThemRead) {
    const struct {
        std::string_view file_name;
        std::string_view read_as;  // empty: no warning
    } cases[] = {
        {"POSCAR", "POSCAR.vasp"},     {"CONTCAR", "CONTCAR.vasp"}, {"POSCAR-1", "POSCAR-1.vasp"},
        {"CONTCAR_relaxed", "CONTCAR_relaxed.vasp"},                {"NaCl.CIF", "NaCl.cif"},
        {"X.RES", "X.res"},            {"Si.Cell", "Si.cell"},      {"TiO2.VASP", "TiO2.vasp"},
        {"Fe.MCIF", "Fe.mcif"},        {"POSCAR.vasp", ""},         {"NaCl.cif", ""},
        {"NaCl.txt", ""},              {"OUTCAR", ""},              {".CIF", ""},
        {"poscar", ""},
    };
    // Two kinds of name get a warning: names that begin like POSCAR or CONTCAR get ".vasp"
    // appended, and a known suffix in the wrong case gets its lower-case form. A lower-case
    // "poscar", OUTCAR and a name that is only ".CIF" get none.
    for (const auto& c : cases) {
        const std::optional<std::string> warning = look_alike_warning(c.file_name);
        const std::string expected =
            c.read_as.empty() ? std::string() : "not read; name it " + std::string(c.read_as) + " to seed it";
        // value_or("") makes a missing warning equal to the empty expectation of rows that have
        // none.
        EXPECT_EQ(warning.value_or(""), expected) << c.file_name;
    }
}

// Each row's reader reads its own format: the same rock salt from each.
TEST(Formats, EachRowReadsItsFormat) {
    const struct {
        std::string_view file_name;
        std::string text;
    } cases[] = {
        {"a.cell", "%BLOCK LATTICE_CART\n5 0 0\n0 5 0\n0 0 5\n%ENDBLOCK LATTICE_CART\n"
                   "%BLOCK POSITIONS_FRAC\nNa 0 0 0\nCl 0.5 0.5 0.5\n%ENDBLOCK POSITIONS_FRAC\n"},
        {"a.cif", "data_a\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n"
                  "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\n"
                  "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                  "Na1 0 0 0\nCl1 0.5 0.5 0.5\n"},
        {"a.res", "TITL a\nCELL 1.0 5 5 5 90 90 90\nLATT -1\nSFAC Na Cl\nNa 1 0 0 0 1.0\nCl 2 0.5 0.5 0.5 1.0\nEND\n"},
        {"a.vasp", "a\n1.0\n5 0 0\n0 5 0\n0 0 5\nNa Cl\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n"},
        {"a.poscar", "a\n1.0\n5 0 0\n0 5 0\n0 0 5\nNa Cl\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n"},
    };
    for (const auto& c : cases) {
        const StructureFormat* format = format_of(c.file_name);
        ASSERT_NE(format, nullptr) << c.file_name;
        // The reader is given the file name as well as the text; this is the same name that
        // format_of chose the row by.
        const auto read = format->read(c.text, c.file_name);
        // ASSERT ends the whole test at the first row that fails to read, and the reader's error
        // is shown.
        ASSERT_TRUE(read) << c.file_name << ": " << testing::written_or_error(read);
        const auto& ions = read->document.ionic_positions.positions;
        ASSERT_EQ(ions.size(), 2U) << c.file_name;
        // Index 1 must be Cl in every format, so each reader keeps the file's order of ions.
        EXPECT_EQ(ions[1].element, ElementSymbol::Cl) << c.file_name;
    }
}

// The README lists every format the program reads: each suffix of the table
// is named in its section on input formats, as `.cell` or `*.cell`.
TEST(Formats, TheReadmeNamesEverySuffix) {
    // Binary mode keeps the bytes untranslated; if the file cannot be opened the string stays
    // empty and the ASSERT below fails.
    std::ifstream in(std::string(CASTEP_PREP_SOURCE_DIR) + "/README.md", std::ios::binary);
    const std::string readme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The leading newline means the heading only matches at the start of a line.
    const std::size_t start = readme.find("\n## Input formats\n");
    ASSERT_NE(start, std::string::npos);
    // The section runs to the next level-two heading. If there is none, find gives npos, and npos
    // minus start still exceeds the remaining length, so substr takes the rest of the file.
    const std::string section = readme.substr(start, readme.find("\n## ", start + 1) - start);
    for (const StructureFormat& format : structure_formats()) {
        for (const std::string_view suffix : format.suffixes) {
            const auto quoted_in_section = [&section, suffix](std::string_view before) {
                std::string quoted(before);
                quoted += suffix;
                quoted += '`';
                return section.find(quoted) != std::string::npos;
            };
            // For ".cif" this looks first for "`.cif`" and then for "`*.cif`".
            const bool named = quoted_in_section("`") || quoted_in_section("`*");
            EXPECT_TRUE(named) << format.name << ": " << suffix << " is not in the README's input formats";
        }
    }
}

}  // namespace
}  // namespace cell
