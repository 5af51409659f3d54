/*
 * Parses single body rows of the kept .cell blocks into values: lattice rows, ionic positions,
 * species masses, pseudopotentials and LCAO state counts, plus the tests lone_word and is_species.
 * Each parser walks the row's content with a support::Words cursor. It returns either the value or
 * a support::Error, which Row::error places at the row's line and at the column of the word at
 * fault. Species words go through species_of, which takes "El" or "El:label", and trailing checks
 * that a row ends after its last value. The parsers keep no state between rows.
 */
#include "cell/reader/cell_rows.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "cell/reader/word_values.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"

namespace cell::rows {

using support::quoted;
using support::Word;
using support::Words;

namespace {

// The longest species label accepted after the colon, matching the limit stated in species_of's
// message.
constexpr std::size_t MAX_LABEL = 8;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_label_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

std::string count_text(std::size_t n) {
    std::string out;
    support::append_unsigned(out, n);
    return out;
}

// A finite number that is the whole word.
Read<double> finite_number(const Row& row, Word word) {
    // The message from word_values becomes an error placed at the word's column.
    auto value = word_values::finite_number(word.text);
    if (!value) return std::unexpected(row.error(word.column, std::move(value.error())));
    return *value;
}

// The species a word names, or what is wrong with it.
std::expected<SpeciesName, std::string> species_of(std::string_view word) {
    // The symbol is everything before the first colon, or the whole word if it has none. "Fe:up1"
    // gives iron with the label "up1"; "Fe:", a nine-character label and a second colon are
    // refused, since ':' is not a label character.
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

Read<SpeciesName> species(const Row& row, Word word) {
    auto name = species_of(word.text);
    if (!name) return std::unexpected(row.error(word.column, std::move(name.error())));
    return std::move(*name);
}

// The keyword (SPIN, MAGMOM, MIXTURE) the text starts with, as a whole word;
// the length of the word, or 0.
std::size_t keyword_at(std::string_view text, std::string_view keyword) {
    // A prefix match that ignores case and must end the word: "spin=2" and "SPIN 2" give 4, while
    // "spinor" and "spin_x" give 0. A digit right after the keyword does not stop the match.
    if (!support::starts_with_ascii_ci(text, keyword)) return 0;
    if (text.size() > keyword.size() && (is_letter(text[keyword.size()]) || text[keyword.size()] == '_')) return 0;
    return keyword.size();
}

std::size_t spin_keyword_at(std::string_view text) {
    // MAGMOM is read exactly like SPIN.
    if (const std::size_t n = keyword_at(text, "spin")) return n;
    return keyword_at(text, "magmom");
}

// The text from `start` up to where the cursor stands, trimmed, for quoting.
std::string_view span_from(std::string_view start, const Words& words) {
    // This relies on words.rest() always being a tail of `start`; the difference in their sizes is
    // how far the cursor has moved.
    return support::trim(start.substr(0, start.size() - words.rest().size()));
}

// The spin at the cursor, which stands on its keyword.
Read<double> read_spin(const Row& row, Words& s, std::size_t keyword) {
    // Both are taken before the keyword, so messages quote and point at the whole "SPIN=..." text.
    const std::string_view start = s.rest();
    const std::size_t column = s.column();
    s.skip(keyword);
    s.skip_space();
    // Either "=" or ":" may stand between keyword and value, or neither, with space allowed around
    // it.
    if (!s.take('=')) s.take(':');
    s.skip_space();
    const Word value = s.take_until();
    // A bare "SPIN=" at the end of the row is refused at the keyword's column.
    if (value.empty()) return std::unexpected(row.error(column, quoted(span_from(start, s)) + " without a number"));
    const Read<double> spin = finite_number(row, value);
    if (!spin) return spin;
    // Two more numbers make the spin a vector, as some converters write it
    // ("SPIN = 5/2 0 0"). Along the first axis alone it is the collinear spin;
    // any other direction cannot be written as one number.
    Words probe = s;
    const std::optional<double> second = support::parse_real(probe.next().text);
    // If either of the next two words is not a number, the probe is dropped and the cursor stays
    // after the first number. So in "SPIN=2 0" the lone 0 is left for position's loop, which
    // refuses it.
    if (!second) return spin;
    const std::optional<double> third = support::parse_real(probe.next().text);
    if (!third) return spin;
    s = probe;
    // "SPIN=2 0 0" gives 2, and "SPIN=2 1 0" is refused. The quote then covers all three numbers,
    // because the cursor was moved first.
    if (*second != 0.0 || *third != 0.0) {
        return std::unexpected(row.error(column, "the spin " + quoted(span_from(start, s)) +
                                                     " has a direction; only a collinear spin (one number) can be "
                                                     "written"));
    }
    return spin;
}

// The mixture at the cursor, which stands on its keyword.
Read<Mixture> read_mixture(const Row& row, Words& s, std::size_t keyword) {
    const std::string_view start = s.rest();
    const std::size_t column = s.column();
    const auto malformed = [&] {
        // The quoted text runs to the first ")" after the keyword, or to the end of the row if
        // there is none.
        const std::size_t close = start.find(')');
        const std::string_view text = close == std::string_view::npos ? start : start.substr(0, close + 1);
        return std::unexpected(row.error(column, "malformed mixture " + quoted(support::trim(text)) +
                                                     "; expected MIXTURE:(INDEX WEIGHT)"));
    };
    s.skip(keyword);
    s.skip_space();
    // Here ":" is tried before "=", and both are optional.
    if (!s.take(':')) s.take('=');
    s.skip_space();
    if (!s.take('(')) return malformed();
    s.skip_space();
    // Index and weight are words that stop at ")", so "MIXTURE:(1 0.5)" and "MIXTURE:( 1 0.5 )"
    // both read; a missing part or a missing ")" is malformed.
    const Word index = s.take_until(")");
    s.skip_space();
    const Word weight = s.take_until(")");
    s.skip_space();
    if (!s.take(')') || index.empty() || weight.empty()) return malformed();
    std::uint64_t value = 0;
    // The index takes ASCII digits only, with no sign, so "01" reads as 1 and "-1" is refused.
    for (const char c : index.text) {
        if (!is_digit(c)) {
            return std::unexpected(row.error(index.column, quoted(index.text) + " is not a mixture index"));
        }
        const auto d = static_cast<std::uint64_t>(c - '0');
        // value*10+d fits only if value is at most (max-d)/10, so the check comes before the
        // multiplication.
        if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
            return std::unexpected(row.error(index.column, quoted(index.text) + " is too large a mixture index"));
        }
        value = value * 10 + d;
    }
    const Read<double> w = finite_number(row, weight);
    if (!w) return std::unexpected(w.error());
    return Mixture{value, *w};
}

// What follows the last value of a row, which must be nothing.
std::expected<void, support::Error> trailing(const Row& row, Words& s, std::string_view after) {
    // Only the next word is looked at; the message names it and what it followed, for example
    // "unexpected ... after the mass".
    const Word extra = s.next();
    if (extra.empty()) return {};
    std::string message = "unexpected " + quoted(extra.text) + " after ";
    message += after;
    return std::unexpected(row.error(extra.column, std::move(message)));
}

}  // namespace

support::Error Row::error(std::size_t column, std::string what) const {
    support::Error error = support::Error::at_line(line.number, std::move(what));
    error.column = column;
    return error;
}

bool is_species(std::string_view word) { return species_of(word).has_value(); }

std::optional<Word> lone_word(const Row& row) {
    Words s = row.words();
    const Word word = s.next();
    // nullopt unless the row holds exactly one word and that word does not parse as a real: "ang"
    // qualifies, "1.5" and "ang 1" do not.
    if (word.empty() || !s.next().empty() || support::parse_real(word.text)) return std::nullopt;
    return word;
}

Read<Vec3> lattice_row(const Row& row) {
    Words s = row.words();
    std::array<Word, 3> words{};
    Vec3 values{};
    Word fourth{};
    std::size_t count = 0;
    // Every word must be a number, even past the third, so "1 0 0 x" reports x. The count keeps
    // going, so the message gives the full number found.
    for (Word word = s.next(); !word.empty(); word = s.next(), ++count) {
        const std::optional<double> value = support::parse_real(word.text);
        if (!value) return std::unexpected(row.error(word.column, quoted(word.text) + " is not a number"));
        if (count < values.size()) {
            values[count] = *value;
            words[count] = word;
        } else if (count == values.size()) {
            fourth = word;
        }
    }
    // Too few numbers are reported at the row's end and too many at the fourth word; for example,
    // "1 0 0 0" gives "expected 3 numbers, found 4".
    if (count < values.size()) {
        return std::unexpected(row.error_at_end("expected 3 numbers, found " + count_text(count)));
    }
    if (count > values.size()) {
        return std::unexpected(row.error(fourth.column, "expected 3 numbers, found " + count_text(count)));
    }
    // parse_real may give a non-finite value, which is refused at its own word once the count is
    // right.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) {
            return std::unexpected(row.error(words[i].column, quoted(words[i].text) + " is not a finite number"));
        }
    }
    return values;
}

