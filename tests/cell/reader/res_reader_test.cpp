// The .res reader: the files of tests/data/res/ (as AIRSS, matador and a
// person wrote them) against their whole written cells, spellings that must
// read alike, and every refusal at its line, quoting the text at fault.

#include "cell/reader/res_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cell/structure_checks.hpp"
#include "cell/writer.hpp"
#include "reader_fixtures.hpp"
#include "support/number_text.hpp"

namespace cell {
namespace {

// One string covers both outcomes: the written cell on success, or the error's place and text, so
// a mismatch shows everything.
std::string written(std::string_view text) { return testing::written_or_error(read_res(text)); }

// Per ion: its line, and "s" when it has a spin of its own.
std::string lines_and_spins(const StructureRead& read) {
    std::string out;
    for (const IonicPosition& ion : read.document.ionic_positions.positions) {
        if (!out.empty()) out += ' ';
        support::append_unsigned(out, ion.line);
        if (ion.spin) out += 's';
    }
    return out;
}

// The angle line the writer gives for three right angles, shared by the matador and hand-written
// cases.
const std::string RIGHT_ANGLES = "   90.000000000000000000    90.000000000000000000    90.000000000000000000\n";

TEST(ResReader, TestFilesGiveTheirWholeCells) {
    struct Case {
        std::string_view file;
        std::string cell;
        std::string lines;  // per ion: its line, "s" when it has a spin
    };
    const std::vector<Case> cases = {
        // AIRSS with CASTEP 19: REM lines with pseudopotential strings, a
        // wavelength, coordinates outside the cell, and a spin on every line
        // (a spin of -0.00 is the ion's own zero, so nothing is written).
        {"LiFeSiO_airss_spins.res",
         "%BLOCK LATTICE_ABC\n"
         "    5.412560000000000038     5.412560000000000038     7.714550000000000018\n"
         "  110.536349999999998772   110.536349999999998772    90.000000000000000000\n"
         "%ENDBLOCK LATTICE_ABC\n\n"
         "%BLOCK POSITIONS_FRAC\n"
         " Li -0.1231400000000000 -0.4414150000000000 -0.3462770000000000 SPIN= -0.0300000000\n"
         " Li -0.2231370000000000  0.0951380000000000 -0.3462770000000000 SPIN= -0.0300000000\n"
         " Li -0.0951380000000000  0.1231400000000000  0.3462770000000000 SPIN= -0.0300000000\n"
         " Li  0.4414150000000000  0.2231370000000000  0.3462770000000000 SPIN= -0.0300000000\n"
         "  O  0.3671420000000000  0.3971640000000000  0.1543610000000000 SPIN=  0.1100000000\n"
         "  O  0.5223950000000001  0.8966360000000000  0.3892840000000000 SPIN=  0.0600000000\n"
         "  O -0.2127810000000000 -0.2428030000000000  0.1543610000000000 SPIN=  0.1100000000\n"
         "  O -0.1331100000000000 -0.5073520000000000  0.3892840000000000 SPIN=  0.0600000000\n"
         "  O  0.2428030000000000 -0.3671420000000000 -0.1543610000000000 SPIN=  0.1100000000\n"
         "  O  0.5073520000000000 -0.5223950000000001 -0.3892840000000000 SPIN=  0.0600000000\n"
         "  O -0.3971640000000000  0.2127810000000000 -0.1543610000000000 SPIN=  0.1100000000\n"
         "  O -0.8966360000000000  0.1331100000000000 -0.3892840000000000 SPIN=  0.0600000000\n"
         " Si -0.3666400000000000 -0.3666400000000000  0.2667200000000000\n"
         " Si  0.3666400000000000  0.3666400000000000 -0.2667200000000000\n"
         " Fe  0.3953550000000000 -0.1046450000000000 -0.2092910000000000 SPIN=  3.7100000000\n"
         " Fe  0.1046450000000000 -0.3953550000000000  0.2092910000000000 SPIN=  3.7100000000\n"
         "%ENDBLOCK POSITIONS_FRAC\n\n",
         "26s 27s 28s 29s 30s 31s 32s 33s 34s 35s 36s 37s 38s 39s 40s 41s"},
        // matador: a tab after SFAC, no REM, no spins.
        {"LiZn_matador_tab.res",
         "%BLOCK LATTICE_ABC\n"
         "    5.057428999999999952     4.934040000000000425     4.244619000000000142\n" +
             RIGHT_ANGLES +
             "%ENDBLOCK LATTICE_ABC\n\n"
             "%BLOCK POSITIONS_FRAC\n"
             " Li  0.7561510000000000  0.8454520000000000  0.8192120000000001\n"
             " Li  0.2438490000000000  0.1545480000000000  0.3192120000000000\n"
             " Li  0.7561510000000000  0.1545480000000000  0.3192120000000000\n"
             " Li  0.2438490000000000  0.8454520000000000  0.8192120000000001\n"
             " Zn  0.5000000000000000  0.3555530000000000  0.8206590000000000\n"
             " Zn  0.5000000000000000  0.6444470000000000  0.3206590000000000\n"
             " Zn  0.0000000000000000  0.3558490000000000  0.8194170000000000\n"
             " Zn  0.0000000000000000  0.6441510000000000  0.3194170000000000\n"
             "%ENDBLOCK POSITIONS_FRAC\n\n",
         "5 6 7 8 9 10 11 12"},
        // By hand: integer cell values, REM lines with trailing blanks, a
        // coordinate of 1.1 kept as written.
        {"CNO_hand_outside.res",
         "%BLOCK LATTICE_ABC\n"
         "    6.000000000000000000     8.000000000000000000    10.000000000000000000\n" +
             RIGHT_ANGLES +
             "%ENDBLOCK LATTICE_ABC\n\n"
             "%BLOCK POSITIONS_FRAC\n"
             "  C  0.0000000000000000  0.0000000000000000  0.0000000000000000\n"
             "  C  0.2000000000000000  0.2000000000000000  0.2000000000000000\n"
             "  N  0.4000000000000000  0.4000000000000000  0.0000000000000000\n"
             "  N  0.4000000000000000  0.8000000000000000  0.0000000000000000\n"
             "  O  0.9000000000000000  0.9000000000000000  0.0000000000000000\n"
             "  O  1.1000000000000001  0.0000000000000000  1.1000000000000001\n"
             "%ENDBLOCK POSITIONS_FRAC\n\n",
         "8 9 10 11 12 13"},
    };
    // Each file must read, write back to exactly its expected cell, keep each ion's line and spin,
    // report only the title pressure, and warn about nothing.
    for (const Case& c : cases) {
        const auto result = read_res(testing::data_file("res", c.file));
        ASSERT_TRUE(result) << c.file << ": " << result.error().line << ": " << result.error().what;
        EXPECT_EQ(to_string(result->document), c.cell) << c.file;
        EXPECT_EQ(lines_and_spins(*result), c.lines) << c.file;
        // Each title gives the pressure the structure was relaxed at.
        const std::string pressure = c.file.starts_with("LiFe") ? "0.0822" : c.file.starts_with("LiZn") ? "0.0106" : "1.0";
        // The list must hold exactly this one item, so nothing else in a file, REM lines or
        // wavelength included, may be reported as dropped.
        EXPECT_EQ(result->not_carried_over, std::vector<std::string>{"pressure " + pressure + " GPa (TITL)"}) << c.file;
        EXPECT_TRUE(result->warnings.empty()) << c.file;
    }
}

// The document is the one a .cell file with the same structure gives: Å,
// fractional positions, spins asked for, an empty entry list; a spin column
// of 0 is kept as the ion's own zero, not replaced by the table's spin.
TEST(ResReader, WholeDocument) {
    // The first CELL value, 1.5, appears nowhere in the expected document; only the six lengths
    // and angles make the lattice. Fe has a sixth number (spin 0), and O has none.
    const auto result =
        read_res("TITL\nCELL 1.5 4 5 6 90 90 120\nLATT -1\nSFAC Fe O\nFe 1 0 0 0 1.0 0\nO 2 0.5 0.5 0.5 1.0\nEND\n");
    ASSERT_TRUE(result) << result.error().what;
    // Fe's coordinates keep their default, which must equal the 0 0 0 read.
    IonicPosition fe;
    fe.element = ElementSymbol::Fe;
    fe.spin = 0.0;
    fe.line = 5;
    IonicPosition o;
    o.element = ElementSymbol::O;
    o.coordinates = {0.5, 0.5, 0.5};
    o.line = 6;
    IonicPositionBlock ions;
    ions.positions = {fe, o};
    ions.keyword = PositionsKeywords::POSITIONS_FRAC;
    ions.write_spins = true;
    ions.unit = LengthUnit::Ang;
    // The 2 is the CELL record's line. This comparison, unlike check_cases, includes every input
    // line: CELL at 2, Fe at 5, O at 6.
    const CellDocument expected(LatticeParamBlock{LatticeABC{{4, 5, 6}, {90, 90, 120}}, LengthUnit::Ang, 2}, ions,
                                std::vector<CellEntries>{});
    EXPECT_EQ(result->document, expected);
}

// Texts that differ from BASE only in ways the format allows give its cell.
TEST(ResReader, SpellingsThatReadAlike) {
    // Cl carries a spin column of -1.5 and Na none, so each variant must also keep which ion has a
    // spin.
    const std::string base =
        "TITL NaCl\nCELL 1.0 4 5 6 90 90 90\nLATT -1\nSFAC Na Cl\nNa 1 0 0 0 1.0\nCl 2 0.5 0.25 0.75 1.0 -1.5\nEND\n";
    const std::string expected = written(base);
    // The expected text must itself be a successful read, or every variant would match a shared
    // error.
    ASSERT_EQ(expected.find("error"), std::string::npos) << expected;
    // Each variant changes one respect. The last writes halves and quarters as 1/2 and 3/4, uses d
    // exponents, a bare trailing point and a leading plus, and all of these must read to BASE's
    // values.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CRLF line endings",
         "TITL NaCl\r\nCELL 1.0 4 5 6 90 90 90\r\nLATT -1\r\nSFAC Na Cl\r\nNa 1 0 0 0 1.0\r\n"
         "Cl 2 0.5 0.25 0.75 1.0 -1.5\r\nEND\r\n"},
        {"no final line feed",
         "TITL NaCl\nCELL 1.0 4 5 6 90 90 90\nLATT -1\nSFAC Na Cl\nNa 1 0 0 0 1.0\nCl 2 0.5 0.25 0.75 1.0 -1.5\nEND"},
        {"records in lower case, empty title",
         "titl\ncell 1.0 4 5 6 90 90 90\nlatt -1\nsfac Na Cl\nNa 1 0 0 0 1.0\nCl 2 0.5 0.25 0.75 1.0 -1.5\nend\n"},
        {"tabs and trailing blanks",
         "TITL\tNaCl \nCELL\t1.0\t4\t5\t6\t90\t90\t90\t\nLATT\t-1 \nSFAC\tNa\tCl\t\n\tNa\t1\t0\t0\t0\t1.0\n"
         "Cl 2 0.5 0.25 0.75 1.0 -1.5 \t\nEND \n"},
        {"blank and REM lines anywhere, REM before TITL and after END",
         "REM made by hand\n\nTITL NaCl\nREM\nCELL 1.0 4 5 6 90 90 90\n\nLATT -1\nSFAC Na Cl\nREM between\n"
         "Na 1 0 0 0 1.0\n\nCl 2 0.5 0.25 0.75 1.0 -1.5\nEND\nREM after\n\n"},
        {"CELL, LATT and SFAC in another order",
         "TITL NaCl\nSFAC Na Cl\nLATT -1\nCELL 1.0 4 5 6 90 90 90\nNa 1 0 0 0 1.0\nCl 2 0.5 0.25 0.75 1.0 -1.5\nEND\n"},
        {"numbers in the .cell grammar",
         "TITL NaCl\nCELL 1 4.0 5e0 6.0d0 90 90. 9e1\nLATT -1\nSFAC Na Cl\nNa 1 0 0.0e0 +0 1\n"
         "Cl 2 1/2 0.25 3/4 1.00 -1.5d0\nEND\n"},
    };
    // Written texts are compared rather than documents, because blank and REM lines shift the
    // input lines while the written cell does not show them.
    for (const auto& [name, text] : cases) EXPECT_EQ(written(text), expected) << name;
}

