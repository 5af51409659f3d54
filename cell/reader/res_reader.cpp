#include "cell/reader/res_reader.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cell/reader/line_words.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"

namespace cell {

namespace {

using line_words::finite_number;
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

class ResReader {
public:
    std::expected<StructureRead, Error> read(std::string_view text) {
        line_words::Lines lines(text);
        while (const std::optional<std::string_view> line = lines.next()) {
            line_ = lines.number();
            if (line_words::has_carriage_return(*line)) return fail("carriage return inside the line");
            if (auto done = read_line(*line); !done) return std::unexpected(std::move(done.error()));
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
            {}};
    }

private:
    std::unexpected<Error> fail(std::string what) const {
        return std::unexpected(Error::at_line(line_, std::move(what)));
    }

    std::expected<void, Error> read_line(std::string_view line) {
        line_words::Words words(line);
        const std::string_view first = words.next();
        if (first.empty()) return {};
        const Record record = record_of(first);
        if (record == Record::Rem) return {};
        if (ended_) {
            if (record == Record::Titl) return fail("a second structure (TITL): one structure per file is read");
            return fail("text after END: " + quoted(line_words::trim_blanks(line)));
        }
        if (!titled_) {
            if (record != Record::Titl) return fail("expected TITL first, found " + quoted(first));
            titled_ = true;
            return {};
        }
        switch (record) {
            case Record::Titl: return fail("a second TITL: one structure per file is read");
            case Record::Cell: return read_cell(words, first);
            case Record::Latt: return read_latt(words, first);
            case Record::Sfac: return read_sfac(words, first);
            case Record::Symm:
                return fail("symmetry operations (SYMM) are not read: only P1 structures (LATT -1, no SYMM) are");
            case Record::End: return read_end(words);
            case Record::Rem:
            case Record::None: break;
        }
        return read_atom(line, first);
    }

    // Refuses a second CELL, LATT or SFAC line and one after the atom lines.
    std::expected<void, Error> header_once(std::size_t& seen, std::string_view name) {
        if (!ions_.empty()) return fail(quoted(name) + " after the atom lines");
        if (seen != 0) {
            std::string what = "a second " + quoted(name) + " line (the first is line ";
            support::append_unsigned(what, seen);
            return fail(what + ")");
        }
        seen = line_;
        return {};
    }

    std::expected<void, Error> read_cell(line_words::Words& words, std::string_view name) {
        if (auto once = header_once(cell_line_, name); !once) return once;
        const auto [texts, count] = line_words::first_words<7>(words);
        if (count != texts.size()) {
            std::string what = "CELL needs the wavelength and a b c alpha beta gamma (7 numbers), found ";
            support::append_unsigned(what, count);
            return fail(what);
        }
        std::array<double, 7> values{};
        for (std::size_t i = 0; i < texts.size(); ++i) {
            auto value = finite_number(texts[i]);
            if (!value) return fail(std::move(value.error()));
            values[i] = *value;
        }
        for (std::size_t i = 1; i <= 3; ++i) {
            if (!(values[i] > 0)) return fail("cell length " + quoted(texts[i]) + " is not above 0");
        }
        std::array<double, 3> cosines{};
        for (std::size_t i = 4; i <= 6; ++i) {
            if (!(values[i] > 0 && values[i] < 180)) {
                return fail("cell angle " + quoted(texts[i]) + " is not between 0 and 180 degrees");
            }
            cosines[i - 4] = std::cos(values[i] * std::numbers::pi / 180.0);
        }
        // The volume over a*b*c is the square root of this.
        const auto [ca, cb, cg] = cosines;
        const double squared = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
        if (!(squared > LEAST_VOLUME_FRACTION * LEAST_VOLUME_FRACTION)) {
            return fail("the cell angles " + quoted(texts[4]) + ", " + quoted(texts[5]) + " and " + quoted(texts[6]) +
                        " give a cell of no volume");
        }
        if (const double volume = values[1] * values[2] * values[3] * std::sqrt(squared);
            !std::isfinite(volume) || volume == 0) {
            return fail("the cell lengths " + quoted(texts[1]) + ", " + quoted(texts[2]) + " and " + quoted(texts[3]) +
                        " give a volume out of the range of numbers");
        }
        cell_ = LatticeABC{{values[1], values[2], values[3]}, {values[4], values[5], values[6]}};
        return {};
    }

