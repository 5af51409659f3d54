#pragma once
// The cell reader's error: a kind with a fixed message, and the 1-based number
// of the line of the text that the reader rejected. Only a missing lattice or
// positions block has no line. It reports no cause.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "support/error.hpp"

namespace cell {

class CellParseError final : public support::LegacyError {
public:
    enum class Kind : std::uint8_t {
        FileReadingFailure,
        UnexpectedLength,
        UnexpectedValueType,
        Invalid,
        GetBlockDataFailure,
        GetFieldDataFailure,
        RequiredSectionMissing,
        NotFinite,
        SecondLattice,
        SecondPositions,
        NoIons,
        OutOfMemory,
    };

    constexpr CellParseError(Kind kind) : kind_(kind) {}  // NOLINT: implicit on purpose
    constexpr CellParseError(Kind kind, std::size_t line) : kind_(kind), line_(line) {}

    [[nodiscard]] constexpr Kind kind() const { return kind_; }
    // The 1-based line number, counted in the text given to the reader.
    [[nodiscard]] constexpr std::optional<std::size_t> line() const { return line_; }
    [[nodiscard]] std::string message() const override;
    [[nodiscard]] std::string debug() const override;

    friend constexpr bool operator==(const CellParseError& a, const CellParseError& b) {
        return a.kind_ == b.kind_ && a.line_ == b.line_;
    }

private:
    Kind kind_;
    std::optional<std::size_t> line_;
};

}  // namespace cell
