/*
 * Parses the text of a .res file line by line into one structure, in either of two shapes: the
 * AIRSS form, whose atom lines name an element and its SFAC place, or the SHELX form, whose atoms
 * are sites expanded by symmetry. ResReader keeps all its state across lines. read_line gathers a
 * record's words, continuation lines included, into tokens_, and read_record dispatches on the
 * first word, so header records must come before atom lines and END must close the file. Whether a
 * SHELX-only record has been met so far (shelx_) decides how each later atom line is read, and at
 * the end whether shelx_structure or airss_structure builds the result.
 */
#include "cell/reader/res_reader.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cell/reader/res_shelx.hpp"
#include "cell/reader/word_values.hpp"
#include "cell/structure_checks.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"
#include "support/tokenizer.hpp"

namespace cell {

namespace {

using word_values::finite_number;
using support::quoted;
using support::Error;
using support::Word;
using support::Words;

// The records read_record dispatches on. ReadPast covers any instruction shelx::is_read_past
// lists. None is a word that names no record, and such a word is then taken as an atom label.
enum class Record : std::uint8_t { Titl, Rem, Cell, Latt, Sfac, Symm, Fvar, Part, End, ReadPast, None };

Record record_of(std::string_view word) {
    // Compared in any letter case, so "cell" and "Cell" both give Record::Cell.
    constexpr std::array<std::pair<std::string_view, Record>, 9> NAMES = {{{"TITL", Record::Titl},
                                                                           {"REM", Record::Rem},
                                                                           {"CELL", Record::Cell},
                                                                           {"LATT", Record::Latt},
                                                                           {"SFAC", Record::Sfac},
                                                                           {"SYMM", Record::Symm},
                                                                           {"FVAR", Record::Fvar},
                                                                           {"PART", Record::Part},
                                                                           {"END", Record::End}}};
    for (const auto& [name, record] : NAMES) {
        if (support::equals_ascii_ci(word, name)) return record;
    }
    // Checked after the nine names, so a record the reader handles itself is never treated as read
    // past.
    return shelx::is_read_past(word) ? Record::ReadPast : Record::None;
}

// A word and the line it stands on: a SHELX record may go on over lines that
// end with " =".
struct Token {
    // Its column places error messages.
    Word word;
    // Errors report this line rather than the line the record began on.
    std::size_t line = 0;
};

// A residual-density peak of a SHELX file: Q and a number ("Q1", "q12").
bool is_peak(std::string_view name) {
    // A lone "Q" is no peak, and any non-digit after the Q, as in "Q1a", makes it an ordinary
    // label.
    if (name.size() < 2 || (name[0] != 'Q' && name[0] != 'q')) return false;
    return std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An element symbol in any letter case, as SHELX reads them ("FE", "fe").
std::optional<ElementSymbol> element_any_case(std::string_view word) {
    // Longer words cannot be symbols, and the empty word is refused before symbol[0] is touched.
    if (word.empty() || word.size() > 2) return std::nullopt;
    std::string symbol(word);
    symbol[0] = support::ascii_upper(symbol[0]);
    // Turned into capital-then-small form before lookup, so "FE" and "fe" both become "Fe".
    if (symbol.size() == 2) symbol[1] = support::ascii_lower(symbol[1]);
    return word_values::element_symbol(symbol);
}

// Used once per text: its fields accumulate over the whole file and are never reset.
class ResReader {
public:
    std::expected<StructureRead, Error> read(std::string_view text) {
        support::Lines lines(text);
        while (const std::optional<support::Line> line = lines.next()) {
            line_ = *line;
            // Any '\r' left in a line's text is refused at its own column instead of being read as
            // part of a word.
            if (const std::size_t cr = line->text.find('\r'); cr != std::string_view::npos) {
                return fail(line->column_at(cr), "carriage return inside the line");
            }
            if (auto done = read_line(); !done) return std::unexpected(std::move(done.error()));
        }
        if (!titled_) return std::unexpected(Error::at_line(0, "no TITL line: the file holds no structure"));
        if (!ended_) return std::unexpected(Error::at_line(0, "no END line: the file may be cut short"));
        return shelx_ ? shelx_structure() : airss_structure();
    }

private:
    // Reports at the current line. The Token overload reports at the token's own line instead,
    // which differs once a record has gone on over continuation lines.
    std::unexpected<Error> fail(std::size_t column, std::string what) const {
        Error error = Error::at_line(line_.number, std::move(what));
        error.column = column;
        return std::unexpected(std::move(error));
    }
    std::unexpected<Error> fail(Word at, std::string what) const { return fail(at.column, std::move(what)); }
    std::unexpected<Error> fail(const Token& at, std::string what) const {
        Error error = Error::at_line(at.line, std::move(what));
        error.column = at.word.column;
        return std::unexpected(std::move(error));
    }

    // Per line: records free text (TITL, REM) at once, the others once their
    // words, continuation lines included, are all in `tokens_`.
    std::expected<void, Error> read_line() {
        Words words(line_);
        if (!continued_) {
            const Word first = words.next();
            // Blank lines are skipped wherever they stand, even between the words of a continued
            // record's lines.
            if (first.empty()) return {};
            const Record record = record_of(first.text);
            // REM is dropped whole, but only when it opens a record: a continuation line's first
            // word is taken as data.
            if (record == Record::Rem) return {};
            // Before TITL and after END every line goes to read_free, which decides whether it is
            // an error, a peak or ignored.
            if (record == Record::Titl || !titled_ || ended_) return read_free(first, record);
            tokens_.clear();
            tokens_.push_back(Token{first, line_.number});
        }
        for (Word word = words.next();; word = words.next()) {
            tokens_.push_back(Token{word, line_.number});  // the last, empty, marks where the record ends
            if (word.empty()) break;
        }
        // The word before the end marker must be exactly "=": "CELL 1 2 =" goes on, while "CELL 1
        // 2=" does not.
        continued_ = tokens_.size() >= 2 && tokens_[tokens_.size() - 2].word.text == "=";
        if (continued_) {
            // Both the "=" and the end marker are dropped, so the next line's words follow
            // straight after the last real word and only the final line's marker remains.
            tokens_.erase(tokens_.end() - 2, tokens_.end());
            return {};
        }
        return read_record();
    }

    // TITL, and any line before TITL or after END.
    std::expected<void, Error> read_free(Word first, Record record) {
        // A second TITL after END is refused in both kinds of file, while other lines there are
        // refused only in an AIRSS file.
        if (ended_) {
            if (record == Record::Titl) return fail(first, "a second structure (TITL): one structure per file is read");
            // SHELXL writes the weights and the residual-density peaks after
            // END, and reads nothing there.
            if (shelx_) {
                if (is_peak(first.text)) note_peak(first.text);
                return {};
            }
            return fail(first, "text after END: " + quoted(support::trim(line_.text)));
        }
        // Before TITL, any first word is refused, CELL and SFAC included.
        if (record != Record::Titl) return fail(first, "expected TITL first, found " + quoted(first.text));
        if (titled_) return fail(first, "a second TITL: one structure per file is read");
        titled_ = true;
        // Offset just past the TITL word within the line, so only the rest of the line goes to
        // read_pressure.
        const auto after = static_cast<std::size_t>(first.text.data() + first.text.size() - line_.text.data());
        read_pressure(Words(line_, line_.text.substr(after)));
        return {};
    }

    // AIRSS writes TITL seed pressure volume enthalpy ...: the pressure in GPa.
    void read_pressure(Words words) {
        words.next();  // the seed
        const Word pressure = words.next();
        const Word volume = words.next();
        const Word enthalpy = words.next();
        const auto value = finite_number(pressure.text);
        // The pressure is kept only when all three words are finite and the pressure is non-zero.
        // "TITL s 1.5 10 -3" keeps 1.5, while "TITL s 0 10 -3" or a free-text title keeps nothing
        // and is never an error.
        if (!value || !finite_number(volume.text) || !finite_number(enthalpy.text) || *value == 0.0) return;
        pressure_ = pressure;
        pressure_line_ = line_.number;
    }

    std::expected<void, Error> read_record() {
        // args holds the record's words after the first plus the empty end marker. It is therefore
        // never empty, and args.size() - 1 counts the real arguments.
        const Token& first = tokens_.front();
        const std::span<const Token> args(tokens_.begin() + 1, tokens_.end());
        switch (record_of(first.word.text)) {
            case Record::Cell: return read_cell(args, first);
            case Record::Latt: return read_latt(args, first);
            case Record::Sfac: return read_sfac(args, first);
            case Record::Symm: return read_symm(first);
            case Record::Fvar: return read_fvar(args);
            case Record::Part: return read_part(args);
            case Record::End: return read_end(args, first);
            // An instruction read past carries nothing, but it marks the file as SHELX.
            case Record::ReadPast: shelx_ = true; return {};
            case Record::Titl:
            case Record::Rem:
            case Record::None: break;
        }
        // TITL and REM never arrive here because read_line handles them. Only None remains, so any
        // unknown first word is read as an atom line.
        return read_atom(args, first);
    }

    // Refuses a second CELL or LATT line and a header line after the atom lines.
    std::expected<void, Error> header_once(std::size_t& seen, const Token& name) {
        if (atom_lines_) return fail(name, quoted(name.word.text) + " after the atom lines");
        // Line numbers are 1-based, so 0 in `seen` means the record has not come yet.
        if (seen != 0) {
            std::string what = "a second " + quoted(name.word.text) + " line (the first is line ";
            support::append_unsigned(what, seen);
            return fail(name, what + ")");
        }
        seen = name.line;
        return {};
    }

    // The wavelength and the six values; whether they make a cell is the
    // structure check's, at this line.
    std::expected<void, Error> read_cell(std::span<const Token> args, const Token& name) {
        if (auto once = header_once(cell_line_, name); !once) return once;
        // Minus the end marker.
        const std::size_t count = args.size() - 1;
        if (count != 7) {
            std::string what = "CELL needs the wavelength and a b c alpha beta gamma (7 numbers), found ";
            support::append_unsigned(what, count);
            // Points where the count goes wrong: with 6 numbers, at the end marker after the last
            // one; with 8, at the eighth number.
            return fail(args[std::min<std::size_t>(count, 7)], what);
        }
        std::array<double, 7> values{};
        for (std::size_t i = 0; i < values.size(); ++i) {
            auto value = finite_number(args[i].word.text);
            if (!value) return fail(args[i], std::move(value.error()));
            values[i] = *value;
        }
        // values[0], the wavelength, is checked as a number and then dropped.
        cell_ = LatticeABC{{values[1], values[2], values[3]}, {values[4], values[5], values[6]}};
        return {};
    }

    // LATT n: the centring |n| (1 P, 2 I, 3 R, 4 F, 5 A, 6 B, 7 C), with the
    // inversion when n > 0. AIRSS writes LATT -1 (P 1).
    std::expected<void, Error> read_latt(std::span<const Token> args, const Token& name) {
        if (auto once = header_once(latt_line_, name); !once) return once;
        // With no argument this is the end marker, whose empty text then fails whole_number.
        const Token& value = args.front();
        const std::string_view text = value.word.text;
        const bool negative = text.starts_with('-');
        // The sign is taken off before reading, so "-1" gives type 1 with negative set.
        const std::optional<std::uint64_t> type = word_values::whole_number(text.substr(negative ? 1 : 0));
        // Also refused when more than one word follows LATT.
        if (!type || *type < 1 || *type > 7 || args.size() != 2) {
            // Quotes the rest of the line from the value on, so "LATT -1 2" is shown whole. When
            // the record went on to a later line, line_ holds that other line, so only the value's
            // own word is quoted.
            const std::string_view rest =
                value.line == line_.number
                    ? support::trim(line_.text.substr(static_cast<std::size_t>(text.data() - line_.text.data())))
                    : text;
            return fail(value, "LATT " + quoted(rest) +
                                   " is not a lattice type: 1 to 7 (P, I, R, F, A, B, C), negative for a group "
                                   "without the inversion");
        }
        symmetry_.latt = negative ? -static_cast<int>(*type) : static_cast<int>(*type);
        symmetry_.latt_line = value.line;
        symmetry_.latt_column = value.word.column;
        // Only LATT -1 is the AIRSS form; any other type marks the file as SHELX.
        if (symmetry_.latt != -1) shelx_ = true;
        return {};
    }

    // SFAC El El ...; or SHELX's long form, one element and its scattering
    // factors (SFAC El a1 b1 ... ), one line per element.
    std::expected<void, Error> read_sfac(std::span<const Token> args, const Token& name) {
        if (atom_lines_) return fail(name, quoted(name.word.text) + " after the atom lines");
        if (args.size() < 2) return fail(args.front(), "SFAC names no element");
        // Long form means at least two words with the second a number, as in "SFAC C 2.31 20.84
        // ...". There only "C" is an element, and the remaining words must be finite numbers.
        const bool long_form = args.size() > 2 && finite_number(args[1].word.text).has_value();
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            const Token& word = args[i];
            if (long_form && i > 0) {
                if (auto value = finite_number(word.word.text); !value) return fail(word, std::move(value.error()));
                continue;
            }
            const std::optional<ElementSymbol> element = element_any_case(word.word.text);
            if (!element) return fail(word, "unknown element " + quoted(word.word.text) + " in SFAC");
            // sfac_place_ persists over SFAC lines, so an element repeated on a later SFAC line is
            // refused too. Places keep counting: "SFAC Li O" then "SFAC Fe" give Li 1, O 2 and Fe
            // 3.
            std::uint8_t& place = sfac_place_[periodic_table::atomic_number(*element)];
            if (place != 0) return fail(word, quoted(word.word.text) + " is twice in SFAC");
            place = static_cast<std::uint8_t>(++sfac_count_);
            sfac_.push_back(*element);
        }
        // Only the fact that this is non-zero matters, to missing_header.
        sfac_line_ = name.line;
        return {};
    }

    // The operation is read with the group, at the end: it may go on over
    // continuation lines, so its text is the line's from the first word.
    std::expected<void, Error> read_symm(const Token& name) {
        if (atom_lines_) return fail(name, quoted(name.word.text) + " after the atom lines");
        shelx_ = true;
        std::string operation;
        // Reads tokens_ so that words from continuation lines join with single spaces. For
        // example, "SYMM -X, =" followed by "Y, Z" gives "-X, Y, Z".
        for (std::size_t i = 1; i + 1 < tokens_.size(); ++i) {
            if (!operation.empty()) operation += ' ';
            operation += tokens_[i].word.text;
        }
        // With no words, the only token left is the end marker, so the error points where the line
        // ends.
        if (operation.empty()) return fail(tokens_.back(), "SYMM gives no operation");
        symmetry_.operations.push_back(std::move(operation));
        // The first word's place, used to report errors that the group expansion finds in this
        // operation.
        symmetry_.lines.push_back(tokens_[1].line);
        symmetry_.columns.push_back(tokens_[1].word.column);
        return {};
    }

    std::expected<void, Error> read_fvar(std::span<const Token> args) {
        shelx_ = true;
        // Values append across FVAR lines, so free variable n is the nth number over all of them
        // in file order.
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            auto value = finite_number(args[i].word.text);
            if (!value) return fail(args[i], std::move(value.error()));
            free_variables_.push_back(*value);
        }
        return {};
    }

