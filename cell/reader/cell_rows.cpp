#include "cell/reader/cell_rows.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "support/number_text.hpp"
#include "support/text.hpp"

namespace cell::rows {

using support::quoted;

namespace {

constexpr std::size_t MAX_LABEL = 8;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_label_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

// The words of a line, read from the front.
class Scanner {
public:
    explicit Scanner(std::string_view line) : rest_(line) {}

    void skip_space() {
        while (!rest_.empty()) {
            const std::size_t n = support::whitespace_at(rest_, 0);
            if (n == 0) return;
            rest_.remove_prefix(n);
        }
    }
    [[nodiscard]] bool at_end() const { return rest_.empty(); }
    [[nodiscard]] std::string_view rest() const { return rest_; }
    // The text up to the next white space or any of `stops`.
    std::string_view take_until(std::string_view stops = {}) {
        std::size_t n = 0;
        while (n < rest_.size() && support::whitespace_at(rest_, n) == 0 && stops.find(rest_[n]) == std::string_view::npos) {
            ++n;
        }
        const std::string_view taken = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return taken;
    }
    // Skips space, then the next word; empty at the end.
    std::string_view word() {
        skip_space();
        return take_until();
    }
    // Consumes `c` when it comes next.
    bool take(char c) {
        if (rest_.empty() || rest_.front() != c) return false;
        rest_.remove_prefix(1);
        return true;
    }
    void drop(std::size_t n) { rest_.remove_prefix(n); }

private:
    std::string_view rest_;
};

std::string not_a_number(std::string_view word) { return quoted(word) + " is not a number"; }
std::string not_finite(std::string_view word) { return quoted(word) + " is not a finite number"; }

// A finite number that is the whole word.
Read<double> finite_number(std::string_view word) {
    const std::optional<double> value = support::parse_real(word);
    if (!value) return std::unexpected(not_a_number(word));
    if (!std::isfinite(*value)) return std::unexpected(not_finite(word));
    return *value;
}

std::string count_text(std::size_t n) {
    std::string out;
    support::append_unsigned(out, n);
    return out;
}

// The keyword (SPIN, MAGMOM, MIXTURE) the text starts with, as a whole word;
// the length of the word, or 0.
std::size_t keyword_at(std::string_view text, std::string_view keyword) {
    if (!support::starts_with_ascii_ci(text, keyword)) return 0;
    if (text.size() > keyword.size() && (is_letter(text[keyword.size()]) || text[keyword.size()] == '_')) return 0;
    return keyword.size();
}

std::size_t spin_keyword_at(std::string_view text) {
    if (const std::size_t n = keyword_at(text, "spin")) return n;
    return keyword_at(text, "magmom");
}

// The text from `start` up to where the scanner stands, trimmed, for quoting.
std::string_view span_from(std::string_view start, const Scanner& scanner) {
    return support::trim(start.substr(0, start.size() - scanner.rest().size()));
}

// The spin at the scanner, which stands on its keyword.
Read<double> read_spin(Scanner& s, std::size_t keyword) {
    const std::string_view start = s.rest();
    s.drop(keyword);
    s.skip_space();
    if (!s.take('=')) s.take(':');
    s.skip_space();
    const std::string_view value = s.take_until();
    if (value.empty()) return std::unexpected(quoted(span_from(start, s)) + " without a number");
    const Read<double> spin = finite_number(value);
    if (!spin) return spin;
    // Two more numbers make the spin a vector, as some converters write it
    // ("SPIN = 5/2 0 0"). Along the first axis alone it is the collinear spin;
    // any other direction cannot be written as one number.
    Scanner probe = s;
    const std::optional<double> second = support::parse_real(probe.word());
    if (!second) return spin;
    const std::optional<double> third = support::parse_real(probe.word());
    if (!third) return spin;
    s = probe;
    if (*second != 0.0 || *third != 0.0) {
        return std::unexpected("the spin " + quoted(span_from(start, s)) +
                               " has a direction; only a collinear spin (one number) can be written");
    }
    return spin;
}

// The mixture at the scanner, which stands on its keyword.
Read<Mixture> read_mixture(Scanner& s, std::size_t keyword) {
    const std::string_view start = s.rest();
    const auto malformed = [&] {
        const std::size_t close = start.find(')');
        const std::string_view text = close == std::string_view::npos ? start : start.substr(0, close + 1);
        return std::unexpected("malformed mixture " + quoted(support::trim(text)) +
                               "; expected MIXTURE:(INDEX WEIGHT)");
    };
    s.drop(keyword);
    s.skip_space();
    if (!s.take(':')) s.take('=');
    s.skip_space();
    if (!s.take('(')) return malformed();
    s.skip_space();
    const std::string_view index = s.take_until(")");
    s.skip_space();
    const std::string_view weight = s.take_until(")");
    s.skip_space();
    if (!s.take(')') || index.empty() || weight.empty()) return malformed();
    std::uint64_t value = 0;
    for (const char c : index) {
        if (!is_digit(c)) return std::unexpected(quoted(index) + " is not a mixture index");
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
            return std::unexpected(quoted(index) + " is too large a mixture index");
        }
        value = value * 10 + d;
    }
    const Read<double> w = finite_number(weight);
    if (!w) return std::unexpected(w.error());
    return Mixture{value, *w};
}

// The species word at the front of a species row, and the scanner after it.
Read<SpeciesName> leading_species(Scanner& s) { return species(s.word()); }

// What follows the last value of a row, which must be nothing.
std::optional<std::string> trailing(Scanner& s, std::string_view after) {
    const std::string_view extra = s.word();
    if (extra.empty()) return std::nullopt;
    std::string message = "unexpected " + quoted(extra) + " after ";
    message += after;
    return message;
}

}  // namespace

