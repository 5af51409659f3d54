// The CIF reader: whole files of tests/data/cif/ against their whole written
// cells and warnings, then tables of tiny CIF texts against elements, sites
// and whole errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cell/reader/cif_reader.hpp"
#include "cell/writer.hpp"
#include "reader_fixtures.hpp"

namespace cell {
namespace {

using E = ElementSymbol;
using Warnings = std::vector<std::string>;

std::string written(std::string_view text) { return testing::written_or_error(read_cif_structure(text, "test.cif")); }

Warnings warnings_of(std::string_view text) {
    const auto result = read_cif_structure(text, "test.cif");
    return result ? result->warnings : Warnings{"error: " + result.error().what};
}

std::string lattice(std::string_view lengths, std::string_view angles) {
    return "%BLOCK LATTICE_ABC\n" + std::string(lengths) + "\n" + std::string(angles) + "\n%ENDBLOCK LATTICE_ABC\n\n";
}

std::string positions(std::string_view lines) {
    return "%BLOCK POSITIONS_FRAC\n" + std::string(lines) + "%ENDBLOCK POSITIONS_FRAC\n\n";
}

const std::string RIGHT_ANGLES = "   90.000000000000000000    90.000000000000000000    90.000000000000000000";

// The lattice and positions every rock-salt CIF of the test data is written with.
const std::string NACL_CELL = [] {
    std::ifstream in(std::filesystem::path(CASTEP_PREP_SOURCE_DIR) / "tests" / "data" / "expected" /
                     "rock_salt_from_cif.cell");
    return std::string(std::istreambuf_iterator<char>(in), {});
}();

const std::string CSCL_CELL =
    lattice("    4.123000000000000220     4.123000000000000220     4.123000000000000220", RIGHT_ANGLES) +
    positions(" Cs  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
              " Cl  0.5000000000000000  0.5000000000000000  0.5000000000000000\n");

TEST(CifReader, TestFilesGiveTheirWholeCellsAndWarnings) {
    struct Case {
        std::string_view file;
        std::string cell;
        Warnings warnings;
    };
    const std::vector<Case> cases = {
        // Two sites in Fm-3m: eight atoms, each special position counted once.
        {"NaCl.cif", NACL_CELL, {}},
        // Operations listed in the file; an uncertainty in brackets is dropped.
        {"TiO2_rutile.cif",
         lattice("    4.593700000000000117     4.593700000000000117     2.958699999999999886", RIGHT_ANGLES) +
             positions(" Ti  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
                       " Ti  0.5000000000000000  0.5000000000000000  0.5000000000000000\n"
                       "  O  0.3047800000000000  0.3047800000000000  0.0000000000000000\n"
                       "  O  0.6952199999999999  0.6952199999999999  0.0000000000000000\n"
                       "  O  0.1952200000000000  0.8047800000000001  0.5000000000000000\n"
                       "  O  0.8047800000000001  0.1952200000000000  0.5000000000000000\n"),
         {}},
        // P1, elements from the labels, coordinates wrapped into the cell.
        {"CsCl_P1.cif", CSCL_CELL, {}},
        // Hexagonal cell.
        {"ZnO_wurtzite.cif",
         lattice("    3.249499999999999833     3.249499999999999833     5.206900000000000084",
                 "   90.000000000000000000    90.000000000000000000   120.000000000000000000") +
             positions(" Zn  0.3333333000000000  0.6666666999999999  0.0000000000000000\n"
                       " Zn  0.6666666000000001  0.3333333000000000  0.5000000000000000\n"
                       "  O  0.3333333000000000  0.6666666999999999  0.3821000000000000\n"
                       "  O  0.6666666000000001  0.3333333000000000  0.8821000000000000\n"),
         {}},
        // Charged type symbols; the group from a Hall symbol.
        {"SrTiO3_charged.cif",
         lattice("    3.904999999999999805     3.904999999999999805     3.904999999999999805", RIGHT_ANGLES) +
             positions(" Sr  0.5000000000000000  0.5000000000000000  0.5000000000000000\n"
                       " Ti  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
                       "  O  0.5000000000000000  0.0000000000000000  0.0000000000000000\n"
                       "  O  0.0000000000000000  0.5000000000000000  0.0000000000000000\n"
                       "  O  0.0000000000000000  0.0000000000000000  0.5000000000000000\n"),
         {}},
        // C1B and C2B are the inversion images of C1 and C2: one atom each.
        {"inversion_images.cif",
         lattice("    5.000000000000000000     6.000000000000000000     7.000000000000000000",
                 "   80.000000000000000000    85.000000000000000000    95.000000000000000000") +
             positions("  C  0.1000000000000000  0.2000000000000000  0.3000000000000000\n"
                       "  C  0.9000000000000000  0.8000000000000000  0.7000000000000000\n"
                       "  C  0.2500000000000000  0.1000000000000000  0.4000000000000000\n"
                       "  C  0.7500000000000000  0.9000000000000000  0.6000000000000000\n"
                       "  O  0.4000000000000000  0.3500000000000000  0.1500000000000000\n"
                       "  O  0.6000000000000000  0.6500000000000000  0.8500000000000000\n"),
         {}},
        {"number_only_P21c.cif",
         lattice("    5.000000000000000000     6.000000000000000000     7.000000000000000000",
                 "   90.000000000000000000   100.000000000000000000    90.000000000000000000") +
             positions(" Na  0.1000000000000000  0.2000000000000000  0.3000000000000000\n"
                       " Na  0.9000000000000000  0.7000000000000000  0.2000000000000000\n"
                       " Na  0.9000000000000000  0.8000000000000000  0.7000000000000000\n"
                       " Na  0.1000000000000000  0.3000000000000000  0.8000000000000000\n"
                       " Cl  0.3500000000000000  0.6000000000000000  0.1500000000000000\n"
                       " Cl  0.6500000000000000 0.10000000000000009  0.3500000000000000\n"
                       " Cl  0.6500000000000000  0.4000000000000000  0.8500000000000000\n"
                       " Cl  0.3500000000000000  0.9000000000000000  0.6500000000000000\n"),
         {"space group given only by number 14; its standard setting P 1 21/c 1 was used"}},
        {"Ni_HM_ref.cif",
         lattice("    3.524000000000000021     3.524000000000000021     3.524000000000000021", RIGHT_ANGLES) +
             positions(
                 " Ni  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  2.0000000000\n"
                 " Ni  0.0000000000000000  0.5000000000000000  0.5000000000000000 SPIN=  2.0000000000\n"
                 " Ni  0.5000000000000000  0.0000000000000000  0.5000000000000000 SPIN=  2.0000000000\n"
                 " Ni  0.5000000000000000  0.5000000000000000  0.0000000000000000 SPIN=  2.0000000000\n"),
         {}},
        // C 2 2 2 from the magnetic operations and centrings: Fe on a point
        // of symmetry 222 gives two atoms, O on a general point eight.
        {"magnetic.cif",
         lattice("    5.000000000000000000     5.000000000000000000     8.000000000000000000", RIGHT_ANGLES) +
             positions(
                 " Fe  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000\n"
                 " Fe  0.5000000000000000  0.5000000000000000  0.0000000000000000 SPIN=  4.0000000000\n"
                 "  O  0.2000000000000000  0.3000000000000000  0.1000000000000000\n"
                 "  O  0.8000000000000000  0.7000000000000000  0.1000000000000000\n"
                 "  O  0.8000000000000000  0.3000000000000000  0.9000000000000000\n"
                 "  O  0.2000000000000000  0.7000000000000000  0.9000000000000000\n"
                 "  O  0.7000000000000000  0.8000000000000000  0.1000000000000000\n"
                 "  O  0.3000000000000000  0.2000000000000000  0.1000000000000000\n"
                 "  O  0.3000000000000000  0.8000000000000000  0.9000000000000000\n"
                 "  O  0.7000000000000000  0.2000000000000000  0.9000000000000000\n"),
         {"magnetic moments (_atom_site_moment) are not carried over; the spins written are the element table's"}},
        {"density_peaks.cif",
         NACL_CELL,
         {"skipped site \"max\": not an atom", "skipped site \"min\": not an atom", "skipped site \"Q1\": not an atom"}},
        {"no_labels.cif", NACL_CELL, {}},
        {"duplicated_formula.cif", CSCL_CELL, {}},
        // D and T are the species H:D and H:T, with their masses.
        {"deuterium.cif",
         lattice("    5.000000000000000000     5.000000000000000000     5.000000000000000000", RIGHT_ANGLES) +
             positions("  O  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
                       "H:D  0.1900000000000000  0.0000000000000000  0.0000000000000000\n"
                       "H:D  0.9524000000000000  0.1840000000000000  0.0000000000000000\n"
                       "  H  0.5000000000000000  0.5000000000000000  0.5000000000000000\n"
                       "H:T  0.6480000000000000  0.5000000000000000  0.5000000000000000\n") +
             "%BLOCK SPECIES_MASS\nH:D          2.0141017780\nH:T          3.0160492800\n%ENDBLOCK SPECIES_MASS\n\n",
         {}},
    };
    for (const Case& c : cases) {
        const std::string text = testing::data_file("cif", c.file);
        EXPECT_EQ(written(text), c.cell) << c.file;
        EXPECT_EQ(warnings_of(text), c.warnings) << c.file;
    }
}

// The document is the one a .cell file with the same structure gives: Å,
// fractional positions, spins asked for, no line (a CIF ion may stand for
// many rows), an empty entry list; nothing left out.
TEST(CifReader, WholeRead) {
    const auto result = read_cif_structure(testing::data_file("cif", "CsCl_P1.cif"), "CsCl_P1.cif");
    ASSERT_TRUE(result) << result.error().what;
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
    const CellDocument expected(LatticeParamBlock{LatticeABC{{4.123, 4.123, 4.123}, {90, 90, 90}}, LengthUnit::Ang, 3},
                                ions, std::vector<CellEntries>{});
    EXPECT_EQ(result->document, expected);
    EXPECT_TRUE(result->not_carried_over.empty());
    EXPECT_TRUE(result->warnings.empty());
}

// The same rock salt whatever names its space group, each source alone and
// in order of precedence when several are given.
TEST(CifReader, SpaceGroupSources) {
    const std::string nacl = testing::data_file("cif", "NaCl.cif");
    const std::string symbol = "_symmetry_space_group_name_H-M 'F m -3 m'\n_symmetry_Int_Tables_number 225\n";
    ASSERT_NE(nacl.find(symbol), std::string::npos);
    const std::string number_warning = "space group given only by number 225; its standard setting F m -3 m was used";
    const std::string f_centring = "x,y,z\nx,y+1/2,z+1/2\nx+1/2,y,z+1/2\nx+1/2,y+1/2,z\n";
    struct Case {
        std::string source;
        Warnings warnings;
    };
    const std::vector<Case> cases = {
        {"_symmetry_Int_Tables_number 225\n", {number_warning}},
        {"_space_group_IT_number 225\n", {number_warning}},
        {"_space_group_name_Hall '-F 4 2 3'\n", {}},
        {"_symmetry_space_group_name_Hall '-F 4 2 3'\n", {}},
        {"_space_group_name_H-M_alt 'F m -3 m'\n", {}},
        {"_symmetry_space_group_name_H-M 'Fm-3m'\n", {}},
        {"_space_group_name_H-M_ref 'F m -3 m'\n", {}},
        // The F centring alone leaves the rock salt's positions as they are.
        {"loop_\n_symmetry_equiv_pos_as_xyz\n" + f_centring, {}},
        {"loop_\n_space_group_symop_operation_xyz\n" + f_centring, {}},
        {"loop_\n_space_group_symop.operation_xyz\n" + f_centring, {}},
        // Decimal translations, as older database exports write them.
        {"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\nx,0.500+y,z+.5\nx+0.5,y,0.50+z\n'x+0.5000, y+0.5, z'\n", {}},
        // The dotted names of the symbol and number.
        {"_space_group.name_H-M_alt 'F m -3 m'\n", {}},
        {"_space_group.IT_number 225\n", {number_warning}},
        // A modulation dimension of 0 is no modulation.
        {"_cell_modulation_dimension 0\n_space_group_name_H-M_alt 'F m -3 m'\n", {}},
        // Magnetic operations alone, or with centrings; time reversal (the
        // fourth part) moves no atom.
        {"loop_\n_space_group_symop_magn_operation.xyz\nx,y,z,+1\nx,y+1/2,z+1/2,-1\nx+1/2,y,z+1/2,+1\n"
         "x+1/2,y+1/2,z,-1\n",
         {}},
        {"loop_\n_space_group_symop.magn_operation_xyz\nx,y,z,+1\nx,y+1/2,z+1/2,-1\nx+1/2,y,z+1/2,+1\n"
         "x+1/2,y+1/2,z,-1\n",
         {}},
        {"loop_\n_space_group_symop_magn_operation.xyz\nx,y,z,+1\nloop_\n_space_group_symop_magn_centering.xyz\n"
         "x,y,z,+1\nx,y+1/2,z+1/2,-1\nx+1/2,y,z+1/2,+1\nx+1/2,y+1/2,z,-1\n",
         {}},
        // Operations win over any symbol, a Hall symbol over an H-M symbol,
        // an H-M symbol over the magnetic operations and the number.
        {"_space_group_name_H-M_alt 'P 1'\nloop_\n_symmetry_equiv_pos_as_xyz\n" + f_centring, {}},
        {"_space_group_name_H-M_alt 'P 1'\n_space_group_name_Hall '-F 4 2 3'\n", {}},
        {"_space_group_IT_number 1\nloop_\n_space_group_symop_magn_operation.xyz\nx,y,z,+1\n"
         "_space_group_name_H-M_alt 'F m -3 m'\n",
         {}},
        // Hall symbols are compared without regard to blanks and letter case.
        {"_space_group_name_Hall ' -f_4  2 3 '\n", {}},
    };
    for (const Case& c : cases) {
        std::string text = nacl;
        text.replace(text.find(symbol), symbol.size(), c.source);
        EXPECT_EQ(written(text), NACL_CELL) << c.source;
        EXPECT_EQ(warnings_of(text), c.warnings) << c.source;
    }
    std::string none = nacl;
    none.replace(none.find(symbol), symbol.size(), "");
    EXPECT_EQ(warnings_of(none), Warnings{"no symmetry given; read as P 1"});
    EXPECT_EQ(read_cif_structure(none, "x.cif")->document.ionic_positions.positions.size(), 2u);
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
        std::string_view species_label;
    };
    const Case cases[] = {
        {"X1", "Fe", E::Fe, ""},   {"X1", "Fe3+", E::Fe, ""}, {"X1", "O2-", E::O, ""},  {"X1", "Fe1", E::Fe, ""},
        {"X1", "FE", E::Fe, ""},   {"X1", "cl", E::Cl, ""},   {"X1", "Oh", E::O, ""},   {"X1", "Hw", E::H, ""},
        {"X1", "Lr", E::Lr, ""},   {"Ca1", "", E::Ca, ""},    {"Cl2a", "", E::Cl, ""},  {"CL1", "", E::Cl, ""},
        {"S1", "?", E::S, ""},     {"N1", ".", E::N, ""},     {"X1", "'Na+'", E::Na, ""},
        // Hydrogen isotopes, from the type symbol or the label; Db, Ds, Dy,
        // Ta, Tb, ... stay themselves.
        {"X1", "D", E::H, "D"},    {"X1", "D1+", E::H, "D"},  {"X1", "T", E::H, "T"},   {"D7", "", E::H, "D"},
        {"T2", "?", E::H, "T"},    {"X1", "Dy", E::Dy, ""},   {"X1", "Ta", E::Ta, ""},
    };
    for (const Case& c : cases) {
        const auto result = read_cif_structure(one_site(c.label, c.type_symbol), "one.cif");
        ASSERT_TRUE(result) << c.type_symbol << ": " << result.error().what;
        ASSERT_EQ(result->document.ionic_positions.positions.size(), 1u);
        const IonicPosition& ion = result->document.ionic_positions.positions[0];
        EXPECT_EQ(ion.element, c.element) << c.label << ' ' << c.type_symbol;
        EXPECT_EQ(ion.label, c.species_label) << c.label << ' ' << c.type_symbol;
        EXPECT_EQ(ion.coordinates, (Vec3{0.25, 0.5, 0.75}));
    }
}

// A row of unknown type whose label starts with no element symbol is a
// residual-density peak; with an element-like label it is an atom; without a
// type symbol column the label must name an element.
TEST(CifReader, DensityPeaksAreSkippedAtomsAreNot) {
    struct Case {
        std::string_view label;
        std::string_view type_symbol;
        std::size_t atoms;
        Warnings warnings;
    };
    const auto skipped = [](std::string_view label) {
        return Warnings{"no symmetry given; read as P 1", "skipped site \"" + std::string(label) + "\": not an atom"};
    };
    const Case cases[] = {
        {"max", "?", 0, skipped("max")},   {"min", ".", 0, skipped("min")}, {"Q12", "?", 0, skipped("Q12")},
        {"peak1", "?", 0, skipped("peak1")}, {"Xx1", "?", 0, skipped("Xx1")},
        {"C3", "?", 1, {"no symmetry given; read as P 1"}},
    };
    for (const Case& c : cases) {
        const auto result = read_cif_structure(one_site(c.label, c.type_symbol), "one.cif");
        ASSERT_TRUE(result) << c.label << ": " << result.error().what;
        EXPECT_EQ(result->document.ionic_positions.positions.size(), c.atoms) << c.label;
        EXPECT_EQ(result->warnings, c.warnings) << c.label;
    }
    const auto without_type = read_cif_structure(one_site("max", ""), "one.cif");
    ASSERT_FALSE(without_type);
    EXPECT_EQ(without_type.error().what, "site \"max\": element \"max\" is not in the element table");
}

}  // namespace
}  // namespace cell
