#include "support/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Text, Utf8Validation) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xc3\xa9t\xc3\xa9", true},                // été
        {"\xe2\x94\x8c", true},                      // ┌
        {"\xf0\x9f\x98\x80", true},                  // emoji
        {"\xff", false},
        {"\xc3", false},                              // truncated
        {"\xc0\xaf", false},                          // overlong
        {"\xe0\x80\xaf", false},                      // overlong
        {"\xed\xa0\x80", false},                      // surrogate
        {"\xf4\x90\x80\x80", false},                  // above U+10FFFF
        {"a\x80", false},                             // stray continuation
    };
    for (const auto& c : cases) EXPECT_EQ(support::is_valid_utf8(c.text), c.valid) << c.text;
}

// Long ASCII runs are checked in blocks: a bad byte or a character split by a
// block boundary must be seen wherever it stands.
TEST(Text, Utf8ValidationAcrossAsciiRuns) {
    for (std::size_t pos = 0; pos < 20; ++pos) {
        std::string bad(20, 'a');
        bad[pos] = '\x80';
        EXPECT_FALSE(support::is_valid_utf8(bad)) << pos;
        std::string split(20, 'a');
        split.replace(pos, 2, "\xc3\xa9");  // é from pos on
        EXPECT_TRUE(support::is_valid_utf8(split)) << pos;
        EXPECT_FALSE(support::is_valid_utf8(split.substr(0, pos + 1))) << pos;  // é cut in half
    }
}

// The streamed check agrees with the whole-text check however the text is cut
// into pieces, also where an ASCII run, checked in blocks, meets other bytes.
TEST(Text, Utf8StreamAgreesWithWholeTextCheck) {
    std::vector<std::string> texts = {"\xc3\xa9t\xc3\xa9", "\xf0\x9f\x98\x80", "\xc3", "\xe0\x80\xaf", "a\x80"};
    for (std::size_t pos = 0; pos < 20; ++pos) {
        for (const char* piece : {"\x80", "\xc3\xa9", "\xe2\x94\x8c", "\xc3", "\xff"}) {
            std::string text(20, 'a');
            text.replace(pos, 1, piece);
            texts.push_back(text);
        }
    }
    for (const auto& text : texts) {
        const bool valid = support::is_valid_utf8(text);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            support::Utf8Stream stream;
            stream.feed(std::string_view(text).substr(0, cut));
            stream.feed(std::string_view(text).substr(cut));
            EXPECT_EQ(stream.complete(), valid) << text << " cut at " << cut;
        }
    }
}

TEST(Text, TrimUsesUnicodeWhiteSpace) {
    EXPECT_EQ(support::trim(" \t\r\n\v\f x y \t"), "x y");
    // U+00A0, U+2003, U+3000, U+0085 around the word
    EXPECT_EQ(support::trim("\xc2\xa0\xe2\x80\x83word\xe3\x80\x80\xc2\x85"), "word");
    // U+200B (zero width space) is not White_Space
    EXPECT_EQ(support::trim("\xe2\x80\x8bword"), "\xe2\x80\x8bword");
    // A lone lead byte at the end is left alone.
    EXPECT_EQ(support::trim("a\xe2"), "a\xe2");
    EXPECT_EQ(support::trim("   "), "");
}

TEST(Text, AsciiCaseInsensitivePrefix) {
    EXPECT_TRUE(support::starts_with_ascii_ci("%Block x", "%block"));
    EXPECT_TRUE(support::starts_with_ascii_ci("LATTICE_CART", "lattice_cart"));
    EXPECT_FALSE(support::starts_with_ascii_ci("LATTICE", "lattice_cart"));
    EXPECT_FALSE(support::starts_with_ascii_ci("\xc3\x89", "\xc3\xa9"));  // no folding beyond ASCII
}

TEST(Text, AsciiCase) {
    EXPECT_TRUE(support::equals_ascii_ci("Spin_Polarised", "SPIN_polarised"));
    EXPECT_FALSE(support::equals_ascii_ci("spin", "spin_"));
    EXPECT_FALSE(support::equals_ascii_ci("@", "`"));  // 0x40 and 0x60 are no letters
    EXPECT_EQ(support::ascii_upper("mixture:(1 0.5) \xc3\xa9"), "MIXTURE:(1 0.5) \xc3\xa9");
    EXPECT_EQ(support::ascii_lower("XC_FUNCTIONAL [Z]"), "xc_functional [z]");
    static_assert(support::ascii_upper('q') == 'Q' && support::ascii_lower('{') == '{');
}

}  // namespace

TEST(Text, QuotedInput) {
    const std::string eighty(80, 'Q');
    const std::string e_acute = "\xc3\xa9";
    std::string eighty_accents;
    for (int i = 0; i < 80; ++i) eighty_accents += e_acute;
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"0,25", "\"0,25\""},
        {"", "\"\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
        {std::string("nul\0", 4) + "\x1b\x7f", "\"nul\\0\\u{1b}\\u{7f}\""},
        {"\xff\xfe : x", "\"\xff\xfe : x\""},  // bytes that are no UTF-8 pass as they are
        {eighty, "\"" + eighty + "\""},
        {eighty + "R", "\"" + eighty + "...\""},
        // 80 characters of two bytes each, never cut inside one.
        {eighty_accents + e_acute, "\"" + eighty_accents + "...\""},
        {std::string(79, 'Q') + "\n\n", "\"" + std::string(79, 'Q') + "\\n...\""},
    };
    for (const auto& c : cases) EXPECT_EQ(support::quoted(c.text), c.quoted) << c.text;
    // A token of megabytes gives a message of its first 80 characters.
    EXPECT_EQ(support::quoted(std::string(200'000, 'x')).size(), 85U);
}
