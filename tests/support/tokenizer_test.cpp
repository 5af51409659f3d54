#include "support/tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using support::Line;
using support::Lines;
using support::Word;
using support::Words;

std::vector<std::string> all_lines(std::string_view text) {
    std::vector<std::string> out;
    Lines lines(text);
    while (const auto line = lines.next()) {
        EXPECT_EQ(line->number, out.size() + 1);
        out.emplace_back(line->text);
    }
    return out;
}

TEST(Tokenizer, LinesEndAtLineFeedsAndCrlf) {
    using V = std::vector<std::string>;
    EXPECT_EQ(all_lines(""), V{});
    EXPECT_EQ(all_lines("\n"), V{""});
    EXPECT_EQ(all_lines("a\nb"), (V{"a", "b"}));
    EXPECT_EQ(all_lines("a\r\nb\r\n\r\n"), (V{"a", "b", ""}));
    // A carriage return that ends no line stays in it; one that ends the text
    // ends the last line.
    EXPECT_EQ(all_lines("a\rb\n\r\rc\r"), (V{"a\rb", "\r\rc"}));
}

// "Word@column" for every word of a line.
std::string words_of(std::string_view text) {
    const Line line{1, text};
    Words words(line);
    std::string out;
    for (Word word = words.next(); !word.empty(); word = words.next()) {
        out += std::string(word.text) + "@" + std::to_string(word.column) + " ";
    }
    return out + "end@" + std::to_string(words.next().column);
}

TEST(Tokenizer, WordsAndTheirColumnsInCharacters) {
    const struct {
        std::string_view line;
        std::string words;
    } cases[] = {
        {"", "end@1"},
        {"   ", "end@4"},
        {"Si 0 0", "Si@1 0@4 0@6 end@7"},
        {"\tFe\t1/2  x ", "Fe@2 1/2@5 x@10 end@12"},
        // Unicode white space separates words; a character of several bytes
        // is one column.
        {"1\xc2\xa0" "2\xe3\x80\x80" "3", "1@1 2@3 3@5 end@6"},
        {"\xc3\xa9t\xc3\xa9 x", "\xc3\xa9t\xc3\xa9@1 x@5 end@6"},
        // Zero-width space is no white space; a stray byte is one column.
        {"a\xe2\x80\x8b" "b \xff c", "a\xe2\x80\x8b" "b@1 \xff@5 c@7 end@8"},
        {"a\x0b" "b\x0c" "c\xc2\x85", "a@1 b@3 c@5 end@7"},
    };
    for (const auto& c : cases) EXPECT_EQ(words_of(c.line), c.words) << c.line;
}

TEST(Tokenizer, WordsOfAPartKeepTheLinesColumns) {
    const Line line{7, "  Si 0 0 0 ! \xc3\xa9 comment"};
    const std::string_view content = line.text.substr(2, 8);  // "Si 0 0 0"
    Words words(line, content);
    EXPECT_EQ(words.next().column, 3U);
    EXPECT_EQ(line.column_of(content.substr(content.size())), 11U);
    EXPECT_EQ(line.column_at(line.text.find("comment")), 16U);
    EXPECT_EQ(line.column_at(line.text.size()), 23U);
}

// Reading inside words: the cursor keeps its column.
TEST(Tokenizer, CursorReadsWithinWords) {
    const Line line{1, "SPIN=-4 MIXTURE:( 1\t0.5 )"};
    Words words(line);
    words.skip(4);
    EXPECT_TRUE(words.take('='));
    EXPECT_FALSE(words.take('='));
    const Word spin = words.take_until();
    EXPECT_EQ(spin.text, "-4");
    EXPECT_EQ(spin.column, 6U);
    words.skip_space();
    EXPECT_EQ(words.column(), 9U);
    EXPECT_EQ(words.take_until(":").text, "MIXTURE");
    EXPECT_TRUE(words.take(':'));
    EXPECT_TRUE(words.take('('));
    words.skip_space();
    const Word index = words.take_until(")");
    EXPECT_EQ(index.text, "1");
    EXPECT_EQ(index.column, 19U);
    EXPECT_EQ(words.next().text, "0.5");
    EXPECT_EQ(words.next().text, ")");
    EXPECT_TRUE(words.at_end());
}

TEST(Tokenizer, CountAndFirstWords) {
    EXPECT_EQ(support::count_words("  1.0\t2\xe2\x80\xa8x \n"), 3U);
    EXPECT_EQ(support::count_words(" \t "), 0U);
    Words words(Line{1, "a bb ccc"});
    const auto [first, count] = support::first_words<5>(words);
    EXPECT_EQ(count, 3U);
    EXPECT_EQ(first[2].text, "ccc");
    EXPECT_EQ(first[3].column, 9U);  // past the last word: empty, at the end
    EXPECT_TRUE(first[4].empty());
    EXPECT_EQ(first[4].column, 9U);
}

}  // namespace
