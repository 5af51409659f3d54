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

// Reads the block at the cursor and every non-empty line of its body with
// `read_line`, in order. GetBlockDataFailure when the block cannot be read,
// Invalid as soon as one line fails.
template <typename Row, typename ReadLine>
std::expected<std::vector<Row>, CellParseError> read_block_rows(Cursor& cursor, ReadLine read_line) {
    const std::optional<std::string> data = get_block_data(cursor);
    if (!data) return std::unexpected(CellParseError::Kind::GetBlockDataFailure);
    std::vector<Row> rows;
    const bool all_read = for_each_nonempty_line(*data, [&](std::string_view line) {
        std::optional<Row> row = read_line(line);
        if (!row) return false;
        rows.push_back(std::move(*row));
        return true;
    });
    if (!all_read) return std::unexpected(CellParseError::Kind::Invalid);
    return rows;
}

}  // namespace cell
