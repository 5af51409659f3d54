#include "cell/reader/cell_reader.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cell/reader/cell_rows.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"

namespace cell {

namespace {

using support::quoted;
using support::Error;

enum class Kind : std::uint8_t { LatticeCart, LatticeAbc, PositionsFrac, PositionsAbs, Mass, Pot, Lcao, Other };

struct KeptBlock {
    std::string_view name;
    Kind kind;
};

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

// Whether two names (the second in upper case) differ by exactly one
// inserted, deleted or replaced character, or by two neighbours swapped;
// letters compared in any case.
bool one_edit_apart(std::string_view name, std::string_view known) {
    if (equals_ascii_ci(name, known)) return false;
    const std::size_t m = name.size();
    const std::size_t n = known.size();
    if (m + 1 < n || n + 1 < m) return false;
    std::size_t front = 0;
    while (front < m && front < n && ascii_upper(name[front]) == known[front]) ++front;
    std::size_t back = 0;
    while (back < m - front && back < n - front && ascii_upper(name[m - 1 - back]) == known[n - 1 - back]) ++back;
    if (m == n && m - front - back == 2 && ascii_upper(name[front]) == known[front + 1] &&
        ascii_upper(name[front + 1]) == known[front]) {
        return true;  // two neighbours swapped
    }
    return m - front - back <= 1 && n - front - back <= 1;
}

std::optional<Kind> kept_kind(std::string_view name) {
    for (const KeptBlock& block : KEPT_BLOCKS) {
        if (equals_ascii_ci(name, block.name)) return block.kind;
    }
    return std::nullopt;
}

std::optional<std::string_view> near_kept(std::string_view name) {
    for (const KeptBlock& block : KEPT_BLOCKS) {
        if (one_edit_apart(name, block.name)) return block.name;
    }
    return std::nullopt;
}

// A line of the text: its 1-based number and its content, the comment cut
// off and both ends trimmed.
struct Line {
    std::size_t number;
    std::string_view content;
};

// The first word of a text and the rest after it.
std::pair<std::string_view, std::string_view> first_word(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && support::whitespace_at(text, n) == 0) ++n;
    return {text.substr(0, n), support::trim_start(text.substr(n))};
}

std::string number_text(std::size_t n) {
    std::string out;
    support::append_unsigned(out, n);
    return out;
}

std::size_t lattice_rows_wanted(Kind kind) { return kind == Kind::LatticeCart ? 3 : 2; }

std::string ordinal(std::size_t n) {
    return number_text(n) + (n == 1 ? "st" : n == 2 ? "nd" : n == 3 ? "rd" : "th");
}

class Assembly {
public:
    std::expected<StructureRead, Error> read(std::string_view text);

private:
    std::optional<Error> read_line(const Line& line);
    std::optional<Error> outside(const Line& line);
    std::optional<Error> open_block(const Line& line, std::string_view name);
    std::optional<Error> close_block(const Line& line);
    std::optional<Error> body_row(const Line& line);
    std::optional<Error> species_row(const Line& line);
    void read_past(std::string_view name);

    // The block being read, from its header on.
    struct Open {
        Kind kind;
        std::string_view name;  // as written
        std::size_t header;     // its line
        std::size_t rows = 0;   // body lines read so far
    };
    std::optional<Open> open_;

    std::optional<LatticeParamBlock> lattice_;
    std::array<Vec3, 3> lattice_rows_{};
    std::size_t lattice_count_ = 0;
    std::optional<IonicPositionBlock> positions_;
    support::MassUnit mass_unit_ = support::MassUnit::AtomicMassUnit;
    std::set<std::pair<ElementSymbol, std::string>> species_seen_;  // of the open species block
    bool library_seen_ = false;                                     // in the open SPECIES_POT block
    std::array<bool, 3> species_block_seen_{};                      // mass, pot, lcao
    std::vector<CellEntries> entries_;
    std::vector<std::string> read_past_;
    std::set<std::string, std::less<>> read_past_seen_;
};

std::expected<StructureRead, Error> Assembly::read(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (raw.ends_with('\r')) raw.remove_suffix(1);
        // A carriage return that ends no line would make two lines one.
        if (raw.find('\r') != std::string_view::npos) {
            return std::unexpected(Error::at_line(number, "a carriage return inside the line (\\r without \\n)"));
        }
        const std::string_view content = support::trim(raw.substr(0, raw.find_first_of("!#")));
        if (content.empty()) continue;
        if (std::optional<Error> error = read_line({number, content})) return std::unexpected(std::move(*error));
    }
    if (open_) {
        return std::unexpected(Error::at_line(
            open_->header, "%BLOCK " + std::string(open_->name) + " has no %ENDBLOCK " + std::string(open_->name)));
    }
    if (!lattice_) return std::unexpected(Error::at_line(0, "no lattice block (LATTICE_CART or LATTICE_ABC)"));
    if (!positions_) return std::unexpected(Error::at_line(0, "no positions block (POSITIONS_FRAC or POSITIONS_ABS)"));
    positions_->write_spins = true;
    CellDocument document(std::move(*lattice_), std::move(*positions_), std::move(entries_));
    return StructureRead{std::move(document), std::move(read_past_), {}};
}

