#include "app/exit_report.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "seeding/errors.hpp"

namespace {

// An error with a fixed message and an optional cause, to exercise layouts
// the run's own errors do not reach (multi-line causes, long chains).
class Chain final : public support::LegacyError {
public:
    Chain(std::vector<std::string> messages, std::size_t index = 0) : messages_(std::move(messages)), index_(index) {
        if (index_ + 1 < messages_.size()) next_ = std::make_unique<Chain>(messages_, index_ + 1);
    }
    std::string message() const override { return messages_[index_]; }
    const support::LegacyError* cause() const override { return next_.get(); }
    std::string debug() const override { return "Chain"; }

private:
    std::vector<std::string> messages_;
    std::size_t index_;
    std::unique_ptr<Chain> next_;
};

TEST(ExitReport, Layouts) {
    using seeding::SeedingErrors;
    using support::IoError;
    const struct {
        std::string report;
        std::string expected;
    } rows[] = {
        {app::render_exit_report(SeedingErrors(SeedingErrors::NoMatchingResults{})),
         "Error: Did not find any matching results\n"},
        {app::render_exit_report(SeedingErrors(SeedingErrors::CopyError{IoError::from_errno(ENOENT)})),
         "Error: Error during copy: No such file or directory (os error 2)\n"},
        {app::render_exit_report(SeedingErrors(SeedingErrors::ReadToString{IoError::invalid_utf8()})),
         "Error: Error during reading given cell file path: stream did not contain valid UTF-8\n"
         "\n"
         "Caused by:\n"
         "    stream did not contain valid UTF-8\n"},
        {app::render_exit_report(SeedingErrors(
             SeedingErrors::CutoffEnergy{seeding::EnergyCutoffError::OpenPotentialFile{IoError::from_errno(ENOENT)}})),
         "Error: Error getting cutoff energy: open potential file failed. No such file or directory (os error 2)\n"
         "\n"
         "Caused by:\n"
         "    0: open potential file failed. No such file or directory (os error 2)\n"
         "    1: No such file or directory (os error 2)\n"},
        {app::render_exit_report(IoError::from_errno(ENOENT)), "Error: No such file or directory (os error 2)\n"},
        {app::render_exit_report(Chain({"top", "one\ntwo"})), "Error: top\n\nCaused by:\n    one\n    two\n"},
        {app::render_exit_report(Chain({"a\nb", "c", "d\ne", "f", "g", "h", "i", "j", "k", "l", "m", "n"})),
         "Error: a\nb\n\nCaused by:\n"
         "    0: c\n    1: d\n       e\n    2: f\n    3: g\n    4: h\n    5: i\n    6: j\n    7: k\n    8: l\n"
         "    9: m\n   10: n\n"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.report, row.expected);
}

}  // namespace
