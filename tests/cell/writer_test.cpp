/*
 * Checks the cell writer by comparing the exact text it writes against expected strings, and reads
 * one written document back to confirm its numbers survive. A CellDocument is written as its
 * lattice block, then its positions block, then each entry in vector order, and append_text adds
 * the same text that to_string returns. The tests also cover the smaller interface parts of each
 * section type: block_tag, entries, field_tag, value, export_line and entry_name. Each number
 * column has a fixed form and width, and the tests pin how a value wider than its column,
 * non-finite, signed-zero or too precise for that form is written.
 */
#include "cell/writer.hpp"

#include <gtest/gtest.h>

#include "cell/reader/cell_reader.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace cell;
using periodic_table::ElementSymbol;

// Every section type offers the interface of its layout.
static_assert(BlockDisplay<LatticeParamBlock> && BlockDisplay<IonicPositionBlock> &&
              BlockDisplay<IonicConstraintsBlock> && BlockDisplay<ExtEFieldBlock> && BlockDisplay<ExtPressureBlock> &&
              BlockDisplay<SpeciesMassBlock> && BlockDisplay<SpeciesPotBlock> && BlockDisplay<SpeciesLCAOStatesBlock>);
// FieldDisplay is met by the single-line keyword types, which write as "TAG : value" rather than
// as a %BLOCK body.
static_assert(FieldDisplay<KpointMPSpacing> && FieldDisplay<BSKpointPathSpacing> && FieldDisplay<FixAllCell> &&
              FieldDisplay<FixCom>);
// The two concepts exclude each other for these types, so each section type is written by exactly
// one of the two layouts.
static_assert(!BlockDisplay<FixCom> && !FieldDisplay<SpeciesMassBlock>);

// Non-finite values are written as "NaN", "inf" and "-inf" in their columns, as PositionLines and
// KeywordLines expect.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// A diagonal lattice in angstrom; with LengthUnit::Ang the block gets no unit line, so expected
// texts start straight with the rows.
LatticeParamBlock cubic_lattice(double a) {
    return {LatticeCart{{{{a, 0.0, 0.0}, {0.0, a, 0.0}, {0.0, 0.0, a}}}}, LengthUnit::Ang};
}

// ---- Document layout -------------------------------------------------------

TEST(CellWriter, DocumentWithSpacingAndMassBlock) {
    // Two Si ions in fractional coordinates with spins not written; the Ang unit adds no unit line
    // to the positions block either.
    IonicPositionBlock positions{{{ElementSymbol::Si, {0.0, 0.0, 0.0}, std::nullopt},
                                  {ElementSymbol::Si, {0.25, 0.25, 0.25}, std::nullopt}},
                                 PositionsKeywords::POSITIONS_FRAC,
                                 false,
                                 LengthUnit::Ang};
    // SpeciesMassBlock::from_species with an empty label takes the mass from the element table,
    // giving the Si row in the expected text.
    CellDocument document(cubic_lattice(5.43), positions,
                          std::vector<CellEntries>{
                              KpointMPSpacing{0.07, InvLengthUnit::Ang},
                              SpeciesMassBlock::from_species({{ElementSymbol::Si, {}}}),
                          });
    // The spacing line ends with a space.
    EXPECT_EQ(to_string(document), R"(%BLOCK LATTICE_CART
    5.429999999999999716     0.000000000000000000     0.000000000000000000
    0.000000000000000000     5.429999999999999716     0.000000000000000000
    0.000000000000000000     0.000000000000000000     5.429999999999999716
%ENDBLOCK LATTICE_CART

%BLOCK POSITIONS_FRAC
 Si  0.0000000000000000  0.0000000000000000  0.0000000000000000
 Si  0.2500000000000000  0.2500000000000000  0.2500000000000000
%ENDBLOCK POSITIONS_FRAC

KPOINT_MP_SPACING : 0.07 

%BLOCK SPECIES_MASS
      Si    28.0849990845
%ENDBLOCK SPECIES_MASS

)");
    // append_text must add to the end of an existing string without touching the text already in
    // it.
    std::string appended = "prefix\n";
    append_text(appended, document);
    EXPECT_EQ(appended, "prefix\n" + to_string(document));
}

