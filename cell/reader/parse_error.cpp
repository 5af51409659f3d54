/*
 * Maps each error kind to two fixed texts: `message()` gives the sentence shown to a user and
 * `debug()` the kind's own name. Neither text includes the line number, which `line()` keeps
 * apart, so callers that report a position must add it themselves.
 */
#include "cell/reader/parse_error.hpp"

namespace cell {

std::string CellParseError::message() const {
    // Each kind has its own case here and in `debug()`; a kind added to `Kind` without a case in
    // both falls to the empty string at the end.
    switch (kind_) {
        case Kind::FileReadingFailure: return "Failed to read from file";
        case Kind::UnexpectedLength: return "Unexpected length of data";
        case Kind::UnexpectedValueType: return "Unexpected value type";
        case Kind::Invalid: return "Not valid keywords or data in `.cell`";
        case Kind::GetBlockDataFailure: return "Fail to get block data";
        case Kind::GetFieldDataFailure: return "Fail to get field data";
        case Kind::RequiredSectionMissing: return "Missing lattice parameters and/or ionic positions!";
        case Kind::NotFinite: return "a lattice or position value that is not finite";
        case Kind::SecondLattice: return "a second lattice block";
        case Kind::SecondPositions: return "a second positions block";
        case Kind::NoIons: return "no ions in the positions block";
        case Kind::OutOfMemory: return "not enough memory to hold the structure";
    }
    // Reached only when `kind_` holds a value of the `uint8_t` that no enumerator names; the
    // result is an empty message.
    return {};
}

std::string CellParseError::debug() const {
    switch (kind_) {
        case Kind::FileReadingFailure: return "FileReadingFailure";
        case Kind::UnexpectedLength: return "UnexpectedLength";
        case Kind::UnexpectedValueType: return "UnexpectedValueType";
        case Kind::Invalid: return "Invalid";
        case Kind::GetBlockDataFailure: return "GetBlockDataFailure";
        case Kind::GetFieldDataFailure: return "GetFieldDataFailure";
        case Kind::RequiredSectionMissing: return "RequiredSectionMissing";
        case Kind::NotFinite: return "NotFinite";
        case Kind::SecondLattice: return "SecondLattice";
        case Kind::SecondPositions: return "SecondPositions";
        case Kind::NoIons: return "NoIons";
        case Kind::OutOfMemory: return "OutOfMemory";
    }
    // As in `message()`, a value outside the enumerators gives an empty string.
    return {};
}

}  // namespace cell
