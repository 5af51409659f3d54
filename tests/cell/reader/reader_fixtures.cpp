/*
 * Builds the expected documents for the .cell reader tests, turns any document into a full text
 * dump, and runs tables of cases through read_cell. Small builders (cube, cart, abc, ion, spin,
 * label, frac, abs) compose into document or base_document, and both set write_spins as the reader
 * does. check_cases reads each input and zeroes the result's input lines with without_lines. It
 * then compares the describe dumps and, unless the expected dump holds NaN, the documents
 * themselves. Refusal cases check the error's line, column, quoted text and empty file name
 * instead.
 */
#include "reader_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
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

// spin and label take the ion by value and return the changed copy, so they nest, as in
// label(spin(ion(ElementSymbol::Fe, 0, 0, 0), 2), "a").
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

// The same structure as the ONE_SI text, so CUBE followed by ONE_SI reads to base_document().
IonicPositionBlock one_si() { return frac({ion(ElementSymbol::Si, 0, 0, 0)}); }

CellDocument document(LatticeParamBlock lattice, IonicPositionBlock positions, std::vector<CellEntries> entries) {
    // Forcing the flag here makes a block built by frac or abs match the reader's output, whatever
    // the third member was set to.
    positions.write_spins = true;
    return CellDocument(std::move(lattice), std::move(positions), std::move(entries));
}

CellDocument base_document(std::vector<CellEntries> entries) { return document(cube(), one_si(), std::move(entries)); }

// block("SPECIES_MASS", "Si 28\n") gives "%BLOCK SPECIES_MASS\nSi 28\n%ENDBLOCK SPECIES_MASS\n";
// no line feed is added before %ENDBLOCK, so the body must end its own last line.
std::string block(std::string_view name, std::string_view body) {
    std::string text = "%BLOCK ";
    text += name;
    text += '\n';
    text += body;
    text += "%ENDBLOCK ";
    text += name;
    text += '\n';
    return text;
}

// Expected documents carry no input lines, so zeroing them here lets a read result compare equal.
// Only rows of the three species blocks are touched; other entry kinds keep theirs. The entry list
// is dereferenced unchecked, so the document must have one.
CellDocument without_lines(CellDocument document) {
    document.lattice.line = 0;
    for (IonicPosition& ion : document.ionic_positions.positions) ion.line = 0;
    for (CellEntries& entry : *document.entries) {
        if (auto* m = std::get_if<SpeciesMassBlock>(&entry)) {
            for (SpeciesMass& row : m->masses) row.line = 0;
        } else if (auto* p = std::get_if<SpeciesPotBlock>(&entry)) {
            for (SpeciesPot& row : p->potentials) row.line = 0;
        } else if (auto* l = std::get_if<SpeciesLCAOStatesBlock>(&entry)) {
            for (LCAOBasis& row : l->states) row.line = 0;
        }
    }
    return document;
}

namespace {

// Each number is led by one space, so a Vec3 of 1, 0, 0 appends three space-led numbers in a row.
void put(std::string& out, double value) {
    out += ' ';
    support::append_shortest(out, value);
}

void put(std::string& out, const Vec3& v) {
    for (const double x : v) put(out, x);
}

// The label is appended as given with no separator, so callers pass their own, such as " mixture
// ".
void put(std::string& out, std::string_view label, std::uint64_t value) {
    out += label;
    support::append_unsigned(out, value);
}

// An empty label adds nothing, so an unlabelled species shows as "Si" and a labelled one as
// "Si:a".
void put_label(std::string& out, const std::string& label) {
    if (!label.empty()) out += ":" + label;
}

// The three species blocks are dumped one row per indented line. Any other entry kind shows only
// its variant index, so a difference inside such an entry shows up only in the == comparison.
void put_entry(std::string& out, const CellEntries& entry) {
    std::visit(
        [&out](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, SpeciesMassBlock>) {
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
                // Converting back to CellEntries serves only to read which alternative this is.
                put(out, "entry alternative ", CellEntries(e).index());
            }
        },
        entry);
}

}  // namespace

std::string describe(const CellDocument& doc) {
    std::string out;
    if (const auto* c = std::get_if<LatticeCart>(&doc.lattice.parameter)) {
        out += "LatticeCart";
        for (const Vec3& v : c->vectors) put(out, v);
    } else {
        // Any lattice parameter that is not LatticeCart is read as LatticeABC.
        const auto& a = std::get<LatticeABC>(doc.lattice.parameter);
        out += "LatticeABC";
        put(out, a.lengths);
        out += " /";
        put(out, a.angles);
    }
    out += " unit=";
    out += support::unit_text(doc.lattice.unit);
    const IonicPositionBlock& p = doc.ionic_positions;
    out += "\n";
    out += to_string(p.keyword);
    out += " unit=";
    out += support::unit_text(p.unit);
    out += p.write_spins ? " spins" : " no-spins";
    for (const IonicPosition& i : p.positions) {
        out += "\n  ";
        out += periodic_table::to_string(i.element);
        put_label(out, i.label);
        put(out, i.coordinates);
        // Spin and mixture print only when present, so an ion with a spin of 0 and one with no
        // spin give different dumps.
        if (i.spin) {
            out += " spin";
            put(out, *i.spin);
        }
        if (i.mixture) {
            put(out, " mixture ", i.mixture->index);
            put(out, i.mixture->weight);
        }
    }
    // A missing entry list prints a marker, while an empty list prints nothing, so the two stay
    // apart.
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
        const Result got = read_cell(c.input);
        if (const auto* refusal = std::get_if<Refusal>(&c.expected)) {
            // The streamed message is evaluated only when the assertion fails, that is, when got
            // holds a value, so dereferencing got there is valid.
            ASSERT_FALSE(got.has_value()) << describe(got->document);
            EXPECT_EQ(got.error().line, refusal->line) << got.error().what;
            EXPECT_EQ(got.error().column, refusal->column) << got.error().what;
            EXPECT_NE(got.error().what.find(refusal->quote), std::string::npos)
                << got.error().what << " does not quote " << refusal->quote;
            EXPECT_TRUE(got.error().file.empty());
            continue;
        }
        // Likewise error() is only reached in the message when the read failed.
        ASSERT_TRUE(got.has_value()) << got.error().line << ": " << got.error().what;
        const CellDocument& expected = std::get<CellDocument>(c.expected);
        // The lines are cleared before both the dump and the == comparison.
        const CellDocument document = without_lines(got->document);
        const std::string expected_text = describe(expected);
        EXPECT_EQ(describe(document), expected_text);
        // The dump shows every field exactly; NaN is the one value that can
        // only be compared through it.
        if (expected_text.find("NaN") == std::string::npos) {
            EXPECT_TRUE(document == expected);
        }
    }
}

// The path is built from CASTEP_PREP_SOURCE_DIR, so the result does not depend on the working
// directory. A file that fails to open leaves the stream not good, so the test fails and the
// returned text is empty.
std::string data_file(std::string_view folder, std::string_view name) {
    std::string path = std::string(CASTEP_PREP_SOURCE_DIR) + "/tests/data/";
    path += folder;
    path += '/';
    path += name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in.good()) << path;
    return text.str();
}

}  // namespace cell::testing
