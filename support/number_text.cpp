#include "support/number_text.hpp"

#include <array>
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
    char* first = buffer.data();
    // to_chars drops the sign of a value that rounds to zero only for an
    // exact zero; write the sign ourselves so that -0.0 keeps it too.
    const bool negative = std::signbit(value);
    if (negative) *first++ = '-';
    auto [end, ec] = std::to_chars(first, buffer.data() + buffer.size(), std::fabs(value),
                                   std::chars_format::fixed, precision);
    (void)ec;
    append_right(out, std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())),
                 width);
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

std::string exponent(double value, int precision, std::size_t width) {
    std::string out;
    append_exponent(out, value, precision, width);
    return out;
}

}  // namespace support
