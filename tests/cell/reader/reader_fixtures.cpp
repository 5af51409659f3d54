#include "reader_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

#include "support/number_text.hpp"

namespace cell::testing {

LatticeParamBlock cube(LengthUnit unit) { return cart({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, unit); }

LatticeParamBlock cart(const Mat3& vectors, LengthUnit unit) { return {LatticeCart{vectors}, unit}; }

LatticeParamBlock abc(const Vec3& lengths, const Vec3& angles, LengthUnit unit) {
    return {LatticeABC{lengths, angles}, unit};
}

IonicPosition ion(ElementSymbol element, double x, double y, double z, std::optional<Mixture> mixture) {
    return {element, {x, y, z}, mixture};
}

IonicPosition spin(IonicPosition position, double value) {
    position.spin = value;
    return position;
}

IonicPosition label(IonicPosition position, std::string text) {
    position.label = std::move(text);
    return position;
}

IonicPositionBlock frac(std::vector<IonicPosition> positions, LengthUnit unit) {
    return {std::move(positions), PositionsKeywords::POSITIONS_FRAC, true, unit};
}

IonicPositionBlock abs(std::vector<IonicPosition> positions, LengthUnit unit) {
    return {std::move(positions), PositionsKeywords::POSITIONS_ABS, true, unit};
}

IonicPositionBlock one_si() { return frac({ion(ElementSymbol::Si, 0, 0, 0)}); }

CellDocument document(LatticeParamBlock lattice, IonicPositionBlock positions, std::vector<CellEntries> entries) {
    positions.write_spins = true;
    return CellDocument(std::move(lattice), std::move(positions), std::move(entries));
}

CellDocument base_document(std::vector<CellEntries> entries) { return document(cube(), one_si(), std::move(entries)); }

Result parse(std::string_view text) {
    CellParser parser(text);
    return parser.parse();
}

namespace {

void put(std::string& out, double value) {
    out += ' ';
    support::append_shortest(out, value);
}

void put(std::string& out, const Vec3& v) {
    for (const double x : v) put(out, x);
}

void put(std::string& out, std::string_view label, std::uint64_t value) {
    out += label;
    support::append_unsigned(out, value);
}

void put_label(std::string& out, const std::string& label) {
    if (!label.empty()) out += ":" + label;
}

void put_target(std::string& out, KpointTarget target) { put(out, " target=", static_cast<unsigned>(target)); }

void put_kpoints(std::string& out, const KpointListBlock& list) {
    out += "KpointList";
    put_target(out, list.target);
    for (const WeightedKpoint& k : list.kpoints) {
        out += "\n    k";
        put(out, k.coordinates);
        out += " w";
        put(out, k.weight);
    }
}

void put_entry(std::string& out, const CellEntries& entry) {
    std::visit(
        [&out](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, KpointSettings> || std::is_same_v<E, NCKpointSettings>) {
                out += std::is_same_v<E, KpointSettings> ? "KpointSettings " : "NCKpointSettings ";
                std::visit(
                    [&out](const auto& k) {
                        using K = std::decay_t<decltype(k)>;
                        if constexpr (std::is_same_v<K, KpointListBlock>) {
                            put_kpoints(out, k);
                        } else if constexpr (std::is_same_v<K, KpointMPGrid>) {
                            out += "Grid";
                            for (const std::uint32_t g : k.grid) put(out, " ", g);
                            put_target(out, k.target);
                        } else if constexpr (std::is_same_v<K, KpointMPSpacing>) {
                            out += "Spacing";
                            put(out, k.spacing);
                            put(out, " unit=", static_cast<unsigned>(k.unit));
                            put_target(out, k.target);
                        } else if constexpr (std::is_same_v<K, BSKpointPath>) {
                            out += "Path";
                            for (const Vec3& p : k.points) {
                                out += "\n    p";
                                put(out, p);
                            }
                        } else {
                            out += "PathSpacing";
                            put(out, k.spacing);
                            put(out, " unit=", static_cast<unsigned>(k.unit));
                        }
                    },
                    e);
            } else if constexpr (std::is_same_v<E, SpeciesMassBlock>) {
                out += "SpeciesMass";
                for (const SpeciesMass& m : e.masses) {
                    out += "\n    ";
                    out += periodic_table::to_string(m.element);
                    put_label(out, m.label);
                    put(out, m.mass);
                }
            } else if constexpr (std::is_same_v<E, SpeciesPotBlock>) {
                out += "SpeciesPot";
                for (const SpeciesPot& p : e.potentials) {
                    out += "\n    ";
                    out += p.element ? periodic_table::to_string(*p.element) : "(every species)";
                    put_label(out, p.label);
                    out += " [" + p.pot_file + "]";
                }
            } else if constexpr (std::is_same_v<E, SpeciesLCAOStatesBlock>) {
                out += "SpeciesLCAOStates";
                for (const LCAOBasis& b : e.states) {
                    out += "\n    ";
                    out += periodic_table::to_string(b.element);
                    put_label(out, b.label);
                    put(out, " ", b.num_states);
                }
            } else {
                put(out, "entry alternative ", CellEntries(e).index());
            }
        },
        entry);
}

}  // namespace

std::string describe(const Result& result) {
    if (!result) {
        const std::optional<std::size_t> line = result.error().line();
        std::string out = "error " + result.error().debug() + " at line ";
        if (line) {
            support::append_unsigned(out, *line);
        } else {
            out += "(none)";
        }
        return out;
    }
    const CellDocument& doc = *result;
    std::string out;
    if (const auto* c = std::get_if<LatticeCart>(&doc.lattice.parameter)) {
        out += "LatticeCart";
        for (const Vec3& v : c->vectors) put(out, v);
    } else {
        const auto& a = std::get<LatticeABC>(doc.lattice.parameter);
        out += "LatticeABC";
        put(out, a.lengths);
        out += " /";
        put(out, a.angles);
    }
    out += " unit=";
    out += to_string(doc.lattice.unit);
    const IonicPositionBlock& p = doc.ionic_positions;
    out += "\n";
    out += to_string(p.keyword);
    out += " unit=";
    out += to_string(p.unit);
    out += p.write_spins ? " spins" : " no-spins";
    for (const IonicPosition& i : p.positions) {
        out += "\n  ";
        out += periodic_table::to_string(i.element);
        put_label(out, i.label);
        put(out, i.coordinates);
        if (i.spin) {
            out += " spin";
            put(out, *i.spin);
        }
        if (i.mixture) {
            put(out, " mixture ", i.mixture->index);
            put(out, i.mixture->weight);
        }
    }
    if (!doc.entries) {
        out += "\nno entry list";
    } else {
        for (const CellEntries& e : *doc.entries) {
            out += "\n  ";
            put_entry(out, e);
        }
    }
    return out;
}

void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result got = parse(c.input);
        const std::string expected_text = describe(c.expected);
        EXPECT_EQ(describe(got), expected_text);
        // The dump shows every field exactly; NaN is the one value that can
        // only be compared through it.
        if (expected_text.find("NaN") == std::string::npos) {
            EXPECT_TRUE(got == c.expected);
        }
    }
}

}  // namespace cell::testing
