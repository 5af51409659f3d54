// The CIF reader: whole files of tests/data/cif/ against their whole written
// cells, then tables of tiny CIF texts against elements and whole errors.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cell/reader/cif_reader.hpp"
#include "cell/writer.hpp"

namespace cell {
namespace {

using Kind = CifError::Kind;
using E = ElementSymbol;

std::string data_file(std::string_view name) {
    const std::string path = std::string(CASTEP_PREP_SOURCE_DIR) + "/tests/data/cif/" + std::string(name);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in.good()) << path;
    return text.str();
}

// The written cell, or the error's debug form, so a failing case shows all of it.
std::string written(std::string_view text) {
    const auto result = read_cif_structure(text, "test.cif");
    return result ? to_string(*result) : result.error().debug();
}

std::string lattice(std::string_view lengths, std::string_view angles) {
    return "%BLOCK LATTICE_ABC\n" + std::string(lengths) + "\n" + std::string(angles) + "\n%ENDBLOCK LATTICE_ABC\n\n";
}

std::string positions(std::string_view lines) {
    return "%BLOCK POSITIONS_FRAC\n" + std::string(lines) + "%ENDBLOCK POSITIONS_FRAC\n\n";
}

const std::string RIGHT_ANGLES = "   90.000000000000000000    90.000000000000000000    90.000000000000000000";

const std::string NACL_CELL =
    lattice("    5.640200000000000102     5.640200000000000102     5.640200000000000102", RIGHT_ANGLES) +
    positions(" Na  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
              " Na  0.0000000000000000  0.5000000000000000  0.5000000000000000\n"
              " Na  0.5000000000000000  0.0000000000000000  0.5000000000000000\n"
              " Na  0.5000000000000000  0.5000000000000000  0.0000000000000000\n"
              " Cl  0.5000000000000000  0.5000000000000000  0.5000000000000000\n"
              " Cl  0.5000000000000000  0.0000000000000000  0.0000000000000000\n"
              " Cl  0.0000000000000000  0.5000000000000000  0.0000000000000000\n"
              " Cl  0.0000000000000000  0.0000000000000000  0.5000000000000000\n");

TEST(CifReader, TestFilesGiveTheirWholeCells) {
    struct Case {
        std::string_view file;
        std::string cell;
    };
    const std::vector<Case> cases = {
        // Two sites in Fm-3m: eight atoms, each special position counted once.
        {"NaCl.cif", NACL_CELL},
        // Operations listed in the file; an uncertainty in brackets is dropped.
        {"TiO2_rutile.cif",
         lattice("    4.593700000000000117     4.593700000000000117     2.958699999999999886", RIGHT_ANGLES) +
             positions(" Ti  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
                       " Ti  0.5000000000000000  0.5000000000000000  0.5000000000000000\n"
                       "  O  0.3047800000000000  0.3047800000000000  0.0000000000000000\n"
                       "  O  0.6952199999999999  0.6952199999999999  0.0000000000000000\n"
                       "  O  0.1952200000000000  0.8047800000000001  0.5000000000000000\n"
                       "  O  0.8047800000000001  0.1952200000000000  0.5000000000000000\n")},
        // P1, elements from the labels, coordinates wrapped into the cell.
        {"CsCl_P1.cif",
         lattice("    4.123000000000000220     4.123000000000000220     4.123000000000000220", RIGHT_ANGLES) +
             positions(" Cs  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
                       " Cl  0.5000000000000000  0.5000000000000000  0.5000000000000000\n")},
        // Hexagonal cell.
        {"ZnO_wurtzite.cif",
         lattice("    3.249499999999999833     3.249499999999999833     5.206900000000000084",
                 "   90.000000000000000000    90.000000000000000000   120.000000000000000000") +
             positions(" Zn  0.3333333000000000  0.6666666999999999  0.0000000000000000\n"
                       " Zn  0.6666666000000001  0.3333333000000000  0.5000000000000000\n"
                       "  O  0.3333333000000000  0.6666666999999999  0.3821000000000000\n"
                       "  O  0.6666666000000001  0.3333333000000000  0.8821000000000000\n")},
        // Charged type symbols; the group from a Hall symbol.
        {"SrTiO3_charged.cif",
         lattice("    3.904999999999999805     3.904999999999999805     3.904999999999999805", RIGHT_ANGLES) +
             positions(" Sr  0.5000000000000000  0.5000000000000000  0.5000000000000000\n"
                       " Ti  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
                       "  O  0.5000000000000000  0.0000000000000000  0.0000000000000000\n"
                       "  O  0.0000000000000000  0.5000000000000000  0.0000000000000000\n"
                       "  O  0.0000000000000000  0.0000000000000000  0.5000000000000000\n")},
    };
    for (const Case& c : cases) EXPECT_EQ(written(data_file(c.file)), c.cell) << c.file;
}

// The document is the one a .cell file with the same structure gives: Å,
// fractional positions, spins asked for, an empty entry list.
TEST(CifReader, WholeDocument) {
    const auto result = read_cif_structure(data_file("CsCl_P1.cif"), "CsCl_P1.cif");
    ASSERT_TRUE(result) << result.error().debug();
    IonicPosition cs;
    cs.element = E::Cs;
    cs.coordinates = {0, 0, 0};
    IonicPosition cl;
    cl.element = E::Cl;
    cl.coordinates = {0.5, 0.5, 0.5};
    IonicPositionBlock ions;
    ions.positions = {cs, cl};
    ions.keyword = PositionsKeywords::POSITIONS_FRAC;
    ions.write_spins = true;
    ions.unit = LengthUnit::Ang;
    const CellDocument expected(LatticeParamBlock{LatticeABC{{4.123, 4.123, 4.123}, {90, 90, 90}}, LengthUnit::Ang},
                                ions, std::vector<CellEntries>{});
    EXPECT_EQ(*result, expected);
}

// The same rock salt whatever names its space group.
TEST(CifReader, SpaceGroupSources) {
    const std::string nacl = data_file("NaCl.cif");
    const std::string symbol = "_symmetry_space_group_name_H-M 'F m -3 m'\n_symmetry_Int_Tables_number 225\n";
    ASSERT_NE(nacl.find(symbol), std::string::npos);
    const std::vector<std::string> sources = {
        "_symmetry_Int_Tables_number 225\n",
        "_space_group_IT_number 225\n",
        "_space_group_name_Hall '-F 4 2 3'\n",
        "_space_group_name_H-M_alt 'F m -3 m'\n",
        // A Hall symbol wins over an H-M symbol, operations over any symbol.
        "_space_group_name_H-M_alt 'P 1'\n_space_group_name_Hall '-F 4 2 3'\n",
        // Hall symbols are compared without regard to blanks and letter case.
        "_space_group_name_Hall ' -f_4  2 3 '\n",
        "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\nx,y+1/2,z+1/2\n"
        "x+1/2,y,z+1/2\nx+1/2,y+1/2,z\n",
    };
    for (const std::string& source : sources) {
        std::string text = nacl;
        text.replace(text.find(symbol), symbol.size(), source);
        EXPECT_EQ(written(text), NACL_CELL) << source;
    }
}

// One site, P1 (no symmetry given), with the given label and type symbol
// (none when empty).
std::string one_site(std::string_view label, std::string_view type_symbol) {
    std::string text =
        "data_one\n_cell_length_a 3\n_cell_length_b 3\n_cell_length_c 3\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
        "loop_\n_atom_site_label\n";
    if (!type_symbol.empty()) text += "_atom_site_type_symbol\n";
    text += "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    text += label;
    if (!type_symbol.empty()) {
        text += ' ';
        text += type_symbol;
    }
    text += " 0.25 0.5 0.75\n";
    return text;
}

TEST(CifReader, ElementFromTypeSymbolOrLabel) {
    struct Case {
        std::string_view label;
        std::string_view type_symbol;
        E element;
    };
    const Case cases[] = {
        {"X1", "Fe", E::Fe},   {"X1", "Fe3+", E::Fe}, {"X1", "O2-", E::O},  {"X1", "Fe1", E::Fe},
        {"X1", "FE", E::Fe},   {"X1", "cl", E::Cl},   {"X1", "Oh", E::O},   {"X1", "Hw", E::H},
        {"X1", "D", E::H},     {"X1", "Lr", E::Lr},   {"Ca1", "", E::Ca},   {"Cl2a", "", E::Cl},
        {"S1", "?", E::S},     {"N1", ".", E::N},     {"X1", "'Na+'", E::Na},
    };
    for (const Case& c : cases) {
        const auto result = read_cif_structure(one_site(c.label, c.type_symbol), "one.cif");
        ASSERT_TRUE(result) << c.type_symbol << ": " << result.error().debug();
        ASSERT_EQ(result->ionic_positions.positions.size(), 1u);
        EXPECT_EQ(result->ionic_positions.positions[0].element, c.element) << c.label << ' ' << c.type_symbol;
        EXPECT_EQ(result->ionic_positions.positions[0].coordinates, (Vec3{0.25, 0.5, 0.75}));
    }
}

// A small valid file to break: one Fe site in P1.
constexpr std::string_view CELL_PAIRS =
    "_cell_length_a 3\n_cell_length_b 3\n_cell_length_c 3\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
constexpr std::string_view SITE_HEAD =
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_occupancy\n";

std::string fe_file(std::string_view cell, std::string_view site_rows, std::string_view extra = "") {
    return "data_fe\n" + std::string(cell) + std::string(extra) + std::string(SITE_HEAD) + std::string(site_rows);
}

std::string with_cell_value(std::string_view tag, std::string_view value) {
    std::string cell(CELL_PAIRS);
    const std::size_t at = cell.find(tag);
    const std::size_t end = cell.find('\n', at);
    cell.replace(at, end - at, std::string(tag) + " " + std::string(value));
    return fe_file(cell, "Fe1 Fe 0 0 0 1\n");
}

std::string without_line(std::string text, std::string_view line) {
    text.erase(text.find(line), line.size());
    return text;
}

TEST(CifReader, Refusals) {
    const std::string good = fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n");
    ASSERT_TRUE(read_cif_structure(good, "fe.cif"));
    std::string many_ops = "loop_\n_symmetry_equiv_pos_as_xyz\n";
    for (int i = 0; i < 193; ++i) many_ops += "x,y,z\n";

    struct Case {
        std::string name;
        std::string text;
        Kind kind;
        std::string message;
        std::optional<std::string> site;
        std::optional<std::size_t> line;
    };
    const std::vector<Case> cases = {
        // Syntax, with the line gemmi names.
        {"not CIF", "hello world\n", Kind::Syntax, "expected block header (data_)", {}, 1},
        {"truncated", good + "X2 'Fe", Kind::Syntax, "unterminated 'string'", {}, 16},
        // The line of a loop is the one of its loop_ keyword.
        {"loop cut short", good.substr(0, good.size() - 4), Kind::Syntax, "Wrong number of values in the loop", {}, 8},
        {"duplicate tag", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_cell_length_a 4\n"), Kind::Syntax,
         "duplicate tag _cell_length_a", {}, 8},
        // Data blocks.
        {"empty", "", Kind::NoAtomSites, "no data block with atom sites", {}, {}},
        {"no sites", "data_a\n" + std::string(CELL_PAIRS), Kind::NoAtomSites, "no data block with atom sites", {}, {}},
        {"two blocks", good + good.substr(0, 6) + "2\n" + good.substr(8), Kind::SeveralAtomSites,
         "the file holds 2 data blocks with atom sites; one is needed", {}, {}},
        {"no z column",
         "data_fe\n" + std::string(CELL_PAIRS) + "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\nFe1 0 0\n",
         Kind::MissingColumn,
         "the atom sites have no _atom_site_fract_z column", {}, {}},
        // The cell.
        {"no b", without_line(good, "_cell_length_b 3\n"), Kind::MissingCellValue,
         "the cell length _cell_length_b is missing", {}, {}},
        {"unknown gamma", with_cell_value("_cell_angle_gamma", "?"), Kind::MissingCellValue,
         "the cell angle _cell_angle_gamma is missing", {}, 7},
        {"length text", with_cell_value("_cell_length_a", "5.6(x"), Kind::CellValueNotNumber,
         "the cell length _cell_length_a `5.6(x` is not a number", {}, 2},
        {"length overflow", with_cell_value("_cell_length_c", "1e999"), Kind::CellValueNotNumber,
         "the cell length _cell_length_c `1e999` is not a number", {}, 4},
        {"zero length", with_cell_value("_cell_length_a", "0"), Kind::BadCell,
         "the cell length _cell_length_a `0` is not above 0", {}, 2},
        {"flat angle", with_cell_value("_cell_angle_beta", "180"), Kind::BadCell,
         "the cell angle _cell_angle_beta `180` is not between 0 and 180 degrees", {}, 6},
        {"impossible angles",
         fe_file("_cell_length_a 3\n_cell_length_b 3\n_cell_length_c 3\n"
                 "_cell_angle_alpha 10\n_cell_angle_beta 10\n_cell_angle_gamma 100\n",
                 "Fe1 Fe 0 0 0 1\n"),
         Kind::BadCell, "the cell lengths and angles do not describe a cell", {}, {}},
        // Sites.
        {"half occupied", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 0.5\n"), Kind::PartialOccupancy,
         "site Fe1 has occupancy 0.5; a partly occupied site cannot be written as one ion", "Fe1", {}},
        {"occupancy text", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 full\n"), Kind::OccupancyNotNumber,
         "site Fe1: occupancy `full` is not a number", "Fe1", {}},
        {"unknown element", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\nX1 Qq 0.5 0.5 0.5 1\n"), Kind::UnknownElement,
         "site X1: element `Qq` is not in the element table", "X1", {}},
        {"beyond the table", fe_file(CELL_PAIRS, "Rf1 Rf 0 0 0 1\n"), Kind::UnknownElement,
         "site Rf1: element `Rf` is not in the element table", "Rf1", {}},
        {"upper-case kind", fe_file(CELL_PAIRS, "OW1 OW 0 0 0 1\n"), Kind::UnknownElement,
         "site OW1: element `OW` is not in the element table", "OW1", {}},
        {"bad coordinate", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\nO2 O 0.1(x 0 0 1\n"), Kind::CoordinateNotNumber,
         "site O2: coordinate `0.1(x` is not a number", "O2", {}},
        {"unknown coordinate", fe_file(CELL_PAIRS, "Fe1 Fe 0 ? 0 1\n"), Kind::CoordinateNotNumber,
         "site Fe1: coordinate `?` is not a number", "Fe1", {}},
        {"infinite coordinate", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 inf 1\n"), Kind::CoordinateNotNumber,
         "site Fe1: coordinate `inf` is not a number", "Fe1", {}},
        // Symmetry.
        {"two-part operation", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_symmetry_equiv_pos_as_xyz 'x,y'\n"),
         Kind::BadSymmetry,
         "the symmetry operation `x,y` cannot be used: expected exactly two commas in triplet", {}, 8},
        {"big number", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_symmetry_equiv_pos_as_xyz 'x+100/2,y,z'\n"),
         Kind::BadSymmetry, "the symmetry operation `x+100/2,y,z` cannot be used: a number in it is too large", {},
         8},
        {"not an isometry", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_symmetry_equiv_pos_as_xyz '2*x,y,z'\n"),
         Kind::BadSymmetry, "the symmetry operation `2*x,y,z` cannot be used: it is not a crystallographic operation",
         {}, 8},
        {"too many operations", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", many_ops), Kind::BadSymmetry,
         "the file gives 193 symmetry operations; a space group has at most 192", {}, 8},
        {"unknown H-M", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_symmetry_space_group_name_H-M 'P 7'\n"),
         Kind::BadSymmetry, "the space group `P 7` is not known", {}, {}},
        {"bad Hall", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_space_group_name_Hall 'Q 1'\n"), Kind::BadSymmetry,
         "the Hall symbol `Q 1` is not known", {}, {}},
        // Found by fuzzing: gemmi's Hall parser reads outside an array on this one.
        {"malformed Hall", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_space_group_name_Hall '  P-6 23'\n"),
         Kind::BadSymmetry, "the Hall symbol `  P-6 23` is not known", {}, {}},
        {"number out of range", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_space_group_IT_number 231\n"),
         Kind::BadSymmetry, "the space group number `231` is not between 1 and 230", {}, {}},
    };
    for (const Case& c : cases) {
        const auto result = read_cif_structure(c.text, "fe.cif");
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().message(), c.message) << c.name;
        EXPECT_EQ(result.error().kind(), c.kind) << c.name;
        EXPECT_EQ(result.error().site(), c.site) << c.name;
        EXPECT_EQ(result.error().line(), c.line) << c.name;
        EXPECT_EQ(result.error().cause(), nullptr) << c.name;
    }
}

TEST(CifReader, ErrorDebugForm) {
    EXPECT_EQ(CifError(Kind::PartialOccupancy, "site Fe1 has occupancy 0.5", "Fe1").debug(),
              "CifError { kind: PartialOccupancy, message: \"site Fe1 has occupancy 0.5\", site: \"Fe1\" }");
    EXPECT_EQ(CifError(Kind::Syntax, "unterminated 'string'", std::nullopt, 15).debug(),
              "CifError { kind: Syntax, message: \"unterminated 'string'\", line: 15 }");
}

}  // namespace
}  // namespace cell
