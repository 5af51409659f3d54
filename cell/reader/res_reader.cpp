#include "cell/reader/res_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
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

enum class Record : std::uint8_t { Titl, Rem, Cell, Latt, Sfac, Symm, End, None };

Record record_of(std::string_view word) {
    constexpr std::array<std::pair<std::string_view, Record>, 7> NAMES = {{{"TITL", Record::Titl},
                                                                           {"REM", Record::Rem},
                                                                           {"CELL", Record::Cell},
                                                                           {"LATT", Record::Latt},
                                                                           {"SFAC", Record::Sfac},
                                                                           {"SYMM", Record::Symm},
                                                                           {"END", Record::End}}};
    for (const auto& [name, record] : NAMES) {
        if (support::equals_ascii_ci(word, name)) return record;
    }
    return Record::None;
}

// The smallest volume of a cell, as a fraction of a*b*c, that is not taken
// for no volume at all.
constexpr double LEAST_VOLUME_FRACTION = 1e-6;

using support::Word;
using support::Words;

class ResReader {
public:
    std::expected<StructureRead, Error> read(std::string_view text) {
        support::Lines lines(text);
        while (const std::optional<support::Line> line = lines.next()) {
            line_ = *line;
            if (const std::size_t cr = line->text.find('\r'); cr != std::string_view::npos) {
                return fail(line->column_at(cr), "carriage return inside the line");
            }
            if (auto done = read_line(); !done) return std::unexpected(std::move(done.error()));
        }
        if (!titled_) return std::unexpected(Error::at_line(0, "no TITL line: the file holds no structure"));
        if (!ended_) return std::unexpected(Error::at_line(0, "no END line: the file may be cut short"));

        IonicPositionBlock positions;
        positions.positions = std::move(ions_);
        positions.keyword = PositionsKeywords::POSITIONS_FRAC;
        positions.write_spins = true;  // as the .cell reader gives it
        positions.unit = LengthUnit::Ang;
        return StructureRead{
            CellDocument(LatticeParamBlock{cell_, LengthUnit::Ang}, std::move(positions), std::vector<CellEntries>{}),
            {},
            {},
            {}};
    }

private:
    // The error at a column of the line being read.
    std::unexpected<Error> fail(std::size_t column, std::string what) const {
        Error error = Error::at_line(line_.number, std::move(what));
        error.column = column;
        return std::unexpected(std::move(error));
    }
    std::unexpected<Error> fail(Word at, std::string what) const { return fail(at.column, std::move(what)); }

    // What follows the last word `words` gave, trimmed, as a word.
    Word rest_of(const Words& words) const {
        const std::string_view rest = support::trim(words.rest());
        return Word{rest, rest.empty() ? line_.column_of(words.rest().substr(words.rest().size()))
                                       : line_.column_of(rest)};
    }

    std::expected<void, Error> read_line() {
        Words words(line_);
        const Word first = words.next();
        if (first.empty()) return {};
        const Record record = record_of(first.text);
        if (record == Record::Rem) return {};
        if (ended_) {
            if (record == Record::Titl) return fail(first, "a second structure (TITL): one structure per file is read");
            return fail(first, "text after END: " + quoted(support::trim(line_.text)));
        }
        if (!titled_) {
            if (record != Record::Titl) return fail(first, "expected TITL first, found " + quoted(first.text));
            titled_ = true;
            return {};
        }
        switch (record) {
            case Record::Titl: return fail(first, "a second TITL: one structure per file is read");
            case Record::Cell: return read_cell(words, first);
            case Record::Latt: return read_latt(words, first);
            case Record::Sfac: return read_sfac(words, first);
            case Record::Symm:
                return fail(first,
                            "symmetry operations (SYMM) are not read: only P1 structures (LATT -1, no SYMM) are");
            case Record::End: return read_end(words, first);
            case Record::Rem:
            case Record::None: break;
        }
        return read_atom(first, words);
    }

