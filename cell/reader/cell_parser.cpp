/*
 * Reads the text of a .cell file into a CellDocument, one section at a time over a shared cursor.
 * parse_text skips to each header, identifies it, and hands it to read_section, which dispatches
 * to the lattice, positions, k-point and species readers or reads over an unkept section. The
 * lattice and positions wait in their own members, while other kept sections go to entries_ in
 * input order. Names of sections read over are gathered in skipped_. A reader's error gets an
 * input line through line_at, and parse turns running out of memory into an error.
 */
#include "cell/reader/cell_parser.hpp"

#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "cell/reader/keyword_parsers.hpp"

namespace cell {

namespace {

// Appends the value of a successful section reading as an entry of the given
// alternative, or hands back its error.
template <typename Alternative, typename T>
std::optional<CellParseError> append(std::vector<CellEntries>& entries, std::expected<T, CellParseError> read) {
    // The error keeps the reader's own line, relative to a block body; parse_text makes it
    // absolute.
    if (!read) return read.error();
    // The alternative is named, so the entry's kind is the one the caller chose rather than one
    // picked by converting the value.
    entries.emplace_back(std::in_place_type<Alternative>, std::move(*read));
    return std::nullopt;
}

std::string_view without_byte_order_mark(std::string_view text) {
    // Only one leading UTF-8 byte order mark is removed.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

bool is_block(const CellSection& section) {
    return std::visit(
        [](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, section::Kpoint>) {
                // Among k-point sections only the lists and the path are blocks; the rest are
                // one-line fields, whose errors belong to the header line.
                return s.keyword == KpointKeywords::KPOINT_LIST || s.keyword == KpointKeywords::BS_KPOINT_LIST ||
                       s.keyword == KpointKeywords::BS_KPOINT_PATH;
            } else {
                return std::is_same_v<S, section::Lattice> || std::is_same_v<S, section::Positions> ||
                       std::is_same_v<S, section::Species> || std::is_same_v<S, section::OtherBlock>;
            }
        },
        section);
}

}  // namespace

// The cursor starts on the stripped text, so every offset line_at takes is measured from it.
CellParser::CellParser(std::string_view text) : text_(without_byte_order_mark(text)), cursor_(text_) {}

std::size_t CellParser::line_at(Cursor position) {
    const auto offset = static_cast<std::size_t>(position.data() - text_.data());
    // Counting resumes where the last call stopped, so each byte is scanned once over a whole
    // reading; a position at or before one already counted gets the line reached so far, so
    // headers must be asked in input order.
    for (; counted_ < offset && counted_ < text_.size(); ++counted_) {
        if (text_[counted_] == '\n') ++line_;
    }
    return line_;
}

void CellParser::skip(Cursor header) {
    std::string name(header_name(header));
    if (name.empty()) return;
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // Folding to upper case makes differently written names one; the set keeps each name once and
    // the vector keeps their order of first appearance.
    if (skipped_seen_.insert(name).second) skipped_.push_back(std::move(name));
}

std::expected<CellDocument, CellParseError> CellParser::parse() {
    // A structure too large for the memory there is ends the reading like
    // any other fault, instead of the process.
    try {
        return parse_text();
    } catch (const std::bad_alloc&) {
        return std::unexpected(CellParseError::Kind::OutOfMemory);
    }
}

std::expected<CellDocument, CellParseError> CellParser::parse_text() {
    for (;;) {
        skip_to_section(cursor_);
        // The header's place is taken before current_sections moves the cursor past it, for
        // line_at and skip.
        const Cursor header = cursor_;
        const std::optional<CellSection> section = current_sections(cursor_);
        // A name that only begins like a known one ends the reading quietly;
        // the document is made of what came before it.
        if (!section || std::holds_alternative<section::End>(*section)) break;
        if (std::optional<CellParseError> error = read_section(*section)) {
            // Section readers give lines counted from the first body line of
            // a block; errors without a line belong to the header.
            const std::size_t header_line = line_at(header);
            if (error->line() && is_block(*section)) {
                return std::unexpected(CellParseError(error->kind(), header_line + 1 + *error->line()));
            }
            // A field's error, or any error without a line, is put at the header line.
            return std::unexpected(CellParseError(error->kind(), header_line));
        }
        if (std::holds_alternative<section::OtherBlock>(*section) ||
            std::holds_alternative<section::OtherField>(*section)) {
            skip(header);
        } else if (const auto* kpoint = std::get_if<section::Kpoint>(&*section);
                   kpoint && (kpoint->keyword == KpointKeywords::KPOINT_MP_OFFSET ||
                              kpoint->keyword == KpointKeywords::BS_KPOINT_PATH_SPACING)) {
            skip(header);
        }
    }

    // Both the lattice and the positions are required; sections read before the end count for
    // nothing without them.
    if (!lattice_ || !positions_) return std::unexpected(CellParseError::Kind::RequiredSectionMissing);
    // Every document read from text writes spins.
    positions_->write_spins = true;
    CellDocument document(std::move(*lattice_), std::move(*positions_));
    document.set_entries(std::move(entries_));
    // The moved-from members are emptied, leaving the parser without a lattice, positions or
    // entries after a reading.
    lattice_.reset();
    positions_.reset();
    entries_.clear();
    return document;
}

std::optional<CellParseError> CellParser::read_section(const CellSection& section) {
    return std::visit(
        [this](const auto& s) -> std::optional<CellParseError> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, section::Lattice>) {
                // A second lattice fails at its header, before its body is read.
                if (lattice_) return CellParseError::Kind::SecondLattice;
                auto lattice = parse_lattice_param(cursor_, s.keyword);
                if (!lattice) return lattice.error();
                lattice_ = std::move(*lattice);
            } else if constexpr (std::is_same_v<S, section::Positions>) {
                if (positions_) return CellParseError::Kind::SecondPositions;
                auto positions = parse_ionic_positions(cursor_, s.keyword);
                if (!positions) return positions.error();
                positions_ = std::move(*positions);
            } else if constexpr (std::is_same_v<S, section::Kpoint>) {
                return read_kpoint_section(s.keyword);
            } else if constexpr (std::is_same_v<S, section::Species>) {
                return read_species_section(s.keyword);
            } else if constexpr (std::is_same_v<S, section::OtherBlock>) {
                // The body is read only to move the cursor past it; its text is dropped.
                if (!get_block_data(cursor_)) return CellParseError::Kind::GetBlockDataFailure;
            } else if constexpr (std::is_same_v<S, section::OtherField>) {
                // An unread field's value that cannot be read is reported as
                // block data, like an unread block's.
                if (!get_field_data(cursor_)) return CellParseError::Kind::GetBlockDataFailure;
            }
            return std::nullopt;
        },
        section);
}