// Built from positions alone, the block comes out as POSITIONS_FRAC with no unit line, as the
// expected text shows.
TEST(CellWriter, DocumentWithoutEntriesEndsAfterPositions) {
    const IonicPositionBlock positions{{{ElementSymbol::O, {0.5, 0.5, 0.5}, std::nullopt}}};
    const std::string expected = R"(%BLOCK LATTICE_CART
    1.000000000000000000     0.000000000000000000     0.000000000000000000
    0.000000000000000000     1.000000000000000000     0.000000000000000000
    0.000000000000000000     0.000000000000000000     1.000000000000000000
%ENDBLOCK LATTICE_CART

%BLOCK POSITIONS_FRAC
  O  0.5000000000000000  0.5000000000000000  0.5000000000000000
%ENDBLOCK POSITIONS_FRAC

)";
    // An absent entry list and an empty one must give the same text, both ending after the
    // positions block and its empty line.
    EXPECT_EQ(to_string(CellDocument(cubic_lattice(1.0), positions)), expected);
    EXPECT_EQ(to_string(CellDocument(cubic_lattice(1.0), positions, std::vector<CellEntries>{})), expected);
}

// One empty line after a keyword line, two after a block, when another entry
// follows; the last entry keeps only its own ending.
TEST(CellWriter, EntriesAreSeparatedByOneLineFeed) {
    // IonicPositionBlock{} writes a POSITIONS_FRAC block with no rows; entry order in the vector
    // is the order in the text.
    CellDocument document(cubic_lattice(1.0), IonicPositionBlock{},
                          std::vector<CellEntries>{FixAllCell{true}, FixCom{false}, SpeciesMassBlock{},
                                                   FixAllCell{true}, IonicConstraintsBlock{}, SpeciesPotBlock{},
                                                   FixAllCell{false}});
    // Each block writes "%ENDBLOCK NAME\n\n" on its own and each keyword line one "\n", and one
    // more "\n" goes between entries, which gives the one and two empty lines here; FIX_ALL_CELL :
    // false, being last, gets no separator.
    EXPECT_EQ(to_string(document), R"(%BLOCK LATTICE_CART
    1.000000000000000000     0.000000000000000000     0.000000000000000000
    0.000000000000000000     1.000000000000000000     0.000000000000000000
    0.000000000000000000     0.000000000000000000     1.000000000000000000
%ENDBLOCK LATTICE_CART

%BLOCK POSITIONS_FRAC
%ENDBLOCK POSITIONS_FRAC

FIX_ALL_CELL : true

FIX_COM : false

%BLOCK SPECIES_MASS
%ENDBLOCK SPECIES_MASS


FIX_ALL_CELL : true

%BLOCK IONIC_CONSTRAINTS
%ENDBLOCK IONIC_CONSTRAINTS


%BLOCK SPECIES_POT
%ENDBLOCK SPECIES_POT


FIX_ALL_CELL : false
)");
}

// Species names are right-aligned in eight columns and the pot file follows after two blanks;
// entries joins rows with line feeds and adds none after the last, so an empty block gives "".
TEST(CellWriter, InterfacePartsOfBlocksAndFields) {
    const SpeciesPotBlock pots{{{ElementSymbol::O, "O_00PBE.usp"}, {ElementSymbol::Si, "Si_custom.usp"}}};
    EXPECT_EQ(block_tag(pots), "SPECIES_POT");
    EXPECT_EQ(entries(pots), "       O  O_00PBE.usp\n      Si  Si_custom.usp");
    EXPECT_EQ(entries(SpeciesPotBlock{}), "");
    const KpointMPSpacing spacing{0.5, InvLengthUnit::Nanometer};
    EXPECT_EQ(field_tag(spacing), "KPOINT_MP_SPACING");
    EXPECT_EQ(value(spacing), "0.5 1/nm");
    // A field wrapped in CellEntries writes "tag : value" plus one line feed, with no separator
    // line since nothing follows.
    EXPECT_EQ(to_string(CellEntries{spacing}), "KPOINT_MP_SPACING : 0.5 1/nm\n");
}

// ---- Number texts ----------------------------------------------------------

TEST(CellWriter, ShortestFormOfSpacings) {
    // Spacings are written in the shortest text that reads back as the same double, without an
    // exponent: 1.0 gives "1", 1e-7 gives "0.0000001" and -2.0 gives "-2"; Ang adds no unit text
    // to the value.
    std::string text;
    for (double spacing : {1.0, 0.07, 1e-7, -2.0}) {
        text += value(BSKpointPathSpacing{spacing, InvLengthUnit::Ang});
        text += '\n';
    }
    EXPECT_EQ(text, R"(1
0.07
0.0000001
-2
)");
}