    // PART n [sof]: the factor, when given, is the one of the atoms that
    // follow and give none.
    std::expected<void, Error> read_part(std::span<const Token> args) {
        shelx_ = true;
        // Every PART resets the factor, so "PART 0" alone drops a factor set by an earlier PART.
        part_sof_.reset();
        // Two or more words: the second is the factor. It is kept as a token and decoded, with the
        // FVAR values read so far, at each atom that uses it.
        if (args.size() > 2) part_sof_ = args[1];
        return {};
    }

    std::optional<std::string> missing_header(std::string_view place) const {
        const std::string before = " before " + std::string(place);
        // Checked in this order, and only the first missing record is reported.
        if (cell_line_ == 0) return "no CELL line" + before;
        // A SHELX file may lack LATT.
        if (latt_line_ == 0 && !shelx_) {
            return "no LATT -1 line" + before + " (a .res file without LATT has the centrosymmetric LATT 1)";
        }
        if (sfac_line_ == 0) return "no SFAC line" + before;
        return std::nullopt;
    }

    std::expected<void, Error> read_end(std::span<const Token> args, const Token& end) {
        // When END stands alone, args.front() is the end marker; any real word after END is
        // refused.
        if (!args.front().word.empty()) {
            return fail(args.front(), "unexpected " + quoted(args.front().word.text) + " after END");
        }
        if (auto missing = missing_header("END")) return fail(end, std::move(*missing));
        // atom_lines_ is set by any SHELX atom line, peaks included, so a SHELX file holding only
        // Q peaks passes here.
        if (!atom_lines_) return fail(end, "no atom lines before END");
        ended_ = true;
        return {};
    }

