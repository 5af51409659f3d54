// Reading of reals: the grammar is documented in number_text.hpp.

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include <locale.h>
#include <stdlib.h>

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

// The correctly rounded value of `text`, a plain decimal ("12.5e-3", digits
// only in the mantissa, no sign); errc::result_out_of_range beyond the range
// of a double. std::from_chars where the library has it for doubles; glibc's
// strtod in the C locale (which this program never changes from) elsewhere,
// as in libc++ before version 20, which is as exact.
struct Converted {
    double value = 0.0;
    std::errc error{};
    std::size_t used = 0;
};
Converted convert(std::string_view text) {
    Converted out;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out.value);
    out.error = ec;
    out.used = static_cast<std::size_t>(ptr - text.data());
#else
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string copy(text);  // strtod needs the text ended
    char* end = nullptr;
    errno = 0;
    out.value = ::strtod_l(copy.c_str(), &end, c_locale);
    out.used = static_cast<std::size_t>(end - copy.c_str());
    // glibc also says ERANGE for a result below the normal range, which it
    // gives correctly rounded (a denormal, or zero): only an overflow is out
    // of range as from_chars counts it.
    if (errno == ERANGE && std::isinf(out.value)) out.error = std::errc::result_out_of_range;
#endif
    return out;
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
    const Converted converted = convert(text);
    if (converted.used != text.size()) return std::nullopt;
    if (converted.error == std::errc::result_out_of_range) return too_large(d) ? INFINITY_VALUE : 0.0;
    if (converted.error != std::errc{}) return std::nullopt;
    return converted.value;
}

// The value of a run of digits as a double; beyond the largest, infinity.
double digits_value(std::string_view digits) {
    const Converted converted = convert(digits);
    if (converted.error == std::errc::result_out_of_range) return INFINITY_VALUE;
    return converted.value;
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
