// Whole inputs against whole expected documents or refusals, one row per case.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "reader_fixtures.hpp"

namespace cell::testing {
namespace {

using E = ElementSymbol;

// A lattice block of the given kind and body (header on line 1), then one
// silicon ion.
std::string with_lattice(std::string_view body, std::string_view name = "LATTICE_CART") {
    return block(name, body) + std::string(ONE_SI);
}

// The unit cube (lines 1 to 5), then a positions block of the given kind and
// body: its header on line 6, its first body line on line 7.
std::string with_positions(std::string_view body, std::string_view name = "POSITIONS_FRAC") {
    return std::string(CUBE) + block(name, body);
}

// The unit cube and one silicon ion (lines 1 to 8), then the text from line 9.
std::string with_extra(std::string_view text) { return std::string(CUBE) + std::string(ONE_SI) + std::string(text); }

Refusal refused(std::size_t line, std::size_t column, std::string quote) { return {line, column, std::move(quote)}; }

// This is the matrix read from the rows "1 2 3", "4 5 6" and "7 8 9", taken row by row and left in
// input order.
const Mat3 ONE_TO_NINE = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};

// Each helper wraps its rows in one alternative of CellEntries. base_document can then be given
// the blocks as a list, in the order they appear in the input.
CellEntries masses(std::vector<SpeciesMass> rows) { return SpeciesMassBlock{std::move(rows)}; }
CellEntries pots(std::vector<SpeciesPot> rows) { return SpeciesPotBlock{std::move(rows)}; }
CellEntries lcao(std::vector<LCAOBasis> rows) { return SpeciesLCAOStatesBlock{std::move(rows)}; }

// The case of a unit word never matters. Both "a0" and "A0" give Bohr, and "Cm" gives centimetres.
// Only a one-word first line that is not a number is read as a unit; a misspelling there is
// refused at that word.
TEST(CellReader, UnitsInAnyCaseInEveryBlock) {
    // This builds a silicon ion from three coordinates, so the expected position lists stay short.
    const auto si = [](double x, double y, double z) { return ion(E::Si, x, y, z); };
    // These three rows are shared by the Cartesian cases, so every one of them yields ONE_TO_NINE.
    const std::string rows = "1 2 3\n4 5 6\n7 8 9\n";
    check_cases({
        {"lattice ang", with_lattice("ang\n" + rows), document(cart(ONE_TO_NINE), one_si())},
        {"lattice ANG, indented, with a comment", with_lattice("   ANG  ! units\n" + rows),
         document(cart(ONE_TO_NINE), one_si())},
        {"lattice Bohr", with_lattice("Bohr\n" + rows), document(cart(ONE_TO_NINE, LengthUnit::Bohr), one_si())},
        {"lattice a0", with_lattice("a0\n" + rows), document(cart(ONE_TO_NINE, LengthUnit::Bohr), one_si())},
        {"lattice A0", with_lattice("A0\n" + rows), document(cart(ONE_TO_NINE, LengthUnit::Bohr), one_si())},
        {"lattice NM", with_lattice("NM\n" + rows), document(cart(ONE_TO_NINE, LengthUnit::Nanometer), one_si())},
        {"lattice Cm", with_lattice("Cm\n" + rows), document(cart(ONE_TO_NINE, LengthUnit::Centimeter), one_si())},
        {"lattice M", with_lattice("M\n" + rows), document(cart(ONE_TO_NINE, LengthUnit::Meter), one_si())},
        {"abc BOHR", with_lattice("BOHR\n3 4 5\n90 90 120\n", "lattice_abc"),
         document(abc({3, 4, 5}, {90, 90, 120}, LengthUnit::Bohr), one_si())},
        {"abc nm", with_lattice("nm\n3 4 5\n90 90 120\n", "LATTICE_ABC"),
         document(abc({3, 4, 5}, {90, 90, 120}, LengthUnit::Nanometer), one_si())},
        {"positions Ang", with_positions("Ang\nSi 0 0 0\n"), document(cube(), frac({si(0, 0, 0)}))},
        {"absolute positions BOHR", with_positions("BOHR\nSi 1 2 3\n", "POSITIONS_ABS"),
         document(cube(), abs({si(1, 2, 3)}, LengthUnit::Bohr))},
        {"absolute positions a0", with_positions("a0\nSi 1 2 3\n", "positions_abs"),
         document(cube(), abs({si(1, 2, 3)}, LengthUnit::Bohr))},
        {"absolute positions Nm after a comment line", with_positions("! unit\nNm\nSi 1 2 3\n", "POSITIONS_ABS"),
         document(cube(), abs({si(1, 2, 3)}, LengthUnit::Nanometer))},
        {"absolute positions CM", with_positions("CM\nSi 1 2 3\n", "POSITIONS_ABS"),
         document(cube(), abs({si(1, 2, 3)}, LengthUnit::Centimeter))},
        {"absolute positions m", with_positions("m\nSi 1 2 3\n", "POSITIONS_ABS"),
         document(cube(), abs({si(1, 2, 3)}, LengthUnit::Meter))},
        // Masses are kept in atomic mass units whatever the block's unit.
        {"mass AMU", with_extra(block("SPECIES_MASS", "AMU\nSi 28.1\n")),
         base_document({masses({{E::Si, 28.1}})})},
        {"mass kg", with_extra(block("SPECIES_MASS", "kg\nH 3.3444e-27\n")),
         base_document({masses({{E::H, 3.3444e-27 / 1.66053906660e-27}})})},
        {"mass G", with_extra(block("SPECIES_MASS", "G\nH 3.3444e-24\n")),
         base_document({masses({{E::H, 3.3444e-24 / 1.66053906660e-24}})})},
        {"mass Me", with_extra(block("SPECIES_MASS", "Me\nH:mu 206.768283\n")),
         base_document({masses({{E::H, 206.768283 * 5.48579909065e-4, "mu"}})})},
        // The first line of one word that is not a number must be a unit.
        {"a misspelt lattice unit", with_lattice("Bhor\n" + rows), refused(2, 1, "\"Bhor\"")},
        {"a misspelt positions unit", with_positions("angstrom\nSi 0 0 0\n"), refused(7, 1, "\"angstrom\"")},
        {"a misspelt mass unit", with_extra(block("SPECIES_MASS", "amus\nSi 28\n")), refused(10, 1, "\"amus\"")},
        {"a length unit in a mass block", with_extra(block("SPECIES_MASS", "ang\nSi 28\n")), refused(10, 1, "\"ang\"")},
        {"a unit before the numbers of its line", with_lattice("nm 1 2 3\n4 5 6\n7 8 9\n"), refused(2, 1, "\"nm\"")},
        {"a unit on a later line", with_lattice("1 2 3\nbohr\n4 5 6\n7 8 9\n"), refused(3, 1, "\"bohr\"")},
        {"a unit after a position", with_positions("Si 0 0 0\nang\n"), refused(8, 1, "\"ang\"")},
        {"a lone species is an ion without coordinates", with_positions("Si\n"),
         refused(7, 3, "expected 3 coordinates, found 0")},
    });
}

// Numbers may take a sign, a d or e exponent, the Fortran form without a letter, or be a fraction.
// For example, "-1/2" gives -0.5, and "1.000000000000000-105" gives 1e-105. An underflow such as
// "-1e-400" is kept as -0.0, while an overflow such as "1e309", an infinity or a NaN is refused.
TEST(CellReader, LatticeRows) {
    // Columns point at the offending word. In "0 0 0,25" the bad word starts at column 5, after
    // four characters. A short row is refused one column past its end: "1 0" is refused at column
    // 4. Nine numbers on one line are refused at column 7, where the fourth number begins.
    check_cases({
        {"three rows of three", with_lattice("5.4 0 0\n0 5.4 0 ! b\n\n0 0 5.4\n"),
         document(cart({{{5.4, 0, 0}, {0, 5.4, 0}, {0, 0, 5.4}}}), one_si())},
        {"signs, exponents, Fortran forms and fractions",
         with_lattice("+1 -2 3e0\n.4 5.4d0 -1/2\n1.000000000000000-105 -1e-400 1e2\n"),
         document(cart({{{1, -2, 3}, {0.4, 5.4, -0.5}, {1e-105, -0.0, 100}}}), one_si())},
        {"abc", with_lattice("3 4 5\n90 90 120\n", "LATTICE_ABC"),
         document(abc({3, 4, 5}, {90, 90, 120}), one_si())},
        {"any white space separates numbers", with_lattice("1\xC2\xA0" "2\t3\n4 5 6\n7 8 9\n"),
         document(cart(ONE_TO_NINE), one_si())},
        // Each number is a whole word.
        {"a decimal comma", with_lattice("1 0 0\n0 1 0\n0 0 0,25\n"), refused(4, 5, "\"0,25\"")},
        {"two numbers joined by a comma", with_lattice("0.25,0.1 0 0\n0 1 0\n0 0 1\n"), refused(2, 1, "\"0.25,0.1\"")},
        {"a fraction with a letter", with_lattice("1/4x 0 0\n0 1 0\n0 0 1\n"), refused(2, 1, "\"1/4x\"")},
        {"a second point", with_lattice("1 0 0\n0 0.5. 0\n0 0 1\n"), refused(3, 3, "\"0.5.\"")},
        {"a word among the numbers", with_lattice("a= 1 2 3\n4 5 6\n7 8 9\n"), refused(2, 1, "\"a=\"")},
        {"a trailing label", with_lattice("3 4 5 lengths\n90 90 120\n", "LATTICE_ABC"), refused(2, 7, "\"lengths\"")},
        // A row holds exactly three numbers; the block exactly its rows.
        {"a row of two", with_lattice("1 0\n0 1 0\n0 0 1\n"), refused(2, 4, "found 2")},
        {"a row of four", with_lattice("1 0 0\n0 1 0 0\n0 0 1\n"), refused(3, 7, "found 4")},
        {"nine numbers on one line", with_lattice("1 2 3 4 5 6 7 8 9\n"), refused(2, 7, "found 9")},
        {"a fourth row", with_lattice("1 0 0\n0 1 0\n0 0 1\n1 1 1\n"), refused(5, 1, "4th row")},
        {"a third abc row", with_lattice("3 4 5\n90 90 120\n1 1 1\n", "LATTICE_ABC"), refused(4, 1, "3rd row")},
        {"two rows, refused at the end line", with_lattice("1 0 0\n0 1 0\n"), refused(4, 1, "found 2")},
        {"an empty block", with_lattice(""), refused(2, 1, "found 0")},
        {"a value beyond the largest double", with_lattice("1 0 0\n0 1 0\n0 0 1e309\n"), refused(4, 5, "\"1e309\"")},
        {"an infinity", with_lattice("1 0 0\n-inf 1 0\n0 0 1\n"), refused(3, 1, "\"-inf\"")},
        {"a NaN", with_lattice("1 0 0\n0 NaN 0\n0 0 1\n"), refused(3, 3, "\"NaN\"")},
    });
}

// A position line holds a species, three coordinates and then an optional spin and mixture. An
// atomic number such as 26 stands for its element (Fe). A label follows a colon and may have one
// to eight characters. The mixture index takes the whole unsigned 64-bit range, up to
// 18446744073709551615; one more is refused at column 19, just after "Fe 0 0 0 MIXTURE:(".
TEST(CellReader, PositionLines) {
    // This is a shorthand for a silicon ion, like the one in the units test.
    const auto si = [](double x, double y, double z) { return ion(E::Si, x, y, z); };
    check_cases({
        {"several lines, comments, blank lines, tabs and atomic numbers",
         with_positions("  O 0.1 0.2 0.3\n\n! a comment\nSi\t0.4\t0.5\t0.6 # label\n26 1 2 3\n"),
         document(cube(), frac({ion(E::O, 0.1, 0.2, 0.3), si(0.4, 0.5, 0.6), ion(E::Fe, 1, 2, 3)}))},
        {"labels", with_positions("Fe:1 0 0 0\nGe:1K 0 0 1\n26:a_b 1 1 1\nO:abcdefgh 0 0 0\n"),
         document(cube(), frac({label(ion(E::Fe, 0, 0, 0), "1"), label(ion(E::Ge, 0, 0, 1), "1K"),
                                label(ion(E::Fe, 1, 1, 1), "a_b"), label(ion(E::O, 0, 0, 0), "abcdefgh")}))},
        {"fractions and Fortran numbers", with_positions("Si 1/3 -1/4 1.5d-3\nSi 1.000000000000000-105 0 0\n"),
         document(cube(), frac({si(1.0 / 3, -0.25, 0.0015), si(1e-105, 0, 0)}))},
        {"mixtures in either spelling",
         with_positions("Fe 0 0 0 MIXTURE:(1 0.5)\nFe 0 0 0 mixture = ( 12\t 0.25 )\nFe 0 0 0 MIXTURE=(2 0.75)\n"),
         document(cube(), frac({ion(E::Fe, 0, 0, 0, Mixture{1, 0.5}), ion(E::Fe, 0, 0, 0, Mixture{12, 0.25}),
                                ion(E::Fe, 0, 0, 0, Mixture{2, 0.75})}))},
        {"largest mixture index", with_positions("Fe 0 0 0 MIXTURE:(18446744073709551615 1)\n"),
         document(cube(), frac({ion(E::Fe, 0, 0, 0, Mixture{18446744073709551615ULL, 1})}))},
        {"unknown element", with_positions("Si 0 0 0\nXx 0 0 0\n"), refused(8, 1, "\"Xx\"")},
        {"lower-case symbol", with_positions("si 0 0 0\n"), refused(7, 1, "\"si\"")},
        {"a symbol with a digit", with_positions("Si1 0 0 0\n"), refused(7, 1, "\"Si1\"")},
        {"atomic number beyond the table", with_positions("104 0 0 0\n"), refused(7, 1, "\"104\"")},
        {"label of nine characters", with_positions("O:abcdefghi 0 0 0\n"), refused(7, 1, "\"O:abcdefghi\"")},
        {"empty label", with_positions("O: 0 0 0\n"), refused(7, 1, "\"O:\"")},
        {"two coordinates", with_positions("Si 0 0\n"), refused(7, 7, "expected 3 coordinates, found 2")},
        {"two coordinates and a spin", with_positions("Fe 0 0 SPIN=2\n"), refused(7, 8, "found 2")},
        {"four coordinates", with_positions("Si 0 0 0 0\n"), refused(7, 10, "found 4")},
        {"a decimal comma", with_positions("Si 0.25 0.25 0,25\n"), refused(7, 14, "\"0,25\"")},
        {"two numbers joined by a comma", with_positions("Si 0.25,0.1 0 0\n"), refused(7, 4, "\"0.25,0.1\"")},
        {"a fraction with a letter", with_positions("Si 1/4x 0 0\n"), refused(7, 4, "\"1/4x\"")},
        {"a second point", with_positions("Si 0 0 0.5.\n"), refused(7, 8, "\"0.5.\"")},
        {"a bracket glued to a coordinate", with_positions("Si 0 0 0)\n"), refused(7, 8, "\"0)\"")},
        {"a word after the coordinates", with_positions("O 0.5 0.25 0.5 junk\n"), refused(7, 16, "\"junk\"")},
        {"a word after the spin", with_positions("Fe 0 0 0 SPIN=2 up\n"), refused(7, 17, "\"up\"")},
        {"an infinite coordinate", with_positions("Si -inf 0 0\n"), refused(7, 4, "\"-inf\"")},
        {"columns count characters, not bytes", with_positions("Si\xC2\xA0" "0 0 0,5\n"), refused(7, 8, "\"0,5\"")},
        {"a coordinate beyond the largest double", with_positions("Si 0 0 0\nSi 0 1e309 0\n"),
         refused(8, 6, "\"1e309\"")},
        {"a mixture without weight", with_positions("Fe 0 0 0 MIXTURE:(1)\n"), refused(7, 10, "\"MIXTURE:(1)\"")},
        {"a mixture with a comma", with_positions("Fe 0 0 0 MIXTURE:(1,0.5)\n"), refused(7, 10, "\"MIXTURE:(1,0.5)\"")},
        {"a mixture without brackets", with_positions("Fe 0 0 0 mixture 1 0.5\n"), refused(7, 10, "\"mixture 1 0.5\"")},
        {"a mixture index too large", with_positions("Fe 0 0 0 MIXTURE:(18446744073709551616 1)\n"),
         refused(7, 19, "\"18446744073709551616\"")},
        {"a mixture weight that is no number", with_positions("Fe 0 0 0 MIXTURE:(1 -nan)\n"), refused(7, 21, "\"-nan\"")},
        {"two mixtures", with_positions("Fe 0 0 0 MIXTURE:(1 0.5) MIXTURE:(2 0.5)\n"), refused(7, 26, "MIXTURE:(2 0.5)")},
        {"an empty block is refused at its header", with_positions("! none\n\n"), refused(6, 1, "POSITIONS_FRAC")},
        {"a unit line alone is refused at the header", with_positions("bohr\n", "POSITIONS_ABS"),
         refused(6, 1, "POSITIONS_ABS")},
    });
}

// Every spelling of a spin, on an antiferromagnet: the signs are kept.
TEST(CellReader, SpinForms) {
    // This builds an iron ion on the first axis at x, with spin s, so the two ions of each case
    // differ only in place and sign.
    const auto fe = [](double x, double s) { return spin(ion(E::Fe, x, 0, 0), s); };
    // Each form runs straight into the number. This covers separators of "=", ":" or a bare blank,
    // with any blanks or tabs around them, under either SPIN or MAGMOM, in any case.
    for (const std::string form : {"SPIN=", "SPIN = ", "SPIN:", "SPIN : ", "SPIN ", "spin=", "Spin :",
                                   "MAGMOM=", "magmom ", "MagMom: ", "SPIN\t=\t", "SPIN= "}) {
        // The trace names the spelling whose case failed, since every spelling shares the same
        // expected document.
        SCOPED_TRACE(form);
        // The ions get -4 and +4, so a reader that dropped the sign or took an absolute value
        // would fail here.
        check_cases({{form, with_positions("Fe 0 0 0 " + form + "-4\nFe 0.5 0 0 " + form + "4\n"),
                      document(cube(), frac({fe(0, -4), fe(0.5, 4)}))}});
    }
    // This is an iron ion at the origin with the given spin, used where only the spin changes
    // between cases.
    const auto fe0 = [](double s) { return spin(ion(E::Fe, 0, 0, 0), s); };
    // A three-number spin counts only when it lies along the first axis, such as "5/2 0 0", which
    // gives 2.5. Any other direction is refused at column 10, where the spin word starts, quoting
    // the whole spin. A lone extra number is refused at that number.
    check_cases({
        {"spins of any size, Fortran and fraction forms",
         with_positions("Fe 0 0 0 SPIN=0.5\nFe 0 0 0 SPIN=-0.0\nFe 0 0 0 SPIN=2d0\nFe 0 0 0 SPIN=-1/2\n"),
         document(cube(), frac({fe0(0.5), fe0(-0.0), fe0(2), fe0(-0.5)}))},
        {"spin and mixture in either order",
         with_positions("Fe 0 0 0 MIXTURE:(1 0.5) SPIN=3\nFe 0 0 0 SPIN=3 MIXTURE:(1 0.5)\n"),
         document(cube(), frac({spin(ion(E::Fe, 0, 0, 0, Mixture{1, 0.5}), 3),
                                spin(ion(E::Fe, 0, 0, 0, Mixture{1, 0.5}), 3)}))},
        {"a spin in a comment is no spin", with_positions("Fe 0 0 0 ! SPIN=3\n"),
         document(cube(), frac({ion(E::Fe, 0, 0, 0)}))},
        {"the word alone", with_positions("Fe 0 0 0 SPIN\n"), refused(7, 10, "\"SPIN\"")},
        {"the word and its sign alone", with_positions("Fe 0 0 0 SPIN =\n"), refused(7, 10, "\"SPIN =\"")},
        {"a spin that is no number", with_positions("Fe 0 0 0 SPIN=x\n"), refused(7, 15, "\"x\"")},
        {"a spin with two signs", with_positions("Fe 0 0 0 SPIN=:2\n"), refused(7, 15, "\":2\"")},
        {"a spin in brackets", with_positions("Fe 0 0 0 SPIN=( 1 0 0 )\n"), refused(7, 15, "\"(\"")},
        {"a longer word", with_positions("Fe 0 0 0 spinor=2\n"), refused(7, 10, "\"spinor=2\"")},
        {"two spins", with_positions("Fe 0 0 0 SPIN=2 MAGMOM=2\n"), refused(7, 17, "\"MAGMOM=2\"")},
        {"an infinite spin", with_positions("Fe 0 0 0 SPIN=inf\n"), refused(7, 15, "\"inf\"")},
        {"a spin vector along the first axis is the collinear spin",
         with_positions("Fe 0 0 0 Spin = 5/2 0 0\nFe 0 0 0 SPIN=-2 0.0 -0 MIXTURE:(1 0.5)\n"),
         document(cube(), frac({fe0(2.5), spin(ion(E::Fe, 0, 0, 0, Mixture{1, 0.5}), -2)}))},
        {"a spin vector in another direction", with_positions("Fe 0 0 0 SPIN=2 0 1\n"), refused(7, 10, "\"SPIN=2 0 1\"")},
        {"a spin and one more number", with_positions("Fe 0 0 0 SPIN=2 0\n"), refused(7, 17, "\"0\"")},
    });
}

TEST(CellReader, SpeciesBlocks) {
    check_cases({
        {"all three, with labels, atomic numbers and comments",
         with_extra(block("SPECIES_MASS", "Si 28.1\n14:c 29 ! isotope\nH:D 2.014101778\n") +
                    block("species_pot", "QC5\nFe my_pot.usp\nGe:1K 3|1.5|13|15|17|30U:31U:32:40:41(qc=6){1s1}\n"
                                         "O\t\tO_00.recpot # soft\nSi C19\n") +
                    block("SPECIES_LCAO_STATES", "Si 4\nO 0\nFe 255\nC 0009\n")),
         base_document({masses({{E::Si, 28.1}, {E::Si, 29, "c"}, {E::H, 2.014101778, "D"}}),
                        pots({{std::nullopt, "QC5"},
                              {E::Fe, "my_pot.usp"},
                              {E::Ge, "3|1.5|13|15|17|30U:31U:32:40:41(qc=6){1s1}", "1K"},
                              {E::O, "O_00.recpot"},
                              {E::Si, "C19"}}),
                        lcao({{E::Si, 4}, {E::O, 0}, {E::Fe, 255}, {E::C, 9}})})},
        {"empty blocks", with_extra(block("SPECIES_MASS", "") + block("SPECIES_POT", "! none\n")),
         base_document({masses({}), pots({})})},
        {"a mass missing", with_extra(block("SPECIES_MASS", "Si 28\nO\n")), refused(11, 2, "\"O\"")},
        {"a mass that is no number", with_extra(block("SPECIES_MASS", "Si heavy\n")), refused(10, 4, "\"heavy\"")},
        {"a mass glued to a word", with_extra(block("SPECIES_MASS", "Si 28.1amu\n")), refused(10, 4, "\"28.1amu\"")},
        {"a word after the mass", with_extra(block("SPECIES_MASS", "Si 28.1 amu\n")), refused(10, 9, "\"amu\"")},
        {"a mass with a decimal comma", with_extra(block("SPECIES_MASS", "Si 28,1\n")), refused(10, 4, "\"28,1\"")},
        {"an infinite mass", with_extra(block("SPECIES_MASS", "Si 1e400\n")), refused(10, 4, "\"1e400\"")},
        {"a mass of zero", with_extra(block("SPECIES_MASS", "Si 0\n")), refused(10, 4, "\"0\"")},
        {"a mass of an unknown element", with_extra(block("SPECIES_MASS", "Xx 1\n")), refused(10, 1, "\"Xx\"")},
        {"a species named twice", with_extra(block("SPECIES_MASS", "Si 28\nSi:c 29\nSi 30\n")),
         refused(12, 1, "\"Si\"")},
        {"a potential missing", with_extra(block("SPECIES_POT", "O\n")), refused(10, 2, "\"O\"")},
        {"a one-word line that is no library", with_extra(block("SPECIES_POT", "QC6\n")), refused(10, 1, "\"QC6\"")},
        {"a file without its species", with_extra(block("SPECIES_POT", "Si_00.usp\n")),
         refused(10, 1, "\"Si_00.usp\"")},
        {"a file name with a blank", with_extra(block("SPECIES_POT", "Fe my pot.usp\n")), refused(10, 7, "\"pot.usp\"")},
        {"two library rows", with_extra(block("SPECIES_POT", "QC5\nC19\n")), refused(11, 1, "\"C19\"")},
        {"two rows for one species", with_extra(block("SPECIES_POT", "O a.usp\nO b.usp\n")), refused(11, 1, "\"O\"")},
        {"a count too large", with_extra(block("SPECIES_LCAO_STATES", "Si 256\n")), refused(10, 4, "\"256\"")},
        {"a count that is no whole number", with_extra(block("SPECIES_LCAO_STATES", "Si 4.0\n")),
         refused(10, 4, "\"4.0\"")},
        {"a signed count", with_extra(block("SPECIES_LCAO_STATES", "Si +4\n")), refused(10, 4, "\"+4\"")},
        {"a second block of a kind", with_extra(block("SPECIES_MASS", "Si 28\n") + block("species_mass", "")),
         refused(12, 8, "SPECIES_MASS")},
    });
}

// Sections that are not kept are read past whatever they hold and named
// once each, upper-cased, in order of first appearance.
TEST(CellReader, EverythingElseIsReadPast) {
    // Each row pairs an input with the exact list of section names it should leave unread, which
    // is compared as a whole.
    struct Row {
        std::string name;
        std::string input;
        std::vector<std::string> read_past;
    };
    // KPOINT_MP_GRID and SYMMETRY_GENERATE each appear twice in the field case, but each is listed
    // only once, at its first appearance.
    const std::vector<Row> rows = {
        {"nothing read past", with_extra(""), {}},
        {"k-point lists without weights",
         with_extra(block("BS_KPOINT_LIST", "0 0 0\n0.5 0 0\n") + block("spectral_kpoint_list", "0 0 0\n") +
                    block("KPOINTS_LIST", "0.25 0.25 0.25\n")),
         {"BS_KPOINT_LIST", "SPECTRAL_KPOINT_LIST", "KPOINTS_LIST"}},
        {"band-structure paths with labels and BREAK",
         with_extra(block("BS_KPOINT_PATH", "0 0 0 G\n0.5 0 0 X\nBREAK\n0.5 0.5 0 M\n") +
                    block("SPECTRAL_KPOINT_PATH", "0 0 0 ! G\nbreak\n")),
         {"BS_KPOINT_PATH", "SPECTRAL_KPOINT_PATH"}},
        {"fields of any value, Fortran numbers included",
         with_extra("KPOINT_MP_GRID : 4 4 x\nkpoint_mp_spacing 1.000000000000000-105\nFIX_ALL_CELL = true\n"
                    "symmetry_generate\nKPOINT_MP_GRID 2 2 2\nSymmetry_Generate\n"),
         {"KPOINT_MP_GRID", "KPOINT_MP_SPACING", "FIX_ALL_CELL", "SYMMETRY_GENERATE"}},
        {"blocks the task cells write again, and longer names",
         with_extra(block("IONIC_CONSTRAINTS", "1 Si 1 1 0 0\n") + block("SYMMETRY_OPS", "1 0 0\n") +
                    block("EXTERNAL_EFIELD", "HARTREE/BOHR/E\n0 0 1\n") + block("POSITIONS_FRAC_PRODUCT", "Si\n") +
                    block("HUBBARD_U", "")),
         {"IONIC_CONSTRAINTS", "SYMMETRY_OPS", "EXTERNAL_EFIELD", "POSITIONS_FRAC_PRODUCT", "HUBBARD_U"}},
        {"before the lattice too", "FIX_COM : true\n" + block("cell_constraints", "1 2 3\n0 0 0\n") + with_extra(""),
         {"FIX_COM", "CELL_CONSTRAINTS"}},
    };
    // Each row is read directly here rather than through check_cases, because the expected value
    // is a list of names and not a document or a refusal.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Result read = read_cell(row.input);
        // A failed read stops only this row and prints the refused line and the message.
        ASSERT_TRUE(read.has_value()) << read.error().line << ": " << read.error().what;
        EXPECT_EQ(read->not_carried_over, row.read_past);
        // Reading past a section is silent: it adds a name to not_carried_over but never a
        // warning.
        EXPECT_TRUE(read->warnings.empty());
        // The document must match the base one after passing through without_lines, so nothing
        // read past may leak into it.
        EXPECT_EQ(without_lines(read->document), base_document());
    }
}

