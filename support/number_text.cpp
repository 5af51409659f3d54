#include "support/number_text.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>

namespace support {

namespace {

// Large enough for any double in fixed notation with up to 40 decimals
// (309 integral digits, sign, point).
using Buffer = std::array<char, 400>;

bool append_non_finite(std::string& out, double value, std::size_t width) {
    if (std::isnan(value)) {
        append_right(out, "NaN", width);
        return true;
    }
    if (std::isinf(value)) {
        append_right(out, value < 0 ? "-inf" : "inf", width);
        return true;
    }
    return false;
}

// The writers print most reals in fixed notation with 6 to 18 decimals, and
// for the values structures hold (well below 2^53) the correctly rounded digits
// come from plain integer arithmetic: the value is m * 2^-s with a 53-bit m,
// so m * 10^precision fits in 128 bits and a shift with round-half-to-even
// (the rounding to_chars uses) gives the digits exactly. This is several times
// faster than the general conversion, which stays for everything else.
__extension__ using Uint128 = unsigned __int128;

constexpr int FAST_MAX_PRECISION = 19;  // 10^19 still fits in 64 bits

constexpr std::array<std::uint64_t, FAST_MAX_PRECISION + 1> POWERS_OF_TEN = [] {
    std::array<std::uint64_t, FAST_MAX_PRECISION + 1> powers{};
    std::uint64_t power = 1;
    for (auto& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the last `count` (at most 9) decimal digits of `value` at `out`, two
// per division.
void write_digits(char* out, std::uint32_t value, int count) {
    for (; count >= 2; count -= 2) {
        const std::size_t pair = (value % 100) * 2;
        value /= 100;
        out[count - 2] = DIGIT_PAIRS[pair];
        out[count - 1] = DIGIT_PAIRS[pair + 1];
    }
    if (count == 1) out[0] = static_cast<char>('0' + value % 10);
}

// The digits of a finite, non-negative value rounded to `precision`
// decimals, as one integer (value * 10^precision), and whether the decimal
// they make reads back as the same double; nothing when the value or the
// precision is out of the fast range.
struct FastDigits {
    Uint128 digits = 0;
    bool round_trips = false;
};
std::optional<FastDigits> fast_digits(double value, int precision) {
    if (precision < 0 || precision > FAST_MAX_PRECISION) return std::nullopt;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // value = mantissa * 2^-shift
    const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int shift = biased == 0 ? 1074 : 1075 - biased;
    if (shift < 0) return std::nullopt;  // 2^53 or more

    const std::uint64_t scale = POWERS_OF_TEN[static_cast<std::size_t>(precision)];
    const Uint128 scaled = static_cast<Uint128>(mantissa) * scale;  // below 2^117
    if (shift == 0) return FastDigits{scaled, true};
    if (shift >= 118) return FastDigits{0, mantissa == 0};  // below half a unit of the last decimal
    Uint128 digits = scaled >> shift;
    const Uint128 rest = scaled & ((Uint128{1} << shift) - 1);
    const Uint128 half = Uint128{1} << (shift - 1);
    const bool up = rest > half || (rest == half && (digits & 1) != 0);
    if (up) ++digits;
    // The decimal lies `error` units of 2^-shift * 10^-precision from the
    // value, whose neighbours lie 10^precision such units away (half that
    // below a power of two, where the spacing of doubles halves). It reads
    // back as the value when nearer to it than to either neighbour; a tie
    // reads back as the value when its mantissa is even.
    const Uint128 error = up ? (Uint128{1} << shift) - rest : rest;
    const bool power_of_two_below = !up && fraction == 0 && biased > 1;
    const Uint128 half_gap = power_of_two_below ? Uint128{scale} : Uint128{scale} * 2;  // in quarter units
    const Uint128 quarter_error = error * 4;
    const bool round_trips = quarter_error < half_gap || (quarter_error == half_gap && (mantissa & 1) == 0);
    return FastDigits{digits, round_trips};
}

// Writes the digits of `fast` with `precision` decimals at `first`; returns
// the end.
char* write_fast(char* first, const FastDigits& fast, int precision) {
    const std::uint64_t scale = POWERS_OF_TEN[static_cast<std::size_t>(precision)];
    const auto integral = static_cast<std::uint64_t>(fast.digits / scale);
    auto decimals = static_cast<std::uint64_t>(fast.digits - static_cast<Uint128>(integral) * scale);
    char* last = std::to_chars(first, first + 24, integral).ptr;
    if (precision == 0) return last;
    *last++ = '.';
    // Eight decimals at a time from the end, so that the digits themselves
    // come from 32-bit arithmetic.
    int remaining = precision;
    for (; remaining > 8; remaining -= 8) {
        write_digits(last + remaining - 8, static_cast<std::uint32_t>(decimals % 100'000'000), 8);
        decimals /= 100'000'000;
    }
    write_digits(last, static_cast<std::uint32_t>(decimals), remaining);
    return last + precision;
}

// The fixed text of a finite value in `buffer` (a leading "-" for any
// negative value, negative zero included), and whether it reads back as the
// value.
struct FixedText {
    std::string_view text;
    bool round_trips = false;
};
FixedText fixed_text(Buffer& buffer, double value, int precision) {
    char* first = buffer.data();
    // to_chars drops the sign of a value that rounds to zero only for an
    // exact zero; write the sign ourselves so that -0.0 keeps it too.
    if (std::signbit(value)) *first++ = '-';
    const double magnitude = std::fabs(value);
    char* end = nullptr;
    bool round_trips = false;
    if (const std::optional<FastDigits> fast = fast_digits(magnitude, precision)) {
        end = write_fast(first, *fast, precision);
        round_trips = fast->round_trips;
    } else {
        end = std::to_chars(first, buffer.data() + buffer.size(), magnitude, std::chars_format::fixed, precision).ptr;
        // Out of the fast range: 2^53 or more, an integer written whole, or
        // a precision above 19, checked by reading the text back.
        round_trips = magnitude >= 9007199254740992.0 ||
                      parse_real(std::string_view(first, static_cast<std::size_t>(end - first))) == magnitude;
    }
    return {std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())), round_trips};
}

}  // namespace

void append_right(std::string& out, std::string_view text, std::size_t width) {
    if (text.size() < width) out.append(width - text.size(), ' ');
    out.append(text);
}

void append_shortest(std::string& out, double value) {
    if (append_non_finite(out, value, 0)) return;
    Buffer buffer;
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::fixed);
    (void)ec;  // cannot fail: the buffer holds the longest fixed form of a double
    out.append(buffer.data(), end);
}