std::optional<Error> Assembly::read_line(const Line& line) {
    if (!open_) return outside(line);
    if (line.content.front() == '%') return close_block(line);
    if (open_->kind == Kind::Other) return std::nullopt;
    return body_row(line);
}

std::optional<Error> Assembly::outside(const Line& line) {
    const auto [word, rest] = first_word(line.content);
    if (line.content.front() == '%') {
        if (equals_ascii_ci(word, "%block")) {
            const auto [name, extra] = first_word(rest);
            if (name.empty()) return Error::at_line(line.number, "%BLOCK without a name");
            if (!extra.empty()) {
                return Error::at_line(line.number, "unexpected " + quoted(extra) + " after %BLOCK " + std::string(name));
            }
            return open_block(line, name);
        }
        if (equals_ascii_ci(word, "%endblock")) {
            return Error::at_line(line.number, quoted(line.content) + " without its %BLOCK");
        }
        return Error::at_line(line.number, "unexpected " + quoted(line.content) + " outside a block");
    }
    // A keyword line: the name runs up to white space, ":" or "=".
    const std::string_view name = word.substr(0, word.find_first_of(":="));
    const char first = name.empty() ? '\0' : ascii_upper(name.front());
    if (first < 'A' || first > 'Z') {
        return Error::at_line(line.number, "unexpected " + quoted(line.content) + " outside a block");
    }
    if (kept_kind(name) || near_kept(name)) {
        const std::string_view known = kept_kind(name) ? name : *near_kept(name);
        return Error::at_line(line.number, "unknown keyword " + quoted(name) + "; did you mean %BLOCK " +
                                               ascii_upper(known) + "?");
    }
    read_past(name);
    return std::nullopt;
}

void Assembly::read_past(std::string_view name) {
    std::string upper_name = ascii_upper(name);
    if (read_past_seen_.insert(upper_name).second) read_past_.push_back(std::move(upper_name));
}