TEST(CellReader, SectionsReadPastKeepTheirLinesAsWritten) {
    // CRLF line ends, comments and blank lines inside a block, a keyword line
    // with a comment, a name met twice, and a section before the lattice.
    const std::string input = "Symmetry_Tol : 0.01 ang  ! loose\r\n" + std::string(CUBE) +
                              "%block Hubbard_U   # DFT+U\r\n  eV\r\n\r\n! Fe first\r\n Fe d: 6.0\r\n"
                              "%endblock hubbard_u\n" +
                              std::string(ONE_SI) + "KPOINT_MP_GRID 4 4 4\nsymmetry_tol 0.02\n";
    // This input is valid, so the read must succeed before its sections can be checked.
    const Result read = read_cell(input);
    ASSERT_TRUE(read.has_value()) << read.error().line << ": " << read.error().what;
    // Sections are listed in order of first appearance, with a repeated name merged into its first
    // entry instead of forming a new one.
    EXPECT_EQ(read->sections,
              (std::vector<InputSection>{
                  {"SYMMETRY_TOL", "Symmetry_Tol : 0.01 ang  ! loose\nsymmetry_tol 0.02\n", "SYMMETRY_TOL", 1},
                  {"HUBBARD_U", "%block Hubbard_U   # DFT+U\n  eV\n\n! Fe first\n Fe d: 6.0\n%endblock hubbard_u\n",
                   "HUBBARD_U", 7},
                  {"KPOINT_MP_GRID", "KPOINT_MP_GRID 4 4 4\n", "KPOINT_MP_GRID", 16},
              }));
    // The names here match the section names, in the same order.
    EXPECT_EQ(read->not_carried_over, (std::vector<std::string>{"SYMMETRY_TOL", "HUBBARD_U", "KPOINT_MP_GRID"}));
}

