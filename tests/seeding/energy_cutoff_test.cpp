/*
 * Tests reading cutoff hints from pseudopotential files and turning a hint into a cutoff energy.
 * read_hint finds the first line that holds the level's word as a whole upper-case word. It then
 * parses that line's first token as an unsigned 32-bit number, and otherwise returns an error.
 * Most cases are written to a TempDir and checked through expect_case and expect_hint. Further
 * tests cover lines longer than max_hint_line_length, sparse files with holes, open failures,
 * hints from on-the-fly definition strings, and cutoff_from_hint with the scale, margin, rounding
 * and minimum of a CutoffRule.
 */
#include "seeding/energy_cutoff.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/temp_dir.hpp"

namespace {

using seeding::HintLevel;

struct Case {
    const char* name;
    HintLevel level;
    std::string content;
    // Either the hint or a text the error must hold.
    std::uint32_t hint;
    std::string error;
};

void expect_hint(const Case& c, const std::filesystem::path& path) {
    auto result = seeding::read_hint(path, c.level);
    // An empty error selects the success branch. Otherwise the message only has to contain the
    // given text, so it may carry more context around it.
    if (c.error.empty()) {
        ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message();
        EXPECT_EQ(*result, c.hint) << c.name;
    } else {
        ASSERT_FALSE(result.has_value()) << c.name << " gave " << *result;
        EXPECT_NE(result.error().message().find(c.error), std::string::npos)
            << c.name << ": " << result.error().message();
    }
}

// Writes the case's content as a pseudopotential file and checks the result.
void expect_case(const Case& c) {
    test_support::TempDir dir;
    dir.write("pot.usp", c.content);
    expect_hint(c, dir / "pot.usp");
}

TEST(CutoffHint, ReadsTheFirstLineHoldingTheWord) {
    // The FINE line has extra text after the word, which does not stop the match.
    const std::string header =
        "START COMMENT\n"
        "    190 COARSE\n"
        "    250 MEDIUM\n"
        "    340 FINE  (eV)\n"
        "END COMMENT\n";
    // The word must be whole and upper case, bounded by blanks, punctuation or the line end, so
    // FINEST, UNFINE, REDEFINED and lower-case fine are passed over. The first matching line wins.
    // Once a line matches, a bad first token is an error that quotes it, and the search does not
    // go on. Zero is refused with its own message. Invalid UTF-8 anywhere up to the hint line
    // fails the read.
    const Case cases[] = {
        {"fine", HintLevel::Fine, header, 340, ""},
        {"medium", HintLevel::Medium, header, 250, ""},
        {"coarse", HintLevel::Coarse, header, 190, ""},
        {"first of two hint lines", HintLevel::Fine, "400 FINE\n500 FINE\n", 400, ""},
        {"a longer word is no hint", HintLevel::Fine, "120 MEDIUM\n600 FINEST\n 380 FINE\n", 380, ""},
        {"the word inside another is no hint", HintLevel::Fine, "610 REDEFINED\n610 UNFINE\n 390 FINE\n", 390, ""},
        {"punctuation bounds a word", HintLevel::Fine, "340 FINE:\n", 340, ""},
        {"plus sign", HintLevel::Fine, "+340 FINE\n", 340, ""},
        {"leading zeros", HintLevel::Fine, "0340 FINE\n", 340, ""},
        {"crlf and no final line feed", HintLevel::Fine, "x\r\n 680   FINE\r", 680, ""},
        {"tab and unicode blanks before the number", HintLevel::Fine, "\t\xe3\x80\x80 70 FINE\n", 70, ""},
        {"largest value", HintLevel::Fine, "4294967295 FINE\n", 4294967295U, ""},
        {"lower-case word does not match", HintLevel::Fine, "340 fine\n", 0, "no FINE cutoff hint"},
        {"coarse missing", HintLevel::Coarse, "340 FINE\n", 0, "no COARSE cutoff hint"},
        {"only inside other words", HintLevel::Fine, "340 FINEST\n", 0, "no FINE cutoff hint"},
        {"empty file", HintLevel::Fine, "", 0, "no FINE cutoff hint"},
        {"decimal point", HintLevel::Fine, "340.5 FINE\n", 0, "\"340.5\""},
        {"negative", HintLevel::Fine, "-340 FINE\n", 0, "\"-340\""},
        {"too large", HintLevel::Fine, "4294967296 FINE\n", 0, "\"4294967296\""},
        {"word first", HintLevel::Fine, "FINE 340\n", 0, "\"FINE\""},
        {"lone plus", HintLevel::Fine, "+ FINE\n", 0, "\"+\""},
        {"zero", HintLevel::Fine, "0 FINE\n", 0, "the FINE cutoff hint is 0"},
        {"zero with leading zeros and a plus sign", HintLevel::Fine, " +000 FINE\n", 0, "the FINE cutoff hint is 0"},
        {"zero coarse hint", HintLevel::Coarse, "0 COARSE\n340 FINE\n", 0, "the COARSE cutoff hint is 0"},
        {"invalid utf-8 before the hint", HintLevel::Fine, "\xff\xfe\n340 FINE\n", 0, "not valid UTF-8"},
        {"invalid utf-8 on the hint line", HintLevel::Fine, "340 FINE \xc3\n", 0, "not valid UTF-8"},
    };
    for (const auto& c : cases) expect_case(c);
}

TEST(CutoffHint, StopsReadingAtTheHintLine) {
    // Bytes after the hint line are never looked at, however bad they are.
    test_support::TempDir dir;
    std::string content = " 410 FINE\n";
    // 1 << 20 bytes of 0xff, which is never valid UTF-8, follow the hint line, so success shows
    // the read stopped at that line.
    content += std::string(1 << 20, '\xff');
    dir.write("big.usp", content);
    expect_hint({"bad bytes after the hint", HintLevel::Fine, "", 410, ""}, dir / "big.usp");

    // A multi-byte character and the hint line straddle the reader's 64 KiB
    // buffer (its first and second ends, at 65536 and 131072 bytes).
    content = "xy\n" + std::string(65532, 'a') + "\xc3\xa9\n" + std::string(65529, 'b') + "\n    520 FINE\n";
    // "xy\n" is 3 bytes and 65532 more bring the offset to 65535, so the two-byte character fills
    // offsets 65535 and 65536 across the first end. The hint line starts at 131068 and runs to
    // 131080, across the second end at 131072.
    dir.write("pot.usp", content);
    expect_hint({"across buffer ends", HintLevel::Fine, "", 520, ""}, dir / "pot.usp");
}

// A line of limit bytes before its line feed is still searched, as is one of limit − 1 bytes plus
// a carriage return. A line one byte longer is skipped as a whole, so a later hint line wins.
// Skipped lines are still checked for UTF-8, including a character cut off by the line feed.
TEST(CutoffHint, LinesLongerThanTheLimitAreReadPast) {
    // resize pads with 'x' or cuts, so each line has exactly the given length.
    const auto padded = [](std::string text, std::size_t length) {
        text.resize(length, 'x');
        return text;
    };
    const std::size_t limit = seeding::max_hint_line_length;
    const Case cases[] = {
        {"hint on a line at the limit", HintLevel::Fine, padded("340 FINE ", limit) + "\n", 340, ""},
        {"hint on a line at the limit before a carriage return", HintLevel::Fine,
         padded("340 FINE ", limit - 1) + "\r\n", 340, ""},
        {"hint on a line one byte too long", HintLevel::Fine, padded("340 FINE ", limit + 1) + "\n500 FINE\n", 500,
         ""},
        {"long line without a line feed", HintLevel::Fine, padded("340 FINE ", 3 * limit), 0, "no FINE cutoff hint"},
        {"invalid utf-8 deep in a long line", HintLevel::Fine, padded("", 2 * limit) + "\xff\n340 FINE\n", 0,
         "not valid UTF-8"},
        {"long line ends inside a character", HintLevel::Fine, padded("", 2 * limit) + "\xc3\n340 FINE\n", 0,
         "not valid UTF-8"},
        {"valid multi-byte characters across a long line", HintLevel::Fine,
         [] {
             std::string text;
             while (text.size() < 3 * seeding::max_hint_line_length) text += "\xe2\x82\xac ";
             return text + "\n 620 FINE\n";
         }(),
         620, ""},
    };
    for (const auto& c : cases) expect_case(c);
}

// A hole in a sparse file reads as NUL bytes; jumping over it while a long
// line is read past must give what reading it would.
TEST(CutoffHint, HolesInSparseFiles) {
    // 64 << 20 is a 64 MiB hole, far beyond the limit, so the line holding it must be read past. A
    // hint before the hole is part of that long line and is not taken. In the split case, the lead
    // byte sits at offset 131071, the last byte before 131072, and the hole's NUL that follows
    // makes the character invalid.
    const struct {
        const char* name;
        std::string head;
        std::uint64_t hole;  // bytes of hole after `head`
        std::string tail;    // written after the hole
        std::uint32_t hint;
        std::string error;
    } cases[] = {
        {"hint after a long line with a hole", "x", 64 << 20, "\n 340 FINE\n", 340, ""},
        {"hint inside the long line is not taken", "340 FINE ", 64 << 20, "\n", 0, "no FINE cutoff hint"},
        {"hole to the end of the file", "x", 64 << 20, "", 0, "no FINE cutoff hint"},
        {"hole right after a character's first byte", std::string(2 * 65536 - 1, 'x') + "\xc3", 64 << 20,
         "\xa9\n 340 FINE\n", 0, "not valid UTF-8"},
        {"short line of NUL bytes", "", 100, "\n 340 FINE\n", 340, ""},
    };
    for (const auto& c : cases) {
        test_support::TempDir dir;
        const auto path = dir / "pot.usp";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const auto tail_at = static_cast<off_t>(c.head.size() + c.hole);
        ASSERT_EQ(::write(fd, c.head.data(), c.head.size()), static_cast<ssize_t>(c.head.size()));
        // ftruncate extends the file to where the tail goes without writing the bytes between,
        // which then read back as NUL bytes; pwrite places the tail at that offset.
        ASSERT_EQ(::ftruncate(fd, tail_at), 0);
        ASSERT_EQ(::pwrite(fd, c.tail.data(), c.tail.size(), tail_at), static_cast<ssize_t>(c.tail.size()));
        ::close(fd);
        expect_hint({c.name, HintLevel::Fine, "", c.hint, c.error}, path);
    }
}

// A missing file gives ENOENT in os_error and a message made of "cannot open: " and the system's
// text.
TEST(CutoffHint, OpenFailuresCarryTheSystemError) {
    test_support::TempDir dir;
    auto missing = seeding::read_hint(dir / "absent.usp", HintLevel::Fine);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().os_error, ENOENT);
    EXPECT_EQ(missing.error().message(), "cannot open: No such file or directory");

