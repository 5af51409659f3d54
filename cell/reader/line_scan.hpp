#pragma once
// Tiny scanning steps over one line of block data, shared by the position and
// species line readers. Each takes the rest of the line by reference and
// advances it past what it read.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace cell::scan {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Skips spaces and tabs; returns how many there were.
inline std::size_t blanks(std::string_view& rest) {
    std::size_t n = 0;
    while (n < rest.size() && is_blank(rest[n])) ++n;
    rest.remove_prefix(n);
    return n;
}

// The longest run of characters at the front that satisfy `pred`.
template <typename Pred>
std::string_view run(std::string_view& rest, Pred pred) {
    std::size_t n = 0;
    while (n < rest.size() && pred(rest[n])) ++n;
    const std::string_view taken = rest.substr(0, n);
    rest.remove_prefix(n);
    return taken;
}

// The value of a run of ASCII digits and whether it is at most `max` (the run
// may be arbitrarily long).
struct DigitsValue {
    std::uint64_t value;
    bool fits;
};

inline DigitsValue digits_value(std::string_view digits, std::uint64_t max) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (value > (max - d) / 10) return {0, false};
        value = value * 10 + d;
    }
    return {value, true};
}

}  // namespace cell::scan
