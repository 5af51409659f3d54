#pragma once
// Shared pieces of the reader tests: a small lattice and positions pair that
// most inputs start with, builders for expected documents, and a complete
// text dump of a parse result, so that a failing row shows both sides in full
// (NaN included, which never compares equal).

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cell/model.hpp"
#include "cell/reader/cell_parser.hpp"

namespace cell::testing {

using Result = std::expected<CellDocument, CellParseError>;

// A unit cube and one silicon ion at the origin.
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

Result parse(std::string_view text);
std::string describe(const Result& result);

struct Case {
    std::string name;
    std::string input;
    Result expected;
};

// Parses every input and compares the whole result with the expected one.
void check_cases(const std::vector<Case>& cases);

}  // namespace cell::testing
