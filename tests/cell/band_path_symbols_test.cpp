// One crystal for every extended Bravais lattice symbol, with its path
// worked out by hand from the tables of cell/band_path_data/.
//
// Each crystal is given in the cell spglib takes as its standard one (same
// vectors, same orientation), except where noted, so the user's cell is the
// conventional cell: a point k_P on the primitive reciprocal vectors is
// N k_P on the user's, with N the transpose of the inverse of the table's P:
//   P, aP, hP, mP, aP (own cell)  N = identity
//   F                            rows (-1 1 1) (1 -1 1) (1 1 -1)
//   I                            rows (0 1 1) (1 0 1) (1 1 0)
//   C (oC)                       rows (1 1 0) (-1 1 0) (0 0 1)
//   A (oA)                       rows (0 0 1) (1 1 0) (-1 1 0)
//   C (mC)                       rows (1 -1 0) (1 1 0) (0 0 1)
//   R (hexagonal axes)           rows (1 -1 0) (0 1 -1) (1 1 1)
// The k-parameters are the tables' expressions with the cell's lengths put in.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "cell/band_path.hpp"
#include "tests/cell/band_path_fixture.hpp"

namespace {

using namespace band_path_test;
using E = ElementSymbol;

// One expected result. multiplicity is 4 for the F-centred cells here, 2 for I, C and A, 3 for
// hR1's hexagonal cell and 1 for primitive cells; cP1 gets 1 because Pa-3 is primitive, although
// its Fe sites are face-centred.
struct SymbolCase {
    std::string symbol;
    int space_group = 0;
    std::size_t multiplicity = 1;
    cell::CellDocument document;
    std::vector<Corner> path;
};

// Converts degrees to radians, for the monoclinic angles that set the k-parameters.
double degrees(double d) { return d * std::numbers::pi / 180; }

// Paths shared by two symbols whose tables agree on them.
std::vector<Corner> cubic_p_path(bool x1) {
    // The simple-cubic path in the user's axes, where N is the identity; only cP1 passes true and
    // gets X_1.
    std::vector<Corner> path = {{"GAMMA", {0, 0, 0}}, {"X", {0, .5, 0}},      {"M", {.5, .5, 0}},
                                {"GAMMA", {0, 0, 0}}, {"R", {.5, .5, .5}},    {"X", {0, .5, 0}},
                                BREAK,                {"R", {.5, .5, .5}},    {"M", {.5, .5, 0}}};
    if (x1) path.push_back({"X_1", {.5, 0, 0}});
    return path;
}

std::vector<Corner> hexagonal_path(bool h2) {
    std::vector<Corner> path = {{"GAMMA", {0, 0, 0}}, {"M", {.5, 0, 0}},          {"K", {1. / 3, 1. / 3, 0}},
                                {"GAMMA", {0, 0, 0}}, {"A", {0, 0, .5}},          {"L", {.5, 0, .5}},
                                {"H", {1. / 3, 1. / 3, .5}}, {"A", {0, 0, .5}}, BREAK,
                                {"L", {.5, 0, .5}},   {"M", {.5, 0, 0}},          BREAK,
                                {"H", {1. / 3, 1. / 3, .5}}, {"K", {1. / 3, 1. / 3, 0}}};
    // Only hP1 passes true and gets H_2; hP2 shares the rest of the path.
    if (h2) path.push_back({"H_2", {1. / 3, 1. / 3, -.5}});
    return path;
}

// The tail of every oI path, in conventional coordinates.
void append_oi_tail(std::vector<Corner>& path) {
    // Every oI case appends this same part after a break, whichever of its axes is the longest.
    path.insert(path.end(), {BREAK, {"GAMMA", {0, 0, 0}}, {"R", {.5, 0, .5}}, {"W", {.5, .5, .5}},
                             {"S", {0, .5, .5}}, {"GAMMA", {0, 0, 0}}, {"T", {.5, .5, 0}}, {"W", {.5, .5, .5}}});
}

std::vector<SymbolCase> cases() {
    std::vector<SymbolCase> out;
    // add turns a lattice and fractional atoms into a CellDocument through crystal, with lattice
    // vectors in ångström.
    const auto add = [&out](std::string symbol, int group, std::size_t multiplicity, const Mat3& cell,
                            const std::vector<Atom>& atoms, std::vector<Corner> path) {
        out.push_back(SymbolCase{std::move(symbol), group, multiplicity, crystal(cell, atoms), std::move(path)});
    };

    // Pyrite, Pa-3.
    {
        // The sulfur parameter; Fe sits on the four face-centred sites.
        const double x = 0.385;
        std::vector<Atom> atoms = centred({{E::Fe, {0, 0, 0}}}, FACES);
        // Each of these four sites and its inverse gives a sulfur atom, eight in all, wrapped into
        // [0, 1). For x = 0.385 the first pair is (0.385, 0.385, 0.385) and (0.615, 0.615, 0.615).
        for (const Vec3& s : {Vec3{x, x, x}, Vec3{.5 - x, -x, x + .5}, Vec3{-x, x + .5, .5 - x}, Vec3{x + .5, .5 - x, -x}}) {
            atoms.push_back({E::S, {s[0] - std::floor(s[0]), s[1] - std::floor(s[1]), s[2] - std::floor(s[2])}});
            // ceil(s) − s is −s wrapped into [0, 1), so −0.385 becomes 0.385.
            atoms.push_back({E::S, {std::ceil(s[0]) - s[0], std::ceil(s[1]) - s[1], std::ceil(s[2]) - s[2]}});
        }
        add("cP1", 205, 1, diagonal(5.42, 5.42, 5.42), atoms, cubic_p_path(true));
    }
    add("cP2", 221, 1, diagonal(3.35, 3.35, 3.35), {{E::Po, {0, 0, 0}}}, cubic_p_path(false));
    // Fm-3: an atom on the lattice and twelve at (0, +-y, +-z) and their cyclic turns, F-centred.
    {
        // One Mo and twelve O, then four centring copies of each: 52 atoms.
        std::vector<Atom> sites = {{E::Mo, {0, 0, 0}}};
        for (const double y : {0.1, -0.1}) {
            for (const double z : {0.23, -0.23}) {
                sites.push_back({E::O, {0, y, z}});
                sites.push_back({E::O, {z, 0, y}});
                sites.push_back({E::O, {y, z, 0}});
            }
        }
        // Corners are N k_P with the F rows: (0.5, 0, 0.5) becomes (−0.5 + 0.5, 0.5 + 0.5, 0.5 −
        // 0.5) = (0, 1, 0). That is the X that cF2, in its primitive cell, writes as (0.5, 0,
        // 0.5).
        add("cF1", 202, 4, diagonal(5, 5, 5), centred(sites, FACES),
            {{"GAMMA", {0, 0, 0}}, {"X", {0, 1, 0}}, {"U", {.25, 1, .25}}, BREAK, {"K", {.75, .75, 0}},
             {"GAMMA", {0, 0, 0}}, {"L", {.5, .5, .5}}, {"W", {.5, 1, 0}}, {"X", {0, 1, 0}}, {"W_2", {0, 1, .5}}});
    }
    // Silicon in its primitive cell, which is the tables' own: N = identity.
    add("cF2", 227, 1, {Vec3{0, 2.715, 2.715}, Vec3{2.715, 0, 2.715}, Vec3{2.715, 2.715, 0}},
        {{E::Si, {0, 0, 0}}, {E::Si, {.25, .25, .25}}},
        {{"GAMMA", {0, 0, 0}}, {"X", {.5, 0, .5}}, {"U", {.625, .25, .625}}, BREAK, {"K", {.375, .375, .75}},
         {"GAMMA", {0, 0, 0}}, {"L", {.5, .5, .5}}, {"W", {.5, .25, .75}}, {"X", {.5, 0, .5}}});
    add("cI1", 229, 2, diagonal(2.87, 2.87, 2.87), centred({{E::Fe, {0, 0, 0}}}, BODY),
        {{"GAMMA", {0, 0, 0}}, {"H", {0, 1, 0}}, {"N", {.5, .5, 0}}, {"GAMMA", {0, 0, 0}}, {"P", {.5, .5, .5}},
         {"H", {0, 1, 0}}, BREAK, {"P", {.5, .5, .5}}, {"N", {.5, .5, 0}}});
    // Primitive tetragonal in its own axes, so the corners are taken as the tables write them.
    add("tP1", 123, 1, diagonal(3, 3, 4), {{E::In, {0, 0, 0}}},
        {{"GAMMA", {0, 0, 0}}, {"X", {0, .5, 0}}, {"M", {.5, .5, 0}}, {"GAMMA", {0, 0, 0}}, {"Z", {0, 0, .5}},
         {"R", {0, .5, .5}}, {"A", {.5, .5, .5}}, {"Z", {0, 0, .5}}, BREAK, {"X", {0, .5, 0}}, {"R", {0, .5, .5}},
         BREAK, {"M", {.5, .5, 0}}, {"A", {.5, .5, .5}}});
    {
        // With c²/a² = 9/16, h = 1.5625/4 = 0.390625, so Z lies at 0.78125 and Z_0 at 0.21875 on
        // the third axis. Here c is shorter than a; in tI2 it is longer.
        const double h = (1 + 9. / 16) / 4;  // a = 4, c = 3
        add("tI1", 139, 2, diagonal(4, 4, 3), centred({{E::In, {0, 0, 0}}}, BODY),
            {{"GAMMA", {0, 0, 0}}, {"X", {.5, .5, 0}}, {"M", {1, 0, 0}}, {"GAMMA", {0, 0, 0}}, {"Z", {0, 0, 2 * h}},
             BREAK, {"Z_0", {1, 0, 1 - 2 * h}}, {"M", {1, 0, 0}}, BREAK, {"X", {.5, .5, 0}}, {"P", {.5, .5, .5}},
             {"N", {.5, 0, .5}}, {"GAMMA", {0, 0, 0}}});
    }
    {
        // h = 1.25/4 = 0.3125 and z = 9/72 = 0.125, so S_0 sits at 0.625 on the first axis and R
        // at (0.625, 0.375, 0).
        const double h = (1 + 9. / 36) / 4, z = 9. / 2 / 36;  // a = 3, c = 6
        add("tI2", 139, 2, diagonal(3, 3, 6), centred({{E::In, {0, 0, 0}}}, BODY),
            {{"GAMMA", {0, 0, 0}}, {"X", {.5, .5, 0}}, {"P", {.5, .5, .5}}, {"N", {.5, 0, .5}}, {"GAMMA", {0, 0, 0}},
             {"M", {0, 0, 1}}, {"S", {1 - 2 * h, 0, 1}}, BREAK, {"S_0", {2 * h, 0, 0}}, {"GAMMA", {0, 0, 0}}, BREAK,
             {"X", {.5, .5, 0}}, {"R", {z + .5, .5 - z, 0}}, BREAK, {"G", {.5 - z, .5 - z, 1}}, {"M", {0, 0, 1}}});
    }
    // Primitive, with N the identity: every corner is a point of halves and zeros on the user's
    // reciprocal vectors.
    add("oP1", 47, 1, diagonal(3, 4, 5), {{E::U, {0, 0, 0}}},
        {{"GAMMA", {0, 0, 0}}, {"X", {.5, 0, 0}}, {"S", {.5, .5, 0}}, {"Y", {0, .5, 0}}, {"GAMMA", {0, 0, 0}},
         {"Z", {0, 0, .5}}, {"U", {.5, 0, .5}}, {"R", {.5, .5, .5}}, {"T", {0, .5, .5}}, {"Z", {0, 0, .5}}, BREAK,
         {"X", {.5, 0, 0}}, {"U", {.5, 0, .5}}, BREAK, {"Y", {0, .5, 0}}, {"T", {0, .5, .5}}, BREAK,
         {"S", {.5, .5, 0}}, {"R", {.5, .5, .5}}});
    {
        // j = (1 + 0.36 − 0.25)/4 = 0.2775 and h = (1 + 0.36 + 0.25)/4 = 0.4025, which puts
        // SIGMA_0 at 0.805 and U_0 at 0.195 on the first axis.
        const double j = (1 + 9. / 25 - 9. / 36) / 4, h = (1 + 9. / 25 + 9. / 36) / 4;  // a 3, b 5, c 6
        add("oF1", 69, 4, diagonal(3, 5, 6), centred({{E::U, {0, 0, 0}}}, FACES),
            {{"GAMMA", {0, 0, 0}}, {"Y", {0, 1, 0}}, {"T", {0, 1, 1}}, {"Z", {0, 0, 1}}, {"GAMMA", {0, 0, 0}},
             {"SIGMA_0", {2 * h, 0, 0}}, BREAK, {"U_0", {1 - 2 * h, 1, 1}}, {"T", {0, 1, 1}}, BREAK,
             {"Y", {0, 1, 0}}, {"C_0", {1 - 2 * j, 1, 0}}, BREAK, {"A_0", {2 * j, 0, 1}}, {"Z", {0, 0, 1}}, BREAK,
             {"GAMMA", {0, 0, 0}}, {"L", {.5, .5, .5}}});
    }
    {
        // Fmm2 (c is its polar axis, so it stays the short one): a 5, b 6, c 3.
        const double j = (1 + 9. / 25 - 9. / 36) / 4, k = (1 + 9. / 25 + 9. / 36) / 4;
        // With c the shortest, 1/c² ≈ 0.111 exceeds 1/a² + 1/b² ≈ 0.0678, as 1/a² did in oF1. The
        // corners are written on the user's axes, with c playing the part that a plays in oF1.
        add("oF2", 42, 4, diagonal(5, 6, 3), centred({{E::Ga, {0, 0, 0}}, {E::N, {0, 0, .3}}}, FACES),
            {{"GAMMA", {0, 0, 0}}, {"T", {1, 0, 0}}, {"Z", {1, 1, 0}}, {"Y", {0, 1, 0}}, {"GAMMA", {0, 0, 0}},
             {"LAMBDA_0", {0, 0, 2 * k}}, BREAK, {"Q_0", {1, 1, 1 - 2 * k}}, {"Z", {1, 1, 0}}, BREAK,
             {"T", {1, 0, 0}}, {"G_0", {1, 0, 1 - 2 * j}}, BREAK, {"H_0", {0, 1, 2 * j}}, {"Y", {0, 1, 0}}, BREAK,
             {"GAMMA", {0, 0, 0}}, {"L", {.5, .5, .5}}});
    }
    {
        // With a 4, b 5, c 6: h ≈ 1.1956/4 ≈ 0.2989 and k ≈ 1.8681/4 ≈ 0.4670.
        const double h = (1 + 16. / 25 - 16. / 36) / 4;  // a 4, b 5, c 6
        const double k = (1 + 25. / 16 - 25. / 36) / 4;
        // p = (1 + 1.44 − 2.25)/4 = 0.0475, so G_0 lies at 0.095 on the third axis.
        const double p = (1 + 36. / 25 - 36. / 16) / 4;
        // Unlike oF1 and oF2, no inverse square here exceeds the sum of the other two: the
        // largest, 1/16 = 0.0625, is below 1/25 + 1/36 ≈ 0.0678.
        add("oF3", 69, 4, diagonal(4, 5, 6), centred({{E::U, {0, 0, 0}}}, FACES),
            {{"GAMMA", {0, 0, 0}}, {"Y", {0, 1, 0}}, {"C_0", {1 - 2 * h, 1, 0}}, BREAK, {"A_0", {2 * h, 0, 1}},
             {"Z", {0, 0, 1}}, {"B_0", {0, 2 * k, 1}}, BREAK, {"D_0", {1, 1 - 2 * k, 0}}, {"T", {1, 0, 0}},
             {"G_0", {1, 0, 2 * p}}, BREAK, {"H_0", {0, 1, 1 - 2 * p}}, {"Y", {0, 1, 0}}, BREAK, {"T", {1, 0, 0}},
             {"GAMMA", {0, 0, 0}}, {"Z", {0, 0, 1}}, BREAK, {"GAMMA", {0, 0, 0}}, {"L", {.5, .5, .5}}});
    }
    {
        // c is the longest axis: z = 1.25/4 = 0.3125 and h = (1 + 16/36)/4 ≈ 0.3611, so F_2 lies
        // at 0.375 and Y_0 at about 0.7222.
        const double z = (1 + 9. / 36) / 4, h = (1 + 16. / 36) / 4;  // a 3, b 4, c 6
        std::vector<Corner> path = {{"GAMMA", {0, 0, 0}},      {"X", {0, 0, 1}},        {"F_2", {1 - 2 * z, 0, 1}},
                                    BREAK,                     {"SIGMA_0", {2 * z, 0, 0}}, {"GAMMA", {0, 0, 0}},
                                    {"Y_0", {0, 2 * h, 0}},    BREAK,                   {"U_0", {0, 1 - 2 * h, 1}},
                                    {"X", {0, 0, 1}}};
        // The part common to every oI path follows after a break.
        append_oi_tail(path);
        add("oI1", 71, 2, diagonal(3, 4, 6), centred({{E::U, {0, 0, 0}}}, BODY), path);
    }
    {
        // Ima2 (its a is unlike b): a 6, b 3, c 4.
        const double z = (1 + 9. / 36) / 4, h = (1 + 16. / 36) / 4;
        // With a the longest, the same two numbers land on other corners: X is (1, 0, 0), and U_2
        // has 1 − 2z = 0.375 on the second axis.
        std::vector<Corner> path = {{"GAMMA", {0, 0, 0}},   {"X", {1, 0, 0}},           {"U_2", {1, 1 - 2 * z, 0}},
                                    BREAK,                  {"Y_0", {0, 2 * z, 0}},     {"GAMMA", {0, 0, 0}},
                                    {"LAMBDA_0", {0, 0, 2 * h}}, BREAK,                 {"G_2", {1, 0, 1 - 2 * h}},
                                    {"X", {1, 0, 0}}};
        append_oi_tail(path);
        // Four sites, each doubled by BODY: eight atoms.
        add("oI2", 46, 2, diagonal(6, 3, 4),
            centred({{E::Ga, {0, 0, 0}}, {E::Ga, {.5, 0, 0}}, {E::N, {.25, .2, .3}}, {E::N, {.75, .8, .3}}}, BODY),
            path);
    }
    {
        // Imm2: a 3, b 6, c 4.
        const double z = (1 + 16. / 36) / 4, y = (1 + 9. / 36) / 4;
        // b is the longest here, so z uses c²/b² = 16/36 and y uses a²/b² = 9/36. That puts F_0 at
        // 0.375 on the first axis and LAMBDA_0 at about 0.7222 on the third.
        std::vector<Corner> path = {{"GAMMA", {0, 0, 0}},   {"X", {0, 1, 0}},           {"F_0", {1 - 2 * y, 1, 0}},
                                    BREAK,                  {"SIGMA_0", {2 * y, 0, 0}}, {"GAMMA", {0, 0, 0}},
                                    {"LAMBDA_0", {0, 0, 2 * z}}, BREAK,                 {"G_0", {0, 1, 1 - 2 * z}},
                                    {"X", {0, 1, 0}}};
        append_oi_tail(path);
        add("oI3", 44, 2, diagonal(3, 6, 4), centred({{E::Ga, {0, 0, 0}}, {E::N, {0, 0, .3}}}, BODY), path);
    }
    {
        // x = (1 + a²/b²)/4 = 1.36/4 = 0.34, so C_0 lies at 0.32 and SIGMA_0 at 0.68 on the first
        // axis. With the C rows, N takes (−0.5, 0.5, 0) to Y = (0, 1, 0).
        const double x = (1 + 9. / 25) / 4;  // a 3, b 5
        add("oC1", 65, 2, diagonal(3, 5, 4), centred({{E::U, {0, 0, 0}}}, C_FACE),
            {{"GAMMA", {0, 0, 0}}, {"Y", {0, 1, 0}}, {"C_0", {1 - 2 * x, 1, 0}}, BREAK, {"SIGMA_0", {2 * x, 0, 0}},
             {"GAMMA", {0, 0, 0}}, {"Z", {0, 0, .5}}, {"A_0", {2 * x, 0, .5}}, BREAK, {"E_0", {1 - 2 * x, 1, .5}},
             {"T", {0, 1, .5}}, {"Y", {0, 1, 0}}, BREAK, {"GAMMA", {0, 0, 0}}, {"S", {.5, .5, 0}},
             {"R", {.5, .5, .5}}, {"Z", {0, 0, .5}}, {"T", {0, 1, .5}}});
    }
    {
        // Cmcm (its a is unlike b): a 5, b 3, c 4; atoms at (0, y, 1/4) and (0, -y, 3/4).
        const double x = (1 + 9. / 25) / 4;
        // a is the longer axis here, so the same x = 0.34 moves to the second axis: F_0 at 0.32
        // and DELTA_0 at 0.68.
        add("oC2", 63, 2, diagonal(5, 3, 4), centred({{E::U, {0, .1, .25}}, {E::U, {0, .9, .75}}}, C_FACE),
            {{"GAMMA", {0, 0, 0}}, {"Y", {1, 0, 0}}, {"F_0", {1, 1 - 2 * x, 0}}, BREAK, {"DELTA_0", {0, 2 * x, 0}},
             {"GAMMA", {0, 0, 0}}, {"Z", {0, 0, .5}}, {"B_0", {0, 2 * x, .5}}, BREAK, {"G_0", {1, 1 - 2 * x, .5}},
             {"T", {1, 0, .5}}, {"Y", {1, 0, 0}}, BREAK, {"GAMMA", {0, 0, 0}}, {"S", {.5, .5, 0}},
             {"R", {.5, .5, .5}}, {"Z", {0, 0, .5}}, {"T", {1, 0, .5}}});
    }
    {
        // Amm2: a 3, b 4, c 5.
        const double x = (1 + 16. / 25) / 4;
        // x = (1 + 16/25)/4 = 0.41, so C_0 has 0.18 on the second axis. oA2 below swaps b and c,
        // and x moves to the third axis.
        add("oA1", 38, 2, diagonal(3, 4, 5), centred({{E::Ga, {0, 0, 0}}, {E::N, {0, 0, .3}}}, A_FACE),
            {{"GAMMA", {0, 0, 0}}, {"Y", {0, 0, 1}}, {"C_0", {0, 1 - 2 * x, 1}}, BREAK, {"SIGMA_0", {0, 2 * x, 0}},
             {"GAMMA", {0, 0, 0}}, {"Z", {.5, 0, 0}}, {"A_0", {.5, 2 * x, 0}}, BREAK, {"E_0", {.5, 1 - 2 * x, 1}},
             {"T", {.5, 0, 1}}, {"Y", {0, 0, 1}}, BREAK, {"GAMMA", {0, 0, 0}}, {"S", {0, .5, .5}},
             {"R", {.5, .5, .5}}, {"Z", {.5, 0, 0}}, {"T", {.5, 0, 1}}});
    }
    {
        // Amm2: a 3, b 5, c 4.
        const double x = (1 + 16. / 25) / 4;
        // b is now longer than c, and F_0, DELTA_0, B_0 and G_0 take the places of C_0, SIGMA_0,
        // A_0 and E_0.
        add("oA2", 38, 2, diagonal(3, 5, 4), centred({{E::Ga, {0, 0, 0}}, {E::N, {0, 0, .3}}}, A_FACE),
            {{"GAMMA", {0, 0, 0}}, {"Y", {0, 1, 0}}, {"F_0", {0, 1, 1 - 2 * x}}, BREAK, {"DELTA_0", {0, 0, 2 * x}},
             {"GAMMA", {0, 0, 0}}, {"Z", {.5, 0, 0}}, {"B_0", {.5, 0, 2 * x}}, BREAK, {"G_0", {.5, 1, 1 - 2 * x}},
             {"T", {.5, 1, 0}}, {"Y", {0, 1, 0}}, BREAK, {"GAMMA", {0, 0, 0}}, {"S", {0, .5, .5}},
             {"R", {.5, .5, .5}}, {"Z", {.5, 0, 0}}, {"T", {.5, 1, 0}}});
    }
    // P3: an atom on the axis and three at a general position turned by the three-fold axis.
    add("hP1", 143, 1, hexagonal(4, 5),
        {{E::Al, {0, 0, 0}}, {E::O, {.1, .3, .2}}, {E::O, {-.3 + 1, -.2 + 1, .2}}, {E::O, {.2, -.1 + 1, .2}}},
        hexagonal_path(true));
    // Hexagonal close-packed magnesium: the hexagonal path without H_2.
    add("hP2", 194, 1, hexagonal(3.2, 5.2), {{E::Mg, {1. / 3, 2. / 3, .25}}, {E::Mg, {2. / 3, 1. / 3, .75}}},
        hexagonal_path(false));
    {
        // The hexagonal cell (a 3, c 9) of a rhombohedral lattice: three primitive cells.
        const double d = 9. / 4 / 81, y = 5. / 6 - 2 * d, n = 1. / 3 + d;
        // d = 9/324 ≈ 0.02778, y ≈ 0.7778 and n ≈ 0.3611, and the two extra centring translations
        // make three primitive cells. With the R rows, (0.5, 0.5, 0.5) becomes T = (0, 0, 1.5).
        add("hR1", 166, 3, hexagonal(3, 9),
            centred({{E::Bi, {0, 0, 0}}}, {{0, 0, 0}, {2. / 3, 1. / 3, 1. / 3}, {1. / 3, 2. / 3, 2. / 3}}),
            {{"GAMMA", {0, 0, 0}}, {"T", {0, 0, 1.5}}, {"H_2", {2 * y - 1, .5 - y, 1.5}}, BREAK,
             {"H_0", {1.5 - y, 2 * y - 2, .5}}, {"L", {.5, 0, .5}}, {"GAMMA", {0, 0, 0}}, {"S_0", {2 * n, -n, 0}},
             BREAK, {"S_2", {1 - n, -n, 1}}, {"F", {.5, -.5, 1}}, {"GAMMA", {0, 0, 0}}});
    }
    {
        // The tables' own rhombohedral cell of a hexagonal cell a 4, c 4: N = identity.
        const Mat3 hex = hexagonal(4, 4);
        // Gives x a + y b + z c of the hexagonal vectors, which form the rows of the rhombohedral
        // cell below.
        const auto combine = [&hex](double x, double y, double z) {
            Vec3 v{};
            for (std::size_t i = 0; i < 3; ++i) v[i] = x * hex[0][i] + y * hex[1][i] + z * hex[2][i];
            return v;
        };
        const Mat3 rhombohedral = {combine(2. / 3, 1. / 3, 1. / 3), combine(-1. / 3, 1. / 3, 1. / 3),
                                   combine(-1. / 3, -2. / 3, 1. / 3)};
        // With a = c = 4, 16./9/16 is 1/9, so z = 1/6 − 1/9 = 1/18 ≈ 0.0556 and h = 0.5 − 1/9 ≈
        // 0.3889.
        const double z = 1. / 6 - 16. / 9 / 16, h = .5 - 2 * z;
        // This cell holds one lattice point, so multiplicity is 1.
        add("hR2", 166, 1, rhombohedral, {{E::Bi, {0, 0, 0}}},
            {{"GAMMA", {0, 0, 0}}, {"L", {.5, 0, 0}}, {"T", {.5, -.5, .5}}, {"P_0", {h, h - 1, h}}, BREAK,
             {"P_2", {h, h, h}}, {"GAMMA", {0, 0, 0}}, {"F", {.5, -.5, 0}}});
    }
    // b-unique monoclinic with β = 100° in its own axes; N is the identity.
    add("mP1", 10, 1, monoclinic(3, 4, 5, 100), {{E::U, {0, 0, 0}}},
        {{"GAMMA", {0, 0, 0}}, {"Z", {0, .5, 0}}, {"D", {0, .5, .5}}, {"B", {0, 0, .5}}, {"GAMMA", {0, 0, 0}},
         {"A", {-.5, 0, .5}}, {"E", {-.5, .5, .5}}, {"Z", {0, .5, 0}}, {"C_2", {-.5, .5, 0}}, {"Y_2", {-.5, 0, 0}},
         {"GAMMA", {0, 0, 0}}});
    {
        // a 6, b 3, c 4, beta 100.
        const double cb = std::cos(degrees(100)), sb = std::sin(degrees(100));
        // With sin²β ≈ 0.96985, s ≈ 0.75 − 9/139.66 ≈ 0.6856; with cos β ≈ −0.17365, p ≈ 0.6856 +
        // 0.0168 ≈ 0.7023. Here b = 3 is shorter than a sin β ≈ 5.91.
        const double s = .75 - 9. / (4 * 36 * sb * sb), p = s - (.75 - s) * 6 * cb / 4;
        add("mC1", 12, 2, monoclinic(6, 3, 4, 100), centred({{E::U, {0, 0, 0}}}, C_FACE),
            {{"GAMMA", {0, 0, 0}}, {"C", {0, 2 - 2 * s, 0}}, BREAK, {"C_2", {-1, 2 * s - 1, 0}}, {"Y_2", {-1, 0, 0}},
             {"GAMMA", {0, 0, 0}}, {"M_2", {-1, 0, .5}}, {"D", {-1, 2 * p - 1, .5}}, BREAK,
             {"D_2", {0, 2 - 2 * p, .5}}, {"A", {0, 0, .5}}, {"GAMMA", {0, 0, 0}}, BREAK, {"L_2", {-.5, .5, .5}},
             {"GAMMA", {0, 0, 0}}, {"V_2", {-.5, .5, 0}}});
    }
    // Here b = 6 exceeds a sin β ≈ 2.95, and the path has no parameter to work out.
    add("mC2", 12, 2, monoclinic(3, 6, 4, 100), centred({{E::U, {0, 0, 0}}}, C_FACE),
        {{"GAMMA", {0, 0, 0}}, {"Y", {0, 1, 0}}, {"M", {0, 1, .5}}, {"A", {0, 0, .5}}, {"GAMMA", {0, 0, 0}}, BREAK,
         {"L_2", {-.5, .5, .5}}, {"GAMMA", {0, 0, 0}}, {"V_2", {-.5, .5, 0}}});
    {
        // a 5, b 5.2, c 3, beta 110.
        const double cb = std::cos(degrees(110)), sb = std::sin(degrees(110));
        // 27.04 is b² = 5.2², so z ≈ (0.9246 + 0.4869)/4 ≈ 0.3529 and r = 1 − z b²/a² ≈ 0.6183,
        // which puts I_2 at about 0.763 on the second axis.
        const double z = (25 / 27.04 + (1 + 5. / 3 * cb) / (sb * sb)) / 4, r = 1 - z * 27.04 / 25;
        add("mC3", 12, 2, monoclinic(5, 5.2, 3, 110), centred({{E::U, {0, 0, 0}}}, C_FACE),
            {{"GAMMA", {0, 0, 0}}, {"A", {0, 0, .5}}, {"I_2", {0, 2 - 2 * r, .5}}, BREAK, {"I", {-1, 2 * r - 1, .5}},
             {"M_2", {-1, 0, .5}}, {"GAMMA", {0, 0, 0}}, {"Y", {0, 1, 0}}, BREAK, {"L_2", {-.5, .5, .5}},
             {"GAMMA", {0, 0, 0}}, {"V_2", {-.5, .5, 0}}});
    }
    // Triclinic cells dual to reciprocal cells that are already reduced, with
    // reciprocal lengths 1, 1.1, 1.2 and the angle nearest 90 degrees last: the
    // reduction keeps them, so N = identity.
    for (const bool obtuse : {true, false}) {
        // The reciprocal cell is built first; obtuse angles give aP2 and acute ones aP3.
        const Mat3 k = from_lengths_angles({1, 1.1, 1.2}, obtuse ? Vec3{100, 105, 95} : Vec3{80, 75, 85});
        // The real cell: the transposed inverse of the reciprocal one.
        const double det = k[0][0] * (k[1][1] * k[2][2] - k[1][2] * k[2][1]) -
                           k[0][1] * (k[1][0] * k[2][2] - k[1][2] * k[2][0]) +
                           k[0][2] * (k[1][0] * k[2][1] - k[1][1] * k[2][0]);
        // real[i][j] is the cofactor of k[i][j] over the determinant, with the cyclic indices
        // giving the sign. So real row i has dot product 1 with k row i and 0 with the other two.
        Mat3 real{};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            for (std::size_t j = 0; j < 3; ++j) {
                const std::size_t j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                real[i][j] = (k[i1][j1] * k[i2][j2] - k[i1][j2] * k[i2][j1]) / det;
            }
        }
        // The obtuse case uses R, T, U and V; the acute one uses R_2, T_2, U_2 and V_2, with
        // negative coordinates.
        if (obtuse) {
            add("aP2", 2, 1, real, {{E::U, {0, 0, 0}}},
                {{"GAMMA", {0, 0, 0}}, {"X", {.5, 0, 0}}, BREAK, {"Y", {0, .5, 0}}, {"GAMMA", {0, 0, 0}},
                 {"Z", {0, 0, .5}}, BREAK, {"R", {.5, .5, .5}}, {"GAMMA", {0, 0, 0}}, {"T", {0, .5, .5}}, BREAK,
                 {"U", {.5, 0, .5}}, {"GAMMA", {0, 0, 0}}, {"V", {.5, .5, 0}}});
        } else {
            add("aP3", 2, 1, real, {{E::U, {0, 0, 0}}},
                {{"GAMMA", {0, 0, 0}}, {"X", {.5, 0, 0}}, BREAK, {"Y", {0, .5, 0}}, {"GAMMA", {0, 0, 0}},
                 {"Z", {0, 0, .5}}, BREAK, {"R_2", {-.5, -.5, .5}}, {"GAMMA", {0, 0, 0}}, {"T_2", {0, -.5, .5}},
                 BREAK, {"U_2", {-.5, 0, .5}}, {"GAMMA", {0, 0, 0}}, {"V_2", {.5, -.5, 0}}});
        }
    }
    return out;
}