// Every value reads back as the double written: ordinary values in their
// columns' fixed forms, the others (a mass or spin of 1e-300, a lattice
// component of 6e-17, weights of 1/3 that must keep their sum, a coordinate
// needing 17 digits) in the shortest text that keeps them.
TEST(CellWriter, ValuesTheFixedFormWouldLose) {
    // Three weights of 1/3 in a 6-decimal column would be written as 0.333333 and read back as a
    // sum short of one, so they must be written in full.
    const double third = 1.0 / 3.0;
    // 0.1 + 0.2 is 0.30000000000000004, which needs 17 digits; at 19 characters it fills the
    // coordinate column and keeps just the one separating blank. The O coordinate 1e-300 would be
    // 0.0000000000000000 in the fixed form.
    IonicPositionBlock positions{{{ElementSymbol::Si, {0.25, 0.1 + 0.2, 0.0}, Mixture{1, third}, 1e-300},
                                  {ElementSymbol::Ge, {0.25, 0.1 + 0.2, 0.0}, Mixture{1, third}},
                                  {ElementSymbol::Sn, {0.25, 0.1 + 0.2, 0.0}, Mixture{1, third}},
                                  {ElementSymbol::O, {0.75, 0.75, 1e-300}, std::nullopt}},
                                 PositionsKeywords::POSITIONS_FRAC,
                                 true,
                                 LengthUnit::Ang};
    // The component 6.123233995736766e-17 would print as zeros at 18 decimals, so it is written in
    // exponent form, padded to the same column width.
    const LatticeParamBlock lattice{
        LatticeCart{{{{5.43, 0.0, 0.0}, {6.123233995736766e-17, 5.43, 0.0}, {0.0, 0.0, 5.43}}}}, LengthUnit::Ang};
    const CellDocument document(lattice, positions,
                                std::vector<CellEntries>{SpeciesMassBlock{{{ElementSymbol::Si, 1e-300},
                                                                           {ElementSymbol::Ge, third},
                                                                           {ElementSymbol::Sn, 118.71}}}});
    // The masses show both forms: 118.71 keeps the fixed 10 decimals, while 1e-300 and 1/3 switch
    // to their shortest exact text.
    const std::string text = to_string(document);
    EXPECT_EQ(text, R"(%BLOCK LATTICE_CART
    5.429999999999999716     0.000000000000000000     0.000000000000000000
   6.123233995736766e-17     5.429999999999999716     0.000000000000000000
    0.000000000000000000     0.000000000000000000     5.429999999999999716
%ENDBLOCK LATTICE_CART

%BLOCK POSITIONS_FRAC
 Si  0.2500000000000000 0.30000000000000004  0.0000000000000000 SPIN=        1e-300 MIXTURE:(    1 0.3333333333333333)
 Ge  0.2500000000000000 0.30000000000000004  0.0000000000000000 MIXTURE:(    1 0.3333333333333333)
 Sn  0.2500000000000000 0.30000000000000004  0.0000000000000000 MIXTURE:(    1 0.3333333333333333)
  O  0.7500000000000000  0.7500000000000000              1e-300
%ENDBLOCK POSITIONS_FRAC

%BLOCK SPECIES_MASS
      Si           1e-300
      Ge 0.3333333333333333
      Sn   118.7100000000
%ENDBLOCK SPECIES_MASS

)");
    // read_cell returns an expected-like value; its error's what text is printed if parsing fails,
    // before the rest would dereference it.
    const auto read = read_cell(text);
    ASSERT_TRUE(read.has_value()) << read.error().what;
    const std::vector<IonicPosition>& ions = read->document.ionic_positions.positions;
    ASSERT_EQ(ions.size(), 4U);
    EXPECT_EQ(ions[0].spin, 1e-300);
    // Equality here needs each weight to read back bit for bit, since any rounding would change
    // the sum.
    EXPECT_EQ(ions[0].mixture->weight + ions[1].mixture->weight + ions[2].mixture->weight, third + third + third);
    EXPECT_EQ(ions[3].coordinates, (Vec3{0.75, 0.75, 1e-300}));
    // The lattice parameter is a variant; std::get throws if the reader gives back anything other
    // than LatticeCart.
    EXPECT_EQ(std::get<LatticeCart>(read->document.lattice.parameter).vectors[1][0], 6.123233995736766e-17);
    // entries is optional on the read document, and at() checks that at least one entry came back.
    EXPECT_EQ(std::get<SpeciesMassBlock>(read->document.entries->at(0)).masses[0].mass, 1e-300);
}