void append_fixed(std::string& out, double value, int precision, std::size_t width) {
    if (append_non_finite(out, value, width)) return;
    Buffer buffer;
    append_right(out, fixed_text(buffer, value, precision).text, width);
}

void append_fixed_round_trip(std::string& out, double value, int precision, std::size_t width) {
    if (append_non_finite(out, value, width)) return;
    Buffer buffer;
    const FixedText fixed = fixed_text(buffer, value, precision);
    if (fixed.round_trips) {
        append_right(out, fixed.text, width);
    } else {
        append_compact(out, value, width);
    }
}

void append_compact(std::string& out, double value, std::size_t width) {
    if (append_non_finite(out, value, width)) return;
    Buffer buffer;
    const char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    std::string_view raw(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const std::size_t e = raw.find('e');
    if (e == std::string_view::npos) {
        append_right(out, raw, width);
        return;
    }
    // to_chars writes e+20 / e-05; the exponent is written as e20 / e-5.
    std::array<char, 32> text{};
    std::size_t size = 0;
    for (const char c : raw.substr(0, e + 1)) text[size++] = c;
    std::string_view exp = raw.substr(e + 1);
    if (exp.front() == '-') text[size++] = '-';
    exp.remove_prefix(1);  // the sign
    while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
    for (const char c : exp) text[size++] = c;
    append_right(out, std::string_view(text.data(), size), width);
}

void append_exponent(std::string& out, double value, int precision, std::size_t width) {
    if (append_non_finite(out, value, width)) return;
    Buffer buffer;
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::scientific, precision);
    (void)ec;
    // to_chars writes e+05 / e-05; rewrite the exponent as e5 / e-5.
    std::string_view raw(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const std::size_t e = raw.find('e');
    std::string text(raw.substr(0, e + 1));
    std::string_view exp = raw.substr(e + 1);
    if (!exp.empty() && exp.front() == '-') {
        text += '-';
        exp.remove_prefix(1);
    } else if (!exp.empty() && exp.front() == '+') {
        exp.remove_prefix(1);
    }
    while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
    text += exp;
    append_right(out, text, width);
}

void append_unsigned(std::string& out, std::uint64_t value, std::size_t width) {
    std::array<char, 24> buffer;
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    append_right(out, std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())),
                 width);
}

void append_signed(std::string& out, std::int64_t value, std::size_t width) {
    std::array<char, 24> buffer;
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    append_right(out, std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())),
                 width);
}

std::string shortest(double value) {
    std::string out;
    append_shortest(out, value);
    return out;
}

std::string fixed(double value, int precision, std::size_t width) {
    std::string out;
    append_fixed(out, value, precision, width);
    return out;
}

std::string fixed_round_trip(double value, int precision, std::size_t width) {
    std::string out;
    append_fixed_round_trip(out, value, precision, width);
    return out;
}

std::string compact(double value) {
    std::string out;
    append_compact(out, value);
    return out;
}

std::string exponent(double value, int precision, std::size_t width) {
    std::string out;
    append_exponent(out, value, precision, width);
    return out;
}

}  // namespace support
