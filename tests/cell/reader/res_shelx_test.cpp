// The .res reader on SHELX refinement files: the SHELXL-layout files of
// tests/data/res/shelx/ against their atoms and warnings, a table of small
// files for each form of the symmetry and of a site's factor, and the
// refusals at their line and column, quoting the text at fault.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cell/reader/res_reader.hpp"
#include "cell/writer.hpp"
#include "reader_fixtures.hpp"
#include "support/number_text.hpp"

namespace cell {
namespace {

// Per ion: its element and fractional coordinates to six decimals, in order.
std::string atoms(const StructureRead& read) {
    std::string out;
    for (const IonicPosition& ion : read.document.ionic_positions.positions) {
        out += periodic_table::to_string(ion.element);
        for (const double x : ion.coordinates) out += ' ' + support::fixed(x, 6);
        out += '\n';
    }
    return out;
}

std::string atoms_or_error(const std::expected<StructureRead, support::Error>& read) {
    return read ? atoms(*read) : "error at " + read.error().place() + ": " + read.error().what;
}

TEST(ShelxRes, TestFilesGiveTheirAtoms) {
    // Quartz in P 1: every site as written, the refinement instructions, the
    // long SFAC form and continuation lines read past; the Q-peaks after END
    // are skipped with a warning.
    const auto quartz = read_res(testing::data_file("res/shelx", "SiO2_shelxl_p1.res"));
    ASSERT_TRUE(quartz) << quartz.error().place() << ": " << quartz.error().what;
    EXPECT_EQ(atoms(*quartz),
              "Si 0.469700 0.000000 0.000000\n"
              "Si 0.000000 0.469700 0.666670\n"
              "Si 0.530300 0.530300 0.333330\n"
              "O 0.413500 0.266900 0.119100\n"
              "O 0.733100 0.146600 0.785800\n"
              "O 0.853400 0.586500 0.452400\n"
              "O 0.266900 0.413500 0.880900\n"
              "O 0.146600 0.733100 0.214200\n"
              "O 0.586500 0.853400 0.547600\n");
    EXPECT_EQ(quartz->warnings, std::vector<std::string>{"skipped 2 residual-density peaks (\"Q1\" to \"Q2\"): not atoms"});
    EXPECT_TRUE(quartz->not_carried_over.empty());
    EXPECT_EQ(quartz->document.lattice,
              (LatticeParamBlock{LatticeABC{{4.9134, 4.9134, 5.4052}, {90, 90, 120}}, LengthUnit::Ang, 2}));
    EXPECT_EQ(quartz->document.ionic_positions.positions[3].line, 21U);

    // C2/m from LATT 7 and one SYMM: sites on special positions (factor
    // 0.25 on 2a and 2d, 0.5 on 4i) are full and give 2, 2 and 4 atoms.
    const auto c2m = read_res(testing::data_file("res/shelx", "NaClO_shelxl_C2m.res"));
    ASSERT_TRUE(c2m) << c2m.error().place() << ": " << c2m.error().what;
    EXPECT_EQ(atoms(*c2m),
              "Na 0.000000 0.000000 0.000000\n"
              "Na 0.500000 0.500000 0.000000\n"
              "Cl 0.000000 0.500000 0.500000\n"
              "Cl 0.500000 0.000000 0.500000\n"
              "O 0.200000 0.000000 0.300000\n"
              "O 0.700000 0.500000 0.300000\n"
              "O 0.800000 0.000000 0.700000\n"
              "O 0.300000 0.500000 0.700000\n");
    EXPECT_TRUE(c2m->warnings.empty());

    // Oxygen disordered over two places, each half occupied through free
    // variable 2 (21.0 and -21.0): refused at the first half's factor.
    const auto part = read_res(testing::data_file("res/shelx", "CuO_shelxl_part_peak.res"));
    ASSERT_FALSE(part);
    EXPECT_EQ(part.error().place(), "16:45");
    EXPECT_NE(part.error().what.find("\"O3A\" has occupancy 0.5000 (factor \"21.00000\")"), std::string::npos)
        << part.error().what;
}

// A small SHELX file: a head with the given LATT, SYMM and FVAR lines, then
// the atom lines.
std::string shelx(std::string_view latt_symm, std::string_view atom_lines, std::string_view fvar = "FVAR 1.0\n") {
    return "TITL t in P1\nCELL 0.71073 5 6 7 90 90 90\nZERR 4 0.001 0.001 0.001 0 0 0\n" + std::string(latt_symm) +
           "SFAC Na Cl\nUNIT 4 4\n" + std::string(fvar) + std::string(atom_lines) + "HKLF 4\nEND\n";
}

TEST(ShelxRes, SymmetryAndFactors) {
    struct Case {
        std::string name;
        std::string text;
        std::string atoms;
    };
    const std::vector<Case> cases = {
        // No LATT: SHELX takes LATT 1, the inversion with P.
        {"no LATT", shelx("", "Na1 1 0.1 0.2 0.3 11.0 0.02\n"),
         "Na 0.100000 0.200000 0.300000\nNa 0.900000 0.800000 0.700000\n"},
        // P 21/c with decimal translations, each taken as written.
        {"decimal translations", shelx("LATT 1\nSYMM -X, 0.5+Y, .500-Z\n", "Na1 1 0.1 0.2 0.3 11.0 0.02\n"),
         "Na 0.100000 0.200000 0.300000\nNa 0.900000 0.800000 0.700000\nNa 0.900000 0.700000 0.200000\n"
         "Na 0.100000 0.300000 0.800000\n"},
        // I centring without the inversion; SYMM in lower case, no blanks.
        {"I centring", shelx("LATT -2\nsymm -x,-y,z\n", "Na1 1 0 0 0 10.5\nCl1 2 0.1 0.2 0.3 11.0\n"),
         "Na 0.000000 0.000000 0.000000\nNa 0.500000 0.500000 0.500000\n"
         "Cl 0.100000 0.200000 0.300000\nCl 0.600000 0.700000 0.800000\n"
         "Cl 0.900000 0.800000 0.300000\nCl 0.400000 0.300000 0.800000\n"},
        // R centring (obverse); F centring.
        {"R centring", shelx("LATT -3\n", "Na1 1 0 0 0 11.0\n"),
         "Na 0.000000 0.000000 0.000000\nNa 0.666667 0.333333 0.333333\nNa 0.333333 0.666667 0.666667\n"},
        {"F centring", shelx("LATT -4\n", "Na1 1 0 0 0 11.0\n"),
         "Na 0.000000 0.000000 0.000000\nNa 0.000000 0.500000 0.500000\nNa 0.500000 0.000000 0.500000\n"
         "Na 0.500000 0.500000 0.000000\n"},
        // Fixed coordinates (10.5 is 0.5), a free variable's factor, a
        // refined factor of 1, an atom line over two lines, and no factor at
        // all (11.0).
        {"factors and coordinates",
         shelx("LATT -1\n", "Na1 1 10.5 0.5 0 31.0 =\n   0.02\nCl1 2 0.0 0.0 0.5 1.0\nCl2 2 0.5 0.0 0.0\n",
               "FVAR 1.2 0.7 =\n 1.0\n"),
         "Na 0.500000 0.500000 0.000000\nCl 0.000000 0.000000 0.500000\nCl 0.500000 0.000000 0.000000\n"},
        // Q-peaks among the atoms are skipped; PART with no factor of its own
        // changes nothing; AFIX and other instructions are read past.
        {"peaks, PART and instructions",
         shelx("LATT -1\n", "Q1 1 0.3 0.3 0.3 11.0 0.05 1.2\nPART 1\nAFIX 43\nNa1 1 0 0 0 11.0\nAFIX 0\nPART 0\n"
                            "L.S. 4\nWGHT 0.1\nCONN 0 Na1\n"),
         "Na 0.000000 0.000000 0.000000\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(atoms_or_error(read_res(c.text)), c.atoms) << c.name;

    const auto peaks = read_res(shelx("LATT -1\n", "Q1 1 0.3 0.3 0.3 11.0 0.05\nNa1 1 0 0 0 11.0\n"));
    ASSERT_TRUE(peaks);
    EXPECT_EQ(peaks->warnings, std::vector<std::string>{"skipped 1 residual-density peak \"Q1\": not atoms"});
}

TEST(ShelxRes, Refusals) {
    const std::string na = "Na1 1 0.1 0.2 0.3 11.0 0.02\n";
    // The head's lines: TITL 1, CELL 2, ZERR 3, then LATT/SYMM from line 4.
    const std::vector<testing::TextRefusal> cases = {
        {"translation not a 24th", shelx("LATT -1\nSYMM -X, 0.3333+Y, -Z\n", na), 5, 6, "\"0.3333\""},
        {"operations not a group", shelx("LATT -1\nSYMM -Y, X, Z\n", na), 5, 6, "\"-y,x,z\""},
        {"not an operation", shelx("LATT -1\nSYMM X, Y\n", na), 5, 6, "\"X, Y\""},
        {"LATT out of range", shelx("LATT 8\n", na), 4, 6, "\"8\""},
        {"free variable not given", shelx("LATT -1\n", "Na1 1 0.1 0.2 0.3 41.0\n"), 8, 19, "\"41.0\""},
        {"half occupied", shelx("LATT -1\n", "Na1 1 0.1 0.2 0.3 10.5\n"), 8, 19, "\"10.5\""},
        // A full factor on a special position is more than one atom.
        {"over-full special position", shelx("LATT 1\n", "Na1 1 0 0 0 11.0\n"), 8, 13, "\"11.0\""},
        {"factor on a continuation line", shelx("LATT -1\n", "Na1 1 0.1 0.2 0.3 =\n 10.5\n"), 9, 2, "\"10.5\""},
        {"SFAC number out of range", shelx("LATT -1\n", "Na1 3 0 0 0 11.0\n"), 8, 5, "\"3\""},
        {"label without a number", shelx("LATT -1\n", "Na1 0 0 0\n"), 8, 1, "\"Na1\""},
        {"coordinate not a number", shelx("LATT -1\n", "Na1 1 0 x 0 11.0\n"), 8, 9, "\"x\""},
        {"SYMM after the atoms", shelx("LATT -1\n", na + "SYMM -X, -Y, Z\n"), 9, 1, "\"SYMM\""},
        {"a second structure after END", shelx("LATT -1\n", na) + "Q1 1 0 0 0 11 0\nTITL u\n", 12, 1, "TITL"},
    };
    testing::check_refusals(cases, [](std::string_view text) { return read_res(text); });
}

}  // namespace
}  // namespace cell
