// The band-structure path of crystals given in other forms than the tables'
// own cells: rotated, in other units and forms, in non-standard settings, as
// supercells, with spins and labels; the structures it refuses; and the
// reading of the tables.

#include "cell/band_path.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "cell/band_path_data.hpp"
#include "cell/band_path_tables.hpp"
#include "tests/cell/band_path_fixture.hpp"

namespace {

using namespace band_path_test;
using E = ElementSymbol;

// Body-centred iron in its conventional cell, and its path there.
cell::CellDocument bcc_iron() { return crystal(diagonal(2.87, 2.87, 2.87), centred({{E::Fe, {0, 0, 0}}}, BODY)); }

// The body-centred cubic path, with coordinates in the reciprocal basis of the cubic cell from
// bcc_iron(). BREAK ends one run, so the path goes GAMMA-H-N-GAMMA-P-H and then jumps to a new run
// from P to N.
const std::vector<Corner> BCC_PATH = {{"GAMMA", {0, 0, 0}}, {"H", {0, 1, 0}},  {"N", {.5, .5, 0}},
                                      {"GAMMA", {0, 0, 0}}, {"P", {.5, .5, .5}}, {"H", {0, 1, 0}},
                                      BREAK,                {"P", {.5, .5, .5}}, {"N", {.5, .5, 0}}};

// The path expected once the two iron sites of the body-centred cell stop being the same kind of
// atom and the lattice becomes simple cubic (cP2).
const std::vector<Corner> SIMPLE_CUBIC_PATH = {{"GAMMA", {0, 0, 0}}, {"X", {0, .5, 0}},   {"M", {.5, .5, 0}},
                                               {"GAMMA", {0, 0, 0}}, {"R", {.5, .5, .5}}, {"X", {0, .5, 0}},
                                               BREAK,                {"R", {.5, .5, .5}}, {"M", {.5, .5, 0}}};

// The streamed message is built only when the expectation fails, so error() is read only when
// there is no value. On failure an empty BandPath is returned, so the caller's checks also fail
// instead of reading an empty expected.
cell::BandPath path_of(const cell::CellDocument& document) {
    auto path = cell::band_path(document);
    EXPECT_TRUE(path.has_value()) << path.error().message();
    return path.value_or(cell::BandPath{});
}

// A rotation by `degrees` about the axis (1, 2, 3), applied to each vector.
Mat3 rotated(const Mat3& rows, double degrees) {
    // The axis (1, 2, 3) divided by its length sqrt(1+4+9) = sqrt(14), giving a unit vector.
    const double n = std::sqrt(14.0), x = 1 / n, y = 2 / n, z = 3 / n;
    const double c = std::cos(degrees * std::numbers::pi / 180), s = std::sin(degrees * std::numbers::pi / 180);
    // The rotation matrix about the unit axis (x, y, z) by the angle whose cosine and sine come
    // from the line above.
    const Mat3 r = {Vec3{c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s},
                    Vec3{y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s},
                    Vec3{z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)}};
    Mat3 out{};
    // Each row of `rows` is one lattice vector and is multiplied by r as a column, so out[v] =
    // r·rows[v]. The whole cell turns rigidly, and fractional positions stay valid.
    for (std::size_t v = 0; v < 3; ++v) {
        for (std::size_t i = 0; i < 3; ++i) out[v][i] = r[i][0] * rows[v][0] + r[i][1] * rows[v][1] + r[i][2] * rows[v][2];
    }
    return out;
}

