#pragma once
// The one tokenizer of the program's line-oriented inputs: the .cell, .res and
// POSCAR readers and the settings file's pre-scan cut their text with it, so
// that every reader has one idea of a line, a word and a column.
//
// Lines. A line ends at "\n" or "\r\n", which is not part of it, or at the end
// of the text; a "\r" that ends the text ends its last line too (a CRLF file
// whose last line feed was lost). A text that ends with a line ending has no
// empty line after it; an empty text has no line. Any other carriage return
// stays in its line, for the reader to refuse: it would join two lines into
// one. Lines are numbered from 1.
//
// Words. A word is a run of characters other than white space, and white
// space is the Unicode White_Space property over UTF-8 (support::whitespace_at:
// tab to carriage return, space, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000). A word is a view into its line.
//
// Columns are 1-based and count characters, not bytes, as editors show a line
// and as the settings file's TOML parser counts: a UTF-8 sequence is one
// column (every byte that is no continuation byte starts one), a tab is one
// column. A byte-order mark the reader skipped before the first line takes
// no column.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace support {

// A line of a text: its number and its characters, without the line ending.
struct Line {
    std::size_t number = 0;
    std::string_view text;

    // The column of the character that starts at byte `offset` of the line;
    // the column just past the last character for the line's size.
    [[nodiscard]] std::size_t column_at(std::size_t offset) const;
    // The column where `part`, a view into the line, starts.
    [[nodiscard]] std::size_t column_of(std::string_view part) const;
};

// The lines of a text, one at a time.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}
    // The next line; nothing after the last.
    std::optional<Line> next();
    // The number of the line `next` gave last (0 before the first).
    [[nodiscard]] std::size_t number() const { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

// A word and the column of its first character; an empty text at the end of
// the line, with the column just past the line's last character.
struct Word {
    std::string_view text;
    std::size_t column = 0;
    [[nodiscard]] bool empty() const { return text.empty(); }
};

// The words of a line (or of a part of one), read from the front. Besides
// whole words it reads within a word, for grammars that write words together
// ("SPIN=-4", "MIXTURE:(1 0.5)"): the cursor stands between characters and
// knows its column.
class Words {
public:
    // The words of `part`, a view into `line` (all of it by default).
    explicit Words(const Line& line) : Words(line, line.text) {}
    Words(const Line& line, std::string_view part) : rest_(part), column_(line.column_of(part)) {}
    // The words of a text of its own, whose first character is column 1.
    explicit Words(std::string_view text) : rest_(text) {}

    // Skips white space, then takes the next word; empty at the end.
    Word next();
    // Skips white space.
    void skip_space();
    // Takes the text up to the next white space or any of `stops` (without
    // skipping white space first); empty when the cursor stands on one.
    Word take_until(std::string_view stops = {});
    // Takes `c` when it comes next.
    bool take(char c);
    // Moves past the next `bytes` bytes, which must end on a character.
    void skip(std::size_t bytes);

    // Whether nothing, not even white space, is left.
    [[nodiscard]] bool at_end() const { return rest_.empty(); }
    // The text not read yet, as it stands.
    [[nodiscard]] std::string_view rest() const { return rest_; }
    // The column of the next character not read.
    [[nodiscard]] std::size_t column() const { return column_; }

private:
    std::string_view rest_;
    std::size_t column_ = 1;
};

// The words of a text, in order.
[[nodiscard]] std::vector<std::string_view> split_whitespace(std::string_view text);

// The number of words of a text.
[[nodiscard]] std::size_t count_words(std::string_view text);

// The first N words `words` gives (empty words past the last, at the end
// column) and how many words it gives in all.
template <std::size_t N>
struct FirstWords {
    std::array<Word, N> words{};
    std::size_t count = 0;
};

template <std::size_t N>
[[nodiscard]] FirstWords<N> first_words(Words& words) {
    FirstWords<N> first;
    for (Word word = words.next();; word = words.next()) {
        if (first.count < N) first.words[first.count] = word;
        if (word.empty()) break;
        ++first.count;
    }
    for (std::size_t i = first.count + 1; i < N; ++i) first.words[i] = first.words[first.count];
    return first;
}

}  // namespace support