    // Refuses a second CELL, LATT or SFAC line and one after the atom lines.
    std::expected<void, Error> header_once(std::size_t& seen, Word name) {
        if (!ions_.empty()) return fail(name, quoted(name.text) + " after the atom lines");
        if (seen != 0) {
            std::string what = "a second " + quoted(name.text) + " line (the first is line ";
            support::append_unsigned(what, seen);
            return fail(name, what + ")");
        }
        seen = line_.number;
        return {};
    }

    std::expected<void, Error> read_cell(Words& words, Word name) {
        if (auto once = header_once(cell_line_, name); !once) return once;
        const auto [texts, count] = support::first_words<8>(words);
        if (count != 7) {
            std::string what = "CELL needs the wavelength and a b c alpha beta gamma (7 numbers), found ";
            support::append_unsigned(what, count);
            return fail(texts[std::min<std::size_t>(count, 7)], what);
        }
        std::array<double, 7> values{};
        for (std::size_t i = 0; i < values.size(); ++i) {
            auto value = finite_number(texts[i].text);
            if (!value) return fail(texts[i], std::move(value.error()));
            values[i] = *value;
        }
        for (std::size_t i = 1; i <= 3; ++i) {
            if (!(values[i] > 0)) return fail(texts[i], "cell length " + quoted(texts[i].text) + " is not above 0");
        }
        std::array<double, 3> cosines{};
        for (std::size_t i = 4; i <= 6; ++i) {
            if (!(values[i] > 0 && values[i] < 180)) {
                return fail(texts[i], "cell angle " + quoted(texts[i].text) + " is not between 0 and 180 degrees");
            }
            cosines[i - 4] = std::cos(values[i] * std::numbers::pi / 180.0);
        }
        // The volume over a*b*c is the square root of this.
        const auto [ca, cb, cg] = cosines;
        const double squared = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
        if (!(squared > LEAST_VOLUME_FRACTION * LEAST_VOLUME_FRACTION)) {
            return fail(texts[4], "the cell angles " + quoted(texts[4].text) + ", " + quoted(texts[5].text) + " and " +
                                      quoted(texts[6].text) + " give a cell of no volume");
        }
        if (const double volume = values[1] * values[2] * values[3] * std::sqrt(squared);
            !std::isfinite(volume) || volume == 0) {
            return fail(texts[1], "the cell lengths " + quoted(texts[1].text) + ", " + quoted(texts[2].text) +
                                      " and " + quoted(texts[3].text) + " give a volume out of the range of numbers");
        }
        cell_ = LatticeABC{{values[1], values[2], values[3]}, {values[4], values[5], values[6]}};
        return {};
    }

    std::expected<void, Error> read_latt(const Words& words, Word name) {
        if (auto once = header_once(latt_line_, name); !once) return once;
        const Word value = rest_of(words);
        if (value.text != "-1") {
            return fail(value, "LATT " + quoted(value.text) + " is not read: only LATT -1 (P1, no symmetry) is");
        }
        return {};
    }

    std::expected<void, Error> read_sfac(Words& words, Word name) {
        if (auto once = header_once(sfac_line_, name); !once) return once;
        Word word = words.next();
        for (; !word.empty(); word = words.next()) {
            const std::optional<ElementSymbol> element = word_values::element_symbol(word.text);
            if (!element) return fail(word, "unknown element " + quoted(word.text) + " in SFAC");
            std::uint8_t& place = sfac_place_[periodic_table::atomic_number(*element)];
            if (place != 0) return fail(word, quoted(word.text) + " is twice in SFAC");
            place = static_cast<std::uint8_t>(++sfac_count_);
        }
        if (sfac_count_ == 0) return fail(word, "SFAC names no element");
        return {};
    }