// The expected coordinates are fractional in the document's own reciprocal basis, so rotating the
// cell, changing units or switching the position form must give the same corners.
TEST(BandPath, TheCellsFormUnitAndOrientationLeaveThePathAsItIs) {
    expect_path(path_of(bcc_iron()).path, BCC_PATH);

    // The same iron cell, rigidly turned by 37 degrees about (1, 2, 3).
    cell::CellDocument turned = crystal(rotated(diagonal(2.87, 2.87, 2.87), 37), centred({{E::Fe, {0, 0, 0}}}, BODY));
    expect_path(path_of(turned).path, BCC_PATH);

    // Lengths and angles in bohr, positions absolute in nm.
    const double bohr = 2.87 / 0.529177210903;
    // The body-centre is written absolutely: half of 2.87 Å is 1.435 Å, which is 0.1435 nm, in
    // each coordinate.
    cell::IonicPositionBlock ions;
    ions.keyword = cell::PositionsKeywords::POSITIONS_ABS;
    ions.unit = cell::LengthUnit::Nanometer;
    ions.positions = {ion(E::Fe, {0, 0, 0}), ion(E::Fe, {0.1435, 0.1435, 0.1435})};
    // Three equal lengths and right angles give the same cube as diagonal(2.87, 2.87, 2.87), here
    // with both atoms listed explicitly.
    const cell::CellDocument other_units(
        cell::LatticeParamBlock{cell::LatticeABC{{bohr, bohr, bohr}, {90, 90, 90}}, cell::LengthUnit::Bohr}, ions);
    expect_path(path_of(other_units).path, BCC_PATH);

    // A monoclinic crystal, whose idealized cell spglib turns, keeps its path when turned.
    const std::vector<Atom> atoms = centred({{E::U, {0, 0, 0}}}, C_FACE);
    // The upright path is the reference, so the turned crystal must reproduce whatever the upright
    // one yields, label for label and coordinate for coordinate.
    const cell::BandPath upright = path_of(crystal(monoclinic(6, 3, 4, 100), atoms));
    const cell::BandPath leaning = path_of(crystal(rotated(monoclinic(6, 3, 4, 100), -71), atoms));
    std::vector<Corner> corners;
    // Rebuilds the upright path as corners, inserting BREAK wherever a point starts a new run, so
    // the comparison also checks where the breaks fall.
    for (const cell::PathPoint& point : upright.path.points) {
        if (point.break_before) corners.push_back(BREAK);
        corners.push_back({point.label, point.coordinates});
    }
    EXPECT_EQ(leaning.extended_symbol, "mC1");
    expect_path(leaning.path, corners);
}

// A cell given in a non-standard setting must get the path of its standard cell, with coordinates
// re-expressed in the cell as given.
TEST(BandPath, NonStandardSettingsGetThePathOfTheirStandardCell) {
    // The mP1 crystal (a 3, b 4, c 5, beta 100) written with its unique axis
    // as c: (a1 a2 a3) = (c a b), so a point (k1 k2 k3) of the standard cell
    // is (k3 k1 k2) here.
    const cell::CellDocument c_unique(
        cell::LatticeParamBlock{cell::LatticeABC{{5, 3, 4}, {90, 90, 100}}, cell::LengthUnit::Ang},
        cell::IonicPositionBlock{{ion(E::U, {0, 0, 0})}});
    // Lengths (5, 3, 4) are (c a b) of the standard cell. The 100 degree angle listed third lies
    // between a1 and a2, which are the standard c and a, so it is beta.
    const cell::BandPath monoclinic_path = path_of(c_unique);
    EXPECT_EQ(monoclinic_path.extended_symbol, "mP1");
    // Each corner is the standard point permuted as described above. For example, D here at (.5,
    // 0, .5) has k3 = .5, k1 = 0 and k2 = .5, so it is (0, .5, .5) in the standard cell.
    expect_path(monoclinic_path.path,
                {{"GAMMA", {0, 0, 0}}, {"Z", {0, 0, .5}}, {"D", {.5, 0, .5}}, {"B", {.5, 0, 0}}, {"GAMMA", {0, 0, 0}},
                 {"A", {.5, -.5, 0}}, {"E", {.5, -.5, .5}}, {"Z", {0, 0, .5}}, {"C_2", {0, -.5, .5}},
                 {"Y_2", {0, -.5, 0}}, {"GAMMA", {0, 0, 0}}});

    // The hR2 crystal (hexagonal a 4, c 4) in its hexagonal cell: three
    // primitive cells; N has rows (1 -1 0) (0 1 -1) (1 1 1), h = 7/18.
    const double h = 7. / 18;
    // The three centring translations put three lattice points in the hexagonal cell, which is why
    // multiplicity is 3.
    const cell::BandPath hexagonal_axes = path_of(crystal(
        hexagonal(4, 4), centred({{E::Bi, {0, 0, 0}}}, {{0, 0, 0}, {2. / 3, 1. / 3, 1. / 3}, {1. / 3, 2. / 3, 2. / 3}})));
    EXPECT_EQ(hexagonal_axes.extended_symbol, "hR2");
    EXPECT_EQ(hexagonal_axes.multiplicity, 3u);
    // Points that depend on h use 3h = 21/18 = 7/6. So P_2 has third coordinate 7/6 and P_0 has
    // 7/6 - 1 = 1/6.
    expect_path(hexagonal_axes.path, {{"GAMMA", {0, 0, 0}}, {"L", {.5, 0, .5}}, {"T", {1, -1, .5}},
                                      {"P_0", {1, -1, 3 * h - 1}}, BREAK, {"P_2", {0, 0, 3 * h}},
                                      {"GAMMA", {0, 0, 0}}, {"F", {1, -.5, 0}}});
}

