// The reader's error: the exact message and debug name of every variant, and
// no cause.

#include <gtest/gtest.h>

#include <string>

#include "cell/reader/parse_error.hpp"

namespace cell {
namespace {

// Each Kind has one fixed message and a debug name equal to its enumerator's name.
TEST(CellParseError, MessagesAndNames) {
    using Kind = CellParseError::Kind;
    struct Row {
        Kind kind;
        std::string message;
        std::string debug;
    };
    const Row rows[] = {
        {Kind::FileReadingFailure, "Failed to read from file", "FileReadingFailure"},
        {Kind::UnexpectedLength, "Unexpected length of data", "UnexpectedLength"},
        {Kind::UnexpectedValueType, "Unexpected value type", "UnexpectedValueType"},
        {Kind::Invalid, "Not valid keywords or data in `.cell`", "Invalid"},
        {Kind::GetBlockDataFailure, "Fail to get block data", "GetBlockDataFailure"},
        {Kind::GetFieldDataFailure, "Fail to get field data", "GetFieldDataFailure"},
        {Kind::RequiredSectionMissing, "Missing lattice parameters and/or ionic positions!", "RequiredSectionMissing"},
        {Kind::NotFinite, "a lattice or position value that is not finite", "NotFinite"},
        {Kind::SecondLattice, "a second lattice block", "SecondLattice"},
        {Kind::SecondPositions, "a second positions block", "SecondPositions"},
        {Kind::NoIons, "no ions in the positions block", "NoIons"},
    };
    for (const Row& row : rows) {
        const CellParseError error(row.kind);
        EXPECT_EQ(error.message(), row.message);
        EXPECT_EQ(error.debug(), row.debug);
        // cause() must be null for every kind, so none of these errors wraps another error.
        EXPECT_EQ(error.cause(), nullptr);
        // The line changes neither the message nor the name.
        const CellParseError at_line(row.kind, 12);
        EXPECT_EQ(at_line.message(), row.message);
        EXPECT_EQ(at_line.debug(), row.debug);
    }
}

TEST(CellParseError, LineTakesPartInEquality) {
    using Kind = CellParseError::Kind;
    EXPECT_EQ(CellParseError(Kind::Invalid).line(), std::nullopt);
    EXPECT_EQ(CellParseError(Kind::Invalid, 3).line(), 3U);
    EXPECT_EQ(CellParseError(Kind::Invalid, 3), CellParseError(Kind::Invalid, 3));
    EXPECT_NE(CellParseError(Kind::Invalid, 3), CellParseError(Kind::Invalid, 4));
    EXPECT_NE(CellParseError(Kind::Invalid, 3), CellParseError(Kind::Invalid));
    EXPECT_NE(CellParseError(Kind::Invalid, 3), CellParseError(Kind::NoIons, 3));
}

}  // namespace
}  // namespace cell
