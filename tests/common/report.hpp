#pragma once
// Checks of an exit report: its place and the text it quotes, not its wording.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// `err` is one report line, "Error: PLACE: ...", that holds `text`.
inline ::testing::AssertionResult is_report(const std::string& err, std::string_view place, std::string_view text) {
    const std::string head = "Error: " + std::string(place) + (place.empty() ? "" : ": ");
    if (!err.starts_with(head)) return ::testing::AssertionFailure() << "not at \"" << head << "\": " << err;
    if (err.find(text, head.size()) == std::string::npos) {
        return ::testing::AssertionFailure() << "does not hold \"" << text << "\": " << err;
    }
    if (err.find('\n') != err.size() - 1) return ::testing::AssertionFailure() << "not one line: " << err;
    return ::testing::AssertionSuccess();
}

// The reports of a --check run, which are separated by an empty line, each
// with its line feed.
inline std::vector<std::string> reports_of(const std::string& err) {
    std::vector<std::string> reports;
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = err.find("\n\n", start);
        reports.push_back(err.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return reports;
}

// Checks `err` holds one report per row, in order, each at its place and
// holding its text.
struct ExpectedReport {
    std::string place;
    std::string text;
};
inline void expect_reports(const std::string& err, const std::vector<ExpectedReport>& expected) {
    const auto reports = reports_of(err);
    ASSERT_EQ(reports.size(), expected.size()) << err;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_TRUE(is_report(reports[i], expected[i].place, expected[i].text)) << i;
    }
}

}  // namespace test_support
