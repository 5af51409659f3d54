// Reading of reals: the grammar is documented in number_text.hpp.

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "support/number_text.hpp"
#include "support/text.hpp"

namespace support {

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_sign(char c) { return c == '+' || c == '-'; }
constexpr bool is_exponent_letter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

std::size_t skip_digits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    return pos;
}

bool equals_ascii_ci(std::string_view text, std::string_view word) {
    return text.size() == word.size() && starts_with_ascii_ci(text, word);
}

constexpr double INFINITY_VALUE = std::numeric_limits<double>::infinity();

// The parts of an unsigned decimal.
struct Decimal {
    std::string_view integer;   // digits before the point
    std::string_view fraction;  // digits after it
    std::string_view exponent;  // signed digits of the exponent; empty when none
};

// The decimal that is the whole text, or nothing.
std::optional<Decimal> split_decimal(std::string_view text) {
    Decimal d;
    const std::size_t int_end = skip_digits(text, 0);
    d.integer = text.substr(0, int_end);
    std::size_t pos = int_end;
    bool point = false;
    if (pos < text.size() && text[pos] == '.') {
        point = true;
        const std::size_t frac_end = skip_digits(text, pos + 1);
        d.fraction = text.substr(pos + 1, frac_end - pos - 1);
        pos = frac_end;
    }
    if (d.integer.empty() && d.fraction.empty()) return std::nullopt;
    if (pos == text.size()) return d;
    std::size_t exp_start = pos;
    if (is_exponent_letter(text[pos])) {
        exp_start = pos + 1;
    } else if (!(point && is_sign(text[pos]) && text.size() - pos == 4)) {
        // Without a letter, only the Fortran form: a sign and three digits.
        return std::nullopt;
    }
    std::size_t digits = exp_start;
    if (digits < text.size() && is_sign(text[digits])) ++digits;
    if (digits == text.size() || skip_digits(text, digits) != text.size()) return std::nullopt;
    d.exponent = text.substr(exp_start);
    return d;
}

// Whether a nonzero decimal that does not fit a double is too large (rather
// than too small): its leading digit stands at ten to the power of at least 0.
bool too_large(const Decimal& d) {
    constexpr long long CAP = 1'000'000'000'000LL;
    long long exponent = 0;
    std::string_view digits = d.exponent;
    bool negative = false;
    if (!digits.empty() && is_sign(digits.front())) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    for (const char c : digits) {
        if (exponent < CAP) exponent = exponent * 10 + (c - '0');
    }
    if (negative) exponent = -exponent;
    const std::size_t first = d.integer.find_first_not_of('0');
    long long leading = 0;
    if (first != std::string_view::npos) {
        leading = static_cast<long long>(d.integer.size() - first) - 1;
    } else {
        const std::size_t in_fraction = d.fraction.find_first_not_of('0');
        if (in_fraction == std::string_view::npos) return false;  // zero
        leading = -static_cast<long long>(in_fraction) - 1;
    }
    return leading + exponent >= 0;
}

// The value of an unsigned decimal, correctly rounded.
std::optional<double> decimal_value(const Decimal& d) {
    std::string text;
    text.reserve(d.integer.size() + d.fraction.size() + d.exponent.size() + 3);
    text += d.integer.empty() ? std::string_view("0") : d.integer;
    text += '.';
    text += d.fraction;
    if (!d.exponent.empty()) {
        text += 'e';
        text += d.exponent;
    }
    double value = 0.0;
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ptr != end) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return too_large(d) ? INFINITY_VALUE : 0.0;
    if (ec != std::errc{}) return std::nullopt;
    return value;
}

// The value of a run of digits as a double; beyond the largest, infinity.
double digits_value(std::string_view digits) {
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                           std::chars_format::fixed);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) return INFINITY_VALUE;
    return value;
}

}  // namespace

std::optional<double> parse_real(std::string_view token) {
    bool negative = false;
    if (!token.empty() && is_sign(token.front())) {
        negative = token.front() == '-';
        token.remove_prefix(1);
    }
    const auto with_sign = [negative](double value) { return negative ? -value : value; };
    if (equals_ascii_ci(token, "inf") || equals_ascii_ci(token, "infinity")) return with_sign(INFINITY_VALUE);
    if (equals_ascii_ci(token, "nan")) return with_sign(std::numeric_limits<double>::quiet_NaN());

    const std::size_t slash = skip_digits(token, 0);
    if (slash > 0 && slash < token.size() && token[slash] == '/') {
        const std::string_view denominator = token.substr(slash + 1);
        if (denominator.empty() || skip_digits(denominator, 0) != denominator.size()) return std::nullopt;
        if (denominator.find_first_not_of('0') == std::string_view::npos) return std::nullopt;
        return with_sign(digits_value(token.substr(0, slash)) / digits_value(denominator));
    }
    const std::optional<Decimal> decimal = split_decimal(token);
    if (!decimal) return std::nullopt;
    const std::optional<double> value = decimal_value(*decimal);
    if (!value) return std::nullopt;
    return with_sign(*value);
}

}  // namespace support
