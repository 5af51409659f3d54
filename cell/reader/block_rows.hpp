#pragma once
// Reading a block whose every non-empty body line is one row of its result.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cell/reader/line_layer.hpp"
#include "cell/reader/parse_error.hpp"

namespace cell {

// The error of a block whose body `get_block_data` could not read: at the
// line of a lone carriage return, or of the block as a whole when no end line
// follows.
inline CellParseError unreadable_block(Cursor body, CellParseError::Kind kind) {
    if (const std::optional<std::size_t> line = block_fault_line(body)) return {kind, *line};
    return kind;
}

// Reads the block at the cursor and every non-empty line of its body with
// `read_line`, in order. GetBlockDataFailure when the block cannot be read,
// Invalid at the first line that fails.
template <typename Row, typename ReadLine>
std::expected<std::vector<Row>, CellParseError> read_block_rows(Cursor& cursor, ReadLine read_line) {
    const Cursor body = cursor;
    const std::optional<std::string> data = get_block_data(cursor);
    if (!data) return std::unexpected(unreadable_block(body, CellParseError::Kind::GetBlockDataFailure));
    std::vector<Row> rows;
    std::size_t bad_line = 0;
    const bool all_read = for_each_numbered_line(*data, [&](std::string_view line, std::size_t index) {
        std::optional<Row> row = read_line(line);
        if (!row) {
            bad_line = index;
            return false;
        }
        rows.push_back(std::move(*row));
        return true;
    });
    if (!all_read) return std::unexpected(CellParseError(CellParseError::Kind::Invalid, bad_line));
    return rows;
}

}  // namespace cell
