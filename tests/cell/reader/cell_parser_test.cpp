// Whole inputs against whole expected documents or errors, one row per case.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "reader_fixtures.hpp"

namespace cell::testing {
namespace {

using Kind = CellParseError::Kind;
using E = ElementSymbol;

// INF is the mass expected when "Si 1e400" overflows. Unlike lattice, position and spin values, a
// species mass that is not finite is kept, not refused.
constexpr double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// The error of the given kind at the given 1-based line.
Result fail(Kind kind, std::size_t line) { return std::unexpected(CellParseError(kind, line)); }
// The error of the given kind without a line.
Result fail(Kind kind) { return std::unexpected(CellParseError(kind)); }

// The body is copied as given, so it must end with its own newline or the end line is glued onto
// its last line. Each block adds its header and end lines to the line count that the expected
// error lines in the cases rely on. An empty name yields "%BLOCK " with a trailing blank, which
// the empty-name cases use.
std::string block(std::string_view name, std::string_view body) {
    std::string text = "%BLOCK ";
    text += name;
    text += '\n';
    text += body;
    text += "%ENDBLOCK ";
    text += name;
    text += '\n';
    return text;
}

// A lattice block of the given kind and body, then one silicon ion.
std::string with_lattice(std::string_view body, std::string_view name = "LATTICE_CART") {
    return block(name, body) + std::string(ONE_SI);
}

// The unit cube, then a positions block of the given kind and body.
std::string with_positions(std::string_view body, std::string_view name = "POSITIONS_FRAC") {
    return std::string(CUBE) + block(name, body);
}

// The unit cube and one silicon ion, then the given text.
std::string with_extra(std::string_view text) { return std::string(CUBE) + std::string(ONE_SI) + std::string(text); }

// std::in_place_type puts the settings into exactly the named alternative of CellEntries rather
// than whichever one overload resolution would choose. scf makes the self-consistent settings and
// bs the band-structure ones, and both can hold a KpointListBlock.
CellEntries scf(KpointSettings k) { return CellEntries(std::in_place_type<KpointSettings>, std::move(k)); }
CellEntries bs(NCKpointSettings k) { return CellEntries(std::in_place_type<NCKpointSettings>, std::move(k)); }

// A grid entry with the SCF target, as every accepted KPOINT_MP_GRID spelling in the cases is
// expected to produce.
CellEntries grid(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return scf(KpointMPGrid{{a, b, c}, KpointTarget::Scf});
}
// The unit defaults to inverse ångström, which is what a spacing line with no unit word or with
// "1/ang" reads as; "1/" alone reads as bohr.
CellEntries spacing(double s, InvLengthUnit unit = InvLengthUnit::Ang) {
    return scf(KpointMPSpacing{s, unit, KpointTarget::Scf});
}

// A 5.4 cube as rows a, b, c. The Fortran-exponent case reaches the same matrix through 5.4d0,
// 0.54D1 and 540d-2.
const Mat3 SAMPLE = {{{5.4, 0, 0}, {0, 5.4, 0}, {0, 0, 5.4}}};

// Words that are not numbers are dropped, but only the first word of the block, and only in lower
// case, can be a unit. The numbers may be spread over any lines, split by any Unicode white space,
// and nine must remain for cartesian or six for abc. Otherwise the block fails Invalid at its
// header, before finiteness is looked at. A value that is not finite fails NotFinite at the line
// of the first such value. Fractions need integer parts and a non-zero denominator, or the word is
// dropped.
TEST(CellParser, LatticeBlocks) {
    const Mat3 one_to_nine = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    check_cases({
        {"three lines of three", with_lattice("5.4 0 0\n0 5.4 0\n0 0 5.4\n"), document(cart(SAMPLE), one_si())},
        {"bohr unit", with_lattice("bohr\n1 2 3\n4 5 6\n7 8 9\n"),
         document(cart(one_to_nine, LengthUnit::Bohr), one_si())},
        {"a0 unit", with_lattice("  a0 ! atomic units\n1 2 3\n4 5 6\n7 8 9\n"),
         document(cart(one_to_nine, LengthUnit::Bohr), one_si())},
        {"nm unit on the number line", with_lattice("nm 1 2 3 4 5 6 7 8 9\n"),
         document(cart(one_to_nine, LengthUnit::Nanometer), one_si())},
        {"cm, m and ang units", with_lattice("cm\n1 2 3\n4 5 6\n7 8 9\n"),
         document(cart(one_to_nine, LengthUnit::Centimeter), one_si())},
        {"m unit", with_lattice("m\n1 2 3\n4 5 6\n7 8 9\n"), document(cart(one_to_nine, LengthUnit::Meter), one_si())},
        {"ang unit", with_lattice("ang\n1 2 3\n4 5 6\n7 8 9\n"), document(cart(one_to_nine), one_si())},
        {"BOHR in capitals is a dropped word", with_lattice("BOHR\n1 2 3\n4 5 6\n7 8 9\n"),
         document(cart(one_to_nine), one_si())},
        {"only the first word can be a unit", with_lattice("1 2 3\nbohr\n4 5 6\n7 8 9\n"),
         document(cart(one_to_nine), one_si())},
        {"nine on one line", with_lattice("1 2 3 4 5 6 7 8 9\n"), document(cart(one_to_nine), one_si())},
        {"spread over five lines", with_lattice("1 2\n3 4\n\n5 6 ! c\n7\n8 9\n"), document(cart(one_to_nine), one_si())},
        {"any white space separates words", with_lattice("1\xC2\xA0" "2\t3\v4\f5\xE3\x80\x80" "6 7 8 9\n"),
         document(cart(one_to_nine), one_si())},
        {"stray words are dropped", with_lattice("a= 1 2 3 b= 4 5 6 c= 7 8 9 label\n"),
         document(cart(one_to_nine), one_si())},
        {"signs, exponents and underflow",
         with_lattice("+1 -2 3e0\n.4 5. -6E+0\n1e-400 -1e-400 1e2\n"),
         document(cart({{{1, -2, 3}, {0.4, 5, -6}, {0, -0.0, 100}}}), one_si())},
        {"Fortran exponents", with_lattice("5.4d0 0 0\n0 0.54D1 0\n0 0 540d-2\n"), document(cart(SAMPLE), one_si())},
        {"fractions", with_lattice("1/2 0 0\n0 -3/4 0\n0 0 5/1\n"),
         document(cart({{{0.5, 0, 0}, {0, -0.75, 0}, {0, 0, 5}}}), one_si())},
        {"a fraction word with a point is dropped", with_lattice("1/2.5 1 0 0\n0 1 0\n0 0 1\n"),
         document(cube(), one_si())},
        {"a fraction over zero is dropped", with_lattice("1/0 1 0 0\n0 1 0\n0 0 1\n"), document(cube(), one_si())},
        // Values that are not finite are refused at the line of the first one,
        // once the count is right.
        {"overflow to infinity", with_lattice("1 0 0\n0 1 0\n0 0 1e309\n"), fail(Kind::NotFinite, 4)},
        {"infinity and NaN words", with_lattice("1 0 0\n-inf 1 0\n0 0 nan\n"), fail(Kind::NotFinite, 3)},
        {"a NaN word", with_lattice("-nan 0 0\n0 NaN 0\n0 0 1\n"), fail(Kind::NotFinite, 2)},
        {"the count is checked before finiteness", with_lattice("inf 0 0\n0 1 0\n0 0\n"), fail(Kind::Invalid, 1)},
        {"abc with an infinite angle", with_lattice("3 4 5\n90 90 inf\n", "LATTICE_ABC"), fail(Kind::NotFinite, 3)},
        {"ten numbers", with_lattice("1 2 3 4 5 6 7 8 9 10\n"), fail(Kind::Invalid, 1)},
        {"eight numbers", with_lattice("1 2 3 4 5 6 7 8\n"), fail(Kind::Invalid, 1)},
        {"empty cartesian block", with_lattice(""), fail(Kind::Invalid, 1)},
        {"abc", with_lattice("3 4 5\n90 90 120\n", "LATTICE_ABC"), document(abc({3, 4, 5}, {90, 90, 120}), one_si())},
        {"abc in bohr", with_lattice("bohr\n3 4 5\n90 90 120\n", "lattice_abc"),
         document(abc({3, 4, 5}, {90, 90, 120}, LengthUnit::Bohr), one_si())},
        {"abc with a trailing label", with_lattice("3 4 5 lengths\n90 90 120 angles\n", "LATTICE_ABC"),
         document(abc({3, 4, 5}, {90, 90, 120}), one_si())},
        {"abc with seven numbers", with_lattice("3 4 5\n90 90 120 1\n", "LATTICE_ABC"), fail(Kind::Invalid, 1)},
        {"abc with five numbers", with_lattice("3 4 5\n90 90\n", "LATTICE_ABC"), fail(Kind::Invalid, 1)},
        {"abc with nine numbers", with_lattice("1 2 3 4 5 6 7 8 9\n", "LATTICE_ABC"), fail(Kind::Invalid, 1)},
        {"lattice never closed", std::string(ONE_SI) + "%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n",
         fail(Kind::Invalid, 4)},
        {"lone carriage return in the lattice", with_lattice("1 0 0\r0 1 0\n0 0 1\n"), fail(Kind::Invalid, 2)},
        {"lone carriage return in the lattice end line",
         std::string(ONE_SI) + "%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n%ENDBLOCK\r", fail(Kind::Invalid, 8)},
    });
}

// Position lines are stricter than the lattice. Each needs a case-sensitive element symbol or an
// atomic number (0 and 104 are refused), an optional ":label", then exactly three numbers, and any
// other shape fails Invalid at its line. Only the first non-comment line may be a lower-case unit
// line. "nan" parses and is then refused as NotFinite, but "-nan" is no number at all and fails
// Invalid. An earlier malformed line is reported before a later non-finite one.
TEST(CellParser, PositionBlocks) {
    const auto si = [](double x, double y, double z) { return ion(E::Si, x, y, z); };
    // A MIXTURE is read only when it directly follows the coordinates and has the form "(index
    // weight)" with a blank between the two. Any other form, including an index above
    // 18446744073709551615 or a signed NaN weight, drops the mixture without an error and keeps
    // the ion. A no-break space splits lattice words but not coordinates, so here it fails.
    check_cases({
        {"plain line", with_positions("Si 0.0 0.5 0.25\n"), document(cube(), frac({si(0, 0.5, 0.25)}))},
        {"spin after the coordinates", with_positions("Si 0.0 0.5 0.25 SPIN=2\n"),
         document(cube(), frac({spin(si(0, 0.5, 0.25), 2)}))},
        {"several lines, comments and blank lines",
         with_positions("  O 0.1 0.2 0.3\n\n! a comment\nSi\t0.4\t0.5\t0.6 # label\n   Fe  1   2   3\n"),
         document(cube(), frac({ion(E::O, 0.1, 0.2, 0.3), si(0.4, 0.5, 0.6), ion(E::Fe, 1, 2, 3)}))},
        {"ang unit line", with_positions("ang\nSi 0 0 0\n"), document(cube(), frac({si(0, 0, 0)}))},
        {"nm unit line in an absolute block", with_positions("  nm  \nSi 1 2 3\n", "POSITIONS_ABS"),
         document(cube(), abs({si(1, 2, 3)}, LengthUnit::Nanometer))},
        {"bohr unit line after a comment line", with_positions("! unit\nbohr\nSi 1 2 3\n", "positions_abs"),
         document(cube(), abs({si(1, 2, 3)}, LengthUnit::Bohr))},
        {"only a unit line", with_positions("bohr\n"), fail(Kind::NoIons, 6)},
        {"ANG in capitals is a position line", with_positions("ANG\nSi 0 0 0\n"), fail(Kind::Invalid, 7)},
        {"a unit on a later line is a position line", with_positions("Si 0 0 0\nang\n"), fail(Kind::Invalid, 8)},
        {"empty block", with_positions(""), fail(Kind::NoIons, 6)},
        {"only comments", with_positions("! none\n\n"), fail(Kind::NoIons, 6)},
        {"mixture", with_positions("Fe 0 0 0 MIXTURE:(1 0.5)\n"),
         document(cube(), frac({ion(E::Fe, 0, 0, 0, Mixture{1, 0.5})}))},
        {"mixture in lower case with loose spacing", with_positions("Fe 0 0 0  mixture ( 12\t 0.25 )\n"),
         document(cube(), frac({ion(E::Fe, 0, 0, 0, Mixture{12, 0.25})}))},
        {"largest mixture index", with_positions("Fe 0 0 0 MIXTURE:(18446744073709551615 1)\n"),
         document(cube(), frac({ion(E::Fe, 0, 0, 0, Mixture{18446744073709551615ULL, 1})}))},
        {"mixture index too large", with_positions("Fe 0 0 0 MIXTURE:(18446744073709551616 1)\n"),
         document(cube(), frac({ion(E::Fe, 0, 0, 0)}))},
        {"mixture word alone", with_positions("Fe 0 0 0 mixture\n"), document(cube(), frac({ion(E::Fe, 0, 0, 0)}))},
        {"mixture without weight", with_positions("Fe 0 0 0 MIXTURE:(1)\n"),
         document(cube(), frac({ion(E::Fe, 0, 0, 0)}))},
        {"mixture without blank before the weight", with_positions("Fe 0 0 0 MIXTURE:(1,0.5)\n"),
         document(cube(), frac({ion(E::Fe, 0, 0, 0)}))},
        {"mixture with a signed NaN weight", with_positions("Fe 0 0 0 MIXTURE:(1 -nan)\n"),
         document(cube(), frac({ion(E::Fe, 0, 0, 0)}))},
        {"mixture only right after the coordinates", with_positions("Fe 0 0 0 SPIN=2 MIXTURE:(1 0.5)\n"),
         document(cube(), frac({spin(ion(E::Fe, 0, 0, 0), 2)}))},
        {"atomic number", with_positions("14 0 0 0\n26 1 1 1\n"),
         document(cube(), frac({si(0, 0, 0), ion(E::Fe, 1, 1, 1)}))},
        {"tail glued to the last coordinate is ignored", with_positions("Si 0 0 0)\n"),
         document(cube(), frac({si(0, 0, 0)}))},
        {"underflow to zero", with_positions("Si 1e-400 0 -1e-400\n"), document(cube(), frac({si(0, 0, -0.0)}))},
        {"coordinate beyond the largest double", with_positions("Si 0 0 0\nSi 0 1e309 0\n"),
         fail(Kind::NotFinite, 8)},
        {"infinite coordinate", with_positions("Si -inf 0 0\n"), fail(Kind::NotFinite, 7)},
        {"NaN coordinate", with_positions("Si nan 0 0\n"), fail(Kind::NotFinite, 7)},
        {"an earlier malformed line wins", with_positions("Si 0 0\nSi inf 0 0\n"), fail(Kind::Invalid, 7)},
        {"two coordinates", with_positions("Si 0 0\n"), fail(Kind::Invalid, 7)},
        {"four coordinates", with_positions("Si 0 0 0 0\n"), fail(Kind::Invalid, 7)},
        {"label with a digit", with_positions("Si1 0 0 0\n"), fail(Kind::Invalid, 7)},
        {"label after a colon", with_positions("Si:c 0 0 0\n"), document(cube(), frac({label(si(0, 0, 0), "c")}))},
        {"commas", with_positions("Si 0,0,0\n"), fail(Kind::Invalid, 7)},
        {"lower-case symbol", with_positions("si 0 0 0\n"), fail(Kind::Invalid, 7)},
        {"no element", with_positions("0.5 0 0 0\n"), fail(Kind::Invalid, 7)},
        {"atomic number zero", with_positions("0 0 0 0\n"), fail(Kind::Invalid, 7)},
        {"atomic number beyond the table", with_positions("104 0 0 0\n"), fail(Kind::Invalid, 7)},
        {"signed NaN coordinate", with_positions("Si -nan 0 0\n"), fail(Kind::Invalid, 7)},
        {"exponent letter without digits", with_positions("Si 0 0 0e\n"), fail(Kind::Invalid, 7)},
        {"Fortran exponents", with_positions("Si 1d0 2.81D1 1.5d-3\n"), document(cube(), frac({si(1, 28.1, 0.0015)}))},
        // "d" is an exponent letter: without digits the number is no number.
        {"d without exponent digits", with_positions("Si 0 0 1.5d\n"), fail(Kind::Invalid, 7)},
        {"word glued to the last coordinate starting with d", with_positions("Si 0 0 1.5done\n"),
         fail(Kind::Invalid, 7)},
        {"fractions", with_positions("Si 1/3 2/3 0\nSi -1/4 0 1/2\n"),
         document(cube(), frac({si(1.0 / 3, 2.0 / 3, 0), si(-0.25, 0, 0.5)}))},
        {"fraction over zero", with_positions("Si 1/0 0 0\n"), fail(Kind::Invalid, 7)},
        {"fraction with a signed denominator", with_positions("Si 1/-2 0 0\n"), fail(Kind::Invalid, 7)},
        {"fraction with nothing after the slash", with_positions("Si 0 0 1/\n"), fail(Kind::Invalid, 7)},
        {"no-break space between coordinates", with_positions("Si 0\xC2\xA0" "0 0\n"), fail(Kind::Invalid, 7)},
        {"one bad line fails the block", with_positions("Si 0 0 0\nSi 0 0\nSi 1 1 1\n"), fail(Kind::Invalid, 8)},
        {"positions never closed", std::string(CUBE) + "%BLOCK POSITIONS_FRAC\nSi 0 0 0\n",
         fail(Kind::GetBlockDataFailure, 6)},
        {"lone carriage return in the positions", with_positions("Si 0 0 0\rSi 1 1 1\n"),
         fail(Kind::GetBlockDataFailure, 7)},
    });
}

TEST(CellParser, KpointFields) {
    check_cases({
        {"grid", with_extra("KPOINT_MP_GRID : 4 4 2\n"), base_document({grid(4, 4, 2)})},
        {"grid, plural name, no colon", with_extra("KPOINTS_MP_GRID 4 4 2\n"), base_document({grid(4, 4, 2)})},
        {"grid, colon glued, comment", with_extra("kpoint_mp_grid:4 4 2 ! dense\n"), base_document({grid(4, 4, 2)})},
        {"grid, tab-indented name", with_extra("\tKPOINT_MP_GRID 1 2 3\n"), base_document({grid(1, 2, 3)})},
        {"grid with plus signs and leading zeros", with_extra("KPOINT_MP_GRID +4 04 4\n"),
         base_document({grid(4, 4, 4)})},
        {"grid words split at any white space", with_extra("KPOINT_MP_GRID 1\xE2\x80\x83" "2\v3\n"),
         base_document({grid(1, 2, 3)})},
        {"grid at the largest value", with_extra("KPOINT_MP_GRID 4294967295 1 1\n"),
         base_document({grid(4294967295U, 1, 1)})},
        {"grid without a final line ending", with_extra("KPOINT_MP_GRID 2 2 2"), base_document({grid(2, 2, 2)})},
        {"two grids", with_extra("KPOINT_MP_GRID 1 1 1\nKPOINT_MP_GRID 2 2 2\n"),
         base_document({grid(1, 1, 1), grid(2, 2, 2)})},
        {"grid of two", with_extra("KPOINT_MP_GRID 4 4\n"), fail(Kind::UnexpectedLength, 9)},
        {"grid of four", with_extra("KPOINT_MP_GRID 4 4 4 4\n"), fail(Kind::UnexpectedLength, 9)},
        {"empty grid", with_extra("KPOINT_MP_GRID\n"), fail(Kind::UnexpectedLength, 9)},
        {"negative grid value", with_extra("KPOINT_MP_GRID 4 4 -1\n"), fail(Kind::UnexpectedValueType, 9)},
        {"real grid value", with_extra("KPOINT_MP_GRID 4.0 4 4\n"), fail(Kind::UnexpectedValueType, 9)},
        {"grid value too large", with_extra("KPOINT_MP_GRID 4294967296 1 1\n"), fail(Kind::UnexpectedValueType, 9)},
        {"lone plus", with_extra("KPOINT_MP_GRID + 1 1\n"), fail(Kind::UnexpectedValueType, 9)},
        {"bad word before the count", with_extra("KPOINT_MP_GRID 4 x 4 4\n"), fail(Kind::UnexpectedValueType, 9)},
        {"bad word after three", with_extra("KPOINT_MP_GRID 4 4 4 x\n"), fail(Kind::UnexpectedValueType, 9)},
        {"equals sign", with_extra("KPOINT_MP_GRID = 2 2 2\n"), base_document({grid(2, 2, 2)})},
        {"equals sign glued to name and value", with_extra("kpoints_mp_grid=5 5 1\n"), base_document({grid(5, 5, 1)})},
        {"two equals signs", with_extra("KPOINT_MP_GRID == 4 4 4\n"), fail(Kind::UnexpectedValueType, 9)},
        {"equals sign without a value", with_extra("KPOINT_MP_GRID =\n"), fail(Kind::UnexpectedLength, 9)},
        // The lone carriage return after the grid line starts an unread field.
        {"lone carriage return after the grid line", with_extra("KPOINT_MP_GRID 2 2 2\r\n\r"),
         fail(Kind::GetBlockDataFailure, 10)},
        {"grid value with a lone carriage return", with_extra("KPOINT_MP_GRID 2 2\r2\n"),
         fail(Kind::GetFieldDataFailure, 9)},
        {"spacing", with_extra("KPOINT_MP_SPACING : 0.07\n"), base_document({spacing(0.07)})},
        {"spacing in 1/ang", with_extra("KPOINTS_MP_SPACING 0.07 1/ang\n"), base_document({spacing(0.07)})},
        {"spacing in 1/ (bohr)", with_extra("KPOINT_MP_SPACING 0.03 1/\n"),
         base_document({spacing(0.03, InvLengthUnit::Bohr)})},
        {"spacing in 1/m", with_extra("KPOINT_MP_SPACING 0.03 1/m\n"),
         base_document({spacing(0.03, InvLengthUnit::Meter)})},
        {"spacing in 1/nm, third word ignored", with_extra("KPOINT_MP_SPACING 0.5 1/nm anything\n"),
         base_document({spacing(0.5, InvLengthUnit::Nanometer)})},
        {"spacing with a colon after the value", with_extra("KPOINT_MP_SPACING 0.1 :\n"), base_document({spacing(0.1)})},
        {"spacing 1/bohr", with_extra("KPOINT_MP_SPACING 0.03 1/bohr\n"), fail(Kind::Invalid, 9)},
        {"spacing 1/Ang", with_extra("KPOINT_MP_SPACING 0.03 1/Ang\n"), fail(Kind::Invalid, 9)},
        {"spacing without value", with_extra("KPOINT_MP_SPACING\n"), fail(Kind::Invalid, 9)},
        {"spacing not a number", with_extra("KPOINT_MP_SPACING fine\n"), fail(Kind::Invalid, 9)},
        {"spacing with equals sign", with_extra("KPOINT_MP_SPACING = 0.05 1/ang\n"), base_document({spacing(0.05)})},
        {"spacing as a fraction and a Fortran number", with_extra("KPOINT_MP_SPACING 1/20\nKPOINT_MP_SPACING 5d-2\n"),
         base_document({spacing(0.05), spacing(0.05)})},
        {"spacing with equals sign and no value", with_extra("KPOINT_MP_SPACING =\n"), fail(Kind::Invalid, 9)},
        {"spacing with a lone carriage return", with_extra("KPOINT_MP_SPACING 0.1\r1/\n"),
         fail(Kind::GetFieldDataFailure, 9)},
        {"offset and path spacing are read over",
         with_extra("KPOINT_MP_OFFSET 0.25 0.25 0.25\nKPOINTS_MP_OFFSET : x\nBS_KPOINT_PATH_SPACING : 0.1\n"
                    "spectral_kpoint_path_spacing 1 2\nBS_KPOINTS_PATH_SPACING\nSPECTRAL_KPOINTS_PATH_SPACING 0.2 1/nm\n"
                    "KPOINT_MP_GRID 2 2 2\n"),
         base_document({grid(2, 2, 2)})},
        {"offset with a lone carriage return", with_extra("KPOINT_MP_OFFSET 0.25\r0.25 0.25\n"),
         fail(Kind::GetBlockDataFailure, 9)},
        {"path spacing with a lone carriage return", with_extra("BS_KPOINT_PATH_SPACING 0.1\r\n\rx"),
         fail(Kind::GetBlockDataFailure, 10)},
        {"a longer grid name stops the reading", with_extra("KPOINT_MP_GRID2 : 1 1 1\nKPOINT_MP_GRID 2 2 2\n"),
         base_document()},
    });
}

TEST(CellParser, KpointBlocks) {
    const auto k = [](double x, double y, double z, double w) { return WeightedKpoint{{x, y, z}, w}; };
    // scf_list and bs_list wrap the same KpointListBlock type and differ only in the CellEntries
    // alternative and the KpointTarget they set.
    const auto scf_list = [](std::vector<WeightedKpoint> points) {
        return scf(KpointListBlock{std::move(points), KpointTarget::Scf});
    };
    const auto bs_list = [](std::vector<WeightedKpoint> points) {
        return bs(KpointListBlock{std::move(points), KpointTarget::BandStructure});
    };
    // A path has no weights and is always band-structure settings.
    const auto path = [](std::vector<Vec3> points) { return bs(BSKpointPath{std::move(points)}); };
    check_cases({
        {"list", with_extra(block("KPOINT_LIST", "0.0 0.0 0.0 1.0 ! Gamma\n\n# c\n0.5 0.5 0.5 2\n")),
         base_document({scf_list({k(0, 0, 0, 1), k(0.5, 0.5, 0.5, 2)})})},
        {"list words split at any white space",
         with_extra(block("KPOINT_LIST", "0.5\xE3\x80\x80" "0\xC2\xA0" "0\t1\n")),
         base_document({scf_list({k(0.5, 0, 0, 1)})})},
        {"plural list", with_extra(block("kpoints_list", "0 0 0 1\n")), base_document({scf_list({k(0, 0, 0, 1)})})},
        {"empty list", with_extra(block("KPOINT_LIST", "")), base_document({scf_list({})})},
        {"list of comments only", with_extra(block("KPOINT_LIST", "! a\n\n# b\n")), base_document({scf_list({})})},
        {"list line of three numbers", with_extra(block("KPOINT_LIST", "0 0 0\n")), fail(Kind::Invalid, 10)},
        {"list line with a label", with_extra(block("KPOINT_LIST", "0 0 0 1 G\n")), fail(Kind::Invalid, 10)},
        {"list line with a Fortran exponent and a fraction weight",
         with_extra(block("KPOINT_LIST", "0 0 0 1d0\n0.5 0 0 1/21\n")),
         base_document({scf_list({k(0, 0, 0, 1), k(0.5, 0, 0, 1.0 / 21)})})},
        {"one bad line among good ones", with_extra(block("KPOINT_LIST", "0 0 0 1\n0 0 x 1\n0 0 0 1\n")),
         fail(Kind::Invalid, 11)},
        {"list never closed", with_extra("%BLOCK KPOINT_LIST\n0 0 0 1\n"), fail(Kind::GetBlockDataFailure, 9)},
        {"list with a lone carriage return", with_extra(block("KPOINT_LIST", "0 0 0 1\r0 0 0 1\n")),
         fail(Kind::GetBlockDataFailure, 10)},
        {"band-structure lists in every spelling",
         with_extra(block("BS_KPOINT_LIST", "0 0 0 1\n") + block("BS_KPOINTS_LIST", "0.5 0 0 1\n") +
                    block("SPECTRAL_KPOINT_LIST", "0 0.5 0 1\n") + block("spectral_kpoints_list", "0 0 0.5 1\n")),
         base_document({bs_list({k(0, 0, 0, 1)}), bs_list({k(0.5, 0, 0, 1)}), bs_list({k(0, 0.5, 0, 1)}),
                        bs_list({k(0, 0, 0.5, 1)})})},
        {"band-structure list line of five", with_extra(block("BS_KPOINT_LIST", "0 0 0 1 1\n")), fail(Kind::Invalid, 10)},
        {"path", with_extra(block("BS_KPOINT_PATH", "0.5 0.5 0.5 ! L\n0 0 0\n\n0.5 0 0.5\n")),
         base_document({path({{0.5, 0.5, 0.5}, {0, 0, 0}, {0.5, 0, 0.5}})})},
        {"spectral path", with_extra(block("SPECTRAL_KPOINT_PATH", "0 0 0\n")), base_document({path({{0, 0, 0}})})},
        {"empty path", with_extra(block("BS_KPOINT_PATH", "")), base_document({path({})})},
        {"path line with a label", with_extra(block("BS_KPOINT_PATH", "0.5 0.5 0.5 L\n")), fail(Kind::Invalid, 10)},
        {"path line of four", with_extra(block("BS_KPOINT_PATH", "0 0 0 1\n")), fail(Kind::Invalid, 10)},
        {"path never closed", with_extra("%BLOCK BS_KPOINT_PATH\n0 0 0\n"), fail(Kind::GetBlockDataFailure, 9)},
        {"plural path and phonon list are read over",
         with_extra(block("BS_KPOINTS_PATH", "0 0 0\n") + block("PHONON_KPOINT_LIST", "0 0 0 1\n")),
         base_document()},
    });
}

// A mass line takes a symbol or atomic number, an optional label and a number. Anything after the
// number is ignored, even when glued to it as in "28.1amu", repeated species stay as separate rows
// in order, and a unit line such as "AMU" is refused. A pot line keeps the rest of the line as the
// file name, inner blanks included, with any "!" comment cut off. An LCAO count must be an
// unsigned value of at most 255 with no sign; "4.0" reads as 4 and "0009 states" as 9.
TEST(CellParser, SpeciesBlocks) {
    const auto mass = [](std::vector<SpeciesMass> rows) { return CellEntries(SpeciesMassBlock{std::move(rows)}); };
    const auto pot = [](std::vector<SpeciesPot> rows) { return CellEntries(SpeciesPotBlock{std::move(rows)}); };
    const auto lcao = [](std::vector<LCAOBasis> rows) { return CellEntries(SpeciesLCAOStatesBlock{std::move(rows)}); };
    check_cases({
        {"mass", with_extra(block("SPECIES_MASS", "Si 28.1\n")), base_document({mass({{E::Si, 28.1}})})},
        {"mass with trailing word, tab, atomic number, repeats",
         with_extra(block("SPECIES_MASS", "Si 28.1 amu\nO\t16\n\n14 28.2\nSi 1e400\n")),
         base_document({mass({{E::Si, 28.1}, {E::O, 16}, {E::Si, 28.2}, {E::Si, INF}})})},
        {"mass glued to trailing text", with_extra(block("SPECIES_MASS", "Si 28.1amu\n")),
         base_document({mass({{E::Si, 28.1}})})},
        {"empty mass block", with_extra(block("SPECIES_MASS", "")), base_document({mass({})})},
        {"mass missing", with_extra(block("SPECIES_MASS", "Si\n")), fail(Kind::Invalid, 10)},
        {"mass not a number", with_extra(block("SPECIES_MASS", "Si heavy\n")), fail(Kind::Invalid, 10)},
        {"mass with signed NaN", with_extra(block("SPECIES_MASS", "Si -nan\n")), fail(Kind::Invalid, 10)},
        {"mass unit line", with_extra(block("SPECIES_MASS", "AMU\nSi 28.1\n")), fail(Kind::Invalid, 10)},
        {"mass with lower-case symbol", with_extra(block("SPECIES_MASS", "si 28.1\n")), fail(Kind::Invalid, 10)},
        {"mass without blank", with_extra(block("SPECIES_MASS", "Si28.1\n")), fail(Kind::Invalid, 10)},
        {"mass with a species label", with_extra(block("SPECIES_MASS", "Si:c 28.1\n")),
         base_document({mass({{E::Si, 28.1, "c"}})})},
        {"mass in Fortran notation", with_extra(block("SPECIES_MASS", "Si 2.81D1\n")),
         base_document({mass({{E::Si, 28.1}})})},
        {"mass never closed", with_extra("%BLOCK SPECIES_MASS\nSi 28.1\n"), fail(Kind::GetBlockDataFailure, 9)},
        {"pot", with_extra(block("SPECIES_POT", "O O_soft.usp\n")), base_document({pot({{E::O, "O_soft.usp"}})})},
        {"pot names keep inner blanks and lose comments",
         with_extra(block("SPECIES_POT", "Fe my pot.usp\nO\t\tO_00.recpot ! soft\nSi 2|1.2|14|16|18|30U:40:31(qc=6)\n")),
         base_document({pot({{E::Fe, "my pot.usp"}, {E::O, "O_00.recpot"}, {E::Si, "2|1.2|14|16|18|30U:40:31(qc=6)"}})})},
        {"pot without file", with_extra(block("SPECIES_POT", "O\n")), fail(Kind::Invalid, 10)},
        {"pot with unknown symbol", with_extra(block("SPECIES_POT", "Xx x.usp\n")), fail(Kind::Invalid, 10)},
        {"pot with a lone carriage return", with_extra(block("SPECIES_POT", "O\rO.usp\n")),
         fail(Kind::GetBlockDataFailure, 10)},
        {"lcao", with_extra(block("SPECIES_LCAO_STATES", "Si 4\nO 0\nFe 255\nSi 4.0\nC 0009 states\n")),
         base_document({lcao({{E::Si, 4}, {E::O, 0}, {E::Fe, 255}, {E::Si, 4}, {E::C, 9}})})},
        {"lcao count too large", with_extra(block("SPECIES_LCAO_STATES", "Si 256\n")), fail(Kind::Invalid, 10)},
        {"lcao count far too large", with_extra(block("SPECIES_LCAO_STATES", "Si 300000000000000000000000\n")),
         fail(Kind::Invalid, 10)},
        {"lcao count in words", with_extra(block("SPECIES_LCAO_STATES", "Si four\n")), fail(Kind::Invalid, 10)},
        {"lcao count signed", with_extra(block("SPECIES_LCAO_STATES", "Si +4\n")), fail(Kind::Invalid, 10)},
        {"lcao never closed", with_extra("%BLOCK SPECIES_LCAO_STATES\nSi 4\n"), fail(Kind::GetBlockDataFailure, 9)},
    });
}

// A label follows a colon right after the symbol or atomic number. It runs one to eight characters
// from letters, digits and underscore, since "a-b" and a second colon fail, and the same rule
// holds in positions and species blocks. A SPECIES_POT line of a single word gets no element and
// is accepted only when the reader knows the word as a library, as QC5 and "hard" are here. QC6
// and a bare file name fail Invalid.
TEST(CellParser, SpeciesLabels) {
    const auto mass = [](std::vector<SpeciesMass> rows) { return CellEntries(SpeciesMassBlock{std::move(rows)}); };
    const auto pot = [](std::vector<SpeciesPot> rows) { return CellEntries(SpeciesPotBlock{std::move(rows)}); };
    const auto lcao = [](std::vector<LCAOBasis> rows) { return CellEntries(SpeciesLCAOStatesBlock{std::move(rows)}); };
    check_cases({
        {"labels in positions", with_positions("Fe:1 0 0 0\nFe:2 0.5 0.5 0.5\nGe:1K 0 0 1\n26:a_b 1 1 1\nO 0 0 0\n"),
         document(cube(), frac({label(ion(E::Fe, 0, 0, 0), "1"), label(ion(E::Fe, 0.5, 0.5, 0.5), "2"),
                                label(ion(E::Ge, 0, 0, 1), "1K"), label(ion(E::Fe, 1, 1, 1), "a_b"),
                                ion(E::O, 0, 0, 0)}))},
        {"label of eight characters", with_positions("O:abcdefgh 0 0 0\n"),
         document(cube(), frac({label(ion(E::O, 0, 0, 0), "abcdefgh")}))},
        {"label of nine characters", with_positions("O:abcdefghi 0 0 0\n"), fail(Kind::Invalid, 7)},
        {"empty label", with_positions("O: 0 0 0\n"), fail(Kind::Invalid, 7)},
        {"label with a character outside the set", with_positions("O:a-b 0 0 0\n"), fail(Kind::Invalid, 7)},
        {"label of a symbol that is no element", with_positions("Xx:1 0 0 0\n"), fail(Kind::Invalid, 7)},
        {"labels in species blocks",
         with_extra(block("SPECIES_MASS", "Fe:1 55.8\n") + block("SPECIES_POT", "Ge:1K 3|1.5|13(qc=6){1s1}\n") +
                    block("SPECIES_LCAO_STATES", "O:a2 4\n")),
         base_document({mass({{E::Fe, 55.8, "1"}}), pot({{E::Ge, "3|1.5|13(qc=6){1s1}", "1K"}}),
                        lcao({{E::O, 4, "a2"}})})},
        {"label glued to the value", with_extra(block("SPECIES_MASS", "Fe:1:2 55.8\n")), fail(Kind::Invalid, 10)},
        {"pseudopotential libraries",
         with_extra(block("SPECIES_POT", "QC5\nSi C19\nO ncp\n\nhard\n")),
         base_document({pot({{std::nullopt, "QC5"}, {E::Si, "C19"}, {E::O, "ncp"}, {std::nullopt, "hard"}})})},
        {"a one-word line that is no library", with_extra(block("SPECIES_POT", "QC6\n")), fail(Kind::Invalid, 10)},
        {"a one-word line that is a file", with_extra(block("SPECIES_POT", "Si_00.usp\n")), fail(Kind::Invalid, 10)},
    });
}

// Only the first word after the coordinates that begins with "spin", in any case, is tried. It
// must read "=" with optional blanks and then a number (Fortran exponents and fractions included).
// If it does not fit, the ion simply has no spin and no later SPIN word is tried. A spin that
// parses but is infinite or NaN fails NotFinite at its line. A SPIN placed before a MIXTURE keeps
// the spin but drops the mixture, because the mixture no longer follows the coordinates.
TEST(CellParser, Spins) {
    const auto fe = [](double x) { return ion(E::Fe, x, 0, 0); };
    check_cases({
        {"spins of every sign and size",
         with_positions("Fe 0 0 0 SPIN=-2\nFe 1 0 0 spin = 0.5\nFe 2 0 0 Spin=\t0\nFe 3 0 0 SPIN= -0.0\n"),
         document(cube(), frac({spin(fe(0), -2), spin(fe(1), 0.5), spin(fe(2), 0), spin(fe(3), -0.0)}))},
        {"spin in Fortran notation and as a fraction", with_positions("Fe 0 0 0 SPIN=2d0\nFe 1 0 0 SPIN=-1/2\n"),
         document(cube(), frac({spin(fe(0), 2), spin(fe(1), -0.5)}))},
        {"spin before and after a mixture",
         with_positions("Fe 0 0 0 MIXTURE:(1 0.5) SPIN=3\nFe 1 0 0 SPIN=3 MIXTURE:(1 0.5)\n"),
         document(cube(), frac({spin(ion(E::Fe, 0, 0, 0, Mixture{1, 0.5}), 3), spin(fe(1), 3)}))},
        {"spin after a comment is no spin", with_positions("Fe 0 0 0 ! SPIN=3\n"), document(cube(), frac({fe(0)}))},
        // Anything else after the first "spin" leaves the table spin.
        {"spin written with a colon", with_positions("Fe 0 0 0 SPIN:2\n"), document(cube(), frac({fe(0)}))},
        {"vector spin", with_positions("Fe 0 0 0 SPIN=( 1 0 0 )\n"), document(cube(), frac({fe(0)}))},
        {"spin that is not a number", with_positions("Fe 0 0 0 SPIN=x SPIN=2\n"), document(cube(), frac({fe(0)}))},
        {"only the first spin word counts", with_positions("Fe 0 0 0 spinor SPIN=2\n"),
         document(cube(), frac({fe(0)}))},
        {"spin without a blank before it", with_positions("Fe 0 0 0)SPIN=2\n"), document(cube(), frac({fe(0)}))},
        {"spin that is not finite", with_positions("Fe 0 0 0 SPIN=2\nFe 0 0 0 SPIN=inf\n"),
         fail(Kind::NotFinite, 8)},
        {"spin that is NaN", with_positions("Fe 0 0 0 SPIN=nan\n"), fail(Kind::NotFinite, 7)},
    });
}

// A UTF-8 byte-order mark is skipped only at the very start, and line numbers are counted as if it
// were absent. Later it is just bytes of an unknown field name, read past. A CRLF ends one line. A
// lone carriage return, anywhere, fails GetBlockDataFailure at its own line, and a block with no
// end line fails at its header line.
TEST(CellParser, ByteOrderMarkAndLineNumbers) {
    const std::string bom = "\xEF\xBB\xBF";
    check_cases({
        {"a byte-order mark is skipped", bom + std::string(CUBE) + std::string(ONE_SI), base_document()},
        {"lines count as if the mark were not there", bom + with_extra("KPOINT_MP_GRID 1 1\n"),
         fail(Kind::UnexpectedLength, 9)},
        {"a mark later in the text is an ordinary field name",
         std::string(CUBE) + std::string(ONE_SI) + bom + "KPOINT_MP_GRID 1 1 1\n", base_document()},
        {"CRLF lines count once each",
         "%BLOCK LATTICE_CART\r\n1 0 0\r\n0 1 0\r\n0 0 1\r\n%ENDBLOCK LATTICE_CART\r\n\r\n! c\r\n"
         "%BLOCK POSITIONS_FRAC\r\nSi 0 0 0\r\nSi 0 0\r\n%ENDBLOCK POSITIONS_FRAC\r\n",
         fail(Kind::Invalid, 10)},
        {"a bad line after comment and blank lines in a block",
         with_extra(block("SPECIES_MASS", "! masses\n\nSi 28\n  # c\nO\n")), fail(Kind::Invalid, 14)},
        {"a block without its end line is reported at its header",
         with_extra("! c\n\n%BLOCK SPECIES_MASS\nSi 28\n"), fail(Kind::GetBlockDataFailure, 11)},
        {"an unread block without its end line", with_extra("\n%BLOCK HUBBARD_U\nNi 1\n"),
         fail(Kind::GetBlockDataFailure, 10)},
        {"a lone carriage return is reported at its line",
         with_extra(block("SPECIES_MASS", "Si 28\nO 16\rx\n")), fail(Kind::GetBlockDataFailure, 11)},
        {"a lone carriage return in the end line", with_extra("%BLOCK SPECIES_MASS\nSi 28\n%ENDBLOCK\r"),
         fail(Kind::GetBlockDataFailure, 11)},
        {"a field after the last line ending", with_extra("KPOINT_MP_GRID 1"), fail(Kind::UnexpectedLength, 9)},
    });
}

// skipped_sections lists the blocks and fields the parser read past without making an entry. Names
// are upper-cased, each appears once, in first-seen order, and inner blanks are kept up to a "!"
// comment. Spellings of a k-point field stay distinct, so KPOINTS_MP_OFFSET and KPOINT_MP_OFFSET
// both appear. Sections that produce entries, empty names and comment words are never listed.
// After a name that ends the reading, such as KPOINT_MP_GRID2, nothing more is listed.
TEST(CellParser, SectionsReadPast) {
    // These rows check the parser's state after a successful parse rather than its result, so they
    // do not go through check_cases.
    struct Row {
        std::string name;
        std::string input;
        std::vector<std::string> skipped;
    };
    const std::vector<Row> rows = {
        {"nothing read past", std::string(CUBE) + std::string(ONE_SI), {}},
        {"unknown blocks and fields, upper-cased, each once, in order",
         "symmetry_generate\n" + block("hubbard_u", "Ni d: 1\n") + std::string(CUBE) + std::string(ONE_SI) +
             "Symmetry_Generate\nFIX_ALL_CELL = true\n" + block("HUBBARD_U", "") + block("cell_constraints", "1 2 3\n"),
         {"SYMMETRY_GENERATE", "HUBBARD_U", "FIX_ALL_CELL", "CELL_CONSTRAINTS"}},
        {"sections the task cells write again",
         with_extra(block("IONIC_CONSTRAINTS", "1 Si 1 1 0 0\n") + block("EXTERNAL_EFIELD", "0 0 1\n") +
                    block("SYMMETRY_OPS", "1 0 0\n") + "FIX_COM : false\n" + block("EXTERNAL_PRESSURE", "0\n")),
         {"IONIC_CONSTRAINTS", "EXTERNAL_EFIELD", "SYMMETRY_OPS", "FIX_COM", "EXTERNAL_PRESSURE"}},
        {"k-point fields read past keep their spelling",
         with_extra("KPOINTS_MP_OFFSET 0.25 0.25 0.25\nkpoint_mp_offset 0 0 0\nspectral_kpoint_path_spacing 0.1\n"
                    "KPOINT_MP_GRID 2 2 2\n" + block("BS_KPOINTS_PATH", "0 0 0\n") +
                    block("SPECTRAL_KPOINT_PATH", "0 0 0\n")),
         {"KPOINTS_MP_OFFSET", "KPOINT_MP_OFFSET", "SPECTRAL_KPOINT_PATH_SPACING", "BS_KPOINTS_PATH"}},
        {"empty names and comment words are not listed",
         with_extra(" x\n" + block("", "y\n") + "= 3\n# a comment without a line ending"), {}},
        {"names with inner blanks and a comment", with_extra("%BLOCK my block ! note\n%ENDBLOCK\nname!x\n"),
         {"MY BLOCK", "NAME"}},
        {"nothing after a header that fails",
         with_extra("FIX_COM true\nKPOINT_MP_GRID2 1 1 1\nSYMMETRY_GENERATE\n"), {"FIX_COM"}},
    };
    for (const Row& row : rows) {
        // The row name is attached to every failure message from this iteration, since all rows
        // share one loop.
        SCOPED_TRACE(row.name);
        // A fresh parser for each row keeps one row's skipped names from carrying into the next.
        CellParser parser(row.input);
        // ASSERT returns from the whole test body, so a row that fails to parse also stops all
        // rows after it.
        ASSERT_TRUE(parser.parse().has_value());
        EXPECT_EQ(parser.skipped_sections(), row.skipped);
    }
}

// Lattice and positions are both required, in either order; without either the result is
// RequiredSectionMissing with no line. A second lattice or positions block of either kind fails at
// its own header before its body is read. Entries keep file order, and sections read past add
// none. The first error met wins over a missing section. A block name that only begins with a
// known one ends the reading silently: entries before it stay, and nothing after it is seen, not
// even a later error.
TEST(CellParser, DocumentAssembly) {
    const std::string frac_si = block("POSITIONS_FRAC", "Si 0 0 0\n");
    // A block header is recognised only when "%BLOCK" starts the line and is followed by a blank.
    // A leading tab or space, or a name glued to %BLOCK, turns the line into a field, so the
    // lattice inside is never read and the document lacks it. An end line needs only a "%" at its
    // start.
    check_cases({
        {"empty text", "", fail(Kind::RequiredSectionMissing)},
        {"comments only", "# a\n! b\n\n# c", fail(Kind::RequiredSectionMissing)},
        {"positions without lattice", std::string(ONE_SI), fail(Kind::RequiredSectionMissing)},
        {"lattice without positions", std::string(CUBE) + "KPOINT_MP_GRID 1 1 1\n",
         fail(Kind::RequiredSectionMissing)},
        {"the smallest document", std::string(CUBE) + std::string(ONE_SI), base_document()},
        {"positions before lattice", std::string(ONE_SI) + std::string(CUBE), base_document()},
        // A second lattice or positions block is refused at its header,
        // before its body (here never closed, or malformed) is read.
        {"a second lattice block of the other kind",
         block("LATTICE_ABC", "1 1 1 90 90 90\n") + "%BLOCK LATTICE_CART\nbad\n" + std::string(ONE_SI),
         fail(Kind::SecondLattice, 4)},
        {"a second lattice block after the positions",
         std::string(CUBE) + std::string(ONE_SI) + "! again\n" + block("LATTICE_CART", "1 0 0 0 1 0 0 0 1\n"),
         fail(Kind::SecondLattice, 10)},
        {"a second positions block of the other kind",
         std::string(CUBE) + frac_si + block("POSITIONS_ABS", "O 1 2\n"), fail(Kind::SecondPositions, 9)},
        {"a second positions block of the same kind", std::string(ONE_SI) + frac_si + std::string(CUBE),
         fail(Kind::SecondPositions, 4)},
        {"entries keep file order",
         with_extra("KPOINT_MP_GRID 1 1 1\n" + block("SPECIES_MASS", "Si 28\n") + block("SPECIES_MASS", "Si 29\n")),
         base_document({grid(1, 1, 1), CellEntries(SpeciesMassBlock{{{E::Si, 28}}}),
                        CellEntries(SpeciesMassBlock{{{E::Si, 29}}})})},
        {"unread sections leave an empty entry list",
         with_extra(block("IONIC_CONSTRAINTS", "1 Si 1 1 0 0\n") + block("SYMMETRY_OPS", "1 0 0\n0 1 0\n") +
                    "FIX_ALL_CELL : true\nSYMMETRY_GENERATE\n" + block("EXTERNAL_EFIELD", "0 0 1\n")),
         base_document()},
        {"CRLF line endings read like LF",
         "%BLOCK LATTICE_CART\r\n1 0 0\r\n0 1 0\r\n0 0 1\r\n%ENDBLOCK LATTICE_CART\r\n\r\n! c\r\n"
         "%BLOCK POSITIONS_FRAC\r\nSi 0 0 0\r\n%ENDBLOCK POSITIONS_FRAC\r\nKPOINT_MP_GRID 1 1 1\r\n",
         base_document({grid(1, 1, 1)})},
        {"last block without final line ending",
         std::string(CUBE) + "%BLOCK POSITIONS_FRAC\nSi 0 0 0\n%ENDBLOCK POSITIONS_FRAC", base_document()},
        {"last comment without final line ending", with_extra("# the end"), base_document()},
        {"end line with any text after the percent sign",
         "%block lattice_cart\n1 0 0 0 1 0 0 0 1\n%end\n%block positions_frac\nSi 0 0 0\n%", base_document()},
        {"a longer block name stops the reading",
         with_extra("KPOINT_MP_GRID 1 1 1\n" + block("POSITIONS_FRAC_INTERMEDIATE", "Si 0 0 0\n") +
                    "KPOINT_MP_GRID 2 2 2\n"),
         base_document({grid(1, 1, 1)})},
        {"a longer block name before the positions",
         std::string(CUBE) + block("POSITIONS_FRAC_INTERMEDIATE", "Si 0 0 0\n") + std::string(ONE_SI),
         fail(Kind::RequiredSectionMissing)},
        {"a longer name stops the reading even after an error would come",
         with_extra(block("LATTICE_CART CM", "1 0 0\n") + block("KPOINT_LIST", "bad\n")), base_document()},
        {"unread block never closed", with_extra("%BLOCK IONIC_CONSTRAINTS\n1 Si 1 1 0 0\n"),
         fail(Kind::GetBlockDataFailure, 9)},
        {"unread field with a lone carriage return", with_extra("FIX_ALL_CELL : true\r\n\rx\n"),
         fail(Kind::GetBlockDataFailure, 10)},
        // A "%" inside a comment belongs to the comment and does not end the
        // block, so the ions after it are not lost.
        {"a percent sign in a body comment does not end the body",
         std::string(CUBE) + "%BLOCK POSITIONS_FRAC\nSi 0 0 0 ! 50% occupied\nO 1 1 1\n%ENDBLOCK POSITIONS_FRAC\n",
         document(cube(), frac({ion(E::Si, 0, 0, 0), ion(E::O, 1, 1, 1)}))},
        {"a percent sign in a comment of the last body line",
         std::string(CUBE) + "%BLOCK POSITIONS_FRAC\nSi 0 0 0 ! %\n%ENDBLOCK POSITIONS_FRAC\n", base_document()},
        {"a missing end line swallows the next header",
         "%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n" + std::string(ONE_SI), fail(Kind::RequiredSectionMissing)},
        {"a tab before %BLOCK makes a field",
         std::string(ONE_SI) + "\t%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n%ENDBLOCK LATTICE_CART\n",
         fail(Kind::RequiredSectionMissing)},
        {"a space before %BLOCK makes a field with the empty name",
         std::string(ONE_SI) + " %BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n%ENDBLOCK LATTICE_CART\n",
         fail(Kind::RequiredSectionMissing)},
        {"%BLOCK without a blank makes a field",
         std::string(ONE_SI) + "%BLOCKLATTICE_CART\n1 0 0 0 1 0 0 0 1\n%ENDBLOCK\n", fail(Kind::RequiredSectionMissing)},
        {"an error ends the reading before later sections",
         with_extra(block("KPOINT_LIST", "x\n")) + "KPOINT_MP_GRID 1 1\n", fail(Kind::Invalid, 10)},
        {"the first error wins over a missing section", std::string(CUBE) + "KPOINT_MP_GRID 1 1\n",
         fail(Kind::UnexpectedLength, 6)},
        {"invalid UTF-8 is read as bytes", with_extra("\xFF\xFE : \xC0\n" + block("\xE2\x80", "\x80\n")),
         base_document()},
        {"NUL bytes are ordinary characters", with_extra(std::string("FIELD\0 x\n", 9)), base_document()},
    });
}

}  // namespace
}  // namespace cell::testing
