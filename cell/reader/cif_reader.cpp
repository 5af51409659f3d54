#include "cell/reader/cif_reader.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cell/close_atoms.hpp"
#include "cell/reader/cif_gemmi.hpp"
#include "cell/structure_checks.hpp"
#include "support/text.hpp"

namespace cell {

// Pieces alternate between plain text and quoted items, starting with plain text at index 0:
// {"unknown element ", "Xx", " in site"} gives the first piece, then "Xx" through append_quoted,
// then the third piece.
std::string cif_detail::message_of(const cif_detail::GemmiText& text) {
    std::string out;
    for (std::size_t i = 0; i < text.pieces.size(); ++i) {
        if (i % 2 == 1) {
            support::append_quoted(out, text.pieces[i]);
        } else {
            out += text.pieces[i];
        }
    }
    return out;
}

namespace {

using cif_detail::message_of;

// Images merge only with images of the same element and isotope: H and D on
// one point are two atoms, and refused as such.
int kind_of(const cif_detail::GemmiSite& site) {
    // Only "D" and "T" count as isotopes; any other value, empty included, is the plain element.
    const int isotope = site.isotope == "D" ? 1 : site.isotope == "T" ? 2 : 0;
    // Times three keeps codes apart because the isotope part stays below three: H is 3, D 4, T 5
    // and He 6, so no isotope collides with the next element.
    return site.atomic_number * 3 + isotope;
}

// The one place a failure of the gemmi side becomes the program's error.
support::Error error_of(const cif_detail::GemmiStructure& read) {
    if (read.out_of_memory) return support::Error::at_line(0, "not enough memory to read the structure");
    return support::Error::at_line(read.failure.line, message_of(read.failure.what));
}

support::Error close_sites(const cif_detail::GemmiStructure& read, std::size_t first, std::size_t second,
                           double distance) {
    // At the later of the two rows, as the second is where the file goes wrong.
    const std::size_t line = std::max(read.sites[first].line, read.sites[second].line);
    // `first` and `second` index read.sites, not images, and the distance is in Å because the
    // search ran on positions in Å.
    return support::Error::at_line(line, "sites " + support::quoted(read.sites[first].label) + " and " +
                                          support::quoted(read.sites[second].label) + " are " +
                                          distance_text(distance) + " Å apart");
}

// One SPECIES_MASS row per hydrogen isotope among the ions, in order of first
// appearance; none when there is none.
std::vector<CellEntries> isotope_masses(const std::vector<IonicPosition>& ions) {
    // Rows are always for H: "D" gets deuterium's mass and any other non-empty label gets
    // tritium's.
    SpeciesMassBlock masses;
    for (const IonicPosition& ion : ions) {
        if (ion.label.empty()) continue;
        bool listed = false;
        // A label already written adds nothing, so ions labelled T, D, T give the rows T then D.
        for (const SpeciesMass& row : masses.masses) listed = listed || row.label == ion.label;
        if (listed) continue;
        masses.masses.push_back(
            SpeciesMass{ElementSymbol::H, ion.label == "D" ? DEUTERIUM_MASS : TRITIUM_MASS, ion.label});
    }
    std::vector<CellEntries> entries;
    // With no isotopes the block is left out entirely rather than written empty.
    if (!masses.masses.empty()) entries.emplace_back(std::move(masses));
    return entries;
}

std::expected<StructureRead, support::Error> read(std::string_view text, std::string_view file_name) {
    cif_detail::GemmiStructure read = cif_detail::read_with_gemmi(
        text, std::string(file_name), static_cast<int>(periodic_table::ELEMENT_COUNT));
    if (!read.read) return std::unexpected(error_of(read));

    LatticeParamBlock lattice{LatticeABC{{read.lengths[0], read.lengths[1], read.lengths[2]},
                                         {read.angles[0], read.angles[1], read.angles[2]}},
                              LengthUnit::Ang, read.cell_line};
    // The images are merged in this cell, so it must be one first.
    if (auto sound = check_lattice(lattice); !sound) return std::unexpected(std::move(sound.error()));
    const Mat3 vectors = lattice_vectors_ang(lattice);

    std::vector<Vec3> positions;
    std::vector<int> kinds;
    positions.reserve(read.images.size());
    kinds.reserve(read.images.size());
    // positions and kinds run parallel to read.images, one entry per image, so an index into
    // either is an index into images.
    for (const cif_detail::GemmiImage& image : read.images) {
        positions.push_back(fractional_to_ang(vectors, {image.fract[0], image.fract[1], image.fract[2]}));
        kinds.push_back(kind_of(read.sites[image.site]));
    }
    const auto kept = first_atom_at_each_point(vectors, positions, kinds);
    if (!kept) return std::unexpected(support::Error::at_line(0, describe(kept.error())));

    std::vector<Vec3> kept_positions;
    kept_positions.reserve(kept->size());
    // The close-pair search sees only kept images, so its pair indices point into kept and are
    // mapped back through kept to an image and then to that image's site.
    for (const std::size_t i : *kept) kept_positions.push_back(positions[i]);
    const CloseAtomSearch search = find_close_pair(vectors, kept_positions);
    if (search.degenerate) return std::unexpected(support::Error::at_line(0, describe(*search.degenerate)));
    if (search.pair) {
        const ClosePair& p = *search.pair;
        return std::unexpected(close_sites(read, read.images[(*kept)[p.first]].site,
                                           read.images[(*kept)[p.second]].site, p.distance));
    }

    IonicPositionBlock ions;
    // Coordinates are stored fractional, straight from gemmi; the Å positions above served only
    // the checks.
    ions.keyword = PositionsKeywords::POSITIONS_FRAC;
    ions.write_spins = true;  // as the .cell reader gives it
    ions.unit = LengthUnit::Ang;
    ions.positions.reserve(kept->size());
    for (const std::size_t i : *kept) {
        const cif_detail::GemmiImage& image = read.images[i];
        const cif_detail::GemmiSite& site = read.sites[image.site];
        IonicPosition ion;
        // The atomic number is cast directly to ElementSymbol.
        ion.element = static_cast<ElementSymbol>(site.atomic_number);
        ion.coordinates = {image.fract[0], image.fract[1], image.fract[2]};
        // An empty isotope gives an unlabelled ion; "D" or "T" gives the species H:D or H:T, which
        // isotope_masses then lists.
        ion.label = site.isotope;
        ions.positions.push_back(std::move(ion));
    }
    std::vector<CellEntries> entries = isotope_masses(ions.positions);
    std::vector<std::string> warnings;
    warnings.reserve(read.warnings.size());
    for (const cif_detail::GemmiText& warning : read.warnings) warnings.push_back(message_of(warning));
    return StructureRead{CellDocument(std::move(lattice), std::move(ions), std::move(entries)), {},
                         std::move(warnings), {}};
}

}  // namespace

std::expected<StructureRead, support::Error> read_cif_structure(std::string_view text, std::string_view file_name) {
    return read(text, file_name);
}

}  // namespace cell