// A cell holding several primitive cells keeps its primitive cell's labels. Coordinates are given
// in the supercell's reciprocal basis, and a warning is expected.
TEST(BandPath, ASupercellKeepsThePathOfItsPrimitiveCellAndSaysItFolds) {
    // Face-centred primitive vectors with half-edge 2.715 Å (cube edge 5.43 Å), holding the two
    // diamond sites at 0 and 1/4.
    const Mat3 silicon = {Vec3{0, 2.715, 2.715}, Vec3{2.715, 0, 2.715}, Vec3{2.715, 2.715, 0}};
    const cell::BandPath primitive = path_of(crystal(silicon, {{E::Si, {0, 0, 0}}, {E::Si, {.25, .25, .25}}}));
    EXPECT_EQ(primitive.multiplicity, 1u);
    // One primitive cell means folding_warning returns no message.
    EXPECT_EQ(cell::folding_warning(primitive), std::nullopt);

    // Twice the first vector: the first coordinate doubles.
    const Mat3 doubled = {Vec3{0, 5.43, 5.43}, silicon[1], silicon[2]};
    // Doubling a1 halves each first fractional coordinate: .25 becomes .125. Copies shifted by .5
    // along a1 fill the other half.
    const cell::BandPath two = path_of(crystal(doubled, {{E::Si, {0, 0, 0}},
                                                         {E::Si, {.125, .25, .25}},
                                                         {E::Si, {.5, 0, 0}},
                                                         {E::Si, {.625, .25, .25}}}));
    EXPECT_EQ(two.extended_symbol, "cF2");
    EXPECT_EQ(two.multiplicity, 2u);
    // The warning quotes the multiplicity, which is 2 here and 4 for rock salt below.
    EXPECT_EQ(cell::folding_warning(two), "the cell holds 2 primitive cells; the band structure is folded");
    expect_path(two.path, {{"GAMMA", {0, 0, 0}}, {"X", {1, 0, .5}}, {"U", {1.25, .25, .625}}, BREAK,
                           {"K", {.75, .375, .75}}, {"GAMMA", {0, 0, 0}}, {"L", {1, .5, .5}},
                           {"W", {1, .25, .75}}, {"X", {1, 0, .5}}});

    // Rock salt in its cubic cell.
    const cell::BandPath salt =
        path_of(crystal(diagonal(5.64, 5.64, 5.64), centred({{E::Na, {0, 0, 0}}, {E::Cl, {.5, .5, .5}}}, FACES)));
    // 225 is Fm-3m. Its cubic cell holds four face-centred primitive cells.
    EXPECT_EQ(salt.space_group, 225);
    EXPECT_EQ(salt.multiplicity, 4u);
    EXPECT_EQ(cell::folding_warning(salt), "the cell holds 4 primitive cells; the band structure is folded");
    expect_path(salt.path, {{"GAMMA", {0, 0, 0}}, {"X", {0, 1, 0}}, {"U", {.25, 1, .25}}, BREAK,
                            {"K", {.75, .75, 0}}, {"GAMMA", {0, 0, 0}}, {"L", {.5, .5, .5}}, {"W", {.5, 1, 0}},
                            {"X", {0, 1, 0}}});
}

