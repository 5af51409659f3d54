/*
 * Builds the texts of the seeding errors declared in errors.hpp. Each error type keeps its
 * alternatives in a std::variant and dispatches on it with std::visit over an Overloaded set
 * holding one lambda per alternative. message() gives the text shown to the user, debug() a
 * structural form with string fields quoted, and cause() exposes the wrapped error for the
 * alternatives that report one. Only SeedingErrors::message adds the place, ahead of the text;
 * debug() never shows it.
 */
#include "seeding/errors.hpp"

#include "support/number_text.hpp"
#include "support/text.hpp"

namespace seeding {

namespace {
// Merges several lambdas into one callable that keeps every operator() of every lambda, so
// std::visit picks the lambda whose parameter matches the active alternative.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
// Lets Overloaded{lambda, lambda, ...} deduce its base classes from the lambdas, so callers never
// spell out lambda types.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Quotes a string field through support::append_quoted, so in the debug forms a text field stands
// apart from the surrounding punctuation of the form.
std::string debug_quoted(std::string_view text) {
    std::string out;
    support::append_quoted(out, text);
    return out;
}
}  // namespace

// Puts the position before the message: position 7 and message "x" give "Pattern syntax error near
// position 7: x".
std::string PatternError::message() const {
    std::string out = "Pattern syntax error near position ";
    support::append_unsigned(out, pos_);
    out += ": ";
    out += msg_;
    return out;
}

// Shows the fields in struct-like form, the message quoted, so an empty message still shows as a
// field.
std::string PatternError::debug() const {
    std::string out = "PatternError { pos: ";
    support::append_unsigned(out, pos_);
    out += ", msg: " + debug_quoted(msg_) + " }";
    return out;
}

// Names the folder between backquotes and appends the system error's own message.
std::string GlobPathError::message() const {
    return "attempting to read `" + path_.string() + "` resulted in an error: " + error_.message();
}

// Nests the wrapped error's debug form inside this one, with the path quoted.
std::string GlobPathError::debug() const {
    return "GlobError { path: " + debug_quoted(path_.string()) + ", error: " + error_.debug() + " }";
}

// Lambdas that return only a literal wrap it in std::string because std::visit needs one return
// type for every alternative; a bare literal would deduce const char*. This visit has no
// catch-all, so an alternative added to Variant without a lambda here stops the build.
std::string EnergyCutoffError::message() const {
    return std::visit(
        Overloaded{
            [](const OpenPotentialFile& v) { return "open potential file failed. " + v.error.message(); },
            [](const ReadPotentialFile& v) { return "read potential file failed. " + v.error.message(); },
            [](const HintNotFound&) { return std::string("Failed to parse fine energy from pseudopotential file."); },
            [](const InvalidHint& v) {
                // The token is quoted verbatim, so an empty first token shows as "".
                return "cannot parse \"" + v.token + "\" as an unsigned 32-bit integer";
            },
            [](const NoElements&) { return std::string("Error in comparing the largest cutoff energy"); },
            [](const ZeroHint& v) { return "the " + v.word + " cutoff hint is 0"; },
        },
        value_);
}

// Only the two file errors report a cause; every other alternative carries no wrapped error and
// gives nullptr.
const support::LegacyError* EnergyCutoffError::cause() const {
    if (const auto* v = std::get_if<OpenPotentialFile>(&value_)) return &v->error;
    if (const auto* v = std::get_if<ReadPotentialFile>(&value_)) return &v->error;
    return nullptr;
}

// Each alternative prints as its name, with its payload in parentheses when it has one.
std::string EnergyCutoffError::debug() const {
    return std::visit(Overloaded{
                          [](const OpenPotentialFile& v) { return "OpenPotentialFile(" + v.error.debug() + ")"; },
                          [](const ReadPotentialFile& v) { return "ReadPotentialFile(" + v.error.debug() + ")"; },
                          [](const HintNotFound&) { return std::string("HintNotFound"); },
                          [](const InvalidHint& v) { return "InvalidHint(" + debug_quoted(v.token) + ")"; },
                          [](const NoElements&) { return std::string("NoElements"); },
                          [](const ZeroHint& v) { return "ZeroHint(" + debug_quoted(v.word) + ")"; },
                      },
                      value_);
}

// The text is chosen first and the place is prepended afterwards, so every alternative gets the
// same prefix.
std::string SeedingErrors::message() const {
    std::string text = std::visit(
        Overloaded{
            [](const InvalidPattern&) { return std::string("The glob match pattern has invalid UTF-8 characters"); },
            [](const NoMatchingResults&) { return std::string("Did not find any matching results"); },
            [](const MatchingCellFiles& v) {
                return "Pattern error during matching cell files: " + v.error.message();
            },
            [](const GlobError& v) { return "Path error during matching pattern: " + v.error.message(); },
            [](const ReadToString& v) { return "Error during reading given cell file path: " + v.error.message(); },
            [](const CellParseError& v) { return "Error during parsing cell file: " + v.error.message(); },
            [](const CreateSeedDir& v) { return "Error during creating seed dir: " + v.error.message(); },
            [](const SoftlinkError& v) { return "Error during creating soft link: " + v.error.message(); },
            [](const CopyError& v) { return "Error during copy: " + v.error.message(); },
            [](const WriteError& v) { return "Error during writing: " + v.error.message(); },
            [](const DirectoryExist&) { return std::string("Directory already exists"); },
            [](const CutoffEnergy& v) { return "Error getting cutoff energy: " + v.error.message(); },
            [](const ParamBuildingError&) { return std::string("Error in building castep param"); },
            [](const CifParseError& v) { return "Error during reading CIF file: " + v.error.message(); },
            [](const SameSeedName& v) {
                return "two structure files for the one seed folder `" + v.seed + "`; rename one of them";
            },
            [](const StructureReadError& v) { return v.error.what; },
        },
        value_);
    // With a place of "NaCl.cell:12" and a ReadToString error the result is "NaCl.cell:12: Error
    // during reading given cell file path: " followed by the I/O message.
    if (place_.empty()) return text;
    return place_ + ": " + text;
}

// The generic lambda catches the alternatives with no listed cause, including CreateSeedDir,
// SoftlinkError, CopyError and WriteError. Their I/O message still appears in message(). The more
// specific lambdas win over it because overload resolution prefers a non-template over a template
// when both match equally well. Each lambda spells out its return type so that all of them agree
// on const LegacyError*.
const support::LegacyError* SeedingErrors::cause() const {
    return std::visit(Overloaded{
                          [](const MatchingCellFiles& v) -> const support::LegacyError* { return &v.error; },
                          [](const GlobError& v) -> const support::LegacyError* { return &v.error; },
                          [](const ReadToString& v) -> const support::LegacyError* { return &v.error; },
                          [](const CellParseError& v) -> const support::LegacyError* { return &v.error; },
                          [](const CutoffEnergy& v) -> const support::LegacyError* { return &v.error; },
                          [](const ParamBuildingError& v) -> const support::LegacyError* { return &v.error; },
                          [](const CifParseError& v) -> const support::LegacyError* { return &v.error; },
                          [](const auto&) -> const support::LegacyError* { return nullptr; },
                      },
                      value_);
}

// Unlike message(), this has no catch-all, so every alternative must be named here.
std::string SeedingErrors::debug() const {
    return std::visit(
        Overloaded{
            [](const InvalidPattern&) { return std::string("InvalidPattern"); },
            [](const NoMatchingResults&) { return std::string("NoMatchingResults"); },
            [](const MatchingCellFiles& v) { return "MatchingCellFiles(" + v.error.debug() + ")"; },
            [](const GlobError& v) { return "GlobError(" + v.error.debug() + ")"; },
            [](const ReadToString& v) { return "ReadToString(" + v.error.debug() + ")"; },
            [](const CellParseError& v) { return "CellParseError(" + v.error.debug() + ")"; },
            [](const CreateSeedDir& v) { return "CreateSeedDir(" + v.error.debug() + ")"; },
            [](const SoftlinkError& v) { return "SoftlinkError(" + v.error.debug() + ")"; },
            [](const CopyError& v) { return "CopyError(" + v.error.debug() + ")"; },
            [](const WriteError& v) { return "WriteError(" + v.error.debug() + ")"; },
            [](const DirectoryExist&) { return std::string("DirectoryExist"); },
            [](const CutoffEnergy& v) { return "CutoffEnergy(" + v.error.debug() + ")"; },
            [](const ParamBuildingError& v) { return "ParamBuildingError(" + v.error.debug() + ")"; },
            [](const CifParseError& v) { return "CifParseError(" + v.error.debug() + ")"; },
            [](const SameSeedName& v) { return "SameSeedName(" + debug_quoted(v.seed) + ")"; },
            [](const StructureReadError& v) { return "StructureReadError(" + debug_quoted(v.error.what) + ")"; },
        },
        value_);
}

}  // namespace seeding
