/*
 * Turns the text of a .cell file into a StructureRead in one pass. CellTextReader::read splits the
 * text into lines, strips comments and hands each non-empty row to read_line. read_line sends it
 * to outside (keyword lines and %BLOCK headers), close_block (any "%" line while a block is open)
 * or body_row. The open block lives in `open_`, and its rows build up in the member stores until
 * its %ENDBLOCK, where row counts are checked. Sections read past are collected under their
 * upper-cased names, and the document is built after the last line only when both a lattice and a
 * positions block were read.
 */
#include "cell/reader/cell_reader.hpp"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cell/reader/cell_rows.hpp"
#include "support/near_miss.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"
#include "support/tokenizer.hpp"

namespace cell {

namespace {

using support::quoted;
using support::Error;

// The block kinds the reader tells apart. Mass, Pot and Lcao must stay next to each other and in
// that order, because open_block indexes species_block_seen_ by their distance from Mass.
enum class Kind : std::uint8_t { LatticeCart, LatticeAbc, PositionsFrac, PositionsAbs, Mass, Pot, Lcao, Other };

struct KeptBlock {
    std::string_view name;
    Kind kind;
};

// The only blocks whose content is kept. kept_kind and near_kept both search this table, and any
// name not in it is read past.
constexpr std::array<KeptBlock, 7> KEPT_BLOCKS{{
    {"LATTICE_CART", Kind::LatticeCart},
    {"LATTICE_ABC", Kind::LatticeAbc},
    {"POSITIONS_FRAC", Kind::PositionsFrac},
    {"POSITIONS_ABS", Kind::PositionsAbs},
    {"SPECIES_MASS", Kind::Mass},
    {"SPECIES_POT", Kind::Pot},
    {"SPECIES_LCAO_STATES", Kind::Lcao},
}};

using support::ascii_upper;
using support::equals_ascii_ci;

// The match ignores ASCII case, so "lattice_cart" and "Lattice_Cart" both give Kind::LatticeCart;
// a name not in the table gives nullopt.
std::optional<Kind> kept_kind(std::string_view name) {
    for (const KeptBlock& block : KEPT_BLOCKS) {
        if (equals_ascii_ci(name, block.name)) return block.kind;
    }
    return std::nullopt;
}

// The kept block a name most likely means (support::near_miss), if any.
std::optional<std::string_view> near_kept(std::string_view name) {
    // Built once, at compile time, from KEPT_BLOCKS, so the list of candidates always follows the
    // table.
    static constexpr auto names = [] {
        std::array<std::string_view, KEPT_BLOCKS.size()> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = KEPT_BLOCKS[i].name;
        return out;
    }();
    return support::near_miss(name, names);
}

using rows::Row;

// The first word of a row's content, and the rest after it (trimmed).
std::pair<support::Word, std::string_view> first_word(const Row& row) {
    support::Words words = row.words();
    const support::Word word = words.next();
    return {word, support::trim(words.rest())};
}

std::string number_text(std::size_t n) {
    std::string out;
    support::append_unsigned(out, n);
    return out;
}

// LATTICE_CART holds three vectors; LATTICE_ABC holds one row of lengths and one row of angles.
std::size_t lattice_rows_wanted(Kind kind) { return kind == Kind::LatticeCart ? 3 : 2; }

// Gives the English ordinal for messages; it is only called with 3 or 4 here, for example 4 gives
// "4th".
std::string ordinal(std::size_t n) {
    return number_text(n) + (n == 1 ? "st" : n == 2 ? "nd" : n == 3 ? "rd" : "th");
}

using Step = std::expected<void, Error>;

// Reads a .cell text line by line into the document: the block open, the
// blocks and rows read so far.
class CellTextReader {
public:
    std::expected<StructureRead, Error> read(std::string_view text);

private:
    Step read_line(const Row& row);
    Step outside(const Row& row);
    Step open_block(const Row& row, support::Word name);
    Step close_block(const Row& row);
    Step body_row(const Row& row);
    Step species_row(const Row& row);
    void read_past(std::string_view name, const support::Line& line);

    // The block being read, from its header on.
    struct Open {
        Kind kind;
        std::string_view name;  // as written
        std::size_t header;     // its line
        std::size_t column;     // the column of its %BLOCK
        std::size_t rows = 0;   // body lines read so far
    };
    // Builds an error for a fault of the open block as a whole, placed at its header line and at
    // the column of its %BLOCK; `open_` must be set when this is called.
    [[nodiscard]] Error at_header(std::string what) const {
        Error error = Error::at_line(open_->header, std::move(what));
        error.column = open_->column;
        return error;
    }
    std::optional<Open> open_;

