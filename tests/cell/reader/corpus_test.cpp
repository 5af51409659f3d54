// Every real .cell file of tests/data/cell (written by people, by CASTEP and
// by other tools; SOURCES.tsv there gives where each comes from): nothing
// crashes and every file gives a document of the expected shape, or the one
// refusal it earns.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <variant>
#include <string>
#include <vector>

#include "reader_fixtures.hpp"

namespace cell::testing {
namespace {

namespace fs = std::filesystem;

// The shape of a document: lattice alternative, number of ions and the
// alternatives of its entries in order; or the line of its refusal.
struct Shape {
    std::size_t lattice = 0;  // 0 Cartesian, 1 ABC
    std::size_t ions = 0;
    std::vector<std::size_t> entries;
    std::size_t refused_at = 0;
};

const std::size_t POT = CellEntries(SpeciesPotBlock{}).index();
const std::size_t LCAO = CellEntries(SpeciesLCAOStatesBlock{}).index();

Shape ok(std::size_t lattice, std::size_t ions, std::vector<std::size_t> entries = {}) {
    return {lattice, ions, std::move(entries), 0};
}

const std::map<std::string, Shape>& expected_shapes() {
    static const std::map<std::string, Shape> shapes = {
        {"004_ZnO_castep_out_symops.cell", ok(0, 4, {POT})},
        {"005_Na2SO4_phonon_gamma_dirs.cell", ok(0, 12, {POT})},
        {"010_O2_positions_abs_spin.cell", ok(0, 2)},
        {"011_Si_aiida_header_otf_lib.cell", ok(0, 2, {POT})},
    };
    return shapes;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path corpus_cells() { return fs::path(CASTEP_PREP_SOURCE_DIR) / "tests" / "data" / "cell"; }

TEST(Corpus, EveryFileReadsAsExpected) {
    const fs::path dir = corpus_cells();
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".cell") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const Result result = read_cell(read_file(entry.path()));
        const auto found = expected_shapes().find(name);
        ASSERT_NE(found, expected_shapes().end()) << "a file without its expected shape";
        const Shape& shape = found->second;
        if (shape.refused_at != 0) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().line, shape.refused_at) << result.error().what;
            continue;
        }
        ASSERT_TRUE(result.has_value()) << result.error().line << ": " << result.error().what;
        const CellDocument& document = result->document;
        EXPECT_EQ(document.lattice.parameter.index(), shape.lattice);
        EXPECT_EQ(document.ionic_positions.positions.size(), shape.ions);
        std::vector<std::size_t> entries;
        for (const CellEntries& e : *document.entries) entries.push_back(e.index());
        EXPECT_EQ(entries, shape.entries);
    }
    EXPECT_EQ(files, expected_shapes().size());
}

TEST(Corpus, SmallFilesReadToTheirWholeDocuments) {
    const fs::path dir = corpus_cells();
    const std::vector<Case> cases = {
        {"O2 with spins, absolute positions and unread fields", read_file(dir / "010_O2_positions_abs_spin.cell"),
         document(cart({{{5, 0, 0}, {0, 5, 0}, {0, 0, 5}}}),
                  abs({spin(ion(ElementSymbol::O, 0, 0, 0), 1), spin(ion(ElementSymbol::O, 1.5, 0, 0), 1)}))},
        // The two below are written here, in the style of real files: a
        // bare unit line, tabs, negative absolute coordinates, and labels.
        {"Ar in absolute positions",
         "%block lattice_cart\nang\n17.395297 0 0\n0 17.395297 0\n0 0 17.395297\n%endblock lattice_cart\n"
         "%block positions_abs\nang\nAr\t4.023973\t2.257202\t2.476523\nAr -7.896037 -0.914764 -0.186325\n"
         "%endblock positions_abs\nkpoints_mp_spacing 0.05 1/ang\n",
         document(cart({{{17.395297, 0, 0}, {0, 17.395297, 0}, {0, 0, 17.395297}}}),
                  abs({ion(ElementSymbol::Ar, 4.023973, 2.257202, 2.476523),
                       ion(ElementSymbol::Ar, -7.896037, -0.914764, -0.186325)}))},
        {"GaAs with labelled species",
         "%BLOCK LATTICE_CART\n5.750182 0 0\n0 5.750182 0\n0 0 5.750182\n%ENDBLOCK LATTICE_CART\n"
         "%BLOCK POSITIONS_FRAC\nGa:Exi 0 0 0\nGa 0 0.5 0.5\nAs:Exi 0.25 0.25 0.25\nAs 0.75 0.75 0.25\n"
         "%ENDBLOCK POSITIONS_FRAC\n",
         document(cart({{{5.750182, 0, 0}, {0, 5.750182, 0}, {0, 0, 5.750182}}}),
                  frac({label(ion(ElementSymbol::Ga, 0, 0, 0), "Exi"), ion(ElementSymbol::Ga, 0, 0.5, 0.5),
                        label(ion(ElementSymbol::As, 0.25, 0.25, 0.25), "Exi"),
                        ion(ElementSymbol::As, 0.75, 0.75, 0.25)}))},
    };
    for (const Case& c : cases) ASSERT_FALSE(c.input.empty()) << c.name;
    check_cases(cases);
}

// The sections each file holds besides its structure are named, as written.
TEST(Corpus, SectionsReadPastAreNamed) {
    const fs::path dir = corpus_cells();
    const Result read = read_cell(read_file(dir / "005_Na2SO4_phonon_gamma_dirs.cell"));
    ASSERT_TRUE(read.has_value()) << read.error().what;
    EXPECT_EQ(read->not_carried_over,
              (std::vector<std::string>{"CELL_CONSTRAINTS", "FIX_COM", "SYMMETRY_TOL", "SYMMETRY_OPS", "KPOINT_MP_GRID",
                                        "PHONON_KPOINT_MP_GRID", "PHONON_GAMMA_DIRECTIONS"}));
}

}  // namespace
}  // namespace cell::testing