Read<SpeciesName> species(std::string_view word) {
    const std::size_t colon = word.find(':');
    const std::string_view symbol = word.substr(0, colon);
    const auto element = periodic_table::from_str(symbol);
    if (!element) return std::unexpected("unknown element " + quoted(symbol));
    SpeciesName name{*element, {}};
    if (colon != std::string_view::npos) {
        const std::string_view label = word.substr(colon + 1);
        bool valid = !label.empty() && label.size() <= MAX_LABEL;
        for (const char c : label) valid = valid && is_label_char(c);
        if (!valid) {
            return std::unexpected("bad species label " + quoted(word) + " (1 to 8 letters, digits or _ after the colon)");
        }
        name.label = label;
    }
    return name;
}

std::optional<std::string_view> lone_word(std::string_view line) {
    Scanner s(line);
    const std::string_view word = s.word();
    if (word.empty() || !s.word().empty() || support::parse_real(word)) return std::nullopt;
    return word;
}

Read<Vec3> lattice_row(std::string_view line) {
    Scanner s(line);
    std::array<std::string_view, 3> words{};
    Vec3 row{};
    std::size_t count = 0;
    for (std::string_view word = s.word(); !word.empty(); word = s.word()) {
        const std::optional<double> value = support::parse_real(word);
        if (!value) return std::unexpected(not_a_number(word));
        if (count < row.size()) {
            row[count] = *value;
            words[count] = word;
        }
        ++count;
    }
    if (count != row.size()) return std::unexpected("expected 3 numbers, found " + count_text(count));
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (!std::isfinite(row[i])) return std::unexpected(not_finite(words[i]));
    }
    return row;
}

