/*
 * Checks, one table row per case, that each SeedingErrors variant gives the expected display
 * message, cause chain and debug text. The chain helper walks cause() links, so a row's causes
 * list holds only the errors beneath the top one, outermost first. Variants that wrap an
 * EnergyCutoffError around an IoError expect a two-step chain. Most variants that wrap a bare
 * IoError expect an empty chain even though their message embeds the I/O text; ReadToString
 * expects its IoError as a cause.
 */
#include "seeding/errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using seeding::EnergyCutoffError;
using seeding::SeedingErrors;
using support::IoError;

// Starts at the top error's cause, not at the error itself, so its own message never appears. For
// a CutoffEnergy wrapping OpenPotentialFile wrapping ENOENT, this yields two entries: the
// potential-file message and then the os error text.
std::vector<std::string> chain(const support::LegacyError& error) {
    std::vector<std::string> messages;
    for (const support::LegacyError* e = error.cause(); e != nullptr; e = e->cause()) messages.push_back(e->message());
    return messages;
}

// The expected results for one error: its top-level message, its cause messages in the order
// chain() returns them, and its debug rendering.
struct Row {
    SeedingErrors error;
    std::string message;
    std::vector<std::string> causes;
    std::string debug;
};

TEST(SeedingErrors, MessagesAndCauseChains) {
    // Shared because the ENOENT text appears in the CopyError row and twice in the
    // OpenPotentialFile row's message and chain.
    const std::string enoent = "No such file or directory (os error 2)";
    const std::vector<Row> rows = {
        {SeedingErrors::InvalidPattern{}, "The glob match pattern has invalid UTF-8 characters", {}, "InvalidPattern"},
        {SeedingErrors::NoMatchingResults{}, "Did not find any matching results", {}, "NoMatchingResults"},
        {SeedingErrors::MatchingCellFiles{seeding::PatternError(3, "invalid range pattern")},
         "Pattern error during matching cell files: Pattern syntax error near position 3: invalid range pattern",
         {"Pattern syntax error near position 3: invalid range pattern"},
         R"(MatchingCellFiles(PatternError { pos: 3, msg: "invalid range pattern" }))"},
        {SeedingErrors::GlobError{seeding::GlobPathError("/w/x", IoError::from_errno(EACCES))},
         "Path error during matching pattern: attempting to read `/w/x` resulted in an error: Permission denied (os "
         "error 13)",
         {"attempting to read `/w/x` resulted in an error: Permission denied (os error 13)"},
         R"(GlobError(GlobError { path: "/w/x", error: Os { code: 13, message: "Permission denied" } }))"},
        {SeedingErrors::ReadToString{IoError::invalid_utf8()},
         "Error during reading given cell file path: stream did not contain valid UTF-8",
         {"stream did not contain valid UTF-8"},
         R"(ReadToString(Custom { error: "stream did not contain valid UTF-8" }))"},
        {SeedingErrors::CellParseError{cell::CellParseError::Kind::RequiredSectionMissing},
         "Error during parsing cell file: Missing lattice parameters and/or ionic positions!",
         {"Missing lattice parameters and/or ionic positions!"},
         "CellParseError(RequiredSectionMissing)"},
        {SeedingErrors::CreateSeedDir{IoError::from_errno(EACCES)},
         "Error during creating seed dir: Permission denied (os error 13)", {},
         R"(CreateSeedDir(Os { code: 13, message: "Permission denied" }))"},
        {SeedingErrors::SoftlinkError{IoError::from_errno(EEXIST)},
         "Error during creating soft link: File exists (os error 17)", {},
         R"(SoftlinkError(Os { code: 17, message: "File exists" }))"},
        {SeedingErrors::CopyError{IoError::from_errno(ENOENT)}, "Error during copy: " + enoent, {},
         R"(CopyError(Os { code: 2, message: "No such file or directory" }))"},
        {SeedingErrors::WriteError{IoError::from_errno(ENOTDIR)},
         "Error during writing: Not a directory (os error 20)", {},
         R"(WriteError(Os { code: 20, message: "Not a directory" }))"},
        {SeedingErrors::WriteError{IoError::write_zero()}, "Error during writing: failed to write whole buffer", {},
         R"(WriteError(Custom { error: "failed to write whole buffer" }))"},
        {SeedingErrors::DirectoryExist{}, "Directory already exists", {}, "DirectoryExist"},
        {SeedingErrors::CutoffEnergy{EnergyCutoffError::OpenPotentialFile{IoError::from_errno(ENOENT)}},
         "Error getting cutoff energy: open potential file failed. " + enoent,
         {"open potential file failed. " + enoent, enoent},
         R"(CutoffEnergy(OpenPotentialFile(Os { code: 2, message: "No such file or directory" })))"},
        {SeedingErrors::CutoffEnergy{EnergyCutoffError::ReadPotentialFile{IoError::invalid_utf8()}},
         "Error getting cutoff energy: read potential file failed. stream did not contain valid UTF-8",
         {"read potential file failed. stream did not contain valid UTF-8", "stream did not contain valid UTF-8"},
         R"(CutoffEnergy(ReadPotentialFile(Custom { error: "stream did not contain valid UTF-8" })))"},
        {SeedingErrors::CutoffEnergy{EnergyCutoffError::HintNotFound{}},
         "Error getting cutoff energy: Failed to parse fine energy from pseudopotential file.",
         {"Failed to parse fine energy from pseudopotential file."},
         "CutoffEnergy(HintNotFound)"},
        {SeedingErrors::CutoffEnergy{EnergyCutoffError::InvalidHint{"340.5"}},
         R"(Error getting cutoff energy: cannot parse "340.5" as an unsigned 32-bit integer)",
         {R"(cannot parse "340.5" as an unsigned 32-bit integer)"},
         R"(CutoffEnergy(InvalidHint("340.5")))"},
        {SeedingErrors::CutoffEnergy{EnergyCutoffError::NoElements{}},
         "Error getting cutoff energy: Error in comparing the largest cutoff energy",
         {"Error in comparing the largest cutoff energy"},
         "CutoffEnergy(NoElements)"},
        {SeedingErrors::CutoffEnergy{EnergyCutoffError::ZeroHint{"FINE"}},
         "Error getting cutoff energy: the FINE cutoff hint is 0",
         {"the FINE cutoff hint is 0"},
         R"(CutoffEnergy(ZeroHint("FINE")))"},
    };
    // Each row checks three separate renderings, so a wrong message cannot hide a wrong chain or
    // debug text.
    for (const auto& row : rows) {
        EXPECT_EQ(row.error.message(), row.message);
        // The loop carries no row index, so the row's expected message is streamed to show which
        // row failed.
        EXPECT_EQ(chain(row.error), row.causes) << row.message;
        EXPECT_EQ(row.error.debug(), row.debug);
    }
}

}  // namespace