// Losing inversion changes the space group but must not change the labels, even though spglib's
// standard cell is turned against silicon's.
TEST(BandPath, ACrystalWithoutInversionHasTheSamePath) {
    // The same face-centred vectors as silicon, with half-edge 2.825 Å.
    const Mat3 cell = {Vec3{0, 2.825, 2.825}, Vec3{2.825, 0, 2.825}, Vec3{2.825, 2.825, 0}};
    const cell::BandPath gaas = path_of(crystal(cell, {{E::Ga, {0, 0, 0}}, {E::As, {.25, .25, .25}}}));
    const cell::BandPath si = path_of(crystal(cell, {{E::Si, {0, 0, 0}}, {E::Si, {.25, .25, .25}}}));
    // 216 (F-43m) lacks inversion and 227 (Fd-3m) has it. Both share the extended symbol cF2.
    EXPECT_EQ(gaas.space_group, 216);
    EXPECT_FALSE(gaas.has_inversion);
    EXPECT_EQ(si.space_group, 227);
    EXPECT_TRUE(si.has_inversion);
    EXPECT_EQ(si.extended_symbol, "cF2");
    EXPECT_EQ(gaas.extended_symbol, "cF2");
    // spglib's standard cell of this zincblende is turned by 90 degrees about
    // x against silicon's (T has rows (0 1/2 1/2) (-1/2 -1/2 0) (1/2 0 1/2)),
    // so N = (P^-1 T)^T has rows (0 1 -1) (-1 1 0) (0 1 0): the same labels on
    // points equivalent under the lattice's symmetry.
    expect_path(gaas.path, {{"GAMMA", {0, 0, 0}}, {"X", {-.5, -.5, 0}}, {"U", {-.375, -.375, .25}}, BREAK,
                            {"K", {-.375, 0, .375}}, {"GAMMA", {0, 0, 0}}, {"L", {0, 0, .5}},
                            {"W", {-.5, -.25, .25}}, {"X", {-.5, -.5, 0}}});
}

// Spin, label and mixture settings decide whether two iron sites count as the same kind, which
// sets the lattice found.
TEST(BandPath, SpinsLabelsAndMixturesMakeKindsOfAtoms) {
    // Each variant replaces bcc_iron's two ions and gives the expected extended symbol and
    // multiplicity.
    struct Variant {
        std::string name;
        std::array<cell::IonicPosition, 2> ions;
        std::string symbol;
        std::size_t multiplicity;
    };
    // Builds an iron ion at `position` with the given spin, label and mixture. An empty optional
    // leaves that setting unset.
    const auto with = [](std::optional<double> spin, std::string label, std::optional<cell::Mixture> mixture,
                         Vec3 position) {
        cell::IonicPosition out = ion(E::Fe, position);
        out.spin = spin;
        out.label = std::move(label);
        out.mixture = mixture;
        return out;
    };
    const Vec3 corner{0, 0, 0}, centre{.5, .5, .5};
    // Unset, equal, or 0 against -0 spins keep one kind, giving cI1 with 2 primitive cells.
    // Opposite spins or different labels make two kinds, giving simple cubic cP2 with 1.
    const std::vector<Variant> variants = {
        {"table spins", {with({}, "", {}, corner), with({}, "", {}, centre)}, "cI1", 2},
        {"equal spins", {with(2.0, "", {}, corner), with(2.0, "", {}, centre)}, "cI1", 2},
        {"zero and minus zero", {with(0.0, "", {}, corner), with(-0.0, "", {}, centre)}, "cI1", 2},
        {"antiferromagnet", {with(2.0, "", {}, corner), with(-2.0, "", {}, centre)}, "cP2", 1},
        {"two labels", {with({}, "1", {}, corner), with({}, "2", {}, centre)}, "cP2", 1},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        cell::CellDocument document = bcc_iron();
        // Only the positions are replaced, so the cubic lattice of bcc_iron() stays.
        document.ionic_positions.positions = {v.ions[0], v.ions[1]};
        const cell::BandPath path = path_of(document);
        EXPECT_EQ(path.extended_symbol, v.symbol);
        EXPECT_EQ(path.multiplicity, v.multiplicity);
        // cI1 results must match the body-centred path, and all others the simple cubic one.
        expect_path(path.path, v.symbol == "cI1" ? BCC_PATH : SIMPLE_CUBIC_PATH);
    }

    // Each MIXTURE group is one site, of a kind made of its members and weights.
    for (const double centre_weight : {0.5, 0.3}) {
        SCOPED_TRACE(centre_weight);
        cell::CellDocument document = bcc_iron();
        auto& ions = document.ionic_positions.positions;
        ions = {with({}, "", cell::Mixture{1, 0.5}, corner), with({}, "", cell::Mixture{1, 0.5}, corner),
                with({}, "", cell::Mixture{2, centre_weight}, centre),
                with({}, "", cell::Mixture{2, 1 - centre_weight}, centre)};
        // Turns the second member of each group into cobalt, so each group mixes Fe and Co.
        ions[1].element = ions[3].element = E::Co;
        EXPECT_EQ(path_of(document).extended_symbol, centre_weight == 0.5 ? "cI1" : "cP2");
    }
}