// ---- Lattice, positions, constraints ---------------------------------------

TEST(CellWriter, LatticeBlocks) {
    // A Bohr lattice writes a "bohr" line first; -5.0 keeps its sign in the 18-decimal column, and
    // 10.0 takes one more digit from the padding.
    const LatticeParamBlock cart_bohr{LatticeCart{{{{10.0, 0.0, 0.0}, {0.0, 10.0, 0.0}, {-5.0, 0.0, 10.0}}}},
                                      LengthUnit::Bohr};
    EXPECT_EQ(to_string(cart_bohr), R"(%BLOCK LATTICE_CART
bohr
   10.000000000000000000     0.000000000000000000     0.000000000000000000
    0.000000000000000000    10.000000000000000000     0.000000000000000000
   -5.000000000000000000     0.000000000000000000    10.000000000000000000
%ENDBLOCK LATTICE_CART

)");
    // LATTICE_ABC writes the three lengths on one row and the three angles on the next, in the
    // same column form as LATTICE_CART.
    const LatticeParamBlock abc{LatticeABC{{3.0, 4.0, 5.0}, {90.0, 90.0, 120.0}}, LengthUnit::Ang};
    EXPECT_EQ(to_string(abc), R"(%BLOCK LATTICE_ABC
    3.000000000000000000     4.000000000000000000     5.000000000000000000
   90.000000000000000000    90.000000000000000000   120.000000000000000000
%ENDBLOCK LATTICE_ABC

)");
    // The nm unit writes "nm"; 0.3 and 0.4 show the binary value's digits at 18 decimals, which
    // still read back as the same doubles.
    const LatticeParamBlock abc_nm{LatticeABC{{0.3, 0.4, 0.5}, {90.0, 90.0, 90.0}}, LengthUnit::Nanometer};
    EXPECT_EQ(entries(abc_nm), R"(nm
    0.299999999999999989     0.400000000000000022     0.500000000000000000
   90.000000000000000000    90.000000000000000000    90.000000000000000000)");
}

