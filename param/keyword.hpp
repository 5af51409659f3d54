#pragma once
// The building blocks of .param keywords. A keyword is declared once, as a
// type that names its text, its kind and (for reals) its notation:
//
//     Keyword<"MAX_SCF_CYCLES", Unsigned>
//     Keyword<"SPIN", Real, Notation::Shortest>
//     Quantity<"GEOM_FORCE_TOL", ForceUnit>
//     Either<Keyword<"NEXTRA_BANDS", Unsigned>, Keyword<"PERC_EXTRA_BANDS", Real, Notation::Shortest>>
//
// Every such type satisfies `KeywordDisplay`: `field()` is the keyword text,
// `append_output` writes the whole line without line feed
// ("MAX_SCF_CYCLES : 6000"), and `append_to` the value text alone (its
// display form).

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "param/enums.hpp"
#include "support/number_text.hpp"

namespace param {

// ---- Value kinds -----------------------------------------------------------

using Text = std::string;
using Unsigned = std::uint32_t;
using Count = std::uint64_t;
using Signed = std::int64_t;
using Real = double;
using Flag = bool;

// How a real is written.
enum class Notation : std::uint8_t {
    Fixed,     // 15 decimals, right-aligned in 20 characters:    "   1.500000000000000"
    Exponent,  // 15 decimals and an exponent, right-aligned in 20: "1.000000000000000e-5"
    Shortest,  // the shortest text that reads back, never an exponent: "72", "0.5"
};

void append_real(std::string& out, Real value, Notation notation);

// A string literal usable as a template argument.
template <std::size_t N>
struct FixedString {
    char chars[N]{};
    constexpr FixedString(const char (&text)[N]) { std::copy_n(text, N, chars); }  // NOLINT: implicit on purpose
    [[nodiscard]] constexpr std::string_view view() const { return {chars, N - 1}; }
};

// ---- Value texts -----------------------------------------------------------

// The text of a scalar value: strings as they are, flags "true"/"false",
// integers in decimal, enumeration members by their text. Reals are written by
// `append_real` with the keyword's notation.
template <class T>
concept ScalarValue = std::same_as<T, Text> || std::same_as<T, Flag> || std::integral<T> || TextEnum<T>;

template <ScalarValue T>
void append_value(std::string& out, const T& value) {
    if constexpr (std::same_as<T, Text>) {
        out += value;
    } else if constexpr (std::same_as<T, Flag>) {
        out += value ? "true" : "false";
    } else if constexpr (std::unsigned_integral<T>) {
        support::append_unsigned(out, value);
    } else if constexpr (std::signed_integral<T>) {
        support::append_signed(out, value);
    } else {
        out += to_string(value);
    }
}

// Whether a keyword of value type T may be made from a U: what T can be made
// from, except that integers are never made from reals and flags only from flags.
template <class T, class U>
concept KeywordValueFrom =
    std::constructible_from<T, U> &&
    !(std::integral<T> && std::floating_point<std::remove_cvref_t<U>>) &&
    !(std::same_as<T, Flag> && !std::same_as<std::remove_cvref_t<U>, Flag>);

// ---- KeywordDisplay --------------------------------------------------------

template <class T>
concept KeywordDisplay = requires(const T& keyword, std::string& out) {
    { keyword.field() } -> std::convertible_to<std::string_view>;
    keyword.append_output(out);
    keyword.append_to(out);
};

// Shared by every keyword type: the line is the keyword text, the separator
// and the value text.
template <class Derived>
struct KeywordLine {
    void append_output(std::string& out) const {
        const auto& self = static_cast<const Derived&>(*this);
        out += self.field();
        out += self.separator();
        self.append_to(out);
    }
    friend bool operator==(const KeywordLine&, const KeywordLine&) = default;
};

// ---- Keyword: one value ----------------------------------------------------

template <FixedString KeywordText, class T, Notation N = Notation::Fixed, FixedString Separator = " : ">
struct Keyword : KeywordLine<Keyword<KeywordText, T, N, Separator>> {
    using value_type = T;
    T value{};

    Keyword() = default;
    template <class U>
        requires(!std::same_as<std::remove_cvref_t<U>, Keyword>) && KeywordValueFrom<T, U&&>
    Keyword(U&& v) : value(std::forward<U>(v)) {}  // NOLINT: implicit on purpose

    [[nodiscard]] static constexpr std::string_view field() { return KeywordText.view(); }
    [[nodiscard]] static constexpr std::string_view separator() { return Separator.view(); }
    void append_to(std::string& out) const {
        if constexpr (std::same_as<T, Real>) {
            append_real(out, value, N);
        } else {
            append_value(out, value);
        }
    }

    friend bool operator==(const Keyword&, const Keyword&) = default;
    friend bool operator==(const Keyword& keyword, const T& v) { return keyword.value == v; }
};

// ---- Quantity: a real and an optional unit ---------------------------------

// Written as the value, one space, and the unit text (nothing when the unit is
// absent, which leaves the space at the end of the line).
template <FixedString KeywordText, class Unit, Notation N = Notation::Fixed>
struct Quantity : KeywordLine<Quantity<KeywordText, Unit, N>> {
    using unit_type = Unit;
    Real value = 0.0;
    std::optional<Unit> unit;

    Quantity() = default;
    Quantity(Real v, std::optional<Unit> u = std::nullopt) : value(v), unit(u) {}  // NOLINT: implicit on purpose

    [[nodiscard]] static constexpr std::string_view field() { return KeywordText.view(); }
    [[nodiscard]] static constexpr std::string_view separator() { return " : "; }
    void append_to(std::string& out) const {
        append_real(out, value, N);
        out += ' ';
        if (unit) out += to_string(*unit);
    }

    friend bool operator==(const Quantity&, const Quantity&) = default;
};

// ---- Either: a variant keyword ---------------------------------------------

// One of two keywords; the member held decides the keyword text.
template <KeywordDisplay A, KeywordDisplay B>
struct Either : std::variant<A, B> {
    using std::variant<A, B>::variant;

    [[nodiscard]] const std::variant<A, B>& member() const { return *this; }
    [[nodiscard]] std::string_view field() const {
        return std::visit([](const auto& m) { return std::string_view(m.field()); }, member());
    }
    void append_output(std::string& out) const {
        std::visit([&out](const auto& m) { m.append_output(out); }, member());
    }
    void append_to(std::string& out) const {
        std::visit([&out](const auto& m) { m.append_to(out); }, member());
    }

    friend bool operator==(const Either& a, const Either& b) { return a.member() == b.member(); }
};

// ---- Stop: the one keyword that is a bare word -----------------------------

// Not optional: false unless set. When true the line is "STOP" alone; when
// false there is no line.
struct Stop {
    Flag value = false;

    Stop() = default;
    Stop(Flag v) : value(v) {}  // NOLINT: implicit on purpose
    explicit operator bool() const { return value; }

    [[nodiscard]] static constexpr std::string_view field() { return "STOP"; }
    void append_output(std::string& out) const {
        if (value) out += "STOP";
    }
    void append_to(std::string& out) const { append_output(out); }

    friend bool operator==(const Stop&, const Stop&) = default;
};

// ---- Fields ----------------------------------------------------------------

// How a keyword is held in a record: optional, except STOP.
template <class T>
using Field = std::conditional_t<std::same_as<T, Stop>, Stop, std::optional<T>>;

}  // namespace param
