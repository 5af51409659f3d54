// Structures CASTEP cannot be given: a table of documents, each with the line
// its error is reported at and the text it must quote, or none when the
// structure is sound.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cell/structure_checks.hpp"

namespace cell {
namespace {

using E = ElementSymbol;

// Non-finite values reach every number check; the refusals quote them as "NaN", "inf" and "-inf".
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr std::size_t LATTICE_LINE = 2;

// Rows a, b and c as Cartesian vectors, in Å unless another unit is given.
LatticeParamBlock cart(Vec3 a, Vec3 b, Vec3 c, LengthUnit unit = LengthUnit::Ang) {
    return LatticeParamBlock{LatticeCart{{a, b, c}}, unit, LATTICE_LINE};
}
// Lengths and angles, with the angles in degrees, as the 90 and 120 of the cases show.
LatticeParamBlock abc(Vec3 lengths, Vec3 angles, LengthUnit unit = LengthUnit::Ang) {
    return LatticeParamBlock{LatticeABC{lengths, angles}, unit, LATTICE_LINE};
}
// An axis-aligned cube of the given edge; cube(5.64) is the rock-salt cell.
LatticeParamBlock cube(double side) { return cart({side, 0, 0}, {0, side, 0}, {0, 0, side}); }

// An atom with default spin and mixture that records the line its refusal must name.
IonicPosition ion(E element, Vec3 xyz, std::size_t line) {
    IonicPosition out;
    out.element = element;
    out.coordinates = xyz;
    out.line = line;
    return out;
}

// Two atoms apart on lines 7 and 8, in fractional coordinates.
std::vector<IonicPosition> two_atoms() { return {ion(E::Na, {0, 0, 0}, 7), ion(E::Cl, {0.5, 0.5, 0.5}, 8)}; }

// Positions are fractional in Å unless told otherwise. The unit scales only absolute positions: in
// the Centimeter case, 0.001 cm is 1e5 Å, and with 5e4 Å beside it the atom lies 1.12e5 Å from the
// origin.
CellDocument document(LatticeParamBlock lattice, std::vector<IonicPosition> ions,
                      PositionsKeywords keyword = PositionsKeywords::POSITIONS_FRAC,
                      LengthUnit unit = LengthUnit::Ang) {
    IonicPositionBlock block;
    block.positions = std::move(ions);
    block.keyword = keyword;
    block.unit = unit;
    return CellDocument(std::move(lattice), std::move(block));
}

// The line a refusal must report and the texts its message must contain, each of which may be
// found anywhere in the message.
struct Refusal {
    std::size_t line;
    std::vector<std::string> quotes;
};

// No refusal means that check_structure must accept the document.
struct Case {
    std::string name;
    CellDocument document;
    std::optional<Refusal> refusal;
};

TEST(StructureChecks, EveryProblemAtItsLineQuotingWhatIsWrong) {
    // ABS makes the coordinates absolute lengths in the block's unit.
    constexpr auto ABS = PositionsKeywords::POSITIONS_ABS;
    const auto with = [](std::vector<IonicPosition> ions, auto change) {
        change(ions.back());
        return ions;
    };
    // Worked numbers: 1e20 fractional in a 5.64 Å cube is 5.64e20 Å, 1e-4 m is 1e6 Å, and a 2e5 Å
    // vector exceeds the 1e5 Å quoted. An edge equal to LARGEST_EXTENT is accepted, so that limit
    // is inclusive. An offset of 0.01 of a 5 Å edge puts the atoms 0.05 Å apart. The flat lattice
    // with a far atom is refused at the lattice, so the lattice is checked before the positions.
    const std::vector<Case> cases = {
        // Sound structures, at the edges of what is allowed.
        {"rock salt", document(cube(5.64), two_atoms()), std::nullopt},
        {"lengths and angles", document(abc({3, 4, 5}, {80, 95, 120}), two_atoms()), std::nullopt},
        {"skewed, right-handed", document(cart({4, 0, 0}, {20, 4, 0}, {12, 28, 4}), two_atoms()), std::nullopt},
        {"a cell edge of exactly the largest extent", document(cube(LARGEST_EXTENT), two_atoms()), std::nullopt},
        {"positions out of the cell but within reach",
         document(cube(5), {ion(E::O, {-99999, 0, 0}, 7), ion(E::O, {0, 0, 99999}, 8)}, ABS), std::nullopt},
        {"no atom", document(cube(5), {}), std::nullopt},

        // Lattice values.
        {"a lattice value that is no number", document(cart({5, 0, 0}, {0, NaN, 0}, {0, 0, 5}), two_atoms()),
         Refusal{LATTICE_LINE, {"NaN"}}},
        {"an infinite lattice length", document(abc({5, Inf, 5}, {90, 90, 90}), two_atoms()),
         Refusal{LATTICE_LINE, {"inf"}}},
        {"a length of 0", document(abc({5, 0, 5}, {90, 90, 90}), two_atoms()), Refusal{LATTICE_LINE, {"length 0"}}},
        {"a negative length", document(abc({-5, 5, 5}, {90, 90, 90}), two_atoms()), Refusal{LATTICE_LINE, {"-5"}}},
        {"an angle of 180", document(abc({5, 5, 5}, {90, 180, 90}), two_atoms()), Refusal{LATTICE_LINE, {"180"}}},
        {"an angle of 0", document(abc({5, 5, 5}, {0, 90, 90}), two_atoms()), Refusal{LATTICE_LINE, {"angle 0"}}},
        {"angles that make no cell", document(abc({3, 3, 3}, {10, 10, 100}), two_atoms()),
         Refusal{LATTICE_LINE, {"10, 10 and 100", "no cell"}}},
        {"angles of a flat cell", document(abc({3, 3, 3}, {120, 120, 120}), two_atoms()),
         Refusal{LATTICE_LINE, {"120, 120 and 120", "no cell"}}},
        {"vectors in one plane", document(cart({5, 0, 0}, {0, 5, 0}, {5, 5, 0}), two_atoms()),
         Refusal{LATTICE_LINE, {"no volume"}}},
        {"a zero vector", document(cart({5, 0, 0}, {0, 0, 0}, {0, 0, 5}), two_atoms()),
         Refusal{LATTICE_LINE, {"no volume"}}},
        // CASTEP's own silicon cell (a+b, a+c, b+c) is left-handed, and runs.
        {"left-handed vectors", document(cart({2.7, 2.7, 0}, {2.7, 0, 2.7}, {0, 2.7, 2.7}), two_atoms()),
         std::nullopt},
        {"left-handed and skewed", document(cart({4, 0, 0}, {20, 4, 0}, {12, 28, -4}), two_atoms()), std::nullopt},
        {"a vector beyond reach", document(cart({2e5, 0, 0}, {0, 5, 0}, {0, 0, 5}), two_atoms()),
         Refusal{LATTICE_LINE, {"vector a", "2.00e5 Å", "1e5 Å"}}},
        {"a length beyond reach through its unit", document(abc({5e-10, 1e-4, 5e-10}, {90, 90, 90}, LengthUnit::Meter), two_atoms()),
         Refusal{LATTICE_LINE, {"length b", "1.00e6 Å"}}},

        // Positions.
        {"a fractional 1e20", document(cube(5.64), with(two_atoms(), [](IonicPosition& p) { p.coordinates[0] = 1e20; })),
         Refusal{8, {"atom 2 (Cl)", "1e20 0.5 0.5", "5.64e20 Å"}}},
        {"far through its unit",
         document(cube(5), {ion(E::O, {0, 0, 0}, 7), ion(E::O, {0.001, 0.0005, 0}, 8)}, ABS, LengthUnit::Centimeter),
         Refusal{8, {"atom 2 (O)", "0.001 5e-4 0", "1.12e5 Å"}}},
        {"a fractional 1e300 in a long cell",
         document(cube(1e5), with(two_atoms(), [](IonicPosition& p) { p.coordinates[2] = 1e300; })),
         Refusal{8, {"1e300", "more than 1e308"}}},
        {"a coordinate that is no number", document(cube(5), with(two_atoms(), [](IonicPosition& p) { p.coordinates[1] = NaN; })),
         Refusal{8, {"atom 2 (Cl)", "NaN"}}},
        {"an infinite spin", document(cube(5), with(two_atoms(), [](IonicPosition& p) { p.spin = -Inf; })),
         Refusal{8, {"spin -inf"}}},
        {"a mixture weight that is no number",
         document(cube(5), with(two_atoms(), [](IonicPosition& p) { p.mixture = Mixture{1, NaN}; })),
         Refusal{8, {"weight NaN"}}},

        // Then atoms on top of each other, the lattice first.
        {"two atoms on one point",
         document(cube(5), with(two_atoms(), [](IonicPosition& p) { p.coordinates = {0.01, 0, 0}; })),
         Refusal{8, {"atoms 1 (Na) and 2 (Cl)", "0.05 Å"}}},
        {"a translation shorter than the limit", document(cart({5, 0, 0}, {0, 5, 0}, {0, 0, 0.3}), two_atoms()),
         Refusal{LATTICE_LINE, {"0.30 Å"}}},
        {"a flat lattice and a far atom",
         document(cart({5, 0, 0}, {0, 5, 0}, {5, 5, 0}), with(two_atoms(), [](IonicPosition& p) { p.coordinates[0] = 1e20; })),
         Refusal{LATTICE_LINE, {"no volume"}}},
    };
    // The ASSERT stops at the first case whose outcome is wrong, printing the message when the
    // document was refused; accepted cases go on to the next.
    for (const Case& c : cases) {
        const auto checked = check_structure(c.document);
        ASSERT_EQ(checked.has_value(), !c.refusal) << c.name << (checked ? "" : ": " + checked.error().what);
        if (!c.refusal) continue;
        // The line must match exactly, while each quote is a substring search, so the wording
        // around a quote may change.
        EXPECT_EQ(checked.error().line, c.refusal->line) << c.name;
        for (const std::string& quote : c.refusal->quotes) {
            EXPECT_NE(checked.error().what.find(quote), std::string::npos) << c.name << ": " << checked.error().what;
        }
    }
}

// A species mass that is no number is refused at its row.
TEST(StructureChecks, SpeciesMassThatIsNoNumber) {
    CellDocument doc = document(cube(5), two_atoms());
    doc.set_entries(std::vector<CellEntries>{SpeciesMassBlock{{{E::Na, 22.99, "", 12}, {E::Cl, NaN, "", 13}}}});
    const auto checked = check_structure(doc);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().line, 13U);
    EXPECT_NE(checked.error().what.find("NaN"), std::string::npos) << checked.error().what;
}

}  // namespace
}  // namespace cell