Read<IonicPosition> position(const Row& row) {
    Words s = row.words();
    Read<SpeciesName> name = species(row, s.next());
    if (!name) return std::unexpected(std::move(name.error()));
    IonicPosition ion;
    ion.element = name->element;
    ion.label = std::move(name->label);
    ion.line = row.line.number;

    const auto starts_keyword = [](std::string_view text) {
        return spin_keyword_at(text) != 0 || keyword_at(text, "mixture") != 0;
    };
    // A coordinate position taken by a keyword stops the count: "Fe 0 0 SPIN=1" gives "expected 3
    // coordinates, found 2" at the keyword.
    for (std::size_t count = 0; count < 3; ++count) {
        s.skip_space();
        if (s.at_end() || starts_keyword(s.rest())) {
            return std::unexpected(row.error(s.column(), "expected 3 coordinates, found " + count_text(count)));
        }
        const Read<double> value = finite_number(row, s.take_until());
        if (!value) return std::unexpected(value.error());
        ion.coordinates[count] = *value;
    }
    // Further numbers are further coordinates, counted for the message.
    std::size_t count = 3;
    Words probe = s;
    const Word fourth = probe.next();
    // The probe leaves `s` where it is. For example, "Fe 0 0 0 0.5 0.5" gives "expected 3
    // coordinates, found 5" at the fourth word's column.
    for (Word word = fourth; !word.empty() && support::parse_real(word.text); word = probe.next()) ++count;
    if (count != 3) {
        return std::unexpected(row.error(fourth.column, "expected 3 coordinates, found " + count_text(count)));
    }

    // After the coordinates, SPIN (or MAGMOM) and MIXTURE may come in either order, each at most
    // once; anything else is refused, naming its word.
    for (s.skip_space(); !s.at_end(); s.skip_space()) {
        const std::string_view start = s.rest();
        const std::size_t column = s.column();
        if (const std::size_t keyword = spin_keyword_at(start)) {
            const Read<double> spin = read_spin(row, s, keyword);
            if (!spin) return std::unexpected(spin.error());
            // The spin is parsed before the repeat check, so a malformed second spin reports its
            // own fault first.
            if (ion.spin) return std::unexpected(row.error(column, "a second spin " + quoted(span_from(start, s))));
            ion.spin = *spin;
        } else if (const std::size_t mixture_keyword = keyword_at(start, "mixture")) {
            const Read<Mixture> mixture = read_mixture(row, s, mixture_keyword);
            if (!mixture) return std::unexpected(mixture.error());
            if (ion.mixture) {
                return std::unexpected(row.error(column, "a second mixture " + quoted(span_from(start, s))));
            }
            ion.mixture = *mixture;
        } else {
            return std::unexpected(row.error(column, "unexpected " + quoted(s.take_until().text) +
                                                         " after the coordinates (only SPIN=, MIXTURE:(...) and a "
                                                         "comment may follow)"));
        }
    }
    return ion;
}