std::optional<Error> Assembly::open_block(const Line& line, std::string_view name) {
    const std::optional<Kind> kind = kept_kind(name);
    open_ = Open{kind.value_or(Kind::Other), name, line.number};
    if (!kind) {
        if (const std::optional<std::string_view> known = near_kept(name)) {
            return Error::at_line(line.number,
                                  "unknown block " + quoted(name) + "; did you mean " + std::string(*known) + "?");
        }
        read_past(name);
        return std::nullopt;
    }
    const std::string again = "a second " + ascii_upper(name) + " block";
    switch (*kind) {
        case Kind::LatticeCart:
        case Kind::LatticeAbc:
            if (lattice_) return Error::at_line(line.number, "a second lattice block (" + ascii_upper(name) + ")");
            lattice_.emplace();
            if (*kind == Kind::LatticeAbc) lattice_->parameter = LatticeABC{};
            break;
        case Kind::PositionsFrac:
        case Kind::PositionsAbs:
            if (positions_) return Error::at_line(line.number, "a second positions block (" + ascii_upper(name) + ")");
            positions_.emplace();
            positions_->keyword =
                *kind == Kind::PositionsAbs ? PositionsKeywords::POSITIONS_ABS : PositionsKeywords::POSITIONS_FRAC;
            break;
        case Kind::Mass:
        case Kind::Pot:
        case Kind::Lcao: {
            bool& seen = species_block_seen_[static_cast<std::size_t>(*kind) - static_cast<std::size_t>(Kind::Mass)];
            if (seen) return Error::at_line(line.number, again);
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
    return std::nullopt;
}

std::optional<Error> Assembly::close_block(const Line& line) {
    const Open block = *open_;
    const std::string name(block.name);
    const auto [word, rest] = first_word(line.content);
    if (!equals_ascii_ci(word, "%endblock")) {
        return Error::at_line(block.header, "%BLOCK " + name + " has no %ENDBLOCK " + name + "; line " +
                                                number_text(line.number) + " holds " + quoted(line.content));
    }
    const auto [end_name, extra] = first_word(rest);
    if (!end_name.empty() && !equals_ascii_ci(end_name, block.name)) {
        return Error::at_line(line.number, quoted(line.content) + " does not end %BLOCK " + name + " (line " +
                                               number_text(block.header) + ")");
    }
    if (!extra.empty()) return Error::at_line(line.number, "unexpected " + quoted(extra) + " after %ENDBLOCK " + name);
    open_.reset();

    if (block.kind == Kind::LatticeCart || block.kind == Kind::LatticeAbc) {
        const std::size_t wanted = lattice_rows_wanted(block.kind);
        if (lattice_count_ != wanted) {
            return Error::at_line(line.number, ascii_upper(name) + " holds " + number_text(wanted) + " rows, found " +
                                                   number_text(lattice_count_));
        }
    }
    if (block.kind == Kind::LatticeCart) {
        auto& cart = std::get<LatticeCart>(lattice_->parameter);
        cart.vectors = lattice_rows_;
    } else if (block.kind == Kind::LatticeAbc) {
        auto& abc = std::get<LatticeABC>(lattice_->parameter);
        abc.lengths = lattice_rows_[0];
        abc.angles = lattice_rows_[1];
    } else if ((block.kind == Kind::PositionsFrac || block.kind == Kind::PositionsAbs) &&
               positions_->positions.empty()) {
        return Error::at_line(block.header, "no ions in " + ascii_upper(name));
    }
    return std::nullopt;
}

std::optional<Error> Assembly::body_row(const Line& line) {
    const bool first = open_->rows++ == 0;
    const std::optional<std::string_view> lone = first ? rows::lone_word(line.content) : std::nullopt;
    const auto unknown_unit = [&] { return Error::at_line(line.number, "unknown unit " + quoted(*lone)); };
    switch (open_->kind) {
        case Kind::LatticeCart:
        case Kind::LatticeAbc: {
            if (lone) {
                const std::optional<LengthUnit> unit = support::parse_length_unit(*lone);
                if (!unit) return unknown_unit();
                lattice_->unit = *unit;
                return std::nullopt;
            }
            if (first) {
                const auto [word, rest] = first_word(line.content);
                if (support::parse_length_unit(word)) {
                    return Error::at_line(line.number, "the unit " + quoted(word) + " must stand alone on its line");
                }
            }
            const std::size_t wanted = lattice_rows_wanted(open_->kind);
            if (lattice_count_ == wanted) {
                return Error::at_line(line.number, "a " + ordinal(wanted + 1) + " row in " + ascii_upper(open_->name) +
                                                       ", which holds " + number_text(wanted));
            }
            const rows::Read<Vec3> row = rows::lattice_row(line.content);
            if (!row) return Error::at_line(line.number, row.error());
            lattice_rows_[lattice_count_++] = *row;
            return std::nullopt;
        }
        case Kind::PositionsFrac:
        case Kind::PositionsAbs: {
            // A lone species is an ion without coordinates, not a unit.
            if (lone && !rows::species(*lone)) {
                const std::optional<LengthUnit> unit = support::parse_length_unit(*lone);
                if (!unit) return unknown_unit();
                positions_->unit = *unit;
                return std::nullopt;
            }
            rows::Read<IonicPosition> ion = rows::position(line.content);
            if (!ion) return Error::at_line(line.number, ion.error());
            ion->line = line.number;
            positions_->positions.push_back(std::move(*ion));
            return std::nullopt;
        }
        case Kind::Mass:
            if (lone && !rows::species(*lone)) {
                const std::optional<support::MassUnit> unit = support::parse_mass_unit(*lone);
                if (!unit) return unknown_unit();
                mass_unit_ = *unit;
                return std::nullopt;
            }
            return species_row(line);
        case Kind::Pot:
        case Kind::Lcao: return species_row(line);
        case Kind::Other: break;
    }
    return std::nullopt;
}

// Reads a row of the open species block into the last entry, which is that
// block, refusing a species named twice.
std::optional<Error> Assembly::species_row(const Line& line) {
    const auto once = [&](std::optional<ElementSymbol> element, const std::string& label) -> std::optional<Error> {
        const bool fresh = element ? species_seen_.emplace(*element, label).second : !std::exchange(library_seen_, true);
        if (fresh) return std::nullopt;
        const std::string_view word = first_word(line.content).first;
        return Error::at_line(line.number, "a second row for " + quoted(word) + " in " + ascii_upper(open_->name));
    };
    CellEntries& entry = entries_.back();
    if (auto* block = std::get_if<SpeciesMassBlock>(&entry)) {
        rows::Read<SpeciesMass> row = rows::mass(line.content, mass_unit_);
        if (!row) return Error::at_line(line.number, row.error());
        if (std::optional<Error> twice = once(row->element, row->label)) return twice;
        row->line = line.number;
        block->masses.push_back(std::move(*row));
    } else if (auto* block = std::get_if<SpeciesPotBlock>(&entry)) {
        rows::Read<SpeciesPot> row = rows::potential(line.content);
        if (!row) return Error::at_line(line.number, row.error());
        if (std::optional<Error> twice = once(row->element, row->label)) return twice;
        row->line = line.number;
        block->potentials.push_back(std::move(*row));
    } else if (auto* block = std::get_if<SpeciesLCAOStatesBlock>(&entry)) {
        rows::Read<LCAOBasis> row = rows::lcao_states(line.content);
        if (!row) return Error::at_line(line.number, row.error());
        if (std::optional<Error> twice = once(row->element, row->label)) return twice;
        row->line = line.number;
        block->states.push_back(std::move(*row));
    }
    return std::nullopt;
}

}  // namespace

std::expected<StructureRead, support::Error> read_cell(std::string_view text) { return Assembly().read(text); }

}  // namespace cell
