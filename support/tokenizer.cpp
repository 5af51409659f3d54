/*
 * Implements the lines, words and columns the header describes. Lines::next cuts one line off the
 * unread text on each call and numbers it. Words keeps its unread text and its column in step:
 * every step that drops bytes from the front also adds the characters those bytes held to the
 * column. Columns are counted one per byte that is no UTF-8 continuation byte. count_words and
 * split_whitespace run a Words over a text of its own until next gives an empty word.
 */
#include "support/tokenizer.hpp"

#include <functional>

#include "support/text.hpp"

namespace support {

namespace {

// Whether a byte starts a character (or is a stray byte that is none): every
// byte but a UTF-8 continuation byte.
bool starts_character(char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }

// Counts one for each byte that is no continuation byte, so "aé" (three bytes) is two characters,
// and a stray byte counts one.
std::size_t characters_in(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += starts_character(c) ? 1 : 0;
    return count;
}

}  // namespace

std::size_t Line::column_at(std::size_t offset) const {
    return 1 + characters_in(text.substr(0, offset));
}

std::size_t Line::column_of(std::string_view part) const {
    // Compared as addresses of one array when `part` lies in the line.
    const char* const begin = text.data();
    const char* const at = part.data();
    // std::less<> orders any two pointers, so this test is defined even when `part` points into
    // another buffer; such a part gets column 1. A part that starts right at the line's end is
    // accepted and gets the column just past the last character.
    if (std::less<>{}(at, begin) || std::less<>{}(begin + text.size(), at)) return 1;
    return column_at(static_cast<std::size_t>(at - begin));
}

std::optional<Line> Lines::next() {
    // An empty rest ends the text, which is why a text that ends with a line feed gives no empty
    // last line.
    if (rest_.empty()) return std::nullopt;
    const std::size_t end = rest_.find('\n');
    std::string_view text = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    // Dropping one trailing carriage return handles both "\r\n" and a lone "\r" that ends the
    // text; a carriage return anywhere else stays in the line.
    if (text.ends_with('\r')) text.remove_suffix(1);
    return Line{++number_, text};
}

Word Words::next() {
    skip_space();
    return take_until();
}

void Words::skip_space() {
    std::size_t n = 0;
    std::size_t characters = 0;
    // Each white-space character adds one column whatever its length, so U+3000 (three bytes)
    // moves the column by one.
    while (const std::size_t length = whitespace_at(rest_, n)) {
        n += length;
        ++characters;
    }
    rest_.remove_prefix(n);
    column_ += characters;
}

Word Words::take_until(std::string_view stops) {
    std::size_t n = 0;
    std::size_t continuations = 0;  // bytes that start no character
    for (; n < rest_.size(); ++n) {
        const char c = rest_[n];
        if ((static_cast<unsigned char>(c) & 0x80U) == 0) {
            if (is_ascii_whitespace(c) || (!stops.empty() && stops.find(c) != std::string_view::npos)) break;
        } else {
            if (non_ascii_whitespace_at(rest_, n) != 0) break;
            continuations += starts_character(c) ? 0 : 1;
        }
    }
    const Word word{rest_.substr(0, n), column_};
    rest_.remove_prefix(n);
    // The column moves by characters, not bytes. For "é=" with stops "=", n is 2 and one of those
    // bytes is a continuation, so the column advances by 1.
    column_ += n - continuations;
    return word;
}

bool Words::take(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    skip(1);
    return true;
}

void Words::skip(std::size_t bytes) {
    // substr clamps the count, so skipping past the end only empties the rest.
    const std::string_view skipped = rest_.substr(0, bytes);
    column_ += characters_in(skipped);
    rest_.remove_prefix(skipped.size());
}

std::size_t count_words(std::string_view text) {
    Words words(text);
    std::size_t count = 0;
    while (!words.next().empty()) ++count;
    return count;
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> out;
    Words words(text);
    for (Word word = words.next(); !word.empty(); word = words.next()) out.push_back(word.text);
    return out;
}

}  // namespace support