TEST(BandPath, RefusesAStructureWithoutASpaceGroup) {
    // symprec is passed to band_path, `line` is the expected error line (0 when no input line is
    // tied to it), and `quoted` must appear in the message.
    struct Refusal {
        std::string name;
        cell::CellDocument document;
        double symprec;
        std::size_t line;
        std::string quoted;
    };
    cell::CellDocument empty = bcc_iron();
    empty.ionic_positions.positions.clear();
    cell::CellDocument flat = crystal(diagonal(3, 3, 0), {{E::Fe, {0, 0, 0}}});
    // Two atoms 1e-7 apart, far closer than the 1e-5 tolerance.
    cell::CellDocument overlapping = crystal(diagonal(3, 3, 3), {{E::Fe, {0, 0, 0}}, {E::Fe, {0, 0, 1e-7}}});
    cell::CellDocument crowded = bcc_iron();
    // One atom beyond MAX_SYMMETRY_ATOMS. The quoted "5001 atoms" therefore expects that limit to
    // be 5000.
    crowded.ionic_positions.positions.resize(cell::MAX_SYMMETRY_ATOMS + 1, ion(E::Fe, {0, 0, 0}));
    cell::CellDocument not_finite = bcc_iron();
    not_finite.ionic_positions.positions[1].coordinates[2] = std::numeric_limits<double>::quiet_NaN();
    not_finite.ionic_positions.positions[1].line = 7;
    const std::vector<Refusal> refusals = {
        {"no atoms", empty, 1e-5, 0, "no atoms"},
        {"no volume", flat, 1e-5, 0, "volume"},
        {"atoms on each other", overlapping, 1e-5, 0, "too close distance between atoms"},
        {"too many atoms", crowded, 1e-5, 0, "5001 atoms"},
        {"a position that is no number", not_finite, 1e-5, 7, "atom 2"},
        {"no tolerance", bcc_iron(), 0.0, 0, "tolerance 0 "},
        {"a tolerance that is no number", bcc_iron(), std::numeric_limits<double>::quiet_NaN(), 0, "NaN"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // The tolerance is passed explicitly, so the zero and NaN cases reach band_path.
        const auto path = cell::band_path(r.document, r.symprec);
        // ASSERT stops this case here, so error() is never read from a successful result.
        ASSERT_FALSE(path.has_value());
        EXPECT_EQ(path.error().line, r.line);
        EXPECT_NE(path.error().what.find(r.quoted), std::string::npos) << path.error().what;
    }
}

// ---- The tables --------------------------------------------------------------

namespace tables = cell::band_path_tables;

// The tables built into the program must parse. Index 226 is space group 227, because the vector
// is zero-based.
TEST(BandPathTables, TheProgramsTablesRead) {
    const auto& read = tables::tables();
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(read->symbols.size(), 29u);
    EXPECT_EQ(read->space_groups.size(), 230u);
    EXPECT_EQ(read->space_groups[226].symbol, "cF2");  // Fd-3m
    EXPECT_EQ(read->space_groups[138].symbol, "");     // I4/mmm: tI1 or tI2 by shape
    EXPECT_EQ(read->transformations.size(), 15u);
}

// Each case breaks one of the three tables. The error must name file:line:column and quote the
// offending text.
TEST(BandPathTables, AFaultIsReportedAtItsPlaceQuotingIt) {
    struct Fault {
        std::string kparams, points, paths;
        std::string place, quoted;
    };
    // Valid baseline tables: kparams defines H for tI1, points uses H, and paths joins GAMMA to Z.
    // Each fault swaps in one broken table.
    const std::string kparams = "symbol\torder\tname\texpression\ntI1\t1\tH\t(1+c*c/a/a)/4\n";
    const std::string points = "symbol\tlabel\tk1\tk2\tk3\ntI1\tGAMMA\t0\t0\t0\ntI1\tZ\tH\tH\t-H\n";
    const std::string paths = "symbol\tsegment\tfrom\tto\ntI1\t1\tGAMMA\tZ\n";
    // Column 21 follows the 8 characters before the expression plus its 12 characters, so the
    // unclosed parenthesis is reported at the end of the text with an empty rest quoted. Likewise
    // q sits at column 14, the order field at column 5, the points field at column 9, and X at
    // column 13.
    const std::vector<Fault> faults = {
        {"symbol\torder\tname\texpression\ntI1\t1\tH\t(1+c*c/a/a/4\n", points, paths, "kparams.tsv:2:21", "\"\""},
        {"symbol\torder\tname\texpression\ntI1\t1\tH\t(1+c*q)/4\n", points, paths, "kparams.tsv:2:14", "\"q)/4\""},
        {"symbol\torder\tname\texpression\ntI1\t2\tH\t1\n", points, paths, "kparams.tsv:2:5", "\"2\""},
        {kparams, "symbol\tlabel\tk1\tk2\tk3\ntI1\tGAMMA\t0\t0\t0\ntI1\tZ\tH\t1/2-Q\t-H\n", paths,
         "points.tsv:3:9", "\"1/2-Q\""},
        {kparams, "symbol\tlabel\tk1\tk2\tk3\ntI1\tGAMMA\t0\t0\n", paths, "points.tsv:2:1", "found 4"},
        {kparams, points, "symbol\tsegment\tfrom\tto\ntI1\t1\tGAMMA\tX\n", "paths.tsv:2:13", "\"X\""},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.place);
        // The three test tables are paired with the program's own space-group and transformation
        // tables, so only the injected fault can fail.
        const auto read = tables::read_tables(tables::TableTexts{f.points, f.paths, f.kparams,
                                                                 cell::band_path_data::spacegroups_tsv,
                                                                 cell::band_path_data::transformations_tsv});
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().place(), f.place);
        EXPECT_NE(read.error().what.find(f.quoted), std::string::npos) << read.error().what;
    }
}

