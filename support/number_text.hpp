#pragma once
// Exact, locale-independent number texts shared by the .cell and .param writers.
//
// Every real is formatted from its exact binary value with correct rounding
// (std::to_chars); nothing goes through iostreams or the C locale.
//
//  - shortest: the shortest decimal that reads back to the same double, in
//    positional notation (no exponent), no decimal point for integral values;
//    "NaN", "inf", "-inf"; negative zero is "-0".
//  - fixed: exactly `precision` digits after the point, a leading "-" for any
//    negative value (negative zero and values that round to zero included),
//    right-aligned in `width` characters. A NaN or an infinity is written
//    "NaN", "inf" or "-inf", right-aligned; a NaN never carries a sign.
//  - exponent: one digit, a point, `precision` digits, "e", the exponent with
//    "-" when negative and no "+" or leading zeros (1.000000000000000e-5),
//    right-aligned in `width` characters.
// Widths pad on the left and never cut.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace support {

void append_shortest(std::string& out, double value);
void append_fixed(std::string& out, double value, int precision, std::size_t width = 0);
void append_exponent(std::string& out, double value, int precision, std::size_t width = 0);

void append_unsigned(std::string& out, std::uint64_t value, std::size_t width = 0);
void append_signed(std::string& out, std::int64_t value, std::size_t width = 0);

// `text` right-aligned in `width` characters (counted in bytes; callers pass ASCII).
void append_right(std::string& out, std::string_view text, std::size_t width);

[[nodiscard]] std::string shortest(double value);
[[nodiscard]] std::string fixed(double value, int precision, std::size_t width = 0);
[[nodiscard]] std::string exponent(double value, int precision, std::size_t width = 0);

}  // namespace support