    std::expected<void, Error> read_latt(const line_words::Words& words, std::string_view name) {
        if (auto once = header_once(latt_line_, name); !once) return once;
        const std::string_view value = words.rest();
        if (value != "-1") {
            return fail("LATT " + quoted(value) + " is not read: only LATT -1 (P1, no symmetry) is");
        }
        return {};
    }

    std::expected<void, Error> read_sfac(line_words::Words& words, std::string_view name) {
        if (auto once = header_once(sfac_line_, name); !once) return once;
        for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
            const std::optional<ElementSymbol> element = line_words::element_symbol(word);
            if (!element) return fail("unknown element " + quoted(word) + " in SFAC");
            std::uint8_t& place = sfac_place_[periodic_table::atomic_number(*element)];
            if (place != 0) return fail(quoted(word) + " is twice in SFAC");
            place = static_cast<std::uint8_t>(++sfac_count_);
        }
        if (sfac_count_ == 0) return fail("SFAC names no element");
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

    std::expected<void, Error> read_end(const line_words::Words& words) {
        if (const std::string_view rest = words.rest(); !rest.empty()) {
            return fail("unexpected " + quoted(rest) + " after END");
        }
        if (auto missing = missing_header("END")) return fail(std::move(*missing));
        if (ions_.empty()) return fail("no atom lines before END");
        ended_ = true;
        return {};
    }

    std::expected<void, Error> read_atom(std::string_view line, std::string_view symbol) {
        const std::optional<ElementSymbol> element = line_words::element_symbol(symbol);
        if (!element) {
            return fail(quoted(symbol) +
                        " is neither an element nor a record of a .res file (TITL, REM, CELL, LATT, SFAC, END)");
        }
        if (auto missing = missing_header("the atom lines")) return fail(std::move(*missing));

        line_words::Words words(line);
        const auto [texts, count] = line_words::first_words<7>(words);
        if (count < 6 || count > 7) {
            std::string what = "expected \"symbol index x y z occupancy\" and an optional spin, found ";
            support::append_unsigned(what, count);
            return fail(what + " words");
        }
        const std::uint8_t place = sfac_place_[periodic_table::atomic_number(*element)];
        if (place == 0) return fail("element " + quoted(symbol) + " is not in SFAC");
        const std::optional<std::uint64_t> index = line_words::whole_number(texts[1]);
        if (!index || *index != place) {
            std::string what = "index " + quoted(texts[1]) + " is not the place of " + quoted(symbol) + " in SFAC (";
            support::append_unsigned(what, place);
            return fail(what + ")");
        }

        IonicPosition ion;
        ion.element = *element;
        ion.line = line_;
        for (std::size_t i = 0; i < 3; ++i) {
            auto value = finite_number(texts[2 + i]);
            if (!value) return fail(std::move(value.error()));
            ion.coordinates[i] = *value;
        }
        auto occupancy = finite_number(texts[5]);
        if (!occupancy) return fail(std::move(occupancy.error()));
        if (*occupancy != 1.0) {
            return fail("occupancy " + quoted(texts[5]) +
                        " is not 1: a partly occupied site cannot be written as one ion");
        }
        if (count == 7) {
            auto spin = finite_number(texts[6]);
            if (!spin) return fail(std::move(spin.error()));
            ion.spin = *spin;
        }
        ions_.push_back(std::move(ion));
        return {};
    }

    std::size_t line_ = 0;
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

std::expected<StructureRead, support::Error> read_res(std::string_view text) { return ResReader().read(text); }

}  // namespace cell