// Each case is one row written by export_line, with no line feed; write_spins decides whether a
// SPIN= field can appear.
TEST(CellWriter, PositionLines) {
    // Nickel's table spin is 2, silicon's 0.
    const struct {
        // The ion, with optional mixture, optional own spin and optional label, in that brace
        // order.
        IonicPosition position;
        bool write_spins;
        // The expected row text: species right-aligned in three columns when unlabelled,
        // coordinates at 16 decimals, spin at 10, mixture weight at 6.
        const char* line;
    } cases[] = {
        {{ElementSymbol::Ni, {0.25, -0.25, 0.0}, Mixture{1, 0.5}}, true,
         " Ni  0.2500000000000000 -0.2500000000000000  0.0000000000000000 SPIN=  2.0000000000 MIXTURE:(    1  0.500000)"},
        {{ElementSymbol::Ni, {0.25, -0.25, 0.0}, std::nullopt}, true,
         " Ni  0.2500000000000000 -0.2500000000000000  0.0000000000000000 SPIN=  2.0000000000"},
        {{ElementSymbol::Ni, {0.25, -0.25, 0.0}, Mixture{1, 0.5}}, false,
         " Ni  0.2500000000000000 -0.2500000000000000  0.0000000000000000 MIXTURE:(    1  0.500000)"},
        {{ElementSymbol::Si, {0.0, 0.0, 0.0}, std::nullopt}, true,
         " Si  0.0000000000000000  0.0000000000000000  0.0000000000000000"},
        // Negative zero and a value rounding to zero keep their sign; a wide value pushes the rest
        // and keeps one blank before it, so that it does not merge with the number in front.
        // A value the fixed form would lose is written in the shortest text
        // that keeps it.
        {{ElementSymbol::O, {-0.0, -1e-20, 1e20}, Mixture{1234567, -1e-7}}, false,
         "  O -0.0000000000000000              -1e-20 100000000000000000000.0000000000000000 MIXTURE:(1234567 "
         "    -1e-7)"},
        {{ElementSymbol::Ge, {-439.45, 1000.5, -99.25}, Mixture{1, 1234.5}}, false,
         " Ge -439.4499999999999886 1000.5000000000000000 -99.2500000000000000 MIXTURE:(    1 1234.500000)"},
        {{ElementSymbol::H, {NaN, Inf, -Inf}, Mixture{2, NaN}}, true,
         "  H                 NaN                 inf                -inf MIXTURE:(    2       NaN)"},
        {{ElementSymbol::Gd, {1.0 / 3.0, 2.0 / 3.0, 0.5}, std::nullopt}, true,
         " Gd  0.3333333333333333  0.6666666666666666  0.5000000000000000 SPIN=  7.0000000000"},
        // The ion's own spin wins over the table's, whatever its sign; a zero
        // of either sign is not written.
        {{ElementSymbol::Ni, {0, 0, 0}, std::nullopt, -2.0}, true,
         " Ni  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN= -2.0000000000"},
        {{ElementSymbol::Si, {0, 0, 0}, Mixture{1, 0.5}, 0.25}, true,
         " Si  0.0000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  0.2500000000 MIXTURE:(    1  0.500000)"},
        {{ElementSymbol::Ni, {0, 0, 0}, std::nullopt, -0.0}, true,
         " Ni  0.0000000000000000  0.0000000000000000  0.0000000000000000"},
        {{ElementSymbol::Ni, {0, 0, 0}, std::nullopt, 3.0}, false,
         " Ni  0.0000000000000000  0.0000000000000000  0.0000000000000000"},
        // A labelled species is left-aligned and runs into the padding of the
        // first coordinate, keeping one blank; it is never cut.
        {{ElementSymbol::O, {0.5, 0, 0}, std::nullopt, std::nullopt, "a"}, true,
         "O:a  0.5000000000000000  0.0000000000000000  0.0000000000000000"},
        {{ElementSymbol::Fe, {0.5, 0, 0}, std::nullopt, std::nullopt, "1"}, true,
         "Fe:1 0.5000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000"},
        {{ElementSymbol::Fe, {-0.5, 0, 0}, std::nullopt, std::nullopt, "1"}, true,
         "Fe:1 -0.5000000000000000  0.0000000000000000  0.0000000000000000 SPIN=  4.0000000000"},
        {{ElementSymbol::Ga, {0, 0, 0}, std::nullopt, std::nullopt, "ABCDEFGH"}, false,
         "Ga:ABCDEFGH 0.0000000000000000  0.0000000000000000  0.0000000000000000"},
    };
    // Each case is checked alone, so one failing row does not hide the others.
    for (const auto& c : cases) EXPECT_EQ(export_line(c.position, c.write_spins), c.line);
}

// Rows with an empty label match unlabelled rows; a label is written as "Fe:1", left-aligned in
// the name column.
TEST(CellWriter, SpeciesRowsWithLabelsAndLibraries) {
    // A name longer than its column pushes the number right but keeps one blank and the row's
    // total width: "Ga:ABCDEFGH 69.7000000000" is as long as the Fe rows.
    const SpeciesMassBlock masses{{{ElementSymbol::Fe, 55.847, ""}, {ElementSymbol::Fe, 55.847, "1"},
                                   {ElementSymbol::Ga, 69.7, "ABCDEFGH"}}};
    EXPECT_EQ(entries(masses), "      Fe    55.8470000000\n"
                               "Fe:1        55.8470000000\n"
                               "Ga:ABCDEFGH 69.7000000000");
    // A row with no species writes its text alone with no name column; the other pot rows keep two
    // blanks before the file text, however long the name.
    const SpeciesPotBlock pots{{{ElementSymbol::Fe, "Fe.usp", ""}, {ElementSymbol::Fe, "Fe.usp", "1"},
                                {ElementSymbol::Ga, "2|1.2|23(qc=9)", "ABCDEFGH"}, {std::nullopt, "QC5", ""}}};
    EXPECT_EQ(entries(pots), "      Fe  Fe.usp\n"
                             "Fe:1      Fe.usp\n"
                             "Ga:ABCDEFGH  2|1.2|23(qc=9)\n"
                             "QC5");
    // LCAO counts are right-aligned in their column; 255 keeps the Ga row at the same total width
    // as the others.
    const SpeciesLCAOStatesBlock lcao{{{ElementSymbol::Fe, 3, ""}, {ElementSymbol::Fe, 3, "1"},
                                       {ElementSymbol::Ga, 255, "ABCDEFGH"}}};
    EXPECT_EQ(entries(lcao), "      Fe        3\n"
                             "Fe:1            3\n"
                             "Ga:ABCDEFGH   255");
}