    void note_peak(std::string_view name) {
        // first_peak_ and last_peak_ are first and last in file order, not by number.
        if (peaks_ == 0) first_peak_ = name;
        last_peak_ = name;
        ++peaks_;
    }

    std::expected<void, Error> read_atom(std::span<const Token> args, const Token& name) {
        const std::string_view label = name.word.text;
        // The kind of file is decided by the records before this line. A SHELX atom line met
        // before any SHELX-only record is read the AIRSS way and is refused unless its label is an
        // element.
        if (!shelx_) return read_airss_atom(args, name);
        if (auto missing = missing_header("the atom lines")) return fail(name, std::move(*missing));
        // Set before the peak check, so a peak also closes the header part.
        atom_lines_ = true;
        if (is_peak(label)) {
            note_peak(label);
            return {};
        }
        // SHELX: label sfac x y z [sof [U...]].
        const std::size_t count = args.size() - 1;
        // count counts the words after the label, and args.front() is the SFAC number.
        const std::optional<std::uint64_t> index = word_values::whole_number(args.front().word.text);
        if (count < 4 || !index) {
            return fail(name, quoted(label) +
                                  " is neither an atom (label, SFAC number, x y z, occupancy) nor a record of a "
                                  ".res file");
        }
        if (*index < 1 || *index > sfac_.size()) {
            std::string what = "SFAC number " + quoted(args.front().word.text) + " is not 1 to ";
            support::append_unsigned(what, sfac_.size());
            return fail(args.front(), what + ", the elements SFAC names");
        }
        // The label plus at most 11 words: SFAC number, x y z, sof and up to six U values. The
        // error points at the first word past them.
        if (count > 11) return fail(args[11], "an atom line has at most 12 words: " + quoted(args[11].word.text));
        shelx::Site site;
        site.element = sfac_[*index - 1];
        site.line = name.line;
        site.label = label;
        for (std::size_t i = 0; i < 3; ++i) {
            // Coordinates are also decoded as free-variable codes, so a written 10.25 is a fixed
            // 0.25.
            auto value = shelx_value(args[1 + i]);
            if (!value) return std::unexpected(std::move(value.error()));
            site.fract[i] = *value;
        }
        // The sof comes from the atom's own word, else the last PART's factor, else "11.0". That
        // default decodes (m = round(1.1) = 1) to a fixed 1.0 and is placed at the label, so
        // errors still point into the line.
        const Token& sof = count >= 5 ? args[4] : part_sof_.value_or(Token{Word{"11.0", name.word.column}, name.line});
        auto factor = shelx_value(sof);
        if (!factor) return std::unexpected(std::move(factor.error()));
        site.sof = *factor;
        site.sof_text = sof.word.text;
        site.sof_column = sof.word.column;
        site.sof_line = sof.line;
        sites_.push_back(site);
        return {};
    }

