// The POSCAR reader: the files of tests/data/poscar/ against their whole
// written cells, spellings that must read alike, the scale in its two
// meanings, and every refusal at its line, quoting the text at fault.

#include "cell/reader/poscar_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cell/writer.hpp"
#include "reader_fixtures.hpp"
#include "support/number_text.hpp"

namespace cell {
namespace {

// The written cell and what is not carried over, or the error's line and
// text, so a failing case shows all of it.
std::string written(std::string_view text) {
    const auto result = read_poscar(text);
    std::string out = testing::written_or_error(result);
    // On error, the text from written_or_error is all there is; on success, the not-carried-over
    // names are appended one per line in their order.
    if (!result) return out;
    for (const std::string& name : result->not_carried_over) out += "not carried over: " + name + "\n";
    return out;
}

// Lists each ion's source line, separated by spaces: a file with eight header lines and two ions
// gives "9 10".
std::string ion_lines(const StructureRead& read) {
    std::string out;
    for (const IonicPosition& ion : read.document.ionic_positions.positions) {
        if (!out.empty()) out += ' ';
        support::append_unsigned(out, ion.line);
    }
    return out;
}

// One zero column as the writer prints it, with a five-space gap before the number. Rows start
// with four spaces, so ZERO.substr(1) is used for a zero in a row's first column.
const std::string ZERO = "     0.000000000000000000";

TEST(PoscarReader, TestFilesGiveTheirWholeCells) {
    struct Case {
        std::string_view file;
        std::string cell;
        std::string lines;
    };
    const std::vector<Case> cases = {
        {"TiO2_direct.vasp",
         "%BLOCK LATTICE_CART\n"
         "    4.593700000000000117" +
             ZERO + ZERO + "\n" + ZERO.substr(1) + "     4.593700000000000117" + ZERO + "\n" + ZERO.substr(1) + ZERO +
             "     2.958699999999999886\n"
             "%ENDBLOCK LATTICE_CART\n\n"
             "%BLOCK POSITIONS_FRAC\n"
             " Ti  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
             " Ti  0.5000000000000000  0.5000000000000000  0.5000000000000000\n"
             "  O  0.3047800000000000  0.3047800000000000  0.0000000000000000\n"
             "  O  0.6952199999999999  0.6952199999999999  0.0000000000000000\n"
             "  O  0.1952200000000000  0.8047800000000001  0.5000000000000000\n"
             "  O  0.8047800000000001  0.1952200000000000  0.5000000000000000\n"
             "%ENDBLOCK POSITIONS_FRAC\n\n",
         "9 10 11 12 13 14"},
        // Lattice and Cartesian positions times the scale 5.64, in Å.
        {"NaCl_cartesian_scaled.poscar",
         testing::data_file("expected", "rock_salt_from_cartesian_poscar.cell") + "\n",
         "9 10"},
        // The scale -128 is the volume: rows of volume 16 grow by 2.
        {"CsCl_negative_scale.vasp",
         "%BLOCK LATTICE_CART\n"
         "    4.000000000000000000" +
             ZERO + ZERO + "\n" + ZERO.substr(1) + "     4.000000000000000000" + ZERO + "\n" + ZERO.substr(1) + ZERO +
             "     8.000000000000000000\n"
             "%ENDBLOCK LATTICE_CART\n\n"
             "%BLOCK POSITIONS_FRAC\n"
             " Cs  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
             " Cl  0.5000000000000000  0.5000000000000000  0.5000000000000000\n"
             "%ENDBLOCK POSITIONS_FRAC\n\n",
         "9 10"},
        // A CONTCAR: selective dynamics, the element after the flags,
        // velocities after a blank line. Fe gets its table spin.
        {"FeO_selective_contcar.vasp",
         "%BLOCK LATTICE_CART\n"
         "    4.299999999999999822" +
             ZERO + ZERO + "\n" + ZERO.substr(1) + "     4.299999999999999822" + ZERO + "\n" + ZERO.substr(1) + ZERO +
             "     4.299999999999999822\n"
             "%ENDBLOCK LATTICE_CART\n\n"
             "%BLOCK POSITIONS_FRAC\n"
             " Fe  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000\n"
             " Fe  0.5000000000000000  0.5000000000000000  0.0000000000000000 SPIN=  4.0000000000\n"
             "  O  0.5000000000000000  0.0000000000000000  0.0000000000000000\n"
             "  O  0.0000000000000000  0.5000000000000000  0.0000000000000000\n"
             "%ENDBLOCK POSITIONS_FRAC\n\n"
             "not carried over: Selective dynamics\n"
             "not carried over: the lines after the positions (velocities, predictor-corrector data)\n",
         "10 11 12 13"},
    };
    for (const Case& c : cases) {
        const std::string text = testing::data_file("poscar", c.file);
        EXPECT_EQ(written(text), c.cell) << c.file;
        const auto result = read_poscar(text);
        ASSERT_TRUE(result) << c.file;
        EXPECT_EQ(ion_lines(*result), c.lines) << c.file;
        // not_carried_over is already part of the expected text; warnings must stay empty for all
        // four files.
        EXPECT_TRUE(result->warnings.empty()) << c.file;
    }
}

TEST(PoscarReader, VaspFourFileIsRefusedForItsMissingSpeciesLine) {
    const auto result = read_poscar(testing::data_file("poscar", "refused/NaCl_vasp4.vasp"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().line, 6U);
    EXPECT_NE(result.error().what.find("species line is missing"), std::string::npos) << result.error().what;
    EXPECT_NE(result.error().what.find("\"1 1\""), std::string::npos) << result.error().what;
}

// Cartesian positions are absolute positions in Å; the ion's own spin is
// left to the table; the entry list is empty.
TEST(PoscarReader, WholeDocument) {
    // Scale 2 doubles both the unit lattice and the Cartesian position, so 0.25 becomes 0.5 Å; the
    // ion keeps its text line, 9.
    const auto result = read_poscar("c\n2\n1 0 0\n0 1 0\n0 0 1\nMn\n1\nC\n0.25 0 0\n");
    ASSERT_TRUE(result) << result.error().what;
    IonicPosition mn;
    mn.element = ElementSymbol::Mn;
    mn.coordinates = {0.5, 0, 0};
    mn.line = 9;
    IonicPositionBlock ions;
    ions.positions = {mn};
    ions.keyword = PositionsKeywords::POSITIONS_ABS;
    ions.write_spins = true;
    ions.unit = LengthUnit::Ang;
    const CellDocument expected(LatticeParamBlock{LatticeCart{{{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}}}, LengthUnit::Ang, 3},
                                ions, std::vector<CellEntries>{});
    EXPECT_EQ(result->document, expected);
    EXPECT_TRUE(result->not_carried_over.empty());
}

// Texts that differ from BASE only in ways the format allows give its cell.
TEST(PoscarReader, SpellingsThatReadAlike) {
    // Scale 2 applies to a lattice of volume 3. The volume cases use -24: 24 / 3 = 8, whose cube
    // root gives the same factor 2 on each row.
    const std::string base = "NaCl\n2.0\n1 0 0\n0 1 0\n0 0 3\nNa Cl\n1 2\nDirect\n0 0 0\n0.5 0.5 0.5\n0.25 0.25 0.25\n";
    const std::string expected = written(base);
    // Guards against a base that does not read; otherwise every case would pass by matching the
    // same error.
    ASSERT_EQ(expected.find("error"), std::string::npos) << expected;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CRLF, an empty comment, no final line feed",
         "\r\n2.0\r\n1 0 0\r\n0 1 0\r\n0 0 3\r\nNa Cl\r\n1 2\r\nDirect\r\n0 0 0\r\n0.5 0.5 0.5\r\n0.25 0.25 0.25"},
        {"tabs, leading and trailing blanks",
         "NaCl\n\t2.0 \n 1\t0\t0\n0 1 0\t\n0 0 3\n\tNa\tCl \n 1\t2\n  direct\n0 0 0\n\t0.5 0.5 0.5 \n0.25 0.25 0.25\n"},
        {"the mode by its first letter",
         "NaCl\n2.0\n1 0 0\n0 1 0\n0 0 3\nNa Cl\n1 2\nd\n0 0 0\n0.5 0.5 0.5\n0.25 0.25 0.25\n"},
        {"numbers in the .cell grammar",
         "NaCl\n2d0\n1.0 0 +0\n0 1e0 0\n0 0 3.\nNa Cl\n1 2\nDirect\n0.0 0 0\n1/2 0.5 0.5\n0.25 1/4 0.25\n"},
        {"comments and the element after the coordinates",
         "NaCl\n2.0\n1 0 0\n0 1 0\n0 0 3\nNa Cl\n1 2\nDirect\n0 0 0 Na\n0.5 0.5 0.5 ! first Cl\n"
         "0.25 0.25 0.25 Cl # second\n"},
        {"Cartesian positions, scaled",
         "NaCl\n2.0\n1 0 0\n0 1 0\n0 0 3\nNa Cl\n1 2\nCartesian\n0 0 0\n0.5 0.5 1.5\n0.25 0.25 0.75\n"},
        {"the volume as a negative scale",
         "NaCl\n-24\n1 0 0\n0 1 0\n0 0 3\nNa Cl\n1 2\nDirect\n0 0 0\n0.5 0.5 0.5\n0.25 0.25 0.25\n"},
        {"the volume, with Cartesian positions",
         "NaCl\n-24\n1 0 0\n0 1 0\n0 0 3\nNa Cl\n1 2\nK\n0 0 0\n0.5 0.5 1.5\n0.25 0.25 0.75\n"},
        {"blank lines after the positions", base + "\n\n"},
    };
    for (const auto& [name, text] : cases) {
        std::string want = expected;
        // Cartesian texts give absolute positions, so they are compared with a text already in Å.
        // There the lattice is 2, 2, 6 and the positions are doubled, so 0.5 0.5 1.5 becomes 1 1
        // 3. "K" marks Cartesian just as "C" does.
        if (text.find("\nCartesian") != std::string::npos || text.find("\nK\n") != std::string::npos) {
            // The same structure as absolute positions in Å.
            want = written("NaCl\n1\n2 0 0\n0 2 0\n0 0 6\nNa Cl\n1 2\nC\n0 0 0\n1 1 3\n0.5 0.5 1.5\n");
            ASSERT_NE(want.find("POSITIONS_ABS"), std::string::npos) << want;
        }
        EXPECT_EQ(written(text), want) << name;
    }
}

// Selective dynamics and what follows the positions are read past and named.
TEST(PoscarReader, WhatIsNotCarriedOver) {
    const std::string head = "x\n1\n3 0 0\n0 3 0\n0 0 3\nSi\n1\n";
    const std::string lattice = "%BLOCK LATTICE_CART\n    3.000000000000000000" + ZERO + ZERO + "\n" + ZERO.substr(1) +
                                "     3.000000000000000000" + ZERO + "\n" + ZERO.substr(1) + ZERO +
                                "     3.000000000000000000\n%ENDBLOCK LATTICE_CART\n\n";
    const std::string si =
        "%BLOCK POSITIONS_FRAC\n Si  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
        "%ENDBLOCK POSITIONS_FRAC\n\n";
    const std::string selective = "not carried over: Selective dynamics\n";
    const std::string after =
        "not carried over: the lines after the positions (velocities, predictor-corrector data)\n";
    // The selective-dynamics line may be cut to its first letter, and flags may be T, F or Fortran
    // logicals in any case. A blank line or a second mode line after the positions counts as
    // trailing data.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {head + "Selective dynamics\nDirect\n0 0 0 T F .true.\n", lattice + si + selective},
        {head + "s\nDirect\n0 0 0 f t .F.\n", lattice + si + selective},
        {head + "Direct\n0 0 0\n\n0.1 0.2 0.3\n", lattice + si + after},
        {head + "Direct\n0 0 0\nCartesian\n0.1 0.2 0.3\n", lattice + si + after},
        {head + "Selective dynamics\nDirect\n0 0 0 T T T\n\n 0.1 0.2 0.3\n", lattice + si + selective + after},
        // Words past the coordinates (and flags): one warning per file.
        {"x\n1\n3 0 0\n0 3 0\n0 0 3\nSi\n2\nDirect\n0 0 0 Si4+\n0.5 0.5 0.5 0.25 site2\n",
         lattice +
             "%BLOCK POSITIONS_FRAC\n Si  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
             " Si  0.5000000000000000  0.5000000000000000  0.5000000000000000\n%ENDBLOCK POSITIONS_FRAC\n\n"
             "not carried over: per-atom labels\n"},
        {head + "Selective dynamics\nDirect\n0 0 0 T T T Si1\n", lattice + si + selective +
             "not carried over: per-atom labels\n"},
        // The element alone, or a comment, is no label.
        {head + "Direct\n0 0 0 Si # first\n", lattice + si},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(written(text), want) << text;
}

// Each refusal gives a name, the text, the line and column of the fault, and a piece the message
// must contain. Columns are 1-based ("Na 2" puts "2" at 4) and are 0 where the text ends early or
// several lines are at fault, as for a singular lattice. A count mismatch is reported at the
// counts line, quoting it; a blank line ends the positions early and fails the same way. An extra
// position is instead reported at its own line, 11.
TEST(PoscarReader, RefusalsNameTheLineAndQuoteTheText) {
    const std::string lattice = "x\n1.0\n4 0 0\n0 4 0\n0 0 4\n";  // lines 1 to 5
    const std::string head = lattice + "Na Cl\n1 1\n";            // to line 7
    const std::vector<testing::TextRefusal> cases = {
        {"empty text", "", 1, 0, "comment line"},
        {"ends before the scale", "x\n", 2, 0, "scale"},
        {"ends in the lattice", "x\n1\n4 0 0\n0 4 0\n", 5, 0, "lattice row"},
        {"ends before the species", lattice, 6, 0, "species line"},
        {"ends before the counts", lattice + "Na Cl\n", 7, 0, "counts line"},
        {"ends before the mode", head, 8, 0, "Direct or Cartesian"},
        {"scale not a number", "x\n1,0\n", 2, 1, "\"1,0\""},
        {"three scale factors", "x\n1 1 2\n", 2, 1, "\"1 1 2\""},
        {"scale 0", "x\n0.0\n", 2, 1, "\"0.0\""},
        {"scale not finite", "x\ninf\n", 2, 1, "\"inf\""},
        {"lattice row of two numbers", "x\n1\n4 0 0\n0 4\n", 4, 1, "\"0 4\""},
        {"lattice row with a word", "x\n1\n4 0 0\n0 4 0 a\n", 4, 1, "\"0 4 0 a\""},
        {"lattice value not finite", "x\n1\n4 0 0\n0 nan 0\n", 4, 3, "\"nan\""},
        {"singular lattice", "x\n1\n1 0 0\n0 1 0\n1 1 0\nNa\n1\nD\n0 0 0\n", 3, 0, "lines 3 to 5"},
        {"lattice too large to compute with", "x\n1\n1e200 0 0\n0 1e200 0\n0 0 1e200\n", 3, 0, "lines 3 to 5"},
        {"scale taking the volume out of range", "x\n1.0-128\n2 0 0\n0 2 0\n0 0 4\nCs Cl\n1 1\nD\n", 2, 1, "\"1.0-128\""},
        {"zero lattice row", "x\n1\n1 0 0\n0 0 0\n0 0 1\nNa\n1\nD\n0 0 0\n", 3, 0, "no volume"},
        {"scale taking the lattice out of range", "x\n1e300\n1e10 0 0\n0 1 0\n0 0 1\nNa\n1\nD\n0 0 0\n", 2, 1,
         "\"1e300\""},
        {"VASP 4: counts in place of the species", lattice + "1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n", 6, 1,
         "species line is missing"},
        {"empty species line", lattice + "\n1 1\n", 6, 1, "species line"},
        {"species not an element", lattice + "Fe_pv O\n1 1\n", 6, 1, "\"Fe_pv\""},
        {"species in capitals", lattice + "NA CL\n1 1\n", 6, 1, "\"NA\""},
        {"species with a count among them", lattice + "Na 2\n1 1\n", 6, 4, "\"2\""},
        {"fewer counts than species", lattice + "Na Cl\n2\n", 7, 1, "\"2\""},
        {"more counts than species", lattice + "Na Cl\n1 1 1\n", 7, 1, "\"1 1 1\""},
        {"count not whole", lattice + "Na Cl\n1 1.0\n", 7, 3, "\"1.0\""},
        {"negative count", lattice + "Na Cl\n-1 2\n", 7, 1, "\"-1\""},
        {"no atoms", lattice + "Na Cl\n0 0\n", 7, 1, "\"0 0\""},
        {"mode line of another word", head + "Fractional\n0 0 0\n0.5 0.5 0.5\n", 8, 1, "\"Fractional\""},
        {"positions right after the counts", head + "0 0 0\n0.5 0.5 0.5\n", 8, 1, "\"0 0 0\""},
        {"mode missing after selective dynamics", head + "Selective dynamics\n", 9, 0, "Direct or Cartesian"},
        {"fewer positions than the counts", head + "Direct\n0 0 0\n", 7, 1, "\"1 1\""},
        {"a blank line among the positions", head + "Direct\n0 0 0\n\n0.5 0.5 0.5\n", 7, 1, "\"1 1\""},
        {"more positions than the counts", head + "Direct\n0 0 0\n0.5 0.5 0.5\n0.1 0.1 0.1\n", 11, 1, "\"1 1\""},
        {"two coordinates", head + "Direct\n0 0\n", 9, 4, "found 2"},
        {"coordinate with a comma", head + "Direct\n0 0,5 0\n", 9, 3, "\"0,5\""},
        {"coordinate not finite", head + "Direct\n0 0 -inf\n", 9, 5, "\"-inf\""},
        {"Cartesian coordinate out of range", lattice.substr(0, 2) + "1e100\n1 0 0\n0 1 0\n0 0 1\nNa\n1\nC\n1e300 0 0\n",
         9, 1, "\"1e300\""},
        {"flags missing", head + "Selective dynamics\nDirect\n0 0 0 T T\n", 10, 10, "found 5"},
        {"flag not T or F", head + "Selective dynamics\nDirect\n0 0 0 T X T\n", 10, 9, "\"X\""},
        {"another element after the coordinates", head + "Direct\n0 0 0 Cl\n", 9, 7, "\"Cl\""},
        {"a label of another element", head + "Direct\n0 0 0 Na+\n0.5 0.5 0.5 O2-\n", 10, 13, "\"O2-\""},
        {"a lone carriage return", "x\n1.0\r4 0 0\n", 2, 4, "carriage return"},
    };
    testing::check_refusals(cases, [](std::string_view text) { return read_poscar(text); });
}

}  // namespace
}  // namespace cell