// A near-miss is reported at column 8, where the name starts after "%BLOCK ". A block name used as
// a keyword is reported at column 1. The last case shows that a misspelt name is refused before
// the missing lattice is noticed, so name checks come before the whole-document checks.
TEST(CellReader, DidYouMean) {
    // Each misspelling here is one letter missing, one added, one changed, or two swapped, and
    // each leads to the block name it should be.
    check_cases({
        {"a letter missing", with_extra(block("LATICE_CART", "")), refused(9, 8, "did you mean LATTICE_CART?")},
        {"a letter more", with_extra(block("SPECIES_POTS", "Si a.usp\n")), refused(9, 8, "did you mean SPECIES_POT?")},
        {"a letter changed, lower case", with_extra(block("positions_fric", "")),
         refused(9, 8, "did you mean POSITIONS_FRAC?")},
        {"two letters swapped", with_extra(block("SPECIES_MSAS", "")), refused(9, 8, "did you mean SPECIES_MASS?")},
        {"a block written as a keyword", with_extra("LATTICE_ABC 1 1 1 90 90 90\n"),
         refused(9, 1, "did you mean %BLOCK LATTICE_ABC?")},
        {"a misspelt name refused before its missing lattice", block("LATTICE_CRAT", "") + std::string(ONE_SI),
         refused(1, 8, "\"LATTICE_CRAT\"")},
    });
}

