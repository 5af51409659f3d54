// Runs over thousands of structures: memory that does not grow with their
// number.
#include <gtest/gtest.h>

#include <string>

#include "common/nacl_fixture.hpp"
#include "common/run_tool.hpp"
#include "common/sanitizer.hpp"

namespace {

using test_support::run_tool;
using test_support::TempDir;

// Built without the address sanitizer only: it keeps freed memory in
// quarantine, so peaks grow with the work done.
#ifndef CASTEP_PREP_TEST_ASAN

void write_structures(const TempDir& dir, int count) {
    test_support::add_nacl_potentials(dir);
    for (int i = 0; i < count; ++i) dir.write(test_support::numbered_name("s", 100000 + i, ".cell"), test_support::NACL_CELL);
}

TEST(Scale, PeakMemoryDoesNotGrowWithTheNumberOfStructures) {
    TempDir small;
    write_structures(small, 500);
    TempDir large;
    write_structures(large, 5000);
    const auto few = run_tool(small.path());
    const auto many = run_tool(large.path());
    ASSERT_EQ(few.status, 0) << few.err;
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_LE(many.max_rss_kib * 2, few.max_rss_kib * 3)
        << "500 structures: " << few.max_rss_kib << " KiB, 5,000: " << many.max_rss_kib << " KiB";
}
#endif  // CASTEP_PREP_TEST_ASAN

}  // namespace