// POSITIONS_ABS in Bohr writes a "bohr" unit line; with write_spins the Fe row takes its table
// spin, and the O row gets none.
TEST(CellWriter, PositionBlocks) {
    IonicPositionBlock block{{{ElementSymbol::Fe, {0.5, 0.5, 0.5}, std::nullopt},
                              {ElementSymbol::O, {-1.5, 0.0, 12.0}, Mixture{12, 0.25}}},
                             PositionsKeywords::POSITIONS_ABS,
                             true,
                             LengthUnit::Bohr};
    EXPECT_EQ(to_string(block), R"(%BLOCK POSITIONS_ABS
bohr
 Fe  0.5000000000000000  0.5000000000000000  0.5000000000000000 SPIN=  4.0000000000
  O -1.5000000000000000  0.0000000000000000 12.0000000000000000 MIXTURE:(   12  0.250000)
%ENDBLOCK POSITIONS_ABS

)");
    // The block's fields are plain public members, so the same ions can be rewritten under another
    // keyword, unit and spin setting.
    block.keyword = PositionsKeywords::POSITIONS_FRAC;
    block.write_spins = false;
    block.unit = LengthUnit::Ang;
    EXPECT_EQ(to_string(block), R"(%BLOCK POSITIONS_FRAC
 Fe  0.5000000000000000  0.5000000000000000  0.5000000000000000
  O -1.5000000000000000  0.0000000000000000 12.0000000000000000 MIXTURE:(   12  0.250000)
%ENDBLOCK POSITIONS_FRAC

)");
    // A unit line alone is still a body.
    EXPECT_EQ(to_string(IonicPositionBlock{{}, PositionsKeywords::POSITIONS_ABS, false, LengthUnit::Centimeter}),
              "%BLOCK POSITIONS_ABS\ncm\n%ENDBLOCK POSITIONS_ABS\n\n");
}

// IonicConstraintsBlock has no rows, so only its tags and the block's trailing empty line are
// written.
TEST(CellWriter, IonicConstraintsBlockIsEmpty) {
    EXPECT_EQ(to_string(IonicConstraintsBlock{}), "%BLOCK IONIC_CONSTRAINTS\n%ENDBLOCK IONIC_CONSTRAINTS\n\n");
}

// ---- K-points --------------------------------------------------------------

TEST(CellWriter, KeywordLines) {
    // Each append_text call adds one full keyword line, so the calls' order is the lines' order.
    std::string text;
    append_text(text, KpointMPSpacing{0.07, InvLengthUnit::Ang});
    append_text(text, KpointMPSpacing{0.07, InvLengthUnit::Nanometer});
    // NaN spacing is written as "NaN", and Bohr writes "1/" after the value.
    append_text(text, KpointMPSpacing{NaN, InvLengthUnit::Bohr});
    append_text(text, KpointMPSpacing{1.0, InvLengthUnit::Centimeter});
    // For BS_KPOINT_PATH_SPACING in angstrom nothing follows the value, not even the blank that
    // the MP spacing line keeps.
    append_text(text, BSKpointPathSpacing{0.07, InvLengthUnit::Ang});
    append_text(text, BSKpointPathSpacing{0.07, InvLengthUnit::Bohr});
    // A negative zero keeps its sign in the shortest form, giving "-0".
    append_text(text, BSKpointPathSpacing{-0.0, InvLengthUnit::Meter});
    append_text(text, FixAllCell{true});
    append_text(text, FixAllCell{false});
    append_text(text, FixCom{false});
    append_text(text, FixCom{true});
    // Line 1 ends with a space.
    EXPECT_EQ(text, R"(KPOINT_MP_SPACING : 0.07 
KPOINT_MP_SPACING : 0.07 1/nm
KPOINT_MP_SPACING : NaN 1/
KPOINT_MP_SPACING : 1 1/cm
BS_KPOINT_PATH_SPACING : 0.07
BS_KPOINT_PATH_SPACING : 0.07 1/
BS_KPOINT_PATH_SPACING : -0 1/m
FIX_ALL_CELL : true
FIX_ALL_CELL : false
FIX_COM : false
FIX_COM : true
)");
}

// ---- Species ---------------------------------------------------------------

