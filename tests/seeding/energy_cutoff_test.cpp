#include "seeding/energy_cutoff.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "common/temp_dir.hpp"

namespace {

using seeding::EnergyCutoff;
using seeding::EnergyCutoffError;

struct Case {
    const char* name;
    EnergyCutoff level;
    std::string content;
    // Either the cutoff or the whole error message.
    double cutoff;
    std::string error;
};

// Writes the case's content as a pseudopotential file and checks the whole
// result: the cutoff, or the error message.
void expect_case(const Case& c) {
    test_support::TempDir dir;
    dir.write("pot.usp", c.content);
    auto result = seeding::get_cutoff_energy_from_pot(c.level, dir / "pot.usp");
    if (c.error.empty()) {
        ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message();
        EXPECT_EQ(*result, c.cutoff) << c.name;
    } else {
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().message(), c.error) << c.name;
    }
}

TEST(EnergyCutoff, ReadsTheFirstHintLine) {
    const std::string header =
        "START COMMENT\n"
        "    190 COARSE\n"
        "    250 MEDIUM\n"
        "    340 FINE  (eV)\n"
        "END COMMENT\n";
    const Case cases[] = {
        {"fine plus ten percent rounds up", EnergyCutoff::FinePlusTenPercent, header, 380, ""},
        {"fine", EnergyCutoff::Fine, header, 340, ""},
        {"medium", EnergyCutoff::Medium, header, 250, ""},
        {"coarse", EnergyCutoff::Coarse, header, 190, ""},
        {"fine rounds up to ten", EnergyCutoff::Fine, "345 FINE\n", 350, ""},
        {"product just above a multiple of ten", EnergyCutoff::FinePlusTenPercent, "300 FINE\n", 330, ""},
        {"hundred", EnergyCutoff::FinePlusTenPercent, "100 FINE\n", 110, ""},
        {"ten", EnergyCutoff::FinePlusTenPercent, "10 FINE\n", 20, ""},
        {"first of two hint lines", EnergyCutoff::Fine, "400 FINE\n500 FINE\n", 400, ""},
        {"substring match", EnergyCutoff::Fine, "120 MEDIUM\n600 FINEST\n", 600, ""},
        {"substring match inside a word", EnergyCutoff::Fine, "610 UNFINE\n", 610, ""},
        {"plus sign", EnergyCutoff::Fine, "+340 FINE\n", 340, ""},
        {"leading zeros", EnergyCutoff::Fine, "0340 FINE\n", 340, ""},
        {"crlf and no final line feed", EnergyCutoff::Fine, "x\r\n 680   FINE\r", 680, ""},
        {"tab and unicode blanks before the number", EnergyCutoff::Fine, "\t\xe3\x80\x80 70 FINE\n", 70, ""},
        {"largest value saturates then rounds in 64 bits", EnergyCutoff::FinePlusTenPercent, "4294967295 FINE\n",
         4294967300.0, ""},
        {"largest fine value", EnergyCutoff::Fine, "4294967295 FINE\n", 4294967300.0, ""},
        {"lower-case word does not match", EnergyCutoff::Fine, "340 fine\n", 0,
         "Failed to parse fine energy from pseudopotential file."},
        {"coarse missing", EnergyCutoff::Coarse, "340 FINE\n", 0,
         "Failed to parse fine energy from pseudopotential file."},
        {"empty file", EnergyCutoff::Fine, "", 0, "Failed to parse fine energy from pseudopotential file."},
        {"decimal point", EnergyCutoff::Fine, "340.5 FINE\n", 0,
         R"(cannot parse "340.5" as an unsigned 32-bit integer)"},
        {"negative", EnergyCutoff::Fine, "-340 FINE\n", 0, R"(cannot parse "-340" as an unsigned 32-bit integer)"},
        {"too large", EnergyCutoff::Fine, "4294967296 FINE\n", 0,
         R"(cannot parse "4294967296" as an unsigned 32-bit integer)"},
        {"word first", EnergyCutoff::Fine, "FINE 340\n", 0, R"(cannot parse "FINE" as an unsigned 32-bit integer)"},
        {"lone plus", EnergyCutoff::Fine, "+ FINE\n", 0, R"(cannot parse "+" as an unsigned 32-bit integer)"},
        {"zero", EnergyCutoff::FinePlusTenPercent, "0 FINE\n", 0, "the FINE cutoff hint is 0"},
        {"zero with leading zeros", EnergyCutoff::Fine, "000 FINE\n", 0, "the FINE cutoff hint is 0"},
        {"zero with a plus sign", EnergyCutoff::Fine, " +0 FINE\n", 0, "the FINE cutoff hint is 0"},
        {"zero coarse hint", EnergyCutoff::Coarse, "0 COARSE\n340 FINE\n", 0, "the COARSE cutoff hint is 0"},
        {"invalid utf-8 before the hint", EnergyCutoff::Fine, "\xff\xfe\n340 FINE\n", 0,
         "read potential file failed. stream did not contain valid UTF-8"},
        {"invalid utf-8 on the hint line", EnergyCutoff::Fine, "340 FINE \xc3\n", 0,
         "read potential file failed. stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) expect_case(c);
}

TEST(EnergyCutoff, StopsReadingAtTheHintLine) {
    // Bytes after the hint line are never looked at, however bad they are.
    test_support::TempDir dir;
    std::string content = " 410 FINE\n";
    content += std::string(1 << 20, '\xff');
    dir.write("big.usp", content);
    auto result = seeding::get_cutoff_energy_from_pot(EnergyCutoff::Fine, dir / "big.usp");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 410);
}

TEST(EnergyCutoff, HintSplitAcrossBufferBoundaries) {
    // A multi-byte character and the hint line straddle the reader's 64 KiB
    // buffer (its first and second ends, at 65536 and 131072 bytes).
    test_support::TempDir dir;
    std::string content = "xy\n" + std::string(65532, 'a');
    content += "\xc3\xa9\n";
    content += std::string(65529, 'b') + "\n    520 FINE\n";
    dir.write("pot.usp", content);
    auto result = seeding::get_cutoff_energy_from_pot(EnergyCutoff::Fine, dir / "pot.usp");
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(*result, 520);
}

TEST(EnergyCutoff, LinesLongerThanTheLimitAreReadPast) {
    const auto padded = [](std::string text, std::size_t length) {
        text.resize(length, 'x');
        return text;
    };
    const std::size_t limit = seeding::max_hint_line_length;
    const Case cases[] = {
        {"hint on a line at the limit", EnergyCutoff::Fine, padded("340 FINE ", limit) + "\n", 340, ""},
        {"hint on a line at the limit before a carriage return", EnergyCutoff::Fine,
         padded("340 FINE ", limit - 1) + "\r\n", 340, ""},
        {"hint on a line one byte too long", EnergyCutoff::Fine, padded("340 FINE ", limit + 1) + "\n500 FINE\n",
         500, ""},
        {"long line without a line feed", EnergyCutoff::Fine, padded("340 FINE ", 3 * limit), 0,
         "Failed to parse fine energy from pseudopotential file."},
        {"invalid utf-8 deep in a long line", EnergyCutoff::Fine, padded("", 2 * limit) + "\xff\n340 FINE\n", 0,
         "read potential file failed. stream did not contain valid UTF-8"},
        {"long line ends inside a character", EnergyCutoff::Fine, padded("", 2 * limit) + "\xc3\n340 FINE\n", 0,
         "read potential file failed. stream did not contain valid UTF-8"},
        {"valid multi-byte characters across a long line", EnergyCutoff::Fine,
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
TEST(EnergyCutoff, HolesInSparseFiles) {
    const struct {
        const char* name;
        std::string head;
        std::uint64_t hole;  // bytes of hole after `head`
        std::string tail;    // written after the hole
        double cutoff;
        std::string error;
    } cases[] = {
        {"hint after a long line with a hole", "x", 64 << 20, "\n 340 FINE\n", 340, ""},
        {"hint inside the long line is not taken", "340 FINE ", 64 << 20, "\n", 0,
         "Failed to parse fine energy from pseudopotential file."},
        {"hole to the end of the file", "x", 64 << 20, "", 0, "Failed to parse fine energy from pseudopotential file."},
        {"hole right after a character's first byte", std::string(2 * 65536 - 1, 'x') + "\xc3", 64 << 20,
         "\xa9\n 340 FINE\n", 0, "read potential file failed. stream did not contain valid UTF-8"},
        {"short line of NUL bytes", "", 100, "\n 340 FINE\n", 340, ""},
    };
    for (const auto& c : cases) {
        test_support::TempDir dir;
        const auto path = dir / "pot.usp";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const auto tail_at = static_cast<off_t>(c.head.size() + c.hole);
        ASSERT_EQ(::write(fd, c.head.data(), c.head.size()), static_cast<ssize_t>(c.head.size()));
        ASSERT_EQ(::ftruncate(fd, tail_at), 0);
        ASSERT_EQ(::pwrite(fd, c.tail.data(), c.tail.size(), tail_at), static_cast<ssize_t>(c.tail.size()));
        ::close(fd);
        auto result = seeding::get_cutoff_energy_from_pot(EnergyCutoff::Fine, path);
        if (c.error.empty()) {
            ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message();
            EXPECT_EQ(*result, c.cutoff) << c.name;
        } else {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error().message(), c.error) << c.name;
        }
    }
}

TEST(EnergyCutoff, OpenFailures) {
    test_support::TempDir dir;
    auto missing = seeding::get_cutoff_energy_from_pot(EnergyCutoff::Fine, dir / "absent.usp");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "open potential file failed. No such file or directory (os error 2)");
    ASSERT_NE(missing.error().cause(), nullptr);
    EXPECT_EQ(missing.error().cause()->message(), "No such file or directory (os error 2)");

    // A folder opens but cannot be read.
    auto folder = seeding::get_cutoff_energy_from_pot(EnergyCutoff::Fine, dir.path());
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().message(), "read potential file failed. Is a directory (os error 21)");
}

}  // namespace