Read<IonicPosition> position(std::string_view line) {
    Scanner s(line);
    Read<SpeciesName> name = leading_species(s);
    if (!name) return std::unexpected(name.error());
    IonicPosition ion;
    ion.element = name->element;
    ion.label = std::move(name->label);

    const auto starts_keyword = [](std::string_view text) {
        return spin_keyword_at(text) != 0 || keyword_at(text, "mixture") != 0;
    };
    std::size_t count = 0;
    for (; count < 3; ++count) {
        s.skip_space();
        if (s.at_end() || starts_keyword(s.rest())) {
            return std::unexpected("expected 3 coordinates, found " + count_text(count));
        }
        const Read<double> value = finite_number(s.take_until());
        if (!value) return std::unexpected(value.error());
        ion.coordinates[count] = *value;
    }
    // Further numbers are further coordinates, counted for the message.
    for (Scanner probe = s;; ++count) {
        const std::string_view word = probe.word();
        if (word.empty() || !support::parse_real(word)) break;
    }
    if (count != 3) return std::unexpected("expected 3 coordinates, found " + count_text(count));

    for (s.skip_space(); !s.at_end(); s.skip_space()) {
        const std::string_view start = s.rest();
        if (const std::size_t keyword = spin_keyword_at(start)) {
            const Read<double> spin = read_spin(s, keyword);
            if (!spin) return std::unexpected(spin.error());
            if (ion.spin) return std::unexpected("a second spin " + quoted(span_from(start, s)));
            ion.spin = *spin;
        } else if (const std::size_t mixture_keyword = keyword_at(start, "mixture")) {
            const Read<Mixture> mixture = read_mixture(s, mixture_keyword);
            if (!mixture) return std::unexpected(mixture.error());
            if (ion.mixture) return std::unexpected("a second mixture " + quoted(span_from(start, s)));
            ion.mixture = *mixture;
        } else {
            return std::unexpected("unexpected " + quoted(s.take_until()) +
                                   " after the coordinates (only SPIN=, MIXTURE:(...) and a comment may follow)");
        }
    }
    return ion;
}

Read<SpeciesMass> mass(std::string_view line, support::MassUnit unit) {
    Scanner s(line);
    Read<SpeciesName> name = leading_species(s);
    if (!name) return std::unexpected(name.error());
    const std::string_view word = s.word();
    if (word.empty()) return std::unexpected("expected a mass after " + quoted(line));
    const Read<double> value = finite_number(word);
    if (!value) return std::unexpected(value.error());
    if (!(*value > 0.0)) return std::unexpected(quoted(word) + " is not a positive mass");
    if (std::optional<std::string> extra = trailing(s, "the mass")) return std::unexpected(std::move(*extra));
    return SpeciesMass{name->element, support::to_amu(*value, unit), std::move(name->label)};
}

Read<SpeciesPot> potential(std::string_view line) {
    Scanner s(line);
    const std::string_view first = s.word();
    const std::string_view entry = s.word();
    if (entry.empty()) {
        // A library name alone stands for every species.
        if (names_potential_library(first)) return SpeciesPot{std::nullopt, std::string(first), {}};
        if (species(first)) return std::unexpected("expected a pseudopotential after " + quoted(first));
        return std::unexpected(quoted(first) + " is neither a species nor a pseudopotential library");
    }
    Read<SpeciesName> name = species(first);
    if (!name) return std::unexpected(name.error());
    if (std::optional<std::string> extra = trailing(s, "the pseudopotential " + quoted(entry))) {
        return std::unexpected(std::move(*extra));
    }
    return SpeciesPot{name->element, std::string(entry), std::move(name->label)};
}

Read<LCAOBasis> lcao_states(std::string_view line) {
    Scanner s(line);
    Read<SpeciesName> name = leading_species(s);
    if (!name) return std::unexpected(name.error());
    const std::string_view word = s.word();
    if (word.empty()) return std::unexpected("expected a number of states after " + quoted(line));
    unsigned count = 0;
    for (const char c : word) {
        if (!is_digit(c)) return std::unexpected(quoted(word) + " is not a whole number");
        count = count * 10 + static_cast<unsigned>(c - '0');
        if (count > std::numeric_limits<std::uint8_t>::max()) {
            return std::unexpected(quoted(word) + " is too many states (at most 255)");
        }
    }
    if (std::optional<std::string> extra = trailing(s, "the number of states")) {
        return std::unexpected(std::move(*extra));
    }
    return LCAOBasis{name->element, static_cast<std::uint8_t>(count), std::move(name->label)};
}

}  // namespace cell::rows
