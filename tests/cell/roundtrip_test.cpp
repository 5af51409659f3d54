// Writing a document and reading the text back gives the same lattice,
// positions and species blocks, over many generated documents.
//
// Generated numbers have at most 15 significant digits and no more decimals
// than the writer prints for their field, so the written decimal is exactly
// the number and reads back to the same double.
//
// Sections the reader does not keep (k-point spacings, fix fields, the
// constraints block, external fields) are written and then read past.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <string>
#include <type_traits>
#include <variant>

#include "cell/model.hpp"
#include "cell/reader/cell_reader.hpp"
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
    InvLengthUnit inv_length_unit() { return static_cast<InvLengthUnit>(between(0, 4)); }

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

        return CellDocument(lattice, positions, entries());
    }

    // Rows for distinct species of the given count.
    template <class Row, class Make>
    std::vector<Row> species_rows(int count, Make make) {
        std::vector<Row> rows;
        std::set<std::pair<ElementSymbol, std::string>> seen;
        for (; count > 0; --count) {
            const ElementSymbol e = element();
            std::string l = label();
            if (seen.emplace(e, l).second) rows.push_back(make(e, std::move(l)));
        }
        return rows;
    }

    // Each species block at most once, between sections the reader reads past.
    std::vector<CellEntries> entries() {
        std::vector<CellEntries> out;
        if (coin()) out.emplace_back(KpointMPSpacing{std::abs(decimal(1, 6)), inv_length_unit()});
        if (coin()) {
            out.emplace_back(SpeciesMassBlock{species_rows<SpeciesMass>(between(0, 4), [this](ElementSymbol e, std::string l) {
                const double mass = std::abs(decimal(3, 10));  // read back only when positive
                return SpeciesMass{e, mass > 0.0 ? mass : 1.0, std::move(l)};
            })});
        }
        if (coin()) out.emplace_back(FixAllCell{coin()});
        if (coin()) {
            SpeciesPotBlock block{species_rows<SpeciesPot>(between(0, 4), [this](ElementSymbol e, std::string l) {
                return SpeciesPot{e, coin() ? "X_00PBE.usp" : "2|1.2|23(qc=9){1s1}", std::move(l)};
            })};
            if (coin()) block.potentials.push_back({std::nullopt, "C19", {}});
            out.emplace_back(std::move(block));
        }
        if (coin()) out.emplace_back(IonicConstraintsBlock{});
        if (coin()) {
            out.emplace_back(SpeciesLCAOStatesBlock{species_rows<LCAOBasis>(between(0, 4), [this](ElementSymbol e, std::string l) {
                return LCAOBasis{e, static_cast<std::uint8_t>(between(0, 255)), std::move(l)};
            })});
        }
        if (coin()) out.emplace_back(ExtEFieldBlock{vec(1, 10), {ChargeUnit::Coulomb, ForceUnit::Newton}});
        if (coin()) out.emplace_back(ExtPressureBlock{{1, 2, 3, 4, 5, 6}, PressureUnit::Atm});
        if (coin()) out.emplace_back(BSKpointPathSpacing{0.07, inv_length_unit()});
        return out;
    }

private:
    std::mt19937_64 rng_;
};

bool kept_by_reader(const CellEntries& entry) {
    return std::holds_alternative<SpeciesMassBlock>(entry) || std::holds_alternative<SpeciesPotBlock>(entry) ||
           std::holds_alternative<SpeciesLCAOStatesBlock>(entry);
}

// What the reader is expected to give back for a written document: every ion
// carries the spin written for it, unless that is zero, and the species
// blocks are kept.
CellDocument expected_after_reading(CellDocument document) {
    for (auto& ion : document.ionic_positions.positions) {
        const double spin = written_spin(ion);
        ion.spin = spin != 0.0 ? std::optional<double>(spin) : std::nullopt;
    }
    std::vector<CellEntries> kept;
    for (auto& entry : *document.entries) {
        if (kept_by_reader(entry)) kept.push_back(std::move(entry));
    }
    document.set_entries(std::move(kept));
    return document;
}

// Sets the input lines the reader records to 0.
void clear_lines(CellDocument& document) {
    document.lattice.line = 0;
    for (auto& ion : document.ionic_positions.positions) ion.line = 0;
    if (!document.entries) return;
    for (auto& entry : *document.entries) {
        std::visit(
            [](auto& block) {
                using B = std::decay_t<decltype(block)>;
                if constexpr (std::is_same_v<B, SpeciesMassBlock>) {
                    for (auto& row : block.masses) row.line = 0;
                } else if constexpr (std::is_same_v<B, SpeciesPotBlock>) {
                    for (auto& row : block.potentials) row.line = 0;
                } else if constexpr (std::is_same_v<B, SpeciesLCAOStatesBlock>) {
                    for (auto& row : block.states) row.line = 0;
                }
            },
            entry);
    }
}

TEST(RoundTrip, WrittenDocumentsReadBackTheSame) {
    Generator generator(20261217);
    for (int i = 0; i < 2000; ++i) {
        const CellDocument document = generator.document();
        const std::string text = to_string(document);
        auto read = read_cell(text);
        ASSERT_TRUE(read.has_value()) << "document " << i << ": " << read.error().line << ": " << read.error().what
                                      << "\n" << text;
        CellDocument got = std::move(read->document);
        clear_lines(got);
        ASSERT_EQ(got, expected_after_reading(document)) << "document " << i << "\n" << text;
        // Reading and writing again reproduces the text of what was read.
        ASSERT_EQ(to_string(got), to_string(expected_after_reading(document))) << "document " << i;
    }
}

}  // namespace
