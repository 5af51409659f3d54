#pragma once
// UTF-8 helpers: validation, and trimming and splitting at white space, where
// white space means the Unicode White_Space property (tab to carriage return,
// space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000) over the decoded text. The C locale's isspace is never used.
//
// All functions except is_valid_utf8 expect valid UTF-8; on other input they
// stay in bounds but may treat stray bytes as ordinary characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

[[nodiscard]] bool is_valid_utf8(std::string_view text);

// Validates UTF-8 that arrives in pieces; a character may be split between
// two pieces.
class Utf8Stream {
public:
    // Feeds the next bytes; false once an invalid sequence has been seen.
    bool feed(std::string_view bytes);
    // Whether everything fed so far is valid and ends on a character boundary.
    [[nodiscard]] bool complete() const { return valid_ && need_ == 0; }
    void reset() { *this = Utf8Stream(); }

private:
    bool valid_ = true;
    unsigned need_ = 0;          // continuation bytes still expected
    unsigned char lo_ = 0x80U;   // allowed range of the next continuation byte
    unsigned char hi_ = 0xBFU;
};

// The white space among ASCII characters: tab to carriage return, and space.
[[nodiscard]] constexpr bool is_ascii_whitespace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Byte length of the white-space character of more than one byte that starts
// at `pos` (a byte of 0x80 or above), or 0.
[[nodiscard]] std::size_t non_ascii_whitespace_at(std::string_view text, std::size_t pos);

// Byte length of the white-space character that starts at `pos`, or 0. Inline
// for ASCII, which tokenizers test byte by byte.
[[nodiscard]] inline std::size_t whitespace_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    const char c = text[pos];
    if ((static_cast<unsigned char>(c) & 0x80U) == 0) return is_ascii_whitespace(c) ? 1 : 0;
    return non_ascii_whitespace_at(text, pos);
}
// Byte length of the white-space character that ends just before `end`, or 0.
[[nodiscard]] std::size_t whitespace_before(std::string_view text, std::size_t end);

[[nodiscard]] std::string_view trim_start(std::string_view text);
[[nodiscard]] std::string_view trim_end(std::string_view text);
[[nodiscard]] std::string_view trim(std::string_view text);

// A piece of input as every message of the program shows it: between double
// quotes, quotes, backslashes and control characters escaped with a backslash
// (\", \\, \n, \r, \t, \0, \u{1b}, ...), other bytes as they are. A text
// of more than `quoted_characters` characters (UTF-8 sequences, or stray bytes
// counted one each) is cut after that many, with "..." before the closing
// quote, so that a message never carries a whole line of megabytes:
//
//     "0,25"    "tab\there"    "QQQQ...QQQQ..."
inline constexpr std::size_t quoted_characters = 80;
[[nodiscard]] std::string quoted(std::string_view text);
void append_quoted(std::string& out, std::string_view text);

// ASCII letter case, the only case the program folds: names, keywords, units
// and records are ASCII, and a byte outside A-Z and a-z (UTF-8 included) is
// never changed or matched to another.
[[nodiscard]] constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
[[nodiscard]] constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] std::string ascii_upper(std::string_view text);
[[nodiscard]] std::string ascii_lower(std::string_view text);

// Whether two texts are equal, or `text` begins with `prefix`, letters
// compared without regard to ASCII case.
[[nodiscard]] bool equals_ascii_ci(std::string_view a, std::string_view b);
[[nodiscard]] bool starts_with_ascii_ci(std::string_view text, std::string_view prefix);

}  // namespace support