    // A folder opens but cannot be read.
    auto folder = seeding::read_hint(dir.path(), HintLevel::Fine);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().os_error, EISDIR);
}

// on_the_fly_hint derives a hint from a definition string instead of a file. Definitions with only
// four fields, a non-numeric, negative or empty fifth field, or nothing usable before the
// parentheses are refused, and the error must quote the definition.
TEST(CutoffHint, OnTheFlyDefinitionsGiveTheirFieldInHartree) {
    const struct {
        const char* definition;
        HintLevel level;
        std::uint32_t hint;  // 0: refused
    } rows[] = {
        // CASTEP writes 272 COARSE, 327 MEDIUM and 354 FINE into the file it
        // generates from this definition.
        {"2|1.4|10|12|13|20:21(qc=7)", HintLevel::Fine, 354},
        {"2|1.4|10|12|13|20:21(qc=7)", HintLevel::Medium, 327},
        {"2|1.4|10|12|13|20:21(qc=7)", HintLevel::Coarse, 272},
        {"2|1.2|23|26|31|20NN:21NN(qc=9)", HintLevel::Fine, 844},
        {"3|1.8|24|28|32|40N:41N:32N1.5(qc=4.5,q2=9.5)", HintLevel::Fine, 871},
        {"1|0.8|5|6|7.5", HintLevel::Fine, 204},
        {"2|1.4|10|12", HintLevel::Fine, 0},
        {"2|1.4|10|12|x|20", HintLevel::Fine, 0},
        {"2|1.4|10|12|-13|20", HintLevel::Fine, 0},
        {"2|1.4|10|12||20", HintLevel::Fine, 0},
        {"x(qc=6)", HintLevel::Fine, 0},
    };
    for (const auto& row : rows) {
        const auto hint = seeding::on_the_fly_hint(row.definition, row.level);
        // A hint of 0 marks a refused row; no accepted row expects zero.
        if (row.hint == 0) {
            ASSERT_FALSE(hint.has_value()) << row.definition;
            EXPECT_NE(hint.error().find(row.definition), std::string::npos) << hint.error();
        } else {
            ASSERT_TRUE(hint.has_value()) << row.definition << ": " << hint.error();
            EXPECT_EQ(*hint, row.hint) << row.definition;
        }
    }
}