// A byte-order mark is skipped and shifts neither lines nor columns. CRLF counts as one line end,
// but a lone CR is refused: "Si 0 0 0" is eight characters, so the CR is refused at column 9. Text
// after a block or end name is refused where it starts, at column 21, after the 20 characters of
// "%BLOCK LATTICE_CART ". A block left open is refused at its own header.
TEST(CellReader, BlocksAndDocument) {
    // These are the three UTF-8 bytes of a byte-order mark, placed before otherwise valid input.
    const std::string bom = "\xEF\xBB\xBF";
    check_cases({
        {"positions before lattice", std::string(ONE_SI) + std::string(CUBE), base_document()},
        {"indented markers, lower case, any end name spacing",
         "  %block lattice_cart\n1 0 0\n0 1 0\n0 0 1\n\t%endblock   LATTICE_CART\n%BLOCK POSITIONS_FRAC ! c\n"
         "Si 0 0 0\n%ENDBLOCK\n",
         base_document()},
        {"CRLF lines", "%BLOCK LATTICE_CART\r\n1 0 0\r\n0 1 0\r\n0 0 1\r\n%ENDBLOCK LATTICE_CART\r\n\r\n"
                       "%BLOCK POSITIONS_FRAC\r\nSi 0 0 0\r\n%ENDBLOCK POSITIONS_FRAC",
         base_document()},
        {"a byte-order mark is skipped", bom + with_extra(""), base_document()},
        {"a percent sign in a comment", with_positions("Si 0 0 0 ! 50% occupied\nO 1 1 1\n"),
         document(cube(), frac({ion(E::Si, 0, 0, 0), ion(E::O, 1, 1, 1)}))},
        {"lines count after a byte-order mark as without", bom + with_positions("Si 0 0\n"), refused(7, 7, "found 2")},
        {"a byte-order mark takes no column", bom + block("LATTICE_CRAT", "") + std::string(ONE_SI),
         refused(1, 8, "\"LATTICE_CRAT\"")},
        {"CRLF lines count once", "%BLOCK LATTICE_CART\r\n1 0 0\r\n0 1 0\r\n0 0 1\r\n%ENDBLOCK LATTICE_CART\r\n"
                                  "%BLOCK POSITIONS_FRAC\r\nSi 0 0\r\n%ENDBLOCK POSITIONS_FRAC\r\n",
         refused(7, 7, "found 2")},
        {"a lone carriage return", with_positions("Si 0 0 0\rSi 1 1 1\n"), refused(7, 9, "\\r")},
        {"no lattice", std::string(ONE_SI), refused(0, 0, "no lattice block (LATTICE_CART or LATTICE_ABC)")},
        {"no positions", std::string(CUBE) + "KPOINT_MP_GRID 1 1 1\n",
         refused(0, 0, "no positions block (POSITIONS_FRAC or POSITIONS_ABS)")},
        {"empty text", "", refused(0, 0, "no lattice block")},
        {"a second lattice block", with_extra(block("LATTICE_ABC", "1 1 1\n90 90 90\n")), refused(9, 8, "LATTICE_ABC")},
        {"a second positions block", with_extra(block("POSITIONS_ABS", "O 1 2 3\n")), refused(9, 8, "POSITIONS_ABS")},
        {"a block never closed, at its header", with_extra("! c\n%BLOCK SPECIES_MASS\nSi 28\n"),
         refused(10, 1, "%ENDBLOCK SPECIES_MASS")},
        {"a read-past block never closed", with_extra("%BLOCK HUBBARD_U\nNi 1\n"), refused(9, 1, "HUBBARD_U")},
        {"a missing end line before the next block", "%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n" +
                                                         std::string(ONE_SI),
         refused(1, 1, "\"%BLOCK POSITIONS_FRAC\"")},
        {"an end line of another block", "%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n%ENDBLOCK POSITIONS_FRAC\n",
         refused(5, 1, "\"%ENDBLOCK POSITIONS_FRAC\"")},
        {"words after the end name", with_extra("%BLOCK HUBBARD_U\n%ENDBLOCK HUBBARD_U x\n"), refused(10, 21, "\"x\"")},
        {"words after the block name", with_extra("%BLOCK LATTICE_CART CM\n1 0 0\n%ENDBLOCK LATTICE_CART\n"),
         refused(9, 21, "\"CM\"")},
        {"a header without a name", with_extra("%BLOCK\n%ENDBLOCK\n"), refused(9, 7, "%BLOCK")},
        {"a marker without a blank", std::string(ONE_SI) + "%BLOCKLATTICE_CART\n", refused(4, 1, "\"%BLOCKLATTICE_CART\"")},
        {"an end line outside a block", with_extra("%ENDBLOCK LATTICE_CART\n"), refused(9, 1, "\"%ENDBLOCK LATTICE_CART\"")},
        {"a position line outside a block", with_extra("0.5 0.5 0.5\n"), refused(9, 1, "\"0.5 0.5 0.5\"")},
        {"a line of bytes that are no name", with_extra("\xFF\xFE : x\n"), refused(9, 1, "\xFF\xFE : x")},
    });
}