Read<SpeciesMass> mass(const Row& row, support::MassUnit unit) {
    Words s = row.words();
    Read<SpeciesName> name = species(row, s.next());
    if (!name) return std::unexpected(std::move(name.error()));
    const Word word = s.next();
    if (word.empty()) return std::unexpected(row.error_at_end("expected a mass after " + quoted(row.content)));
    const Read<double> value = finite_number(row, word);
    if (!value) return std::unexpected(value.error());
    // Refuses zero and negative masses; the value is then converted to atomic mass units from the
    // block's unit.
    if (!(*value > 0.0)) return std::unexpected(row.error(word.column, quoted(word.text) + " is not a positive mass"));
    if (auto end = trailing(row, s, "the mass"); !end) return std::unexpected(std::move(end.error()));
    return SpeciesMass{name->element, support::to_amu(*value, unit), std::move(name->label), row.line.number};
}

Read<SpeciesPot> potential(const Row& row) {
    Words s = row.words();
    const Word first = s.next();
    const Word entry = s.next();
    // With one word on the row, only a pseudopotential library name is valid. Its element is
    // nullopt, which the reader's species_row treats as the block's single library line.
    if (entry.empty()) {
        // A library name alone stands for every species.
        if (names_potential_library(first.text)) {
            return SpeciesPot{std::nullopt, std::string(first.text), {}, row.line.number};
        }
        if (is_species(first.text)) {
            return std::unexpected(row.error_at_end("expected a pseudopotential after " + quoted(first.text)));
        }
        return std::unexpected(
            row.error(first.column, quoted(first.text) + " is neither a species nor a pseudopotential library"));
    }
    // With two words, the first must be a species, and the second is kept as written; a third word
    // is refused.
    Read<SpeciesName> name = species(row, first);
    if (!name) return std::unexpected(std::move(name.error()));
    if (auto end = trailing(row, s, "the pseudopotential " + quoted(entry.text)); !end) {
        return std::unexpected(std::move(end.error()));
    }
    return SpeciesPot{name->element, std::string(entry.text), std::move(name->label), row.line.number};
}

Read<LCAOBasis> lcao_states(const Row& row) {
    Words s = row.words();
    Read<SpeciesName> name = species(row, s.next());
    if (!name) return std::unexpected(std::move(name.error()));
    const Word word = s.next();
    if (word.empty()) {
        return std::unexpected(row.error_at_end("expected a number of states after " + quoted(row.content)));
    }
    unsigned count = 0;
    // ASCII digits only, and "0" is accepted. The count is checked after each digit, so it is at
    // most 255 before the next multiply; for example, "300" is refused once it reaches 300.
    for (const char c : word.text) {
        if (!is_digit(c)) return std::unexpected(row.error(word.column, quoted(word.text) + " is not a whole number"));
        count = count * 10 + static_cast<unsigned>(c - '0');
        if (count > std::numeric_limits<std::uint8_t>::max()) {
            return std::unexpected(row.error(word.column, quoted(word.text) + " is too many states (at most 255)"));
        }
    }
    if (auto end = trailing(row, s, "the number of states"); !end) return std::unexpected(std::move(end.error()));
    return LCAOBasis{name->element, static_cast<std::uint8_t>(count), std::move(name->label), row.line.number};
}

}  // namespace cell::rows