TEST(BandPathSymbols, EverySymbolGivesItsPathInTheCellAsWritten) {
    const std::vector<SymbolCase> all = cases();
    std::vector<std::string> seen;
    for (const SymbolCase& c : all) {
        // SCOPED_TRACE adds the symbol to every failure reported inside this pass of the loop.
        SCOPED_TRACE(c.symbol);
        const auto path = cell::band_path(c.document);
        // An ASSERT ends the whole test, not just this case, so the cases after a failure go
        // unchecked.
        ASSERT_TRUE(path.has_value()) << path.error().message();
        EXPECT_EQ(path->extended_symbol, c.symbol);
        EXPECT_EQ(path->space_group, c.space_group);
        EXPECT_EQ(path->multiplicity, c.multiplicity);
        // A run whose corners differ from these by one whole reciprocal vector, the same for the
        // whole run, still passes.
        expect_path(path->path, c.path);
        seen.push_back(c.symbol);
    }
    // These are the 29 symbols in the order cases adds them, so adding, dropping or moving a case
    // means changing this list too.
    EXPECT_EQ(seen, (std::vector<std::string>{"cP1", "cP2", "cF1", "cF2", "cI1", "tP1", "tI1", "tI2", "oP1", "oF1",
                                              "oF2", "oF3", "oI1", "oI2", "oI3", "oC1", "oC2", "oA1", "oA2", "hP1",
                                              "hP2", "hR1", "hR2", "mP1", "mC1", "mC2", "mC3", "aP2", "aP3"}));
}

}  // namespace
