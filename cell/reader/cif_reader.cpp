#include "cell/reader/cif_reader.hpp"

#include <new>
#include <utility>
#include <variant>
#include <vector>

#include "support/number_text.hpp"

namespace cell {

std::string_view to_string(CifError::Kind kind) {
    switch (kind) {
        case CifError::Kind::Syntax: return "Syntax";
        case CifError::Kind::NoAtomSites: return "NoAtomSites";
        case CifError::Kind::SeveralAtomSites: return "SeveralAtomSites";
        case CifError::Kind::MissingColumn: return "MissingColumn";
        case CifError::Kind::MissingCellValue: return "MissingCellValue";
        case CifError::Kind::CellValueNotNumber: return "CellValueNotNumber";
        case CifError::Kind::BadCell: return "BadCell";
        case CifError::Kind::BadSymmetry: return "BadSymmetry";
        case CifError::Kind::PartialOccupancy: return "PartialOccupancy";
        case CifError::Kind::OccupancyNotNumber: return "OccupancyNotNumber";
        case CifError::Kind::UnknownElement: return "UnknownElement";
        case CifError::Kind::CoordinateNotNumber: return "CoordinateNotNumber";
        case CifError::Kind::OutOfMemory: return "OutOfMemory";
        case CifError::Kind::Other: return "Other";
    }
    return {};
}

std::string CifError::debug() const {
    std::string out = "CifError { kind: ";
    out += to_string(kind_);
    out += ", message: \"";
    out += message_;
    out += '"';
    if (site_) {
        out += ", site: \"";
        out += *site_;
        out += '"';
    }
    if (line_) {
        out += ", line: ";
        support::append_unsigned(out, *line_);
    }
    out += " }";
    return out;
}

std::expected<CellDocument, CifError> read_cif_structure(std::string_view text, std::string_view file_name) {
    try {
        auto read = cif_detail::read_with_gemmi(text, std::string(file_name),
                                                static_cast<int>(periodic_table::ELEMENT_COUNT));
        if (auto* failure = std::get_if<cif_detail::Failure>(&read)) {
            return std::unexpected(
                CifError(failure->kind, std::move(failure->message), std::move(failure->site), failure->line));
        }
        const cif_detail::Structure& structure = std::get<cif_detail::Structure>(read);

        IonicPositionBlock positions;
        positions.keyword = PositionsKeywords::POSITIONS_FRAC;
        positions.write_spins = true;  // as the .cell reader gives it
        positions.unit = LengthUnit::Ang;
        positions.positions.reserve(structure.atoms.size());
        for (const cif_detail::Atom& atom : structure.atoms) {
            IonicPosition ion;
            ion.element = static_cast<ElementSymbol>(atom.atomic_number);
            ion.coordinates = {atom.fract[0], atom.fract[1], atom.fract[2]};
            positions.positions.push_back(std::move(ion));
        }
        LatticeParamBlock lattice{
            LatticeABC{{structure.lengths[0], structure.lengths[1], structure.lengths[2]},
                       {structure.angles[0], structure.angles[1], structure.angles[2]}},
            LengthUnit::Ang};
        return CellDocument(std::move(lattice), std::move(positions), std::vector<CellEntries>{});
    } catch (const std::bad_alloc&) {
        return std::unexpected(CifError(CifError::Kind::OutOfMemory, "not enough memory to read the structure"));
    }
}

}  // namespace cell
