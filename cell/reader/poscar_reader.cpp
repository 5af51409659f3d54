/*
 * Reads a POSCAR text line by line into a `StructureRead`, stopping at the first error. `read()`
 * calls `read_head`, which goes on to `read_species` and `read_mode`, then `read_positions` and
 * `read_tail`. These steps share the reader's fields. The scale factor and lattice from the head
 * are used again for Cartesian positions. The species counts and their total decide how many
 * position lines are read and what `too_few` and `read_tail` report, and `selective_` decides how
 * many words each line needs. Whatever the result cannot hold is named in `not_carried_over_`.
 * Each error carries a line and a column, with column 0 for a whole line.
 */
#include "cell/reader/poscar_reader.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cell/reader/word_values.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"
#include "support/tokenizer.hpp"

namespace cell {

namespace {

using word_values::finite_number;
using support::quoted;
using support::Error;

// The smallest volume of a cell, as a fraction of the product of its
// lengths, that is not taken for no volume at all.
constexpr double LEAST_VOLUME_FRACTION = 1e-6;

// The names added to what is not carried over; the code adds each of them at most once.
constexpr std::string_view SELECTIVE_DYNAMICS = "Selective dynamics";
constexpr std::string_view AFTER_POSITIONS = "the lines after the positions (velocities, predictor-corrector data)";
constexpr std::string_view PER_ATOM_LABELS = "per-atom labels";

// The element a word after the coordinates names: its symbol, alone or
// followed by what is not a letter ("Zn", "Zn2+", "O2-", "Fe1", "Na_sv");
// none for any other word ("Oh", "site3", "0.5").
std::optional<ElementSymbol> element_of_label(std::string_view word) {
    // Counts at most three leading letters, so a word that starts with three or more letters is
    // refused: "Na_sv" gives "Na", "Zn2+" gives "Zn", "site3" gives nothing.
    const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    std::size_t letters = 0;
    while (letters < word.size() && letters < 3 && is_letter(word[letters])) ++letters;
    if (letters == 0 || letters > 2) return std::nullopt;
    return word_values::element_symbol(word.substr(0, letters));
}

// A selective-dynamics flag as Fortran reads a logical: an optional ".", then
// T or F in either case, then anything.
bool is_flag(std::string_view word) {
    // ".TRUE." and "t" are flags, and so is any word such as "Fast"; an empty word or a lone "."
    // is not.
    if (word.starts_with('.')) word.remove_prefix(1);
    return !word.empty() && (support::ascii_upper(word.front()) == 'T' || support::ascii_upper(word.front()) == 'F');
}

double length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double determinant(const Mat3& m) {
    // Cofactor expansion along the first row. Its sign depends on the handedness of the rows, so
    // callers take the absolute value as the cell's volume.
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

struct Species {
    ElementSymbol element;
    // Zero until `read_species` reads the counts line.
    std::uint64_t count;
};

using support::Line;
using support::Word;
using support::Words;

// A line's text trimmed, as a word, for quoting a whole line.
Word trimmed(const Line& line) {
    // The word's column is where the trimmed text starts in the line, so errors point past any
    // leading blanks.
    const std::string_view text = support::trim(line.text);
    return Word{text, line.column_of(text)};
}

class PoscarReader {
public:
    explicit PoscarReader(std::string_view text) : lines_(text) {}

    // The order is required: the positions need the species, counts, mode and scale factor set by
    // the head, and the tail check needs the counts' total.
    std::expected<StructureRead, Error> read() {
        if (auto step = read_head(); !step) return std::unexpected(std::move(step.error()));
        if (auto step = read_positions(); !step) return std::unexpected(std::move(step.error()));
        if (auto step = read_tail(); !step) return std::unexpected(std::move(step.error()));

        IonicPositionBlock positions;
        positions.positions = std::move(ions_);
        // Direct coordinates are kept as fractions. Cartesian ones were already multiplied by the
        // factor in `read_position`, so they are absolute lengths.
        positions.keyword = cartesian_ ? PositionsKeywords::POSITIONS_ABS : PositionsKeywords::POSITIONS_FRAC;
        positions.write_spins = true;  // as the .cell reader gives it
        positions.unit = LengthUnit::Ang;
        // The lattice block's line is the first lattice row. The entry list and the last two
        // members of the result are empty.
        return StructureRead{CellDocument(LatticeParamBlock{LatticeCart{lattice_}, LengthUnit::Ang, lattice_line_},
                                          std::move(positions), std::vector<CellEntries>{}),
                             std::move(not_carried_over_),
                             {},
                             {}};
    }

private:
    // The error at a line and column (0: the whole line, or several).
    static std::unexpected<Error> fail_at(std::size_t line, std::size_t column, std::string what) {
        // A column of 0 marks an error about the whole line or about several lines.
        Error error = Error::at_line(line, std::move(what));
        error.column = column;
        return std::unexpected(std::move(error));
    }
    // The error at a word of the line read last.
    std::unexpected<Error> fail(Word at, std::string what) const {
        return fail_at(lines_.number(), at.column, std::move(what));
    }

    // A value times the scale factor; nothing when the product overflows or
    // a value that is not zero becomes zero.
    std::optional<double> scaled_value(double value) const {
        const double scaled = value * factor_;
        // Zero stays zero. For example, 1e200 × 1e200 gives infinity and 1e-200 × 1e-200 gives 0
        // from a non-zero value, and both give nothing.
        if (!std::isfinite(scaled) || (scaled == 0 && value != 0)) return std::nullopt;
        return scaled;
    }

    // The next line; an error naming the line that is missing, `what`.
    std::expected<Line, Error> need(std::string_view what) {
        const std::optional<Line> line = lines_.next();
        if (!line) return fail_at(lines_.number() + 1, 0, "the file ends before the " + std::string(what));
        // Any carriage return left in the line is refused at its column.
        if (const std::size_t cr = line->text.find('\r'); cr != std::string_view::npos) {
            return fail_at(line->number, line->column_at(cr), "carriage return inside the line");
        }
        return *line;
    }

    std::expected<void, Error> read_head() {
        // The comment line's text is read past without being checked.
        if (auto comment = need("comment line"); !comment) return std::unexpected(std::move(comment.error()));

        auto scale_line = need("scale line");
        if (!scale_line) return std::unexpected(std::move(scale_line.error()));
        const Word scale_text = trimmed(*scale_line);
        // Exactly one word: "5.64 5.64" and an empty scale line are both refused here.
        if (support::count_words(scale_text.text) != 1) {
            return fail(scale_text, "expected one scale, found " + quoted(scale_text.text));
        }
        const auto scale = finite_number(scale_text.text);
        if (!scale) return fail(scale_text, "scale " + scale.error());
        // Zero has no meaning: a positive scale multiplies the rows, and a negative one gives the
        // volume.
        if (*scale == 0) return fail(scale_text, "the scale " + quoted(scale_text.text) + " is 0");
        const std::size_t scale_number = lines_.number();
        // The lattice rows follow the scale line, so the block's line is the first row.
        lattice_line_ = scale_number + 1;

        for (Vec3& row : lattice_) {
            auto line = need("lattice row");
            if (!line) return std::unexpected(std::move(line.error()));
            Words words(*line);
            const auto [texts, count] = support::first_words<3>(words);
            // `first_words` counts every word on the line, so a row with a fourth word is refused
            // as well as one with only two.
            if (count != 3) {
                const Word whole = trimmed(*line);
                return fail(whole, "expected 3 numbers in a lattice row, found " + quoted(whole.text));
            }
            for (std::size_t i = 0; i < 3; ++i) {
                auto value = finite_number(texts[i].text);
                if (!value) return fail(texts[i], std::move(value.error()));
                row[i] = *value;
            }
        }
        const double volume = std::abs(determinant(lattice_));
        const double lengths = length(lattice_[0]) * length(lattice_[1]) * length(lattice_[2]);
        std::string rows = "the lattice rows (lines ";
        support::append_unsigned(rows, scale_number + 1);
        rows += " to ";
        support::append_unsigned(rows, scale_number + 3);
        if (!std::isfinite(volume) || !std::isfinite(lengths)) {
            return fail_at(scale_number + 1, 0, rows + ") are too large to compute with");
        }
        // Rows (1,0,0), (0,1,0) and (1,1,0) give a volume of 0 against lengths of 1·1·√2, so the
        // test fails and the lattice is refused.
        if (!(volume > LEAST_VOLUME_FRACTION * lengths)) {
            return fail_at(scale_number + 1, 0, rows + ") give a cell of no volume");
        }
        // A negative scale is the volume the cell must have.
        factor_ = *scale > 0 ? *scale : std::cbrt(-*scale / volume);
        const auto out_of_range = [&] {
            // The error points at the scale on its own line, not at the row whose value left the
            // range.
            return fail_at(scale_number, scale_text.column,
                           "the scale " + quoted(scale_text.text) + " takes the cell out of the range of numbers");
        };
        for (Vec3& row : lattice_) {
            for (double& x : row) {
                const std::optional<double> scaled = scaled_value(x);
                if (!scaled) return out_of_range();
                x = *scaled;
            }
        }
        // The volume of the scaled cell must be a number too (a scale of
        // 1e-128 keeps every value but gives a volume that is no double).
        const double scaled_volume = std::abs(determinant(lattice_));
        if (!std::isfinite(scaled_volume) || scaled_volume == 0) return out_of_range();
        // The species and mode lines follow the lattice directly, so the head goes on to read
        // them.
        return read_species();
    }

    std::expected<void, Error> read_species() {
        auto species_line = need("species line (element symbols)");
        if (!species_line) return std::unexpected(std::move(species_line.error()));
        const Word symbols = trimmed(*species_line);
        // A blank species line is named as such rather than reported as an unknown element.
        if (symbols.empty()) {
            return fail(symbols, "expected the species line (element symbols), found an empty line");
        }
        bool all_whole = true;
        Words words(*species_line);
        for (Word word = words.next(); !word.empty(); word = words.next()) {
            all_whole = all_whole && word_values::whole_number(word.text).has_value();
        }
        // A species line made only of whole numbers, such as "1 1", means the counts are in its
        // place.
        if (all_whole) {
            return fail(symbols, "the species line is missing (a VASP 4 file?): found the counts " +
                                     quoted(symbols.text) + "; add a line of element symbols above them");
        }
        // The first loop used up the words, so the line is read again from its start.
        words = Words(*species_line);
        for (Word word = words.next(); !word.empty(); word = words.next()) {
            const std::optional<ElementSymbol> element = word_values::element_symbol(word.text);
            if (!element) return fail(word, "unknown element " + quoted(word.text) + " on the species line");
            // The count of 0 is filled in from the counts line below.
            species_.push_back({*element, 0});
        }

        auto counts_line = need("counts line");
        if (!counts_line) return std::unexpected(std::move(counts_line.error()));
        counts_ = trimmed(*counts_line);
        // Kept because `too_few` reports at the counts line after later lines have been read.
        counts_number_ = lines_.number();
        const std::size_t count = support::count_words(counts_.text);
        if (count != species_.size()) {
            std::string what;
            support::append_unsigned(what, count);
            // For example, "1 count for 2 species: "3"".
            what += count == 1 ? " count for " : " counts for ";
            support::append_unsigned(what, species_.size());
            what += " species: ";
            return fail(counts_, what + quoted(counts_.text));
        }
        words = Words(*counts_line);
        for (Species& s : species_) {
            // The count check above ensures each species gets a non-empty word here.
            const Word word = words.next();
            const std::optional<std::uint64_t> n = word_values::whole_number(word.text);
            if (!n) return fail(word, "count " + quoted(word.text) + " is not a whole number");
            s.count = *n;
            // Saturates at the largest value instead of wrapping, so counts beyond 64 bits cannot
            // add up to a small or zero total; the text then runs out of position lines first.
            total_ = *n > std::numeric_limits<std::uint64_t>::max() - total_ ? std::numeric_limits<std::uint64_t>::max()
                                                                             : total_ + *n;
        }
        // Counts such as "0 0" give no atoms and are refused.
        if (total_ == 0) return fail(counts_, "the counts " + quoted(counts_.text) + " give no atoms");
        return read_mode();
    }

    std::expected<void, Error> read_mode() {
        auto mode = need("Direct or Cartesian line");
        if (!mode) return std::unexpected(std::move(mode.error()));
        Word text = trimmed(*mode);
        // Only the first letter decides: any line starting with S or s is taken as the
        // selective-dynamics line, and the mode is then read from the line after it.
        if (!text.empty() && support::ascii_upper(text.text.front()) == 'S') {
            selective_ = true;
            not_carried_over_.emplace_back(SELECTIVE_DYNAMICS);
            mode = need("Direct or Cartesian line");
            if (!mode) return std::unexpected(std::move(mode.error()));
            text = trimmed(*mode);
        }
        // An empty mode line becomes '\0', which matches no mode and is refused with its text
        // quoted.
        const char first = text.empty() ? '\0' : support::ascii_upper(text.text.front());
        if (first == 'D') {
            cartesian_ = false;
        } else if (first == 'C' || first == 'K') {
            cartesian_ = true;
        } else {
            return fail(text, "expected Direct or Cartesian, found " + quoted(text.text));
        }
        return {};
    }

    // The error for position lines that end before the counts' total.
    std::unexpected<Error> too_few(std::uint64_t found) const {
        std::string what = "the counts " + quoted(counts_.text) + " give ";
        support::append_unsigned(what, total_);
        what += " atoms, but ";
        support::append_unsigned(what, found);
        what += found == 1 ? " position line follows" : " position lines follow";
        // Reported at the counts line and its column, since the counts and the shorter list of
        // positions disagree there.
        return fail_at(counts_number_, counts_.column, std::move(what));
    }

    std::expected<void, Error> read_positions() {
        // Three coordinates, plus three flags when selective dynamics is on.
        const std::size_t needed = selective_ ? 6 : 3;
        std::uint64_t read = 0;
        for (const Species& s : species_) {
            for (std::uint64_t k = 0; k < s.count; ++k, ++read) {
                const std::optional<Line> line = lines_.next();
                // A blank line ends the positions early just as the end of the text does, and
                // `read` is the number of lines accepted so far.
                if (!line || support::trim(line->text).empty()) return too_few(read);
                if (const std::size_t cr = line->text.find('\r'); cr != std::string_view::npos) {
                    return fail_at(line->number, line->column_at(cr), "carriage return inside the line");
                }
                if (auto ion = read_position(*line, s.element, needed); !ion) return ion;
            }
        }
        return {};
    }

    std::expected<void, Error> read_position(const Line& line, ElementSymbol element, std::size_t needed) {
        Words words(line);
        std::array<Word, 6> texts{};
        std::size_t count = 0;
        for (; count < needed; ++count) {
            // Stops at the first empty word, so a short line leaves `count` below `needed`, and
            // `texts[count]` is that empty word.
            texts[count] = words.next();
            if (texts[count].empty()) break;
        }
        if (count < needed) {
            std::string what =
                selective_ ? "expected 3 coordinates and 3 T/F flags, found " : "expected 3 coordinates, found ";
            support::append_unsigned(what, count);
            // For example, "0.0 0.5" without selective dynamics gives "expected 3 coordinates,
            // found 2 words".
            return fail(texts[count], what + (count == 1 ? " word" : " words"));
        }
        IonicPosition ion;
        ion.element = element;
        ion.line = line.number;
        for (std::size_t i = 0; i < 3; ++i) {
            auto value = finite_number(texts[i].text);
            if (!value) return fail(texts[i], std::move(value.error()));
            ion.coordinates[i] = *value;
            // With a negative scale, `factor_` is the cube-root factor, so Cartesian positions are
            // scaled the same way as the lattice rows.
            if (cartesian_) {
                const std::optional<double> scaled = scaled_value(*value);
                if (!scaled) {
                    return fail(texts[i], "coordinate " + quoted(texts[i].text) +
                                              " times the scale is out of the range of numbers");
                }
                ion.coordinates[i] = *scaled;
            }
        }
        // Flags are only checked, never stored.
        for (std::size_t i = 3; i < needed; ++i) {
            if (!is_flag(texts[i].text)) {
                return fail(texts[i], "selective-dynamics flag " + quoted(texts[i].text) + " is not T or F");
            }
        }
        // What may follow: nothing, a comment, the element, or a label of
        // the atom (pymatgen's "Zn2+", a site name, a fourth number), which
        // VASP reads past. A word that names another element than the counts
        // give is a mistake in one or the other, and refused.
        const auto is_comment = [](std::string_view word) {
            return word.empty() || word.starts_with('!') || word.starts_with('#');
        };
        const Word extra = words.next();
        // With "Zn", or "Zn ! note", for a Zn atom, nothing is noted. "Zn2+", "site3", "0.25" or
        // "Zn 3" mark labels. "Fe" for a Zn atom is refused.
        if (!is_comment(extra.text)) {
            const std::optional<ElementSymbol> named = element_of_label(extra.text);
            if (named && *named != element) {
                return fail(extra, quoted(extra.text) +
                                       " after the coordinates is not the element the counts give this atom, " +
                                       quoted(periodic_table::to_string(element)));
            }
            const bool symbol_alone = named && extra.text == periodic_table::to_string(element) &&
                                      is_comment(words.next().text);
            if (!symbol_alone && !labels_) {
                // Checked so the name is added once, however many lines hold labels.
                labels_ = true;
                not_carried_over_.emplace_back(PER_ATOM_LABELS);
            }
        }
        ions_.push_back(std::move(ion));
        return {};
    }

    // After the positions: nothing, a blank line or a line that is no
    // position line; a position line means the counts are too small.
    std::expected<void, Error> read_tail() {
        const std::optional<Line> next = lines_.next();
        if (!next) return {};
        Words words(*next);
        const Word first = words.next();
        // A number right after the last position line means the counts are too small. After a
        // blank line, more numbers, such as CONTCAR velocities, are only noted.
        if (!first.empty() && support::parse_real(first.text)) {
            std::string what = "more position lines than the counts " + quoted(counts_.text) + " give (";
            support::append_unsigned(what, total_);
            return fail(first, what + ")");
        }
        bool more = !first.empty();
        // Skips blank lines; the first non-blank line, if there is one, marks data that is left
        // unread.
        while (!more) {
            const std::optional<Line> line = lines_.next();
            if (!line) break;
            more = !support::trim(line->text).empty();
        }
        if (more) not_carried_over_.emplace_back(AFTER_POSITIONS);
        return {};
    }

    support::Lines lines_;
    Mat3 lattice_{};
    // The first lattice row's line number, used as the lattice block's line.
    std::size_t lattice_line_ = 0;
    // The multiplier for the lattice rows and Cartesian coordinates: the scale itself, or for a
    // negative scale the factor that gives that volume.
    double factor_ = 1.0;
    std::vector<Species> species_;
    // The trimmed counts line, quoted in messages about the total.
    Word counts_;
    std::size_t counts_number_ = 0;
    // The sum of the counts, held at the largest `uint64_t` value if it would overflow.
    std::uint64_t total_ = 0;
    bool selective_ = false;
    bool cartesian_ = false;
    bool labels_ = false;  // a position line has words past its coordinates
    std::vector<IonicPosition> ions_;
    std::vector<std::string> not_carried_over_;
};

}  // namespace

std::expected<StructureRead, support::Error> read_poscar(std::string_view text, std::string_view /*file_name*/) {
    // The file name is not used, and each call reads with a new reader, so no state is kept
    // between calls.
    return PoscarReader(text).read();
}

}  // namespace cell