std::optional<CellParseError> CellParser::read_kpoint_section(KpointKeywords keyword) {
    switch (keyword) {
        case KpointKeywords::KPOINT_LIST:
            return append<KpointSettings>(entries_, parse_kpoint_list_block(cursor_));
        case KpointKeywords::BS_KPOINT_LIST:
            return append<NCKpointSettings>(entries_, parse_bs_kpoint_list_block(cursor_));
        case KpointKeywords::BS_KPOINT_PATH:
            return append<NCKpointSettings>(entries_, parse_bs_kpoint_path_block(cursor_));
        case KpointKeywords::KPOINT_MP_GRID:
            return append<KpointSettings>(entries_, parse_kpoint_mp_grid_field(cursor_));
        case KpointKeywords::KPOINT_MP_SPACING:
            return append<KpointSettings>(entries_, parse_kpoint_mp_spacing_field(cursor_));
        case KpointKeywords::KPOINT_MP_OFFSET:
        case KpointKeywords::BS_KPOINT_PATH_SPACING:
            // Recognised, but the document keeps neither: the value is read
            // over like that of an unread field.
            if (!get_field_data(cursor_)) return CellParseError::Kind::GetBlockDataFailure;
            return std::nullopt;
    }
    // Reached only by a keyword value outside the listed cases, which reads nothing.
    return std::nullopt;
}

std::optional<CellParseError> CellParser::read_species_section(SpeciesKeywords keyword) {
    switch (keyword) {
        case SpeciesKeywords::SPECIES_MASS:
            return append<SpeciesMassBlock>(entries_, parse_species_mass_block(cursor_));
        case SpeciesKeywords::SPECIES_POT:
            return append<SpeciesPotBlock>(entries_, parse_species_pot_block(cursor_));
        case SpeciesKeywords::SPECIES_LCAO_STATES:
            return append<SpeciesLCAOStatesBlock>(entries_, parse_species_lcao_block(cursor_));
    }
    return std::nullopt;
}

}  // namespace cell
