#pragma once
// Exact, locale-independent number texts: the reals every input reader reads,
// and the texts the .cell and .param writers write.
//
// Reading (`parse_real`) takes one whole token, with nothing before or after
// it; the token denotes a real in one of these forms, with an optional sign
// ("+" or "-") in front:
//
//  - "inf", "infinity" or "nan" in any ASCII letter case;
//  - a decimal: digits, optionally followed by a point and more digits, or a
//    point and one or more digits; then an optional exponent, which is
//      * a letter "e", "E", "d" or "D", an optional sign, one or more digits
//        (1.5d-3 is 0.0015), or
//      * after a mantissa with a point only, a sign directly followed by
//        exactly three digits, as Fortran writes an exponent of three digits
//        when the letter no longer fits (1.000000000000000-105 is 1e-105);
//  - a fraction N/M: two runs of digits joined by "/", M not zero; its value
//    is double(N) / double(M), then the sign (-1/4 is -0.25).
//
// Decimals are correctly rounded; a magnitude beyond the largest double reads
// as an infinity of its sign and one below the smallest as a zero of its sign.
// Anything else is no real: "0,25", "1/4x", "0.5.", "1/2.5", "1.5e", "1-105".
//
// Writing:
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
//  - fixed round trip: the fixed text when it reads back as the same double,
//    else the compact text; right-aligned in `width` characters. Ordinary
//    values are written as fixed writes them; 1e-300, 1/3 at six decimals
//    or 1e-20 at sixteen are written compact.
//  - compact: the shortest text that reads back as the same double, in
//    positional notation or, where that is shorter, with an exponent written
//    as below ("1e-300", "-2.5e20", "0.3333333333333333", "100"); "NaN",
//    "inf", "-inf"; negative zero is "-0".
//  - exponent: one digit, a point, `precision` digits, "e", the exponent with
//    "-" when negative and no "+" or leading zeros (1.000000000000000e-5),
//    right-aligned in `width` characters.
// Widths pad on the left and never cut.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support {

// The real the whole token denotes (see above), or nothing.
[[nodiscard]] std::optional<double> parse_real(std::string_view token);

void append_shortest(std::string& out, double value);
void append_fixed(std::string& out, double value, int precision, std::size_t width = 0);
void append_fixed_round_trip(std::string& out, double value, int precision, std::size_t width = 0);
void append_compact(std::string& out, double value, std::size_t width = 0);
void append_exponent(std::string& out, double value, int precision, std::size_t width = 0);

void append_unsigned(std::string& out, std::uint64_t value, std::size_t width = 0);
void append_signed(std::string& out, std::int64_t value, std::size_t width = 0);

// `text` right-aligned in `width` characters (counted in bytes; callers pass ASCII).
void append_right(std::string& out, std::string_view text, std::size_t width);

[[nodiscard]] std::string shortest(double value);
[[nodiscard]] std::string fixed(double value, int precision, std::size_t width = 0);
[[nodiscard]] std::string fixed_round_trip(double value, int precision, std::size_t width = 0);
[[nodiscard]] std::string compact(double value);
[[nodiscard]] std::string exponent(double value, int precision, std::size_t width = 0);

}  // namespace support
