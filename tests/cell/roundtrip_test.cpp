// Writing a document and reading the text back gives the same lattice,
// positions, k-point and species entries, over many generated documents.
//
// Generated numbers have at most 15 significant digits and no more decimals
// than the writer prints for their field, so the written decimal is exactly
// the number and reads back to the same double.
//
// Known exceptions, excluded on purpose:
//  - A mixture on the line of an element with a table spin is lost: the spin
//    is written before the mixture and the reader looks for the mixture only
//    directly after the coordinates.
//  - Sections the reader does not keep (fix fields, constraints, external
//    fields, symmetry operations, a band-structure path spacing, grids and
//    spacings of band-structure or phonon runs) are written and then dropped.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

#include "cell/model.hpp"
#include "cell/reader/cell_parser.hpp"
#include "cell/writer.hpp"

namespace {

using namespace cell;
using periodic_table::ElementSymbol;

class Generator {
public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool coin() { return between(0, 1) == 1; }

    // A decimal with `decimals` places at most and at most 15 significant
    // digits, read from its text so that it is the double nearest to it.
    double decimal(int max_integer_digits, int decimals) {
        const int integer_digits = between(0, max_integer_digits);
        const int fraction_digits = between(0, std::min(decimals, 15 - integer_digits));
        std::string text = coin() ? "-" : "";
        text += integer_digits == 0 ? "0" : std::to_string(between(1, 9));
        for (int i = 1; i < integer_digits; ++i) text += static_cast<char>('0' + between(0, 9));
        text += '.';
        for (int i = 0; i < fraction_digits; ++i) text += static_cast<char>('0' + between(0, 9));
        text += '0';
        return std::stod(text);
    }
    Vec3 vec(int max_integer_digits, int decimals) {
        return {decimal(max_integer_digits, decimals), decimal(max_integer_digits, decimals),
                decimal(max_integer_digits, decimals)};
    }
    ElementSymbol element() { return static_cast<ElementSymbol>(between(1, 103)); }
    // Mostly none; otherwise one of a few labels of 1 to 8 characters.
    std::string label() {
        static const std::array<std::string, 5> labels = {"1", "a", "Exi", "core_1", "ABCDEFGH"};
        return between(0, 2) == 0 ? labels[static_cast<std::size_t>(between(0, 4))] : std::string();
    }
    LengthUnit length_unit() { return static_cast<LengthUnit>(between(0, 4)); }
    InvLengthUnit inv_length_unit() { return static_cast<InvLengthUnit>(between(0, 3)); }

    CellDocument document() {
        LatticeParamBlock lattice;
        if (coin()) {
            lattice.parameter = LatticeCart{{vec(4, 18), vec(4, 18), vec(4, 18)}};
        } else {
            lattice.parameter = LatticeABC{vec(4, 18), vec(3, 18)};
        }
        lattice.unit = length_unit();

        IonicPositionBlock positions;
        positions.keyword = coin() ? PositionsKeywords::POSITIONS_FRAC : PositionsKeywords::POSITIONS_ABS;
        positions.unit = length_unit();
        positions.write_spins = true;
        const int ions = between(1, 12);
        for (int i = 0; i < ions; ++i) {
            IonicPosition ion{element(), vec(3, 16), std::nullopt};
            if (between(0, 3) == 0) {
                ion.mixture = Mixture{static_cast<std::uint64_t>(between(0, 99999)), decimal(2, 6)};
            }
            if (between(0, 3) == 0) ion.spin = decimal(1, 10);
            ion.label = label();
            positions.positions.push_back(ion);
        }

        std::vector<CellEntries> entries;
        const int count = between(0, 10);
        for (int i = 0; i < count; ++i) entries.push_back(entry());
        return CellDocument(lattice, positions, entries);
    }