TEST(Cutoff, TenPercentMarginInWholeNumbersMatchesTheRealProduct) {
    // For every hint a pseudopotential can carry, the integer margin gives
    // what the product in reals gives: 1.1 × hint truncated, rounded up to ten.
    const seeding::CutoffRule rule;
    for (std::uint32_t hint = 1; hint <= 100000; ++hint) {
        // For example, 2728 × 1.1 = 3000.8 truncates to 3000, which is already a multiple of ten.
        const auto product = static_cast<std::uint64_t>(std::trunc(1.1 * hint));
        // Adding 9 before dividing rounds up to a multiple of ten in integers: 374 + 9 = 383, and
        // 383 / 10 * 10 = 380.
        const std::uint64_t expected = (product + 9) / 10 * 10;
        ASSERT_EQ(seeding::cutoff_from_hint(hint, rule), expected) << hint;
    }
}

TEST(Cutoff, RulesScaleRoundAndFloor) {
    // The cutoff is 64-bit because the largest hint, 4294967295, gives 4724464024 after the margin
    // and 4724464030 after rounding, beyond 32 bits. With scale 120 and no margin, 340 gives 408
    // and then 410. With scale 160 and the default margin, 340 × 1.6 × 1.1 = 598.4 gives 600. A
    // minimum below the rounded result leaves it unchanged.
    const struct {
        std::uint32_t hint;
        seeding::CutoffRule rule;
        std::uint64_t cutoff;
    } rows[] = {
        {340, {}, 380},
        {300, {}, 330},
        // 2728 × 1.1 = 3000.8: the fraction of an eV is dropped before rounding up.
        {2728, {}, 3000},
        {10, {}, 20},
        {4294967295U, {}, 4724464030ULL},
        {340, {.margin_ppm = 0}, 340},
        {345, {.margin_ppm = 0}, 350},
        {340, {.scale_percent = 120, .margin_ppm = 0}, 410},
        {340, {.scale_percent = 160}, 600},
        {340, {.round_to = 1}, 374},
        {340, {.round_to = 50}, 400},
        {340, {.minimum = 500}, 500},
        {340, {.minimum = 300}, 380},
    };
    for (const auto& row : rows) EXPECT_EQ(seeding::cutoff_from_hint(row.hint, row.rule), row.cutoff) << row.hint;
}

}  // namespace