    // What is missing before `place` (the atom lines, END), if anything.
    std::optional<std::string> missing_header(std::string_view place) const {
        const std::string before = " before " + std::string(place);
        if (cell_line_ == 0) return "no CELL line" + before;
        if (latt_line_ == 0) {
            return "no LATT -1 line" + before + " (a .res file without LATT has the centrosymmetric LATT 1)";
        }
        if (sfac_line_ == 0) return "no SFAC line" + before;
        return std::nullopt;
    }

    std::expected<void, Error> read_end(const Words& words, Word end) {
        if (const Word rest = rest_of(words); !rest.empty()) {
            return fail(rest, "unexpected " + quoted(rest.text) + " after END");
        }
        if (auto missing = missing_header("END")) return fail(end, std::move(*missing));
        if (ions_.empty()) return fail(end, "no atom lines before END");
        ended_ = true;
        return {};
    }

    // An atom line, whose first word is `symbol` and the rest of which
    // `words` gives.
    std::expected<void, Error> read_atom(Word symbol, Words& words) {
        const std::optional<ElementSymbol> element = word_values::element_symbol(symbol.text);
        if (!element) {
            return fail(symbol, quoted(symbol.text) +
                                    " is neither an element nor a record of a .res file (TITL, REM, CELL, LATT, SFAC, "
                                    "END)");
        }
        if (auto missing = missing_header("the atom lines")) return fail(symbol, std::move(*missing));

        const auto [after, count_after] = support::first_words<7>(words);
        std::array<Word, 8> texts{symbol};
        std::copy(after.begin(), after.end(), texts.begin() + 1);
        const std::size_t count = 1 + count_after;
        if (count < 6 || count > 7) {
            std::string what = "expected \"symbol index x y z occupancy\" and an optional spin, found ";
            support::append_unsigned(what, count);
            return fail(texts[std::min<std::size_t>(count, 7)], what + " words");
        }
        const std::uint8_t place = sfac_place_[periodic_table::atomic_number(*element)];
        if (place == 0) return fail(symbol, "element " + quoted(symbol.text) + " is not in SFAC");
        const std::optional<std::uint64_t> index = word_values::whole_number(texts[1].text);
        if (!index || *index != place) {
            std::string what =
                "index " + quoted(texts[1].text) + " is not the place of " + quoted(symbol.text) + " in SFAC (";
            support::append_unsigned(what, place);
            return fail(texts[1], what + ")");
        }

        IonicPosition ion;
        ion.element = *element;
        ion.line = line_.number;
        for (std::size_t i = 0; i < 3; ++i) {
            auto value = finite_number(texts[2 + i].text);
            if (!value) return fail(texts[2 + i], std::move(value.error()));
            ion.coordinates[i] = *value;
        }
        auto occupancy = finite_number(texts[5].text);
        if (!occupancy) return fail(texts[5], std::move(occupancy.error()));
        if (*occupancy != 1.0) {
            return fail(texts[5], "occupancy " + quoted(texts[5].text) +
                                      " is not 1: a partly occupied site cannot be written as one ion");
        }
        if (count == 7) {
            auto spin = finite_number(texts[6].text);
            if (!spin) return fail(texts[6], std::move(spin.error()));
            ion.spin = *spin;
        }
        ions_.push_back(std::move(ion));
        return {};
    }

    support::Line line_;
    bool titled_ = false;
    bool ended_ = false;
    std::size_t cell_line_ = 0;
    std::size_t latt_line_ = 0;
    std::size_t sfac_line_ = 0;
    LatticeABC cell_{};
    // The 1-based place in SFAC by atomic number; 0 for an element not in it.
    std::array<std::uint8_t, periodic_table::ELEMENT_COUNT + 1> sfac_place_{};
    std::size_t sfac_count_ = 0;
    std::vector<IonicPosition> ions_;
};

}  // namespace

std::expected<StructureRead, support::Error> read_res(std::string_view text, std::string_view /*file_name*/) {
    return ResReader().read(text);
}

}  // namespace cell
