#pragma once
// Crystals built in code for the band-structure path tests, and the
// comparison of a computed path with one written out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "cell/band_path.hpp"
#include "cell/model.hpp"

namespace band_path_test {

using cell::Mat3;
using cell::Vec3;
using periodic_table::ElementSymbol;

struct Atom {
    ElementSymbol element = ElementSymbol::Fe;
    Vec3 position{};  // fractional
};

// The atoms at `sites`, each repeated at every centring translation.
inline std::vector<Atom> centred(const std::vector<Atom>& sites, const std::vector<Vec3>& centring) {
    std::vector<Atom> out;
    for (const Atom& site : sites) {
        for (const Vec3& t : centring) {
            Vec3 p{};
            for (std::size_t i = 0; i < 3; ++i) p[i] = site.position[i] + t[i] - std::floor(site.position[i] + t[i]);
            out.push_back(Atom{site.element, p});
        }
    }
    return out;
}

inline const std::vector<Vec3> PRIMITIVE = {{0, 0, 0}};
inline const std::vector<Vec3> BODY = {{0, 0, 0}, {0.5, 0.5, 0.5}};
inline const std::vector<Vec3> FACES = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
inline const std::vector<Vec3> C_FACE = {{0, 0, 0}, {0.5, 0.5, 0}};
inline const std::vector<Vec3> A_FACE = {{0, 0, 0}, {0, 0.5, 0.5}};

inline Mat3 diagonal(double a, double b, double c) { return {Vec3{a, 0, 0}, Vec3{0, b, 0}, Vec3{0, 0, c}}; }

inline Mat3 hexagonal(double a, double c) {
    return {Vec3{a, 0, 0}, Vec3{-a / 2, a * std::sqrt(3.0) / 2, 0}, Vec3{0, 0, c}};
}

// b unique, beta in degrees between a and c.
inline Mat3 monoclinic(double a, double b, double c, double beta_degrees) {
    const double beta = beta_degrees * std::numbers::pi / 180;
    return {Vec3{a, 0, 0}, Vec3{0, b, 0}, Vec3{c * std::cos(beta), 0, c * std::sin(beta)}};
}

// A cell of lengths and angles (degrees): a along x, b in the xy plane.
inline Mat3 from_lengths_angles(Vec3 lengths, Vec3 angles) {
    const double to_radians = std::numbers::pi / 180;
    const double ca = std::cos(angles[0] * to_radians), cb = std::cos(angles[1] * to_radians);
    const double cg = std::cos(angles[2] * to_radians), sg = std::sin(angles[2] * to_radians);
    const double cy = (ca - cb * cg) / sg;
    const double c = lengths[2];
    return {Vec3{lengths[0], 0, 0}, Vec3{lengths[1] * cg, lengths[1] * sg, 0},
            Vec3{c * cb, c * cy, c * std::sqrt(1 - cb * cb - cy * cy)}};
}

inline cell::IonicPosition ion(ElementSymbol element, Vec3 position) {
    cell::IonicPosition out;
    out.element = element;
    out.coordinates = position;
    return out;
}

inline cell::CellDocument crystal(const Mat3& rows, const std::vector<Atom>& atoms) {
    cell::IonicPositionBlock ions;
    for (const Atom& atom : atoms) ions.positions.push_back(ion(atom.element, atom.position));
    return cell::CellDocument(cell::LatticeParamBlock{cell::LatticeCart{rows}, cell::LengthUnit::Ang}, ions);
}

// One corner of an expected path; the label "|" stands for a break before
// the next corner.
struct Corner {
    std::string label;
    Vec3 k{};
};
inline const Corner BREAK{"|", {}};

// The path has the corners in order, breaks where they are, and the
// coordinates to 1e-5, each continuous run shifted by at most one reciprocal
// vector (the same for the whole run).
inline void expect_path(const cell::SpectralKpointPath& path, const std::vector<Corner>& expected) {
    std::vector<cell::PathPoint> wanted;
    bool jump = false;
    for (const Corner& corner : expected) {
        if (corner.label == "|") {
            jump = true;
            continue;
        }
        wanted.push_back(cell::PathPoint{corner.k, corner.label, jump});
        jump = false;
    }
    std::string got_labels, wanted_labels;
    for (const auto& point : path.points) got_labels += (point.break_before ? "| " : "") + point.label + ' ';
    for (const auto& point : wanted) wanted_labels += (point.break_before ? "| " : "") + point.label + ' ';
    ASSERT_EQ(got_labels, wanted_labels);
    Vec3 shift{};
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const Vec3& got = path.points[i].coordinates;
        if (i == 0 || wanted[i].break_before) {
            for (std::size_t k = 0; k < 3; ++k) shift[k] = std::round(got[k] - wanted[i].coordinates[k]);
            EXPECT_LE(std::abs(shift[0]) + std::abs(shift[1]) + std::abs(shift[2]), 1.0) << "at " << wanted[i].label;
        }
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k], wanted[i].coordinates[k] + shift[k], 1e-5)
                << "coordinate " << k + 1 << " of " << wanted[i].label << " (corner " << i + 1 << ")";
        }
    }
}

}  // namespace band_path_test
