#pragma once
// UTF-8 helpers: validation, and trimming and splitting at white space, where
// white space means the Unicode White_Space property (tab to carriage return,
// space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000) over the decoded text. The C locale's isspace is never used.
//
// All functions except is_valid_utf8 expect valid UTF-8; on other input they
// stay in bounds but may treat stray bytes as ordinary characters.

#include <cstddef>
#include <string_view>
#include <vector>

namespace support {

[[nodiscard]] bool is_valid_utf8(std::string_view text);

// Byte length of the white-space character that starts at `pos`, or 0.
[[nodiscard]] std::size_t whitespace_at(std::string_view text, std::size_t pos);
// Byte length of the white-space character that ends just before `end`, or 0.
[[nodiscard]] std::size_t whitespace_before(std::string_view text, std::size_t end);

[[nodiscard]] std::string_view trim_start(std::string_view text);
[[nodiscard]] std::string_view trim_end(std::string_view text);
[[nodiscard]] std::string_view trim(std::string_view text);

// Iterates over the non-empty runs of non-white-space characters.
class Words {
public:
    explicit Words(std::string_view text) : rest_(text) {}
    // The next word, or an empty view when none is left.
    std::string_view next();

private:
    std::string_view rest_;
};

[[nodiscard]] std::vector<std::string_view> split_whitespace(std::string_view text);

// ASCII-only case-insensitive comparison of `text`'s beginning with `prefix`
// (which is given in any case).
[[nodiscard]] bool starts_with_ascii_ci(std::string_view text, std::string_view prefix);

}  // namespace support
