#pragma once
// The run's error type, `SeedingErrors`, and the errors it carries: the cutoff
// reader's `EnergyCutoffError` and the two errors of cell-file discovery
// (a pattern that cannot be compiled, a folder that cannot be listed).
// Each has a fixed message; wrapping variants append the wrapped error's
// message and, where the user should see it again, report it as the cause.

#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>

#include "cell/reader/cif_reader.hpp"
#include "cell/reader/parse_error.hpp"
#include "param/builder.hpp"
#include "support/error.hpp"
#include "support/io_error.hpp"

namespace seeding {

using support::IoError;

// A search pattern that cannot be compiled: "Pattern syntax error near
// position N: ...". The run's own pattern is fixed, so this is never produced
// today; it keeps its place in the error type for callers that match on it.
class PatternError final : public support::LegacyError {
public:
    PatternError(std::size_t pos, std::string msg) : pos_(pos), msg_(std::move(msg)) {}
    [[nodiscard]] std::string message() const override;
    [[nodiscard]] std::string debug() const override;

private:
    std::size_t pos_;
    std::string msg_;
};

// A folder that cannot be read while looking for cell files.
class GlobPathError final : public support::LegacyError {
public:
    GlobPathError(std::filesystem::path path, IoError error) : path_(std::move(path)), error_(std::move(error)) {}
    [[nodiscard]] std::string message() const override;
    [[nodiscard]] std::string debug() const override;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] const IoError& error() const { return error_; }

private:
    std::filesystem::path path_;
    IoError error_;
};

class EnergyCutoffError final : public support::LegacyError {
public:
    // The pseudopotential file cannot be opened.
    struct OpenPotentialFile {
        IoError error;
    };
    // A line up to the hint line cannot be read or is not UTF-8.
    struct ReadPotentialFile {
        IoError error;
    };
    // No line holds the hint word.
    struct HintNotFound {};
    // The first token of the hint line is not an unsigned 32-bit integer.
    struct InvalidHint {
        std::string token;
    };
    // The structure has no ion, hence no largest cutoff.
    struct NoElements {};
    // The hint is 0, which cannot be a cutoff; `word` is the level's hint
    // word, such as "FINE".
    struct ZeroHint {
        std::string word;
    };
    using Variant =
        std::variant<OpenPotentialFile, ReadPotentialFile, HintNotFound, InvalidHint, NoElements, ZeroHint>;

    template <typename V>
    EnergyCutoffError(V v)  // NOLINT: implicit wrapping of a variant value
        : value_(std::move(v)) {}

    [[nodiscard]] const Variant& value() const { return value_; }
    [[nodiscard]] std::string message() const override;
    [[nodiscard]] const support::LegacyError* cause() const override;
    [[nodiscard]] std::string debug() const override;

private:
    Variant value_;
};

class SeedingErrors final : public support::LegacyError {
public:
    struct InvalidPattern {};
    struct NoMatchingResults {};
    struct MatchingCellFiles {
        PatternError error;
    };
    struct GlobError {
        GlobPathError error;
    };
    struct ReadToString {
        IoError error;
    };
    struct CellParseError {
        cell::CellParseError error;
    };
    struct CreateSeedDir {
        IoError error;
    };
    struct SoftlinkError {
        IoError error;
    };
    struct CopyError {
        IoError error;
    };
    struct WriteError {
        IoError error;
    };
    struct DirectoryExist {};
    struct CutoffEnergy {
        EnergyCutoffError error;
    };
    struct ParamBuildingError {
        param::CastepParamBuilderError error;
    };
    // A CIF file whose structure cannot be read or written as ions.
    struct CifParseError {
        cell::CifError error;
    };
    // Two structure files (a .cell and a .cif) with one stem, hence one seed folder.
    struct SameSeedName {
        std::string seed;
    };
    // A .res or POSCAR file whose structure cannot be read: the message is the
    // reader's own text; the place names the line.
    struct StructureReadError {
        support::Error error;
    };
    using Variant =
        std::variant<InvalidPattern, NoMatchingResults, MatchingCellFiles, GlobError, ReadToString, CellParseError,
                     CreateSeedDir, SoftlinkError, CopyError, WriteError, DirectoryExist, CutoffEnergy,
                     ParamBuildingError, CifParseError, SameSeedName, StructureReadError>;

    template <typename V>
    SeedingErrors(V v)  // NOLINT: implicit wrapping of a variant value
        : value_(std::move(v)) {}

    [[nodiscard]] const Variant& value() const { return value_; }
    // The message, preceded by the place and ": " when the error has a place.
    [[nodiscard]] std::string message() const override;
    [[nodiscard]] const support::LegacyError* cause() const override;
    [[nodiscard]] std::string debug() const override;

    // The file (and line) the error is about, as a path relative to the
    // working folder ("NaCl.cell:12", "NaCl/NaCl.param"); empty when the
    // error is about no one file.
    [[nodiscard]] const std::string& place() const { return place_; }
    [[nodiscard]] SeedingErrors at(std::string place) && {
        place_ = std::move(place);
        return std::move(*this);
    }

private:
    Variant value_;
    std::string place_;
};

}  // namespace seeding
