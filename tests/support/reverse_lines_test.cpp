/*
 * Tests support::for_each_line_backwards, which hands a file's lines to a callback last line first
 * and returns the file's size or an error. The backwards helper writes the content to a temporary
 * file, collects each line and checks the returned size against the content's length. Every case
 * runs with chunk sizes 1, 2, 3 and 64, so the result cannot depend on where reads split a line.
 */
#include "support/reverse_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.hpp"

namespace {

// The lines as given, last first; a too-long line shows as "<long>".
std::vector<std::string> backwards(const test_support::TempDir& dir, const std::string& content,
                                   const support::ReverseLineLimits& limits, std::size_t stop_after = 1000) {
    dir.write("f", content);
    std::vector<std::string> lines;
    const auto size = support::for_each_line_backwards(
        dir / "f",
        [&](const support::ReverseLine& line) {
            // line.whole is false for a line longer than max_line, which is then recorded as
            // "<long>".
            lines.push_back(line.whole ? std::string(line.text) : std::string("<long>"));
            // Returning false asks the reader to stop, after stop_after lines.
            return lines.size() < stop_after;
        },
        limits);
    // The size is the whole file's even when reading stopped early, as the two-line call below
    // also checks.
    EXPECT_EQ(size, content.size());
    return lines;
}

TEST(ReverseLines, EveryLineLastFirstWhateverTheChunk) {
    using Lines = std::vector<std::string>;
    // Lines split only at "\n": a trailing newline gives an empty last line, an empty file still
    // gives one empty line, and "\r" and NUL stay in the text.
    const struct {
        std::string content;
        Lines lines;
    } cases[] = {
        {"", {""}},
        {"\n", {"", ""}},
        {"one", {"one"}},
        {"one\ntwo\n", {"", "two", "one"}},
        {"one\r\n\r\nthree", {"three", "\r", "one\r"}},
        {"\n\nx\n", {"", "x", "", ""}},
        {std::string("a\0b\nc", 5), {"c", std::string("a\0b", 3)}},
    };
    for (const auto& c : cases) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{64}}) {
            const test_support::TempDir dir;
            EXPECT_EQ(backwards(dir, c.content, {.chunk_size = chunk}), c.lines) << c.content << ", chunk " << chunk;
        }
    }
}

TEST(ReverseLines, LongLinesAreDroppedAndReadingStopsWhenAsked) {
    const test_support::TempDir dir;
    const std::string content = "first\n" + std::string(10, 'x') + "\n" + std::string(4, 'y') + "\nlast";
    // With max_line 4, "yyyy" at exactly four characters is whole, while ten x's and "first" at
    // five are too long.
    EXPECT_EQ(backwards(dir, content, {.chunk_size = 3, .max_line = 4}),
              (std::vector<std::string>{"last", "yyyy", "<long>", "<long>"}));
    EXPECT_EQ(backwards(dir, content, {.chunk_size = 3, .max_line = 100}, 2),
              (std::vector<std::string>{"last", "yyyy"}));
}

TEST(ReverseLines, OnlyRegularFiles) {
    const test_support::TempDir dir;
    const auto never = [](const support::ReverseLine&) { return true; };
    // A missing file reports ENOENT as os_error.
    EXPECT_EQ(support::for_each_line_backwards(dir / "missing", never).error().os_error, ENOENT);
    // A directory fails too, so the result converts to false.
    EXPECT_FALSE(support::for_each_line_backwards(dir.path(), never));
}

}  // namespace