TEST(ResReader, RefusalsNameTheLineAndQuoteTheText) {
    const std::string head = "TITL x\nCELL 1.0 4 5 6 90 90 90\nLATT -1\nSFAC Na Cl\n";  // lines 1 to 4
    const std::string na = "Na 1 0 0 0 1.0\n";
    const std::vector<testing::TextRefusal> cases = {
        {"empty text", "", 0, 0, "no TITL"},
        {"only REM lines", "REM a\n\nREM b\n", 0, 0, "no TITL"},
        {"first record not TITL", "REM\nCELL 1 4 5 6 90 90 90\n", 2, 1, "\"CELL\""},
        {"cut short: no END", head + na, 0, 0, "no END"},
        {"a second TITL before END", head + na + "TITL y\n", 6, 1, "TITL"},
        {"a second structure after END", head + na + "END\nTITL y\n" + "CELL 1 4 5 6 90 90 90\n", 7, 1, "TITL"},
        {"text after END", head + na + "END\n\nNa 1 0 0 0 1.0\n", 8, 1, "\"Na 1 0 0 0 1.0\""},
        {"END followed by text", head + na + "END now\n", 6, 5, "\"now\""},
        {"LATT 9", "TITL x\nCELL 1.0 4 5 6 90 90 90\nLATT 9\n", 3, 6, "\"9\""},
        {"LATT -1 -1", "TITL x\nLATT -1 -1\n", 2, 6, "\"-1 -1\""},
        {"LATT without a value", "TITL x\nLATT\n", 2, 5, "\"\""},
        {"no LATT before the atoms", "TITL x\nCELL 1.0 4 5 6 90 90 90\nSFAC Na\n" + na + "END\n", 4, 1, "LATT -1"},
        {"no CELL before END", "TITL x\nLATT -1\nSFAC Na\nEND\n", 4, 1, "CELL"},
        {"no atoms", head + "END\n", 5, 1, "no atom"},
        {"record of no kind", "TITL x\nZORK 4 0.001 0.001 0.001 0 0 0\n", 2, 1, "\"ZORK\""},
        {"a label in place of the symbol", head + "Na1 1 0 0 0 1.0\n", 5, 1, "\"Na1\""},
        {"a second CELL", "TITL x\nCELL 1 4 5 6 90 90 90\nLATT -1\nCELL 1 4 5 6 90 90 90\n", 4, 1, "line 2"},
        {"SFAC after the atoms", head + na + "SFAC Na Cl\n", 6, 1, "\"SFAC\""},
        {"CELL with six numbers", "TITL x\nCELL 4 5 6 90 90 90\n", 2, 20, "found 6"},
        {"CELL value with a comma", "TITL x\nCELL 1.0 4,5 5 6 90 90 90\n", 2, 10, "\"4,5\""},
        {"CELL value not finite", "TITL x\nCELL 1.0 4 5 nan 90 90 90\n", 2, 14, "\"nan\""},
        {"SFAC element unknown", "TITL x\nSFAC Na Xx\n", 2, 9, "\"Xx\""},
        {"SFAC element twice", "TITL x\nSFAC Na Cl Na\n", 2, 12, "\"Na\""},
        {"SFAC empty", "TITL x\nSFAC  \n", 2, 7, "SFAC"},
        {"atom before SFAC", "TITL x\nCELL 1.0 4 5 6 90 90 90\nLATT -1\n" + na, 4, 1, "SFAC"},
        {"atom not in SFAC", head + "Fe 1 0 0 0 1.0\n", 5, 1, "\"Fe\""},
        {"index of another element", head + "Na 2 0 0 0 1.0\n", 5, 4, "\"2\""},
        {"index not a number", head + "Na x 0 0 0 1.0\n", 5, 4, "\"x\""},
        {"five words", head + "Na 1 0 0 0\n", 5, 11, "found 5"},
        {"eight words", head + "Na 1 0 0 0 1.0 0.5 7\n", 5, 20, "found 8"},
        {"coordinate with a comma", head + "Na 1 0,25 0 0 1.0\n", 5, 6, "\"0,25\""},
        {"coordinate not finite", head + "Na 1 0 inf 0 1.0\n", 5, 8, "\"inf\""},
        {"partial occupancy", head + "Na 1 0 0 0 0.5\n", 5, 12, "\"0.5\""},
        {"SHELX occupancy 11", head + "Na 1 0 0 0 11.0\n", 5, 12, "\"11.0\""},
        {"spin not a number", head + "Na 1 0 0 0 1.0 up\n", 5, 16, "\"up\""},
        {"a lone carriage return", "TITL x\rCELL 1.0 4 5 6 90 90 90\n", 1, 7, "carriage return"},
    };
    // check_refusals also requires an empty file name in each error, since read_res is given only
    // text.
    testing::check_refusals(cases, [](std::string_view text) { return read_res(text); });
}

