// The line layer on its own: each operation over small texts, checking both
// what it returns and exactly what it leaves at the cursor.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "cell/reader/line_layer.hpp"

namespace cell {
namespace {

using namespace std::string_literals;

// effective_line cuts the line at the first "#" or "!", trims white space (ASCII and Unicode) at
// both ends and consumes one line ending, LF or CRLF. A carriage return without a following line
// feed makes it fail; the "\n\n" row shows that only one ending is taken.
TEST(EffectiveLine, CutsCommentsTrimsAndConsumesTheLineEnding) {
    struct Row {
        std::string input;
        std::optional<std::string> line;  // nullopt: fails
        std::string rest;
    };
    const Row rows[] = {
        {"  Si 0 0 0  ! note\nnext", "Si 0 0 0", "next"},
        {"a # b ! c\r\nz", "a", "z"},
        {"\xC2\xA0 x \xE3\x80\x80\n", "x", ""},  // no-break space and ideographic space are white space
        {"\t\v\f x\n", "x", ""},
        {"abc", "abc", ""},
        {"", "", ""},
        {"\n\n", "", "\n"},
        {"! only a comment\nz", "", "z"},
        {"value#tail", "value", ""},
        {"a\rb\n", std::nullopt, ""},
        {"a\r", std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        Cursor cursor = row.input;
        const std::optional<std::string_view> line = effective_line(cursor);
        ASSERT_EQ(line.has_value(), row.line.has_value());
        if (line) {
            EXPECT_EQ(*line, *row.line);
            // The rest is checked only on success; what a failed call leaves at the cursor is not
            // part of these rows.
            EXPECT_EQ(cursor, row.rest);
        }
    }
}

// skip_comments_blank_lines takes at most one line: either a comment that starts in the first
// column with "#" or "!" and has a line ending, or an empty line. At the end of input it succeeds
// without moving. Any other line fails, including an indented comment, a line of spaces and a last
// comment that has no ending.
TEST(SkipCommentsBlankLines, TakesOneCommentOrBlankLineOrNothing) {
    struct Row {
        std::string input;
        bool ok;
        std::string rest;
    };
    const Row rows[] = {
        {"# c\nX", true, "X"},
        {"! c\r\nX", true, "X"},
        {"#\n#\n", true, "#\n"},  // one line per call
        {"\nX", true, "X"},
        {"\r\nX", true, "X"},
        {"", true, ""},
        {"# last line without ending", false, "# last line without ending"},
        {" # indented\n", false, " # indented\n"},
        {"\t! indented\n", false, "\t! indented\n"},
        {"  \n", false, "  \n"},  // spaces make no blank line here
        {"X\n", false, "X\n"},
        {"#\rX\n", false, "#\rX\n"},
        {"\rX", false, "\rX"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        Cursor cursor = row.input;
        EXPECT_EQ(skip_comments_blank_lines(cursor), row.ok);
        // The cursor is checked in every row, so a failed call must leave it exactly where it was.
        EXPECT_EQ(cursor, row.rest);
    }
}

// One expected result of current_sections, shared by the section tests below.
struct SectionRow {
    std::string input;
    std::optional<CellSection> section;  // nullopt: current_sections fails
    std::string rest;                    // checked when it succeeds
};

// check_sections compares the variant's index before the values, so a row that lands in the wrong
// alternative fails on that check and not only on equality.
void check_sections(const std::vector<SectionRow>& rows) {
    for (const SectionRow& row : rows) {
        SCOPED_TRACE(row.input);
        Cursor cursor = row.input;
        const std::optional<CellSection> section = current_sections(cursor);
        ASSERT_EQ(section.has_value(), row.section.has_value());
        if (section) {
            EXPECT_EQ(section->index(), row.section->index());
            EXPECT_TRUE(*section == *row.section);
            EXPECT_EQ(cursor, row.rest);
        }
    }
}

using section::End;
using section::Kpoint;
using section::Lattice;
using section::OtherBlock;
using section::OtherField;
using section::Positions;
using section::Species;

// A block header is "%BLOCK" in any case, then blanks and a name, and it consumes the rest of its
// line. A field header stops right after the name and leaves the separator and the value for
// get_field_data. With no blank after the marker, or with a space before it, the line reads as a
// field instead.
TEST(CurrentSections, ReadsHeaders) {
    check_sections({
        {"%BLOCK\tLATTICE_CART\n1", Lattice{LatticeKeywords::LATTICE_CART}, "1"},
        {"%block lattice_cart\n", Lattice{LatticeKeywords::LATTICE_CART}, ""},
        {"%bLoCk  \t LaTtIcE_aBc  \r\nx", Lattice{LatticeKeywords::LATTICE_ABC}, "x"},
        {"%Block Species_Pot ! pseudopotentials\nX", Species{SpeciesKeywords::SPECIES_POT}, "X"},
        {"%BLOCK POSITIONS_ABS", Positions{PositionsKeywords::POSITIONS_ABS}, ""},
        // No blank after the marker: a field whose name is the whole word.
        {"%BLOCKLATTICE_CART\n", OtherField{}, "\n"},
        // No name at all after the marker and no blank: a field named "%BLOCK".
        {"%BLOCK\nx\n", OtherField{}, "\nx\n"},
        // A blank but no name: a block with the empty name.
        {"%BLOCK \nx\n", OtherBlock{}, "x\n"},
        // A line indented by a space gives the empty field name.
        {" %BLOCK LATTICE_CART\n", OtherField{}, " %BLOCK LATTICE_CART\n"},
        // A tab is trimmed from a field name, but the block form is tried at the tab.
        {"\tKPOINT_MP_GRID 2 2 2\n", Kpoint{KpointKeywords::KPOINT_MP_GRID}, " 2 2 2\n"},
        {"\t%BLOCK LATTICE_CART\n", OtherField{}, " LATTICE_CART\n"},
        {"SYMMETRY_GENERATE\nNEXT", OtherField{}, "\nNEXT"},
        {"KPOINT_MP_GRID:2 2 2", Kpoint{KpointKeywords::KPOINT_MP_GRID}, ":2 2 2"},
        {"KPOINT_MP_GRID = 2 2 2", Kpoint{KpointKeywords::KPOINT_MP_GRID}, " = 2 2 2"},
        {"kpoint_mp_spacing\r\n", Kpoint{KpointKeywords::KPOINT_MP_SPACING}, "\r\n"},
        {"%BLOCK PHONON_KPOINT_LIST\n", OtherBlock{}, ""},
        {"%BLOCK BS_KPOINTS_PATH\n", OtherBlock{}, ""},
        {"%BLOCK SPECTRAL_KPOINTS_PATH\n", OtherBlock{}, ""},
        {"%BLOCK IONIC_CONSTRAINTS\n", OtherBlock{}, ""},
        {"FIX_ALL_CELL : true\n", OtherField{}, " : true\n"},
        // A lone carriage return spoils the block header; the field header takes over.
        {"%BLOCK LATTICE_CART\rX\n", OtherField{}, " LATTICE_CART\rX\n"},
        {"\r", OtherField{}, "\r"},
        // A comment on the last line, without a line ending, is no comment line.
        {"# last", OtherField{}, " last"},
    });
}

// Blank and comment lines before a header are passed over, and End means the input ran out. A line
// of spaces is not blank here, so it starts a field with the empty name and the cursor stays at
// the spaces.
TEST(CurrentSections, SkipsBlankAndCommentLinesAndFindsTheEnd) {
    check_sections({
        {"", End{}, ""},
        {"\n\r\n\n", End{}, ""},
        {"# a\n\n! b\r\n", End{}, ""},
        {"\n\r\n# c\n! d\r\n\n%BLOCK POSITIONS_ABS\n", Positions{PositionsKeywords::POSITIONS_ABS}, ""},
        {"\n# c\n   \nX", OtherField{}, "   \nX"},
    });
}

// A known name that runs straight into more text is an error, not an unknown name. This covers
// extra letters or digits, a second word after a block name, and, for field names, a tab or a
// no-break space.
TEST(CurrentSections, FailsWhenAKnownNameIsFollowedByMore) {
    check_sections({
        {"%BLOCK POSITIONS_FRAC_INTERMEDIATE\n", std::nullopt, ""},
        {"%BLOCK LATTICE_CART CM\n", std::nullopt, ""},
        {"%BLOCK species_mass2\n", std::nullopt, ""},
        {"KPOINT_MP_GRID2 : 1 1 1\n", std::nullopt, ""},
        {"KPOINT_MP_GRID\t2 2 2\n", std::nullopt, ""},
        {"KPOINTS_MP_SPACING\xC2\xA0" "0.1\n", std::nullopt, ""},
    });
}

// Builds rows from one table, with each name in lower case and in ASCII upper case, and each used
// both in its own form and in the other form. The KPOINTS and SPECTRAL spellings map to the same
// section as their KPOINT and BS counterparts.
TEST(CurrentSections, KnowsEverySpellingInAnyAsciiCase) {
    struct Name {
        std::string_view name;
        bool block;
        CellSection section;
    };
    const Name names[] = {
        {"lattice_abc", true, Lattice{LatticeKeywords::LATTICE_ABC}},
        {"lattice_cart", true, Lattice{LatticeKeywords::LATTICE_CART}},
        {"positions_frac", true, Positions{PositionsKeywords::POSITIONS_FRAC}},
        {"positions_abs", true, Positions{PositionsKeywords::POSITIONS_ABS}},
        {"kpoint_list", true, Kpoint{KpointKeywords::KPOINT_LIST}},
        {"kpoints_list", true, Kpoint{KpointKeywords::KPOINT_LIST}},
        {"bs_kpoint_list", true, Kpoint{KpointKeywords::BS_KPOINT_LIST}},
        {"bs_kpoints_list", true, Kpoint{KpointKeywords::BS_KPOINT_LIST}},
        {"spectral_kpoint_list", true, Kpoint{KpointKeywords::BS_KPOINT_LIST}},
        {"spectral_kpoints_list", true, Kpoint{KpointKeywords::BS_KPOINT_LIST}},
        {"bs_kpoint_path", true, Kpoint{KpointKeywords::BS_KPOINT_PATH}},
        {"spectral_kpoint_path", true, Kpoint{KpointKeywords::BS_KPOINT_PATH}},
        {"species_mass", true, Species{SpeciesKeywords::SPECIES_MASS}},
        {"species_pot", true, Species{SpeciesKeywords::SPECIES_POT}},
        {"species_lcao_states", true, Species{SpeciesKeywords::SPECIES_LCAO_STATES}},
        {"kpoint_mp_grid", false, Kpoint{KpointKeywords::KPOINT_MP_GRID}},
        {"kpoints_mp_grid", false, Kpoint{KpointKeywords::KPOINT_MP_GRID}},
        {"kpoint_mp_spacing", false, Kpoint{KpointKeywords::KPOINT_MP_SPACING}},
        {"kpoints_mp_spacing", false, Kpoint{KpointKeywords::KPOINT_MP_SPACING}},
        {"kpoint_mp_offset", false, Kpoint{KpointKeywords::KPOINT_MP_OFFSET}},
        {"kpoints_mp_offset", false, Kpoint{KpointKeywords::KPOINT_MP_OFFSET}},
        {"bs_kpoint_path_spacing", false, Kpoint{KpointKeywords::BS_KPOINT_PATH_SPACING}},
        {"spectral_kpoint_path_spacing", false, Kpoint{KpointKeywords::BS_KPOINT_PATH_SPACING}},
        {"bs_kpoints_path_spacing", false, Kpoint{KpointKeywords::BS_KPOINT_PATH_SPACING}},
        {"spectral_kpoints_path_spacing", false, Kpoint{KpointKeywords::BS_KPOINT_PATH_SPACING}},
    };
    std::vector<SectionRow> rows;
    for (const Name& n : names) {
        std::string upper(n.name);
        // The conversion to upper case covers ASCII letters only, so the result does not depend on
        // the locale.
        for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        for (const std::string& spelled : {std::string(n.name), upper}) {
            if (n.block) {
                // A block header consumes its whole line, so the cursor must rest at "body".
                rows.push_back({"%BLOCK " + spelled + "\nbody", n.section, "body"});
                // A block name is never a field name, and the reverse.
                rows.push_back({spelled + " x\n", OtherField{}, " x\n"});
            } else {
                // A field name stops the reading right after itself, which leaves " : x".
                rows.push_back({spelled + " : x\n", n.section, " : x\n"});
                // The singular path-spacing names begin with a block name, so
                // as block names they stop the reading.
                const bool path_prefix = n.name.starts_with("bs_kpoint_path") ||
                                         n.name.starts_with("spectral_kpoint_path");
                // Any other field name used as a block name reads as an unknown block.
                rows.push_back({"%BLOCK " + spelled + "\nbody",
                                path_prefix ? std::nullopt : std::optional<CellSection>(OtherBlock{}), "body"});
            }
        }
    }
    check_sections(rows);
}

// get_block_data takes the text up to the first "%" outside a comment, splits it into lines,
// cleans each one like effective_line and joins them with "\n". The rest of the "%" line and its
// ending are consumed. For "  a  \n   %END" the pieces are "a" and three spaces, and the spaces
// clean to empty, giving "a\n".
TEST(GetBlockData, ReturnsCleanedBodyLinesUpToTheFirstPercent) {
    struct Row {
        std::string input;
        std::optional<std::string> data;  // nullopt: fails
        std::string rest;
    };
    const Row rows[] = {
        {"1 2 3\n 4 5 6 ! b\n%ENDBLOCK LATTICE_CART\nNEXT", "1 2 3\n4 5 6", "NEXT"},
        {"x\r\ny\r\n%ENDBLOCK\r\nZ", "x\ny", "Z"},
        // Three comment or blank lines give three empty texts.
        {"! c\n\n# d\n%ENDBLOCK", "\n\n", ""},
        {"%ENDBLOCK X\n", "", ""},
        {"%anything at all\nZ", "", "Z"},
        // A "%" inside a comment does not end the body.
        {"a ! x % y\n%ENDBLOCK\nNEXT", "a", "NEXT"},
        {"a # 5%\n%ENDBLOCK", "a", ""},
        {"a ! 5%", std::nullopt, ""},
        // The last piece of the body needs no line ending.
        {"  a  \n   %END", "a\n", ""},
        {"a 5%\nb\n", "a 5", "b\n"},
        // Never closed.
        {"x\ny\n", std::nullopt, ""},
        {"", std::nullopt, ""},
        // Lone carriage returns in the body or in the end line.
        {"x\ry\n%END\n", std::nullopt, ""},
        {"x\r%END\n", std::nullopt, ""},
        {"x\n%END\rZ", std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        Cursor cursor = row.input;
        // Fails when no "%" closes the body, which includes empty input and a "%" that appears
        // only inside a comment. It also fails on a lone carriage return in the body or in the
        // closing line.
        const std::optional<std::string> data = get_block_data(cursor);
        ASSERT_EQ(data.has_value(), row.data.has_value());
        if (data) {
            EXPECT_EQ(*data, *row.data);
            EXPECT_EQ(cursor, row.rest);
        }
    }
}

// get_field_data drops every colon in the value ("a:b:c" gives "abc"), then leading white space
// including a no-break space, then one "=" and the white space after it. The comment is cut and
// the line ending consumed. " 0.07 :" keeps its blank because the colon goes only after the end
// has been trimmed.
TEST(GetFieldData, RemovesColonsAndLeadingWhiteSpace) {
    struct Row {
        std::string input;
        std::optional<std::string> value;
        std::string rest;
    };
    const Row rows[] = {
        {" : 4 4 2 ! dense\nX", "4 4 2", "X"},
        {":2 2 2", "2 2 2", ""},
        {" = 2 2 2\n", "2 2 2", ""},  // one "=" after the name reads like a colon
        {"=5 5 1", "5 5 1", ""},
        {" : = \t0.05 1/ang", "0.05 1/ang", ""},
        {" == 4 4 4", "= 4 4 4", ""},  // only one "=" is dropped
        {" = ", "", ""},
        {" 1 = 2", "1 = 2", ""},
        {" 0.07 :\n", "0.07 ", ""},  // the blank before a trailing colon stays
        {" a:b:c\r\nX", "abc", "X"},
        {":\xC2\xA0 x", "x", ""},
        {"\nX", "", "X"},
        {"", "", ""},
        {" x\ry", std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        Cursor cursor = row.input;
        const std::optional<std::string> value = get_field_data(cursor);
        ASSERT_EQ(value.has_value(), row.value.has_value());
        if (value) {
            EXPECT_EQ(*value, *row.value);
            EXPECT_EQ(cursor, row.rest);
        }
    }
}

// ---- Numbers -------------------------------------------------------------------

constexpr double INF = std::numeric_limits<double>::infinity();

// Same value, and same sign of zero.
void expect_same(double got, double expected) {
    // Comparing bit patterns makes -0.0 differ from 0.0, which == treats as equal. It also demands
    // the exactly rounded double rather than a near one. NaN rows cannot use it.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
        << "got " << got << ", expected " << expected;
}

// number_from_text accepts only a text that is wholly one number. That means an optional sign,
// digits with an optional point and an exponent marked e, E, d or D; or inf, infinity or nan in
// any case; or a fraction of digit strings. Values past the largest double become infinity and
// values below the smallest subnormal become zero with the text's sign, even for exponents far
// beyond 64-bit range.
TEST(NumberFromText, AcceptsTheGrammarWithCorrectRounding) {
    struct Row {
        std::string text;
        double value;
    };
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and must give 2^53, whose last
    // mantissa bit is even. "1000e305" must equal the literal 1e308, while "10000e305" is past the
    // largest double.
    const Row rows[] = {
        {"0", 0.0},
        {"-0", -0.0},
        {"1", 1.0},
        {"+1", 1.0},
        {"-1", -1.0},
        {"1.", 1.0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"+0.25", 0.25},
        {"00001", 1.0},
        {"1.5e3", 1500.0},
        {"1.5E+3", 1500.0},
        {"15e-1", 1.5},
        {"1.e2", 100.0},
        {".5e1", 5.0},
        {"0.1", 0.1},
        {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
        {"9007199254740993", 9007199254740992.0},  // a tie rounds to even
        {"2.4703282292062328e-324", std::numeric_limits<double>::denorm_min()},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"1.7976931348623159e308", INF},
        {"1e400", INF},
        {"-1e400", -INF},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0.0001e-320", 0.0},
        {"100000e-330", 0.0},
        {"0.001e-321", 0.0},
        {"1000e305", 1e308},
        {"10000e305", INF},
        {"0e99999999999999999999999", 0.0},
        {"1e99999999999999999999999", INF},
        {"-1e-99999999999999999999999", -0.0},
        {"0.00000000000000000000000000000000000000000000000000001e400", INF},
        {"inf", INF},
        {"INF", INF},
        {"+inf", INF},
        {"-Infinity", -INF},
        {"iNfInItY", INF},
        {"1.5d-3", 0.0015},  // Fortran exponents
        {"2.81D1", 28.1},
        {"-5.4d+0", -5.4},
        {"1d400", INF},
        {"1/3", 1.0 / 3.0},  // fractions
        {"-1/4", -0.25},
        {"+2/1", 2.0},
        {"0/5", 0.0},
        {"-0/5", -0.0},
        {"007/0002", 3.5},
        {"1/3000000000000000000000", 1.0 / 3e21},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<double> value = number_from_text(row.text);
        ASSERT_TRUE(value.has_value());
        expect_same(*value, row.value);
    }
    // NaN is accepted in any case and with either sign. It is tested with isnan because a NaN
    // never compares equal to anything and these rows do not fix its sign bit.
    for (const std::string text : {"nan", "NaN", "-nan", "+NAN"}) {
        SCOPED_TRACE(text);
        const std::optional<double> value = number_from_text(text);
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(std::isnan(*value));
    }
}

// Anything but one whole number fails. This includes blanks around it, a comma as the point, hex,
// a cut or padded infinity, a sign or point in a denominator, a zero denominator even written
// "00", and bytes outside ASCII.
TEST(NumberFromText, RejectsEverythingElse) {
    for (const std::string text : {"", "+", "-", ".", "+.", "1..2", "1.2.3", "1e", "1e+", "1E-", "e5", ".e5",
                                   "1.5d", "1.5D+", "1.5done", "1/0", "1/00", "1/", "1/x", "1/-2", "1/+2",
                                   "/2", "1/2.5", "1.5/2", "1/2e3", "1/2/3", "1 /2", "1e2/3", "1,5", " 1", "1 ", "1\n", "0x10", "infinit", "infinityy",
                                   "nana", "in", "n", "1_000", "++1", "+-1", "--1", "1e5.0", "\xD9\xA1",
                                   "1\xC2\xA0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(number_from_text(text).has_value());
    }
}

// take_float reads the longest number at the cursor and leaves what follows; "-infin" gives minus
// infinity and leaves "in". A fraction ends after its denominator, so "1/2e3" stops before "e3".
// It fails when the denominator is zero, missing or signed.
TEST(TakeFloat, ReadsTheLongestNumberAndLeavesTheRest) {
    struct Row {
        std::string input;
        std::optional<double> value;  // nullopt: fails, cursor unchanged
        std::string rest;
    };
    // A NaN in a row only means the value must be some NaN; the isnan branch below checks it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"1.5 rest", 1.5, " rest"},
        {"-2e3x", -2000.0, "x"},
        {"+7", 7.0, ""},
        {"1.e5)", 1e5, ")"},
        {".5.", 0.5, "."},
        {"5.4d0", 5.4, ""},
        {"5.4D-3 ", 0.0054, " "},
        // "d" is an exponent letter like "e": digits must follow it.
        {"5.4dx", std::nullopt, "5.4dx"},
        {"5.4d", std::nullopt, "5.4d"},
        {"1.5done", std::nullopt, "1.5done"},
        {"1/3 0", 1.0 / 3.0, " 0"},
        {"-1/4)", -0.25, ")"},
        {"1/2e3", 0.5, "e3"},  // nothing follows a fraction
        {"1/2.5", 0.5, ".5"},
        {"1./2", 1.0, "/2"},   // only digits before "/" start a fraction
        {"1e2/3", 100.0, "/3"},
        {"1/0 ", std::nullopt, "1/0 "},
        {"1/", std::nullopt, "1/"},
        {"1/x", std::nullopt, "1/x"},
        {"1/-2", std::nullopt, "1/-2"},
        {"1,5", 1.0, ",5"},
        {"0.5)", 0.5, ")"},
        {"1e400 ", INF, " "},
        {"-1e-400", -0.0, ""},
        {"infinity!", INF, "!"},
        {"-infin", -INF, "in"},
        {"INFx", INF, "x"},
        {"nan)", nan, ")"},
        {"NaNa", nan, "a"},
        // No sign before "nan".
        {"-nan", std::nullopt, "-nan"},
        {"+NaN", std::nullopt, "+NaN"},
        {"nope", std::nullopt, "nope"},
        // An exponent letter without digits spoils the whole number.
        {"1e", std::nullopt, "1e"},
        {"1e+x", std::nullopt, "1e+x"},
        {"2.5E-", std::nullopt, "2.5E-"},
        {".", std::nullopt, "."},
        {"+.e1", std::nullopt, "+.e1"},
        {"-", std::nullopt, "-"},
        {"", std::nullopt, ""},
        {"x1", std::nullopt, "x1"},
        {" 1", std::nullopt, " 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        Cursor cursor = row.input;
        const std::optional<double> value = take_float(cursor);
        ASSERT_EQ(value.has_value(), row.value.has_value());
        // The cursor is checked on failure too, so a failed take must leave it unmoved.
        EXPECT_EQ(cursor, row.rest);
        if (!value) continue;
        if (std::isnan(*row.value)) {
            EXPECT_TRUE(std::isnan(*value));
        } else {
            expect_same(*value, *row.value);
        }
    }
}

}  // namespace
}  // namespace cell