// Every ion and species row keeps the number of its input line.
TEST(CellReader, InputLinesOfIonsAndSpeciesRows) {
    const Result read = read_cell("! head\n" + with_positions("bohr\n\nNa 0 0 0\n! c\nCl 1 1 1\n", "POSITIONS_ABS") +
                                  block("SPECIES_POT", "QC5\nNa na.usp\n") + block("SPECIES_MASS", "amu\nCl 35\n") +
                                  block("SPECIES_LCAO_STATES", "Na 1\n"));
    ASSERT_TRUE(read.has_value()) << read.error().what;
    const auto& ions = read->document.ionic_positions.positions;
    ASSERT_EQ(ions.size(), 2U);
    EXPECT_EQ(ions[0].line, 10U);
    EXPECT_EQ(ions[1].line, 12U);
    // Entries keep input order, potentials then masses then LCAO states, so each index below picks
    // a known alternative of the variant.
    const auto& entries = *read->document.entries;
    ASSERT_EQ(entries.size(), 3U);
    // The QC5 library row has no species, yet it still keeps its own line, 15.
    EXPECT_EQ(std::get<SpeciesPotBlock>(entries[0]).potentials[0].line, 15U);
    EXPECT_EQ(std::get<SpeciesPotBlock>(entries[0]).potentials[1].line, 16U);
    EXPECT_EQ(std::get<SpeciesMassBlock>(entries[1]).masses[0].line, 20U);
    EXPECT_EQ(std::get<SpeciesLCAOStatesBlock>(entries[2]).states[0].line, 23U);
}

}  // namespace
}  // namespace cell::testing