    // Set as soon as a lattice header is met, so a second lattice block is refused even when the
    // first was never completed.
    std::optional<LatticeParamBlock> lattice_;
    // The lattice rows in input order, filled by body_row and copied into lattice_ at %ENDBLOCK;
    // lattice_count_ tells how many of them are filled.
    std::array<Vec3, 3> lattice_rows_{};
    std::size_t lattice_count_ = 0;
    std::optional<IonicPositionBlock> positions_;
    // The unit of the open SPECIES_MASS block. It is reset to atomic mass units at each species
    // header, so a unit line applies only to its own block.
    support::MassUnit mass_unit_ = support::MassUnit::AtomicMassUnit;
    std::set<std::pair<ElementSymbol, std::string>> species_seen_;  // of the open species block
    bool library_seen_ = false;                                     // in the open SPECIES_POT block
    std::array<bool, 3> species_block_seen_{};                      // mass, pot, lcao
    // One entry per species block, in the order of their headers; species_row always writes into
    // the last one.
    std::vector<CellEntries> entries_;
    // The upper-cased names of the sections read past, each listed once, in order of first
    // appearance.
    std::vector<std::string> read_past_;
    // The text of every section read past, by name; a name met again adds
    // its lines to the section of that name.
    std::vector<InputSection> sections_;
    // Maps each upper-cased name to its index in sections_, so a name met a second time continues
    // the same section.
    std::map<std::string, std::size_t, std::less<>> section_of_;
    std::size_t capture_ = 0;  // the section whose block is open
};

std::expected<StructureRead, Error> CellTextReader::read(std::string_view text) {
    // Drops the three bytes of a UTF-8 byte-order mark, but only at the very start of the text.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    support::Lines lines(text);
    while (const std::optional<support::Line> line = lines.next()) {
        // A carriage return that ends no line would make two lines one.
        if (const std::size_t cr = line->text.find('\r'); cr != std::string_view::npos) {
            Error error = Error::at_line(line->number, "a carriage return inside the line (\\r without \\n)");
            error.column = line->column_at(cr);
            return std::unexpected(std::move(error));
        }
        // Every line of a block read past belongs to its text, blank and
        // comment lines included; its header line is taken when it opens.
        if (open_ && open_->kind == Kind::Other) {
            std::string& section = sections_[capture_].text;
            section += line->text;
            section += '\n';
        }
        // The content of a row is the line up to its first "!" or "#", trimmed. A line that is
        // blank after this only advances the line count and never reaches read_line.
        const Row row{*line, support::trim(line->text.substr(0, line->text.find_first_of("!#")))};
        if (row.content.empty()) continue;
        // The first failing line ends the reading, and nothing read so far is returned.
        if (Step step = read_line(row); !step) return std::unexpected(std::move(step.error()));
    }
    // If a block is still open after the last line, it has no %ENDBLOCK, and the error points at
    // its header.
    if (open_) {
        return std::unexpected(
            at_header("%BLOCK " + std::string(open_->name) + " has no %ENDBLOCK " + std::string(open_->name)));
    }
    if (!lattice_) return std::unexpected(Error::at_line(0, "no lattice block (LATTICE_CART or LATTICE_ABC)"));
    if (!positions_) return std::unexpected(Error::at_line(0, "no positions block (POSITIONS_FRAC or POSITIONS_ABS)"));
    // Set on every document this reader returns, whether or not any ion has a spin.
    positions_->write_spins = true;
    CellDocument document(std::move(*lattice_), std::move(*positions_), std::move(entries_));
    // The third member, the warnings, is left empty because this reader gives none.
    return StructureRead{std::move(document), std::move(read_past_), {}, std::move(sections_)};
}

// Inside any block, a line starting with "%" is taken as the block's end. The body of a block read
// past is ignored here, because read() has already copied its lines.
Step CellTextReader::read_line(const Row& row) {
    if (!open_) return outside(row);
    if (row.content.front() == '%') return close_block(row);
    if (open_->kind == Kind::Other) return {};
    return body_row(row);
}

Step CellTextReader::outside(const Row& row) {
    const auto [word, rest] = first_word(row);
    const auto refuse = [&row](std::string_view part, std::string what) {
        return std::unexpected(row.error(part, std::move(what)));
    };
    // Outside a block, the only "%" line accepted is %BLOCK with exactly one name. "%BLOCK" alone,
    // "%BLOCK A B", a stray %ENDBLOCK and any other "%" word are refused.
    if (row.content.front() == '%') {
        if (equals_ascii_ci(word.text, "%block")) {
            support::Words words(row.line, rest);
            const support::Word name = words.next();
            const std::string_view extra = support::trim(words.rest());
            if (name.empty()) return std::unexpected(row.error_at_end("%BLOCK without a name"));
            if (!extra.empty()) {
                return refuse(extra, "unexpected " + quoted(extra) + " after %BLOCK " + std::string(name.text));
            }
            return open_block(row, name);
        }
        if (equals_ascii_ci(word.text, "%endblock")) {
            return refuse(row.content, quoted(row.content) + " without its %BLOCK");
        }
        return refuse(row.content, "unexpected " + quoted(row.content) + " outside a block");
    }
    // A keyword line: the name runs up to white space, ":" or "=".
    const std::string_view name = word.text.substr(0, word.text.find_first_of(":="));
    const char first = name.empty() ? '\0' : ascii_upper(name.front());
    // A line whose name does not start with an ASCII letter, such as "3.5" or ": x", is refused
    // rather than read past.
    if (first < 'A' || first > 'Z') {
        return refuse(row.content, "unexpected " + quoted(row.content) + " outside a block");
    }
    // A keyword line named like a kept block, exactly or nearly, is refused with a hint to write
    // it as a block. For example, "positions_frac 1" gives "did you mean %BLOCK POSITIONS_FRAC?".
    if (kept_kind(name) || near_kept(name)) {
        const std::string_view known = kept_kind(name) ? name : *near_kept(name);
        return refuse(name, "unknown keyword " + quoted(name) + "; did you mean %BLOCK " + ascii_upper(known) + "?");
    }
    // Any other keyword line is read past, and its whole line becomes the text of its section.
    read_past(name, row.line);
    return {};
}

// Names the section read past, and starts its text (or, for a name met
// before, continues the text of that name) with the line.
void CellTextReader::read_past(std::string_view name, const support::Line& line) {
    std::string upper_name = ascii_upper(name);
    // try_emplace keeps the stored index of a name already there, so `fresh` is true only the
    // first time a name is met. For example, "kpoint_list" and later "KPOINT_LIST" give one listed
    // name and one section holding both texts.
    const auto [at, fresh] = section_of_.try_emplace(upper_name, sections_.size());
    if (fresh) {
        read_past_.push_back(upper_name);
        sections_.push_back(InputSection{std::move(upper_name), {}, read_past_.back(), line.number});
    }
    // capture_ follows the last name read past, so read() appends the lines of a block being read
    // past to the right section.
    capture_ = at->second;
    std::string& text = sections_[capture_].text;
    text += line.text;
    text += '\n';
}

Step CellTextReader::open_block(const Row& row, support::Word name) {
    const std::optional<Kind> kind = kept_kind(name.text);
    // `open_` is set before any check so that refusals can report the block; a refused block ends
    // the reading anyway.
    open_ = Open{kind.value_or(Kind::Other), name.text, row.line.number, row.line.column_of(row.content)};
    const auto refuse = [&row, &name](std::string what) {
        return std::unexpected(row.error(name.column, std::move(what)));
    };
    // An unknown block name close to a kept one is refused, and any other is read past. Its header
    // line starts its section, and read() then adds every following line up to and including the
    // %ENDBLOCK.
    if (!kind) {
        if (const std::optional<std::string_view> known = near_kept(name.text)) {
            return refuse("unknown block " + quoted(name.text) + "; did you mean " + std::string(*known) + "?");
        }
        read_past(name.text, row.line);
        return {};
    }
    const std::string upper = ascii_upper(name.text);
    switch (*kind) {
        case Kind::LatticeCart:
        case Kind::LatticeAbc:
            // A second lattice block of either kind is refused at its header. For LATTICE_ABC the
            // parameter becomes a LatticeABC, while LATTICE_CART keeps the default that
            // close_block reads as LatticeCart.
            if (lattice_) return refuse("a second lattice block (" + upper + ")");
            lattice_.emplace();
            if (*kind == Kind::LatticeAbc) lattice_->parameter = LatticeABC{};
            break;
        case Kind::PositionsFrac:
        case Kind::PositionsAbs:
            if (positions_) return refuse("a second positions block (" + upper + ")");
            positions_.emplace();
            positions_->keyword =
                *kind == Kind::PositionsAbs ? PositionsKeywords::POSITIONS_ABS : PositionsKeywords::POSITIONS_FRAC;
            break;
        case Kind::Mass:
        case Kind::Pot:
        case Kind::Lcao: {
            // Mass, Pot and Lcao map to indices 0, 1 and 2. Each species block starts with no
            // species seen, no library row and atomic mass units, and pushes the empty entry that
            // species_row fills.
            bool& seen = species_block_seen_[static_cast<std::size_t>(*kind) - static_cast<std::size_t>(Kind::Mass)];
            if (seen) return refuse("a second " + upper + " block");
            seen = true;
            species_seen_.clear();
            library_seen_ = false;
            mass_unit_ = support::MassUnit::AtomicMassUnit;
            if (*kind == Kind::Mass) entries_.emplace_back(SpeciesMassBlock{});
            if (*kind == Kind::Pot) entries_.emplace_back(SpeciesPotBlock{});
            if (*kind == Kind::Lcao) entries_.emplace_back(SpeciesLCAOStatesBlock{});
            break;
        }
        case Kind::Other: break;
    }
    return {};
}

Step CellTextReader::close_block(const Row& row) {
    // A copy, because `open_` is reset below while the name and header line are still needed for
    // messages.
    const Open block = *open_;
    const std::string name(block.name);
    const auto [word, rest] = first_word(row);
    // Any other "%" line inside a block, a nested %BLOCK included, means the open block was never
    // ended. The error is placed at the open header and quotes the offending line.
    if (!equals_ascii_ci(word.text, "%endblock")) {
        return std::unexpected(at_header("%BLOCK " + name + " has no %ENDBLOCK " + name + "; line " +
                                         number_text(row.line.number) + " holds " + quoted(row.content)));
    }
    support::Words words(row.line, rest);
    const support::Word end_name = words.next();
    const std::string_view extra = support::trim(words.rest());
    // The end name is optional; when it is given, it must match the header name in any letter
    // case, so a bare "%ENDBLOCK" ends any block.
    if (!end_name.empty() && !equals_ascii_ci(end_name.text, block.name)) {
        return std::unexpected(row.error(row.content, quoted(row.content) + " does not end %BLOCK " + name +
                                                          " (line " + number_text(block.header) + ")"));
    }
    if (!extra.empty()) {
        return std::unexpected(row.error(extra, "unexpected " + quoted(extra) + " after %ENDBLOCK " + name));
    }
    // The block is closed before its content is checked; a failed check below still ends the
    // reading.
    open_.reset();

    // The row count is only known here. For example, LATTICE_ABC with one row gives "LATTICE_ABC
    // holds 2 rows, found 1" at the %ENDBLOCK line.
    if (block.kind == Kind::LatticeCart || block.kind == Kind::LatticeAbc) {
        const std::size_t wanted = lattice_rows_wanted(block.kind);
        if (lattice_count_ != wanted) {
            return std::unexpected(row.error(row.content, ascii_upper(name) + " holds " + number_text(wanted) +
                                                              " rows, found " + number_text(lattice_count_)));
        }
    }
    // The lattice rows reach the document only once the block is complete and its count is right.
    if (block.kind == Kind::LatticeCart) {
        auto& cart = std::get<LatticeCart>(lattice_->parameter);
        cart.vectors = lattice_rows_;
    } else if (block.kind == Kind::LatticeAbc) {
        auto& abc = std::get<LatticeABC>(lattice_->parameter);
        abc.lengths = lattice_rows_[0];
        abc.angles = lattice_rows_[1];
    } else if ((block.kind == Kind::PositionsFrac || block.kind == Kind::PositionsAbs) &&
               positions_->positions.empty()) {
        Error error = Error::at_line(block.header, "no ions in " + ascii_upper(name));
        error.column = block.column;
        return std::unexpected(std::move(error));
    }
    return {};
}

Step CellTextReader::body_row(const Row& row) {
    // `rows` counts every non-blank body line, so only the very first one can be a unit line.
    // `lone` is the single non-number word of that first line, if it has one.
    const bool first = open_->rows++ == 0;
    const std::optional<support::Word> lone = first ? rows::lone_word(row) : std::nullopt;
    const auto unknown_unit = [&] {
        return std::unexpected(row.error(lone->column, "unknown unit " + quoted(lone->text)));
    };
    switch (open_->kind) {
        case Kind::LatticeCart:
        case Kind::LatticeAbc: {
            // A lone word on the first row must be a length unit. A lone word on a later row
            // reaches lattice_row, which refuses it as not a number.
            if (lone) {
                const std::optional<LengthUnit> unit = support::parse_length_unit(lone->text);
                if (!unit) return unknown_unit();
                lattice_->unit = *unit;
                return {};
            }
            // Catches a unit followed by numbers, such as "ang 1 0 0", which would otherwise be
            // reported as a word that is not a number.
            if (first) {
                const support::Word word = first_word(row).first;
                if (support::parse_length_unit(word.text)) {
                    return std::unexpected(
                        row.error(word.column, "the unit " + quoted(word.text) + " must stand alone on its line"));
                }
            }
            const std::size_t wanted = lattice_rows_wanted(open_->kind);
            // A row beyond the wanted count is refused at once; for example, a fourth row in
            // LATTICE_CART gives "a 4th row in LATTICE_CART, which holds 3".
            if (lattice_count_ == wanted) {
                return std::unexpected(row.error(row.content, "a " + ordinal(wanted + 1) + " row in " +
                                                                  ascii_upper(open_->name) + ", which holds " +
                                                                  number_text(wanted)));
            }
            const rows::Read<Vec3> lattice_row = rows::lattice_row(row);
            if (!lattice_row) return std::unexpected(lattice_row.error());
            // The lattice records the line of its first numeric row, not that of its header or
            // unit line.
            if (lattice_count_ == 0) lattice_->line = row.line.number;
            lattice_rows_[lattice_count_++] = *lattice_row;
            return {};
        }
        case Kind::PositionsFrac:
        case Kind::PositionsAbs: {
            // A lone species is an ion without coordinates, not a unit.
            if (lone && !rows::is_species(lone->text)) {
                const std::optional<LengthUnit> unit = support::parse_length_unit(lone->text);
                if (!unit) return unknown_unit();
                positions_->unit = *unit;
                return {};
            }
            // Every other row, a lone species included, goes to rows::position, which refuses "Fe"
            // alone for lacking coordinates.
            rows::Read<IonicPosition> ion = rows::position(row);
            if (!ion) return std::unexpected(std::move(ion.error()));
            positions_->positions.push_back(std::move(*ion));
            return {};
        }
        case Kind::Mass:
            // The unit line sets mass_unit_, which rows::mass uses to convert each following mass.
            // A lone species such as "H" is a row, and rows::mass refuses it for lacking a mass.
            if (lone && !rows::is_species(lone->text)) {
                const std::optional<support::MassUnit> unit = support::parse_mass_unit(lone->text);
                if (!unit) return unknown_unit();
                mass_unit_ = *unit;
                return {};
            }
            return species_row(row);
        case Kind::Pot:
        // These blocks have no unit line, so a lone word, such as a library name, is read as a
        // row.
        case Kind::Lcao: return species_row(row);
        case Kind::Other: break;
    }
    return {};
}

// Reads a row of the open species block into the last entry, which is that
// block, refusing a species named twice.
Step CellTextReader::species_row(const Row& row) {
    // A row with an element is new when its (element, label) pair is new, so "Fe" and "Fe:1" may
    // both appear. A row without an element, which only a SPIN_POT library line gives, is new only
    // the first time. A repeat is reported at the row's first word.
    const auto once = [&](std::optional<ElementSymbol> element, const std::string& label) -> Step {
        const bool fresh = element ? species_seen_.emplace(*element, label).second : !std::exchange(library_seen_, true);
        if (fresh) return {};
        const support::Word word = first_word(row).first;
        return std::unexpected(row.error(word.column, "a second row for " + quoted(word.text) + " in " +
                                                          ascii_upper(open_->name)));
    };
    // A parse failure is reported before any repeat check, and the row is stored only after both
    // checks pass.
    const auto add = [&](auto read, auto& rows) -> Step {
        if (!read) return std::unexpected(std::move(read.error()));
        if (Step twice = once(read->element, read->label); !twice) return twice;
        rows.push_back(std::move(*read));
        return {};
    };
    // open_block has pushed the open block's entry last; body_row calls this only for the three
    // species kinds.
    CellEntries& entry = entries_.back();
    if (auto* block = std::get_if<SpeciesMassBlock>(&entry)) return add(rows::mass(row, mass_unit_), block->masses);
    if (auto* block = std::get_if<SpeciesPotBlock>(&entry)) return add(rows::potential(row), block->potentials);
    if (auto* block = std::get_if<SpeciesLCAOStatesBlock>(&entry)) return add(rows::lcao_states(row), block->states);
    return {};
}

}  // namespace

// Each call uses a new reader, so no state carries over from one text to the next.
std::expected<StructureRead, support::Error> read_cell(std::string_view text, std::string_view /*file_name*/) {
    return CellTextReader().read(text);
}

}  // namespace cell
