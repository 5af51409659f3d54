#pragma once
// The check every refusal test makes of a run: it stops with status 1, its
// report is at `place` and quotes `text`, and the folder is as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "common/report.hpp"
#include "common/run_tool.hpp"
#include "common/temp_dir.hpp"

namespace test_support {

inline void expect_refused_untouched(const std::filesystem::path& folder, std::string_view place,
                                     std::string_view text) {
    const auto before = snapshot(folder);
    const auto result = run_tool(folder);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(is_report(result.err, place, text));
    EXPECT_EQ(snapshot(folder), before);
}

}  // namespace test_support