TEST(BandPathTables, ExpressionsFollowArithmeticPrecedence) {
    const std::vector<std::string> names = {"a", "b", "c"};
    // Values are bound by position: a = 4, b = 5, c = 2.
    const std::vector<double> values = {4, 5, 2};
    struct Case {
        std::string text;
        double value;
    };
    // Division chains left to right: 16/4/2/2 = 1. Unary minus binds to its operand, so 1-2*-c =
    // 1-2*(-2) = 5. In the fourth case the prefix 2/2/4 gives 0.25.
    for (const Case& c : std::vector<Case>{{"a*a/4/c/c", 1.0},
                                           {"-1/4+a/2-(2-b)*3", -0.25 + 2 + 9},
                                           {"1-2*-c", 5.0},
                                           {"c/2/a*(1-4*c+a*a/b/b)", 0.25 * (1 - 8 + 16. / 25)},
                                           {"3/4", 0.75}}) {
        const auto compiled = tables::compile_expression(c.text, names);
        ASSERT_TRUE(compiled.has_value()) << c.text << ": " << compiled.error().second;
        EXPECT_DOUBLE_EQ(compiled->evaluate(values), c.value) << c.text;
    }
    // Rejected inputs: empty text, a trailing operator, unbalanced parentheses, implicit
    // multiplication "2a", an unknown name and a doubled operator.
    for (const std::string bad : {"", "a+", "(a", "a)", "2a", "x", "a**b"}) {
        EXPECT_FALSE(tables::compile_expression(bad, names).has_value()) << bad;
    }
}

}  // namespace