    CellEntries entry() {
        switch (between(0, 11)) {
            case 0: {
                KpointListBlock list{{}, KpointTarget::Scf};
                for (int k = between(0, 5); k > 0; --k) list.kpoints.push_back({vec(1, 16), decimal(1, 16)});
                return KpointSettings{list};
            }
            case 1:
                return KpointSettings{KpointMPGrid{{static_cast<std::uint32_t>(between(1, 20)),
                                                    static_cast<std::uint32_t>(between(1, 20)), 4294967295U},
                                                   KpointTarget::Scf}};
            case 2: return KpointSettings{KpointMPSpacing{std::abs(decimal(1, 6)), inv_length_unit(), KpointTarget::Scf}};
            case 3: {
                KpointListBlock list{{}, KpointTarget::BandStructure};
                for (int k = between(0, 5); k > 0; --k) list.kpoints.push_back({vec(1, 16), decimal(1, 16)});
                return NCKpointSettings{list};
            }
            case 4: {
                BSKpointPath path;
                for (int k = between(0, 5); k > 0; --k) path.points.push_back(vec(1, 16));
                return NCKpointSettings{path};
            }
            case 5: {
                SpeciesMassBlock block;
                for (int k = between(0, 4); k > 0; --k) block.masses.push_back({element(), std::abs(decimal(3, 10)), label()});
                return block;
            }
            case 6: {
                SpeciesPotBlock block;
                for (int k = between(0, 4); k > 0; --k) {
                    block.potentials.push_back(
                        {element(), coin() ? "X_00PBE.usp" : "my pot v" + std::to_string(k) + ".usp", label()});
                }
                if (between(0, 3) == 0) block.potentials.push_back({std::nullopt, "C19", {}});
                return block;
            }
            case 7: {
                SpeciesLCAOStatesBlock block;
                for (int k = between(0, 4); k > 0; --k) {
                    block.states.push_back({element(), static_cast<std::uint8_t>(between(0, 255)), label()});
                }
                return block;
            }
            // Written, then dropped by the reader.
            case 8: return FixAllCell{coin()};
            case 9: return IonicConstraintsBlock{{{1, element(), 2, vec(1, 16)}}};
            case 10: return SymmetryOpsBlock{{{{vec(1, 18), vec(1, 18), vec(1, 18)}, vec(1, 18)}}};
            default: return NCKpointSettings{BSKpointPathSpacing{0.07, inv_length_unit()}};
        }
    }

private:
    std::mt19937_64 rng_;
};

bool kept_by_reader(const CellEntries& entry) {
    return std::holds_alternative<KpointSettings>(entry) || std::holds_alternative<SpeciesMassBlock>(entry) ||
           std::holds_alternative<SpeciesPotBlock>(entry) || std::holds_alternative<SpeciesLCAOStatesBlock>(entry) ||
           (std::holds_alternative<NCKpointSettings>(entry) &&
            !std::holds_alternative<BSKpointPathSpacing>(std::get<NCKpointSettings>(entry)));
}

// What the reader is expected to give back for a written document: every ion
// carries the spin written for it, unless that is zero; the mixture is
// written after a spin, where the reader no longer looks for it.
CellDocument expected_after_reading(CellDocument document) {
    for (auto& ion : document.ionic_positions.positions) {
        const double spin = written_spin(ion);
        ion.spin = spin != 0.0 ? std::optional<double>(spin) : std::nullopt;
        if (spin != 0.0) ion.mixture.reset();
    }
    std::vector<CellEntries> kept;
    for (auto& entry : *document.entries) {
        if (kept_by_reader(entry)) kept.push_back(std::move(entry));
    }
    document.set_entries(std::move(kept));
    return document;
}

TEST(RoundTrip, WrittenDocumentsReadBackTheSame) {
    Generator generator(20261217);
    for (int i = 0; i < 2000; ++i) {
        const CellDocument document = generator.document();
        const std::string text = to_string(document);
        auto read = CellParser(text).parse();
        ASSERT_TRUE(read.has_value()) << "document " << i << ": " << read.error().message() << "\n" << text;
        ASSERT_EQ(*read, expected_after_reading(document)) << "document " << i << "\n" << text;
        // Reading and writing again reproduces the text of what was read.
        ASSERT_EQ(to_string(*read), to_string(expected_after_reading(document))) << "document " << i;
    }
}

}  // namespace
