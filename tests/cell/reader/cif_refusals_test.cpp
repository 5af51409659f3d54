// The CIF reader's refusals: a table of tiny CIF texts against the whole
// error (its line, 0 when there is none to give, and its text quoting the
// value at fault), and the wrong-setting case that only the close-atom rule catches.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cell/reader/cif_reader.hpp"

namespace cell {
namespace {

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

std::string operations(std::string_view tag, std::initializer_list<std::string_view> ops) {
    std::string text = "loop_\n" + std::string(tag) + "\n";
    for (const std::string_view op : ops) text += std::string(op) + "\n";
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
        std::size_t line;
        std::string what;
    };
    const std::vector<Case> cases = {
        // Syntax, with the line gemmi names.
        {"not CIF", "hello world\n", 1, "expected block header (data_)"},
        {"truncated", good + "X2 'Fe", 16, "unterminated 'string'"},
        // The line of a loop is the one of its loop_ keyword.
        {"loop cut short", good.substr(0, good.size() - 4), 8, "Wrong number of values in the loop"},
        // A repeated tag that describes the structure, at its second place.
        {"duplicate cell length", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_cell_length_a 4\n"), 8,
         "the tag \"_cell_length_a\" is given twice (first on line 2); it describes the structure, so the file is "
         "ambiguous"},
        {"duplicate site loop", good + std::string(SITE_HEAD.substr(0, 23)) + "Fe2\n", 16,
         "the tag \"_atom_site_label\" is given twice (first on line 8); it describes the structure, so the file is "
         "ambiguous"},
        {"duplicate symmetry", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_space_group_IT_number 1\n_space_group_IT_number 2\n"),
         9,
         "the tag \"_space_group_IT_number\" is given twice (first on line 8); it describes the structure, so the file "
         "is ambiguous"},
        // Data blocks.
        {"empty", "", 0, "no data block with atom sites"},
        {"no sites", "data_a\n" + std::string(CELL_PAIRS), 0, "no data block with atom sites"},
        {"two blocks", good + good.substr(0, 6) + "2\n" + good.substr(8), 0,
         "the file holds 2 data blocks with atom sites; one is needed"},
        {"no z column",
         "data_fe\n" + std::string(CELL_PAIRS) + "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\nFe1 0 0\n",
         0, "the atom sites have no _atom_site_fract_z column"},
        {"neither label nor type",
         "data_fe\n" + std::string(CELL_PAIRS) +
             "loop_\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n0 0 0\n",
         0, "the atom sites have neither an _atom_site_label nor an _atom_site_type_symbol column"},
        // The cell.
        {"no b", without_line(good, "_cell_length_b 3\n"), 0, "the cell length _cell_length_b is missing"},
        {"unknown gamma", with_cell_value("_cell_angle_gamma", "?"), 7, "the cell angle _cell_angle_gamma is missing"},
        {"length text", with_cell_value("_cell_length_a", "5.6(x"), 2,
         "the cell length _cell_length_a \"5.6(x\" is not a number"},
        {"length overflow", with_cell_value("_cell_length_c", "1e999"), 4,
         "the cell length _cell_length_c \"1e999\" is not a number"},
        // Whether the values make a cell is the structure check's, at the
        // line of the first length.
        {"zero length", with_cell_value("_cell_length_a", "0"), 2, "lattice length 0 is not above 0"},
        {"flat angle", with_cell_value("_cell_angle_beta", "180"), 2,
         "lattice angle 180 is not strictly between 0 and 180 degrees"},
        {"impossible angles",
         fe_file("_cell_length_a 3\n_cell_length_b 3\n_cell_length_c 3\n"
                 "_cell_angle_alpha 10\n_cell_angle_beta 10\n_cell_angle_gamma 100\n",
                 "Fe1 Fe 0 0 0 1\n"),
         2, "the lattice angles 10, 10 and 100 make no cell: the vectors they give lie in one plane"},
        // A cell in which every atom sits on its own periodic image.
        {"cell thinner than an atom", with_cell_value("_cell_length_b", "0.3"), 0,
         "the lattice has a translation only 0.30 Å long, so every atom is 0.30 Å from its own periodic image"},
        // Sites, each named, the value at fault quoted.
        {"half occupied", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 0.5\n"), 15,
         "site \"Fe1\" has occupancy \"0.5\"; a partly occupied site cannot be written as one ion"},
        {"over-full", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1.5\n"), 15,
         "site \"Fe1\" has occupancy \"1.5\", more than 1: a site holds at most one atom"},
        {"over-full beyond its uncertainty", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1.10(3)\n"), 15,
         "site \"Fe1\" has occupancy \"1.10(3)\", more than 1: a site holds at most one atom"},
        {"occupancy text", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 full\n"), 15, "site \"Fe1\": occupancy \"full\" is not a number"},
        {"unknown element", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\nX1 Qq 0.5 0.5 0.5 1\n"), 16,
         "site \"X1\": element \"Qq\" is not in the element table"},
        {"beyond the table", fe_file(CELL_PAIRS, "Rf1 Rf 0 0 0 1\n"), 15,
         "site \"Rf1\": element \"Rf\" is not in the element table"},
        {"upper-case kind", fe_file(CELL_PAIRS, "OW1 OW 0 0 0 1\n"), 15, "site \"OW1\": element \"OW\" is not in the element table"},
        {"bad coordinate", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\nO2 O 0.1(x 0 0 1\n"), 16,
         "site \"O2\": coordinate \"0.1(x\" is not a number"},
        {"unknown coordinate", fe_file(CELL_PAIRS, "Fe1 Fe 0 ? 0 1\n"), 15, "site \"Fe1\": coordinate \"?\" is not a number"},
        {"infinite coordinate", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 inf 1\n"), 15, "site \"Fe1\": coordinate \"inf\" is not a number"},
        {"unlabelled site", "data_fe\n" + std::string(CELL_PAIRS) +
                                "loop_\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                                "_atom_site_fract_z\n_atom_site_occupancy\nFe 0 0 0 1\nFe 0.5 0.5 0.5 0.9\n",
         15, "site \"Fe#2\" has occupancy \"0.9\"; a partly occupied site cannot be written as one ion"},
        // The line of a row is read from the text around text fields,
        // comments, quoted values with blanks in them and CRLF line ends; a
        // site given as single items has its item's line.
        {"row after a text field",
         "data_fe\n" + std::string(CELL_PAIRS) +
             "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
             "_atom_site_occupancy\n_atom_site_note\nFe1 0 0 0 1\n;\na note\nover lines\n;\nO1 0.5 0.5 0.5 0.5 .\n",
         20, "site \"O1\" has occupancy \"0.5\"; a partly occupied site cannot be written as one ion"},
        {"row after comments and a quoted label",
         fe_file(CELL_PAIRS, "# two sites\n'Fe 1' Fe 0 0 0 1 # first\n\n\"O'2\" O\n  0.5 0.5 0.5 1.5\n"), 19,
         "site \"O'2\" has occupancy \"1.5\", more than 1: a site holds at most one atom"},
        {"CRLF line ends",
         "data_fe\r\n_cell_length_a 3\r\n_cell_length_b 3\r\n_cell_length_c 3\r\n_cell_angle_alpha 90\r\n"
         "_cell_angle_beta 90\r\n_cell_angle_gamma 90\r\nloop_\r\n_atom_site_label\r\n_atom_site_fract_x\r\n"
         "_atom_site_fract_y\r\n_atom_site_fract_z\r\nFe1 0 0 0\r\nO1 0.5 x 0.5\r\n",
         14, "site \"O1\": coordinate \"x\" is not a number"},
        {"site as single items",
         "data_fe\n" + std::string(CELL_PAIRS) +
             "_atom_site_label Fe1\n_atom_site_fract_x 0\n_atom_site_fract_y 0\n_atom_site_fract_z 0\n"
             "_atom_site_occupancy 0.5\n",
         12, "site \"Fe1\" has occupancy \"0.5\"; a partly occupied site cannot be written as one ion"},
        // Atoms of two elements (or isotopes) on one point, from two sites.
        {"two elements on one point", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\nO1 O 0.05 0 0.99 1\n"), 16,
         "sites \"Fe1\" and \"O1\" are 0.15 Å apart"},
        {"across the cell's face", fe_file(CELL_PAIRS, "Fe1 Fe 0.99 0.5 0.5 1\nO1 O 0.02 0.5 0.5 1\n"), 16,
         "sites \"Fe1\" and \"O1\" are 0.09 Å apart"},
        {"H and D on one point", fe_file(CELL_PAIRS, "H1 H 0 0 0 1\nD1 D 0 0 0 1\n"), 16,
         "sites \"H1\" and \"D1\" are 0.00 Å apart"},
        // Symmetry.
        {"two-part operation", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_symmetry_equiv_pos_as_xyz 'x,y'\n"), 8,
         "the symmetry operation \"x,y\" cannot be used: expected exactly two commas in triplet"},
        // A decimal is taken as written: 0.3333 is not a third.
        {"decimal translation not a 24th",
         fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", operations("_symmetry_equiv_pos_as_xyz", {"x,y,z", "x+0.3333,y,z"})), 8,
         "the symmetry operation \"x+0.3333,y,z\" cannot be used: its number \"0.3333\" is not a multiple of 1/24, as "
         "every translation of a space group is"},
        // Not one three-dimensional structure, whatever else gives symmetry.
        {"wave vector", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_space_group_name_H-M_alt 'P 1'\n_cell_wave_vector_x 0.31\n"),
         9,
         "the tag \"_cell_wave_vector_x\" describes a modulated structure, which is not one three-dimensional periodic "
         "structure; only such a structure is read"},
        {"superspace operations",
         fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", operations("_space_group_symop_ssg_operation_algebraic", {"x1,x2,x3,x4"})),
         8,
         "the tag \"_space_group_symop_ssg_operation_algebraic\" describes a modulated structure, which is not one "
         "three-dimensional periodic structure; only such a structure is read"},
        // Symmetry given in a form not read is not "no symmetry".
        {"magnetic group name alone",
         fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_space_group_magn.name_BNS 'P 4/m m m'\n"), 8,
         "the symmetry is given only by \"_space_group_magn.name_BNS\", which is not read; list the operations "
         "(_space_group_symop_operation_xyz) or give the Hermann-Mauguin symbol"},
        {"big number", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_symmetry_equiv_pos_as_xyz 'x+100/2,y,z'\n"), 8,
         "the symmetry operation \"x+100/2,y,z\" cannot be used: a number in it is too large"},
        {"not an isometry", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_symmetry_equiv_pos_as_xyz '2*x,y,z'\n"), 8,
         "the symmetry operation \"2*x,y,z\" cannot be used: it is not a crystallographic operation"},
        {"too many operations", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", many_ops), 8,
         "the file gives 193 symmetry operations; a space group has at most 192"},
        // A fourfold axis without its square: a list that is not a group.
        {"not a group", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", operations("_symmetry_equiv_pos_as_xyz", {"x,y,z", "-y,x,z"})),
         8, "the symmetry operations do not form a group: \"-y,x,z\" after \"-y,x,z\" gives \"-x,-y,z\", which is not listed"},
        {"magnetic operation without time reversal",
         fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", operations("_space_group_symop_magn_operation.xyz", {"x,y,z,+1", "-x,-y,-z"})),
         8, "the symmetry operation \"-x,-y,-z\" cannot be used: a magnetic operation has four parts, the last for time "
            "reversal"},
        {"unknown H-M", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_symmetry_space_group_name_H-M 'P 7'\n"), 0,
         "the space group \"P 7\" is not known"},
        // Two origin choices and no word on which: two different crystals.
        {"origin choice missing", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_space_group_name_H-M_alt 'F d -3 m'\n"), 0,
         "the space group \"F d -3 m\" has two origin choices and the file does not say which; write \"F d -3 m:1\" or "
         "\"F d -3 m:2\", or list the operations"},
        {"bad Hall", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_space_group_name_Hall 'Q 1'\n"), 0,
         "the Hall symbol \"Q 1\" is not known"},
        // Found by fuzzing: gemmi's Hall parser reads outside an array on this one.
        {"malformed Hall", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_space_group_name_Hall '  P-6 23'\n"), 0,
         "the Hall symbol \"  P-6 23\" is not known"},
        {"number out of range", fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 1\n", "_space_group_IT_number 231\n"), 0,
         "the space group number \"231\" is not between 1 and 230"},
    };
    for (const Case& c : cases) {
        const auto result = read_cif_structure(c.text, "fe.cif");
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().what, c.what) << c.name;
        EXPECT_EQ(result.error().line, c.line) << c.name;
        EXPECT_EQ(result.error().file, "") << c.name;
    }
}

// An occupancy a little above 1, within its uncertainty or a refinement's
// rounding, is a full site.
TEST(CifReader, OccupancyWithinRoundingIsFull) {
    for (const std::string_view occupancy : {"1", "1.02(3)", "1.005", "1.0000"}) {
        const auto read = read_cif_structure(fe_file(CELL_PAIRS, "Fe1 Fe 0 0 0 " + std::string(occupancy) + "\n"), "fe.cif");
        EXPECT_TRUE(read) << occupancy << ": " << read.error().what;
    }
}

// Coordinates in the P 1 21/n 1 setting of group 14, with Cl1 where the
// standard setting P 1 21/c 1 puts an image of Na1. Named by its H-M symbol,
// the file is read; given by its number alone, the standard setting is used
// and the close-atom rule refuses the result.
TEST(CifReader, NumberOnlyInAnotherSettingIsRefusedByTheCloseAtomRule) {
    const std::string head =
        "data_p21n\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 100\n_cell_angle_gamma 90\n";
    const std::string sites =
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\nNa1 Na 0.1 0.2 0.3\nCl1 Cl 0.9 0.7 0.2\n";
    const auto named = read_cif_structure(head + "_symmetry_space_group_name_H-M 'P 1 21/n 1'\n" + sites, "a.cif");
    ASSERT_TRUE(named) << named.error().what;
    EXPECT_EQ(named->document.ionic_positions.positions.size(), 8u);
    EXPECT_TRUE(named->warnings.empty());

    const auto number_only = read_cif_structure(head + "_symmetry_Int_Tables_number 14\n" + sites, "a.cif");
    ASSERT_FALSE(number_only);
    EXPECT_EQ(number_only.error().what, "sites \"Na1\" and \"Cl1\" are 0.00 Å apart");
}

// Images of one site and of different sites of one element within 0.5 Å are
// one atom, the first in file order; 0.5 Å apart they are two.
TEST(CifReader, OneAtomPerPoint) {
    struct Case {
        std::string name;
        std::string rows;
        std::string extra;
        std::vector<Vec3> kept;
    };
    const std::string inversion = operations("_symmetry_equiv_pos_as_xyz", {"x,y,z", "-x,-y,-z"});
    const std::vector<Case> cases = {
        {"site on the inversion centre", "Fe1 Fe 0.5 0.5 0.5 1\n", inversion, {{0.5, 0.5, 0.5}}},
        // 0.06 Å from its own image: the site as written stays.
        {"site near the inversion centre", "Fe1 Fe 0.51 0 0 1\n", inversion, {{0.51, 0, 0}}},
        {"second site near the first", "Fe1 Fe 0.1 0.1 0.1 1\nFe2 Fe 0.12 0.1 0.1 1\n", "", {{0.1, 0.1, 0.1}}},
        {"second site at the first's image", "Fe1 Fe 0.1 0.2 0.3 1\nFe2 Fe 0.9 0.8 0.7 1\n", inversion,
         {{0.1, 0.2, 0.3}, {0.9, 0.8, 0.7}}},
        {"sites 0.51 Å apart", "Fe1 Fe 0 0 0 1\nFe2 Fe 0.17 0 0 1\n", "", {{0, 0, 0}, {0.17, 0, 0}}},
    };
    for (const Case& c : cases) {
        const auto result = read_cif_structure(fe_file(CELL_PAIRS, c.rows, c.extra), "fe.cif");
        ASSERT_TRUE(result) << c.name << ": " << result.error().what;
        std::vector<Vec3> kept;
        for (const IonicPosition& ion : result->document.ionic_positions.positions) {
            kept.push_back(ion.coordinates);
        }
        ASSERT_EQ(kept.size(), c.kept.size()) << c.name;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            for (std::size_t axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(kept[i][axis], c.kept[i][axis], 1e-12) << c.name << " atom " << i;
            }
        }
    }
}

}  // namespace
}  // namespace cell
