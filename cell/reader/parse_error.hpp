#pragma once
// The cell reader's error: seven variants without payload, each with a fixed
// message. It reports no cause.

#include <cstdint>
#include <string>

#include "support/error.hpp"

namespace cell {

class CellParseError final : public support::Error {
public:
    enum class Kind : std::uint8_t {
        FileReadingFailure,
        UnexpectedLength,
        UnexpectedValueType,
        Invalid,
        GetBlockDataFailure,
        GetFieldDataFailure,
        RequiredSectionMissing,
    };

    constexpr CellParseError(Kind kind) : kind_(kind) {}  // NOLINT: implicit on purpose

    [[nodiscard]] constexpr Kind kind() const { return kind_; }
    [[nodiscard]] std::string message() const override;
    [[nodiscard]] std::string debug() const override;

    friend constexpr bool operator==(const CellParseError& a, const CellParseError& b) {
        return a.kind_ == b.kind_;
    }

private:
    Kind kind_;
};

}  // namespace cell
