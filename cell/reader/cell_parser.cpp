#include "cell/reader/cell_parser.hpp"

#include <type_traits>
#include <utility>

#include "cell/reader/keyword_parsers.hpp"

namespace cell {

namespace {

// Appends the value of a successful section reading as an entry of the given
// alternative, or hands back its error.
template <typename Alternative, typename T>
std::optional<CellParseError> append(std::vector<CellEntries>& entries, std::expected<T, CellParseError> read) {
    if (!read) return read.error();
    entries.emplace_back(std::in_place_type<Alternative>, std::move(*read));
    return std::nullopt;
}

}  // namespace

std::expected<CellDocument, CellParseError> CellParser::parse() {
    for (;;) {
        const std::optional<CellSection> section = current_sections(cursor_);
        // A name that only begins like a known one ends the reading quietly;
        // the document is made of what came before it.
        if (!section || std::holds_alternative<section::End>(*section)) break;
        if (const std::optional<CellParseError> error = read_section(*section)) return std::unexpected(*error);
    }

    if (!lattice_ || !positions_) return std::unexpected(CellParseError::Kind::RequiredSectionMissing);
    positions_->write_spins = true;
    CellDocument document(std::move(*lattice_), std::move(*positions_));
    document.set_entries(std::move(entries_));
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
                auto lattice = parse_lattice_param(cursor_, s.keyword);
                if (!lattice) return lattice.error();
                lattice_ = std::move(*lattice);
            } else if constexpr (std::is_same_v<S, section::Positions>) {
                auto positions = parse_ionic_positions(cursor_, s.keyword);
                if (!positions) return positions.error();
                positions_ = std::move(*positions);
            } else if constexpr (std::is_same_v<S, section::Kpoint>) {
                return read_kpoint_section(s.keyword);
            } else if constexpr (std::is_same_v<S, section::Species>) {
                return read_species_section(s.keyword);
            } else if constexpr (std::is_same_v<S, section::OtherBlock>) {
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