TEST(CellWriter, SpeciesBlocksFromTheTable) {
    // from_species fills each block from the element table in the order of the given species, one
    // row per species.
    const std::vector<SpeciesName> species{{ElementSymbol::O, {}}, {ElementSymbol::Si, {}}};
    std::string text;
    append_text(text, SpeciesPotBlock::from_species(species));
    append_text(text, SpeciesLCAOStatesBlock::from_species(species));
    append_text(text, SpeciesMassBlock::from_species(species));
    EXPECT_EQ(text, R"(%BLOCK SPECIES_POT
       O  O_00PBE.usp
      Si  Si_00PBE.usp
%ENDBLOCK SPECIES_POT

%BLOCK SPECIES_LCAO_STATES
       O        2
      Si        2
%ENDBLOCK SPECIES_LCAO_STATES

%BLOCK SPECIES_MASS
       O    15.9989995956
      Si    28.0849990845
%ENDBLOCK SPECIES_MASS

)");
}

// None of these values fits its usual column; each is written in full rather than cut.
TEST(CellWriter, SpeciesRowsOutsideTheirWidths) {
    std::string text;
    // 1e9 overflows the mass column and pushes past it after one blank; -0.0 keeps its sign in the
    // fixed form.
    append_text(text, SpeciesMassBlock{{{ElementSymbol::Lr, 1e9}, {ElementSymbol::H, -0.0}}});
    append_text(text, SpeciesLCAOStatesBlock{{{ElementSymbol::U, 255}}});
    // The pot text is written as given: spaces inside it stay, and an empty text leaves only the
    // name and the two blanks.
    append_text(text, SpeciesPotBlock{{{ElementSymbol::Fe, "a file with spaces.usp"}, {ElementSymbol::C, ""}}});
    // An empty LCAO block writes only its tags, like the other row blocks.
    append_text(text, SpeciesLCAOStatesBlock{});
    EXPECT_EQ(text, R"(%BLOCK SPECIES_MASS
      Lr 1000000000.0000000000
       H    -0.0000000000
%ENDBLOCK SPECIES_MASS

%BLOCK SPECIES_LCAO_STATES
       U      255
%ENDBLOCK SPECIES_LCAO_STATES

%BLOCK SPECIES_POT
      Fe  a file with spaces.usp
       C  
%ENDBLOCK SPECIES_POT

%BLOCK SPECIES_LCAO_STATES
%ENDBLOCK SPECIES_LCAO_STATES

)");
}

// ---- External fields -------------------------------------------------------

TEST(CellWriter, ElectricFieldBlocks) {
    // A default field is the zero vector with no unit line; a unit is written as force unit then
    // "/" then charge unit, in lower case.
    std::string text;
    append_text(text, ExtEFieldBlock{});
    // 1e7 is wider than the 16-character column and pushes right with one blank before it; -0.0
    // keeps its sign.
    append_text(text, ExtEFieldBlock{{0.001, -0.0, 1e7}, EFieldUnit{ChargeUnit::ElementaryCharge,
                                                                     ForceUnit::HartreePerBohr}});
    append_text(text, ExtEFieldBlock{{1.0, 2.0, 3.0}, EFieldUnit{ChargeUnit::Coulomb, ForceUnit::EvPerAng}});
    append_text(text, ExtEFieldBlock{{0.0, 0.0, 0.0}, EFieldUnit{ChargeUnit::Coulomb, ForceUnit::Newton}});
    EXPECT_EQ(text, R"(%BLOCK EXTERNAL_EFIELD
    0.0000000000    0.0000000000    0.0000000000
%ENDBLOCK EXTERNAL_EFIELD

%BLOCK EXTERNAL_EFIELD
hartree/bohr/e
    0.0010000000   -0.0000000000 10000000.0000000000
%ENDBLOCK EXTERNAL_EFIELD

%BLOCK EXTERNAL_EFIELD
ev/ang/c
    1.0000000000    2.0000000000    3.0000000000
%ENDBLOCK EXTERNAL_EFIELD

%BLOCK EXTERNAL_EFIELD
n/c
    0.0000000000    0.0000000000    0.0000000000
%ENDBLOCK EXTERNAL_EFIELD

)");
}

