#pragma once
// Shared pieces of the .cell reader tests: a small lattice and positions pair
// that most inputs start with, builders for expected documents, and a
// complete text dump of a document, so that a failing row shows both sides in
// full (NaN included, which never compares equal).

#include <gtest/gtest.h>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cell/model.hpp"
#include "cell/reader/cell_reader.hpp"
#include "cell/writer.hpp"

namespace cell::testing {

using Result = std::expected<StructureRead, support::Error>;

// A unit cube (lines 1 to 5) and one silicon ion at the origin (3 lines).
inline constexpr std::string_view CUBE = "%BLOCK LATTICE_CART\n1 0 0\n0 1 0\n0 0 1\n%ENDBLOCK LATTICE_CART\n";
inline constexpr std::string_view ONE_SI = "%BLOCK POSITIONS_FRAC\nSi 0 0 0\n%ENDBLOCK POSITIONS_FRAC\n";

LatticeParamBlock cube(LengthUnit unit = LengthUnit::Ang);
LatticeParamBlock cart(const Mat3& vectors, LengthUnit unit = LengthUnit::Ang);
LatticeParamBlock abc(const Vec3& lengths, const Vec3& angles, LengthUnit unit = LengthUnit::Ang);

IonicPosition ion(ElementSymbol element, double x, double y, double z, std::optional<Mixture> mixture = {});
// The ion with a spin of its own, or with a species label.
IonicPosition spin(IonicPosition position, double value);
IonicPosition label(IonicPosition position, std::string text);
IonicPositionBlock frac(std::vector<IonicPosition> positions, LengthUnit unit = LengthUnit::Ang);
IonicPositionBlock abs(std::vector<IonicPosition> positions, LengthUnit unit = LengthUnit::Ang);
IonicPositionBlock one_si();

// A document as the reader returns it: spins written, entry list present.
CellDocument document(LatticeParamBlock lattice, IonicPositionBlock positions,
                      std::vector<CellEntries> entries = {});
// The cube and the single silicon ion with the given entries.
CellDocument base_document(std::vector<CellEntries> entries = {});

// "%BLOCK NAME", the body, "%ENDBLOCK NAME", each ending its line.
std::string block(std::string_view name, std::string_view body);

// The document with every input line (of the lattice, ions and species rows)
// set to 0.
CellDocument without_lines(CellDocument document);
std::string describe(const CellDocument& document);

// A refusal: the line and column it names (0: none) and a piece of input its
// text must quote.
struct Refusal {
    std::size_t line;
    std::size_t column;
    std::string quote;
};

struct Case {
    std::string name;
    std::string input;
    std::variant<CellDocument, Refusal> expected;
};

// The bytes of tests/data/FOLDER/NAME; a missing file fails the test.
std::string data_file(std::string_view folder, std::string_view name);

// The written cell of a reader's result, or the error's place and text, so
// that a failing case shows all of it.
template <class Result>
std::string written_or_error(const Result& result) {
    if (!result) return "error at " + result.error().place() + ": " + result.error().what;
    return to_string(result->document);
}

// A text a reader refuses: the line and column the error names (0: none) and
// a piece of the text its message must quote.
struct TextRefusal {
    std::string name;
    std::string text;
    std::size_t line;
    std::size_t column;
    std::string quoted;
};

// Reads every text with `read` and checks that it is refused at its line and
// column with the quote in the message, with no file named (the caller adds
// the file).
template <class Read>
void check_refusals(const std::vector<TextRefusal>& cases, Read read) {
    for (const TextRefusal& c : cases) {
        const auto result = read(c.text);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().line, c.line) << c.name << ": " << result.error().what;
        EXPECT_EQ(result.error().column, c.column) << c.name << ": " << result.error().what;
        EXPECT_NE(result.error().what.find(c.quoted), std::string::npos) << c.name << ": " << result.error().what;
        EXPECT_TRUE(result.error().file.empty()) << c.name;
    }
}

// Reads every input and checks the whole document (input lines aside), or the
// refusal's line and column and that its text quotes the given piece.
void check_cases(const std::vector<Case>& cases);

}  // namespace cell::testing