    // Uses the FVAR values read so far, so an FVAR placed after an atom line does not reach that
    // atom.
    std::expected<double, Error> shelx_value(const Token& token) const {
        auto value = finite_number(token.word.text);
        if (!value) return fail(token, std::move(value.error()));
        auto meant = shelx::decoded(*value, free_variables_);
        if (!meant) return fail(token, quoted(token.word.text) + ": " + meant.error());
        return *meant;
    }

    // AIRSS: symbol index x y z occupancy [spin], the symbol SFAC's.
    std::expected<void, Error> read_airss_atom(std::span<const Token> args, const Token& symbol) {
        // Unlike SFAC, the symbol here goes to element_symbol as written, without case folding.
        const std::optional<ElementSymbol> known = word_values::element_symbol(symbol.word.text);
        if (!known) {
            return fail(symbol, quoted(symbol.word.text) +
                                    " is neither an element nor a record of a .res file (TITL, REM, CELL, LATT, SFAC, "
                                    "SYMM, END, or a SHELX instruction)");
        }
        // Comes after the symbol check, so an unknown word is reported as such even before CELL.
        if (auto missing = missing_header("the atom lines")) return fail(symbol, std::move(*missing));
        const ElementSymbol element = *known;
        const std::size_t count = args.size();  // with the symbol, without the end
        if (count < 6 || count > 7) {
            std::string what = "expected \"symbol index x y z occupancy\" and an optional spin, found ";
            support::append_unsigned(what, count);
            // With too few words the error points at the end marker; with too many, at the first
            // extra word, the eighth.
            return fail(args[std::min<std::size_t>(count, 7) - 1], what + " words");
        }
        // SFAC holds no duplicates, so the symbol has exactly one place: Fe in "SFAC Li O Si Fe"
        // is 4.
        const std::uint8_t place = sfac_place_[periodic_table::atomic_number(element)];
        if (place == 0) return fail(symbol, "element " + quoted(symbol.word.text) + " is not in SFAC");
        const std::optional<std::uint64_t> index = word_values::whole_number(args[0].word.text);
        if (!index || *index != place) {
            std::string what = "index " + quoted(args[0].word.text) + " is not the place of " +
                               quoted(symbol.word.text) + " in SFAC (";
            support::append_unsigned(what, place);
            return fail(args[0], what + ")");
        }
        IonicPosition ion;
        ion.element = element;
        ion.line = symbol.line;
        for (std::size_t i = 0; i < 3; ++i) {
            auto value = finite_number(args[1 + i].word.text);
            if (!value) return fail(args[1 + i], std::move(value.error()));
            ion.coordinates[i] = *value;
        }
        auto occupancy = finite_number(args[4].word.text);
        if (!occupancy) return fail(args[4], std::move(occupancy.error()));
        // Compared exactly: "1", "1.0" and "1e0" pass, while "0.9999" is refused.
        if (*occupancy != 1.0) {
            return fail(args[4], "occupancy " + quoted(args[4].word.text) +
                                     " is not 1: a partly occupied site cannot be written as one ion");
        }
        if (count == 7) {
            auto spin = finite_number(args[5].word.text);
            if (!spin) return fail(args[5], std::move(spin.error()));
            ion.spin = *spin;
        }
        ions_.push_back(std::move(ion));
        atom_lines_ = true;
        return {};
    }