// The pressure tensor is written as its upper triangle: rows of three, two and one values, each
// row shifted right by one column width.
TEST(CellWriter, PressureBlocks) {
    EXPECT_EQ(entries(ExtPressureBlock{}), R"(    0.0000000000    0.0000000000    0.0000000000
                    0.0000000000    0.0000000000
                                    0.0000000000)");
    std::string text;
    // The six values fill the triangle row by row: the first three go on the top row, the next two
    // on the middle row, the last on the bottom row.
    append_text(text, ExtPressureBlock{{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, PressureUnit::Atm});
    // 12345678.0 fills more than its column on the middle row and moves the value after it right.
    append_text(text, ExtPressureBlock{{-0.5, 0.0, 0.0, 12345678.0, 0.0, 0.25}, PressureUnit::HartreePerBohr3});
    EXPECT_EQ(text, R"(%BLOCK EXTERNAL_PRESSURE
atm
    1.0000000000    2.0000000000    3.0000000000
                    4.0000000000    5.0000000000
                                    6.0000000000
%ENDBLOCK EXTERNAL_PRESSURE

%BLOCK EXTERNAL_PRESSURE
hartree/bohr**3
   -0.5000000000    0.0000000000    0.0000000000
                12345678.0000000000    0.0000000000
                                    0.2500000000
%ENDBLOCK EXTERNAL_PRESSURE

)");
}

// Only the first line of each body is kept, which is the unit line for every unit but Gpa.
TEST(CellWriter, EveryPressureUnitText) {
    std::string text;
    for (PressureUnit unit : {PressureUnit::HartreePerBohr3, PressureUnit::EvPerAng3, PressureUnit::Pa,
                               PressureUnit::Mpa, PressureUnit::Gpa, PressureUnit::Atm, PressureUnit::Bar,
                               PressureUnit::Mbar}) {
        // An empty tensor is enough here, since only the unit line is of interest.
        const std::string body = entries(ExtPressureBlock{{}, unit});
        text += body.substr(0, body.find('\n'));
        text += '\n';
    }
    // Gpa writes no unit line: its first line is the first tensor row.
    EXPECT_EQ(text, R"(hartree/bohr**3
ev/ang**3
pa
mpa
    0.0000000000    0.0000000000    0.0000000000
atm
bar
mbar
)");
}

}  // namespace

namespace {

// ---- Sections given by name ------------------------------------------------

TEST(CellWriter, SectionsGivenByNameAmongOtherEntries) {
    // Named sections mix with typed ones: KeywordLine, TextBlock and VerbatimSection hold their
    // own name and text and keep their place in the entry order.
    CellDocument document(cubic_lattice(4.0),
                          IonicPositionBlock{{{ElementSymbol::Fe, {0.0, 0.0, 0.0}, std::nullopt}},
                                             PositionsKeywords::POSITIONS_FRAC, false, LengthUnit::Ang},
                          std::vector<CellEntries>{
                              KeywordLine{"SYMMETRY_TOL", "0.01 ang"},
                              KeywordLine{"SYMMETRY_GENERATE", ""},
                              TextBlock{"EXTERNAL_PRESSURE", {"GPa", "10 0 0", "10 0", "10"}},
                              TextBlock{"IONIC_CONSTRAINTS", {}},
                              VerbatimSection{"HUBBARD_U", "%block hubbard_u  ! U\neV\n\nFe d: 6\n%endblock hubbard_u\n"},
                              FixCom{true},
                          });
    // The text is compared from the first named entry on, since the lattice and positions above it
    // are checked elsewhere.
    EXPECT_EQ(to_string(document).substr(to_string(document).find("SYMMETRY_TOL")), R"(SYMMETRY_TOL : 0.01 ang

SYMMETRY_GENERATE

%BLOCK EXTERNAL_PRESSURE
GPa
10 0 0
10 0
10
%ENDBLOCK EXTERNAL_PRESSURE


%BLOCK IONIC_CONSTRAINTS
%ENDBLOCK IONIC_CONSTRAINTS


%block hubbard_u  ! U
eV

Fe d: 6
%endblock hubbard_u

FIX_COM : true
)");
    // entry_name gives a typed section's tag and a named section's stored name, so HUBBARD_U comes
    // from the name, not from the lower-case block text.
    std::vector<std::string_view> names;
    // entries is optional and is dereferenced directly; it is set here, since the document was
    // built with a vector.
    for (const CellEntries& entry : *document.entries) names.push_back(entry_name(entry));
    EXPECT_EQ(names, (std::vector<std::string_view>{"SYMMETRY_TOL", "SYMMETRY_GENERATE", "EXTERNAL_PRESSURE",
                                                    "IONIC_CONSTRAINTS", "HUBBARD_U", "FIX_COM"}));
}

}  // namespace
