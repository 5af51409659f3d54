// The reader's error: the exact message and debug name of every variant, and
// no cause.

#include <gtest/gtest.h>

#include <string>

#include "cell/reader/parse_error.hpp"

namespace cell {
namespace {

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
    };
    for (const Row& row : rows) {
        const CellParseError error(row.kind);
        EXPECT_EQ(error.message(), row.message);
        EXPECT_EQ(error.debug(), row.debug);
        EXPECT_EQ(error.cause(), nullptr);
    }
}

}  // namespace
}  // namespace cell