    // Carries CELL's line so later errors about the cell point at it.
    LatticeParamBlock lattice() const { return LatticeParamBlock{cell_, LengthUnit::Ang, cell_line_}; }

    StructureRead structure(std::vector<IonicPosition> ions) const {
        IonicPositionBlock positions;
        positions.positions = std::move(ions);
        positions.keyword = PositionsKeywords::POSITIONS_FRAC;
        positions.write_spins = true;  // as the .cell reader gives it
        positions.unit = LengthUnit::Ang;
        return StructureRead{CellDocument(lattice(), std::move(positions), std::vector<CellEntries>{}), {}, {}, {}};
    }

    StructureRead airss_structure() {
        StructureRead read = structure(std::move(ions_));
        // The pressure text is listed as not carried over and is also written as an
        // EXTERNAL_PRESSURE block. The block is the upper triangle of a diagonal tensor in GPa, so
        // 1.5 gives the rows "1.5 0 0", "1.5 0" and "1.5".
        if (!pressure_) return read;
        const std::string value(pressure_->text);
        const std::string shown = "pressure " + value + " GPa (TITL)";
        read.not_carried_over.push_back(shown);
        read.sections.push_back(InputSection{"EXTERNAL_PRESSURE",
                                             "%BLOCK EXTERNAL_PRESSURE\nGPa\n" + value + " 0 0\n" + value + " 0\n" +
                                                 value + "\n%ENDBLOCK EXTERNAL_PRESSURE\n",
                                             shown, pressure_line_});
        return read;
    }