// Whether the cell's values make a cell is the structure check's, which
// names the CELL line.
TEST(ResReader, CellValuesAreCheckedAtTheCellLine) {
    for (const std::string_view cell : {"CELL 1.0 4 0 6 90 90 90", "CELL 1.0 4 5 6 90 180 90",
                                        "CELL 1.0 1e200 1e200 6 90 90 90", "CELL 1.0 4 5 6 120 120 120"}) {
        const auto read =
            read_res("TITL x\nREM\n" + std::string(cell) + "\nLATT -1\nSFAC Na\nNa 1 0 0 0 1.0\nEND\n");
        ASSERT_TRUE(read) << cell << ": " << read.error().what;
        EXPECT_EQ(read->document.lattice.line, 3U) << cell;
        const auto checked = check_structure(read->document);
        ASSERT_FALSE(checked) << cell;
        EXPECT_EQ(checked.error().line, 3U) << cell << ": " << checked.error().what;
    }
}

// A non-zero pressure in an AIRSS title is named and carried as an
// EXTERNAL_PRESSURE block a study may keep; a zero one, or a SHELX title
// with numbers in it, is nothing.
TEST(ResReader, TitlePressure) {
    const std::string rest = "CELL 1.0 4 5 6 90 90 90\nLATT -1\nSFAC Na\nNa 1 0 0 0 1.0\nEND\n";
    const auto pressed = read_res("REM\nTITL NaCl-1 9.98 45.1 -1234.5 0 0 1 (P1) n - 1\n" + rest);
    ASSERT_TRUE(pressed) << pressed.error().what;
    EXPECT_EQ(pressed->not_carried_over, std::vector<std::string>{"pressure 9.98 GPa (TITL)"});
    // An isotropic pressure in triangular form: 9.98 leads each of the three rows, and the other
    // places are 0.
    const std::vector<InputSection> sections{
        {"EXTERNAL_PRESSURE", "%BLOCK EXTERNAL_PRESSURE\nGPa\n9.98 0 0\n9.98 0\n9.98\n%ENDBLOCK EXTERNAL_PRESSURE\n",
         "pressure 9.98 GPa (TITL)", 2}};
    EXPECT_EQ(pressed->sections, sections);
    // A zero pressure, a title with only one number, and a SHELX title followed by a UNIT record
    // must each read with nothing dropped and no section added.
    for (const std::string& text : {"TITL NaCl-1 -0.00 45.1 -1234.5 0 0 1 (P1) n - 1\n" + rest,
                                   "TITL NaCl-1 9.98\n" + rest,
                                   "TITL compound 5 6 7\nUNIT 1\n" + rest}) {
        const auto read = read_res(text);
        ASSERT_TRUE(read) << text << ": " << read.error().what;
        EXPECT_TRUE(read->not_carried_over.empty()) << text;
        EXPECT_TRUE(read->sections.empty()) << text;
    }
}

// A quotation of a long text is cut, so that one bad line of megabytes does
// not become a message of megabytes.
TEST(ResReader, LongTextIsQuotedInPart) {
    const std::string word(100000, 'Q');
    const auto result = read_res("TITL x\n" + word + "\n");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().line, 2U);
    EXPECT_NE(result.error().what.find("\"" + std::string(80, 'Q') + "...\""), std::string::npos);
    EXPECT_LT(result.error().what.size(), 300U);
}

}  // namespace
}  // namespace cell