    std::expected<StructureRead, Error> shelx_structure() {
        // The images are merged in this cell, so it must be one first.
        if (auto sound = check_lattice(lattice()); !sound) return std::unexpected(std::move(sound.error()));
        auto ions = shelx::atoms_of(lattice(), symmetry_, sites_);
        if (!ions) return std::unexpected(std::move(ions.error()));
        StructureRead read = structure(std::move(*ions));
        if (peaks_ > 0) {
            std::string warning = "skipped ";
            support::append_unsigned(warning, peaks_);
            // Three peaks Q1 to Q3 give "skipped 3 residual-density peaks ("Q1" to "Q3"): not
            // atoms".
            warning += peaks_ == 1 ? " residual-density peak " + quoted(first_peak_)
                                   : " residual-density peaks (" + quoted(first_peak_) + " to " +
                                         quoted(last_peak_) + ")";
            read.warnings.push_back(warning + ": not atoms");
        }
        return read;
    }

    // The line being read, which fail() reports at.
    support::Line line_;
    bool titled_ = false;
    bool ended_ = false;
    bool shelx_ = false;      // a record only SHELX files have was read
    bool continued_ = false;  // the record goes on on the next line
    // Set by the first atom line or peak; header records are refused from then on.
    bool atom_lines_ = false;
    // The current record's tokens, kept between lines while continued_ is set and ending with an
    // empty marker once complete.
    std::vector<Token> tokens_;
    // 1-based line of each header record, 0 until it has been read.
    std::size_t cell_line_ = 0;
    std::size_t latt_line_ = 0;
    std::size_t sfac_line_ = 0;
    LatticeABC cell_{};
    // The 1-based place in SFAC by atomic number; 0 for an element not in it.
    std::array<std::uint8_t, periodic_table::ELEMENT_COUNT + 1> sfac_place_{};
    // Elements named so far across SFAC lines, which is also the last place handed out.
    std::size_t sfac_count_ = 0;
    std::vector<ElementSymbol> sfac_;
    std::vector<IonicPosition> ions_;  // of an AIRSS file
    std::vector<shelx::Site> sites_;   // of a SHELX file
    shelx::Symmetry symmetry_;
    std::vector<double> free_variables_;
    // Factor set by PART, applied to later atom lines that give none.
    std::optional<Token> part_sof_;
    // The TITL word taken as the pressure, a view into the text.
    std::optional<Word> pressure_;
    std::size_t pressure_line_ = 0;
    // Q peaks counted both among the atom lines and after END.
    std::size_t peaks_ = 0;
    std::string_view first_peak_;
    std::string_view last_peak_;
};

}  // namespace

// A fresh ResReader for each call, so no state passes from one text to the next.
std::expected<StructureRead, support::Error> read_res(std::string_view text, std::string_view /*file_name*/) {
    return ResReader().read(text);
}

}  // namespace cell
