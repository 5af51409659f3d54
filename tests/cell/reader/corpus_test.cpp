// Every real .cell file of the shared corpus: nothing crashes and every file
// gives a document of the expected shape, or the one refusal it earns.
// Skipped when the corpus is not there.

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
        {"001_alanine_nmr.cell", ok(0, 52, {POT})},
        // "Spin = 5/2 0 0": a spin vector along the first axis.
        {"002_Mn_cif2cell_spin.cell", ok(0, 20)},
        {"004_ZnO_castep_out_symops.cell", ok(0, 4, {POT})},
        {"005_Na2SO4_phonon_gamma_dirs.cell", ok(0, 12, {POT})},
        {"006_Fe_bcc_commented_bspath.cell", ok(0, 1)},
        {"007_Si2_kpoints_list_supercell.cell", ok(0, 2, {POT})},
        {"008_quartz_recpot_symops.cell", ok(0, 9, {POT})},
        {"010_O2_positions_abs_spin.cell", ok(0, 2)},
        {"011_Si_aiida_header_otf_lib.cell", ok(0, 2, {POT})},
        {"012_CaSrGeO4_vca_external_pressure.cell", ok(0, 72, {POT})},
        {"017_liquid_Si_250atoms.cell", ok(0, 250)},
        {"018_SiC_commented_positions_abs.cell", ok(0, 8)},
        {"020_FEG_lattice_abc_spectral_offset.cell", ok(1, 1, {POT})},
        {"021_NaGe_core_hole_label_Ge_1K.cell", ok(0, 40, {POT})},
        {"022_Al_fcc_spectral_grid.cell", ok(0, 4)},
        {"023_Cu_slab_fraction_offsets.cell", ok(1, 16)},
        {"025_Si2_endblock_double_space.cell", ok(0, 2)},
        {"026_GaAs_labels_Ga_Exi.cell", ok(0, 8)},
        {"028_graphene_out_lcao_many_kgrids.cell", ok(0, 2, {POT, LCAO})},
        {"030_BaTiO3_lattice_bohr.cell", ok(0, 5)},
        {"031_BaTiO3_positions_abs_nm.cell", ok(0, 5)},
        {"032_BaTiO3_lattice_abc_lower.cell", ok(1, 5)},
        {"036_NaH_abc_Ang_unit_commented_block.cell", ok(1, 2, {POT})},
        {"038_Ar_lj_kpoint_spacing_unit.cell", ok(0, 5)},
        {"040_Al_integer_zero_lattice.cell", ok(0, 1, {POT})},
    };
    return shapes;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path corpus_cells() { return fs::path(CASTEP_PREP_CORPUS_DIR) / "cell"; }

TEST(Corpus, EveryFileReadsAsExpected) {
    const fs::path dir = corpus_cells();
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".cell") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const Result result = read_cell(read_file(entry.path()));
        const auto found = expected_shapes().find(name);
        if (found == expected_shapes().end()) continue;  // a new file: it only has to come back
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
    EXPECT_GT(files, 0U);
}

TEST(Corpus, SmallFilesReadToTheirWholeDocuments) {
    const fs::path dir = corpus_cells();
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    const std::vector<Case> cases = {
        {"O2 with spins, absolute positions and unread fields", read_file(dir / "010_O2_positions_abs_spin.cell"),
         document(cart({{{5, 0, 0}, {0, 5, 0}, {0, 0, 5}}}),
                  abs({spin(ion(ElementSymbol::O, 0, 0, 0), 1), spin(ion(ElementSymbol::O, 1.5, 0, 0), 1)}))},
        {"Ar in absolute positions", read_file(dir / "038_Ar_lj_kpoint_spacing_unit.cell"),
         document(cart({{{17.395297, 0, 0}, {0, 17.395297, 0}, {0, 0, 17.395297}}}),
                  abs({ion(ElementSymbol::Ar, 4.023973, 2.257202, 2.476523),
                       ion(ElementSymbol::Ar, 4.292150, 0.741938, -1.542184),
                       ion(ElementSymbol::Ar, 0.834362, 4.894828, 5.031917),
                       ion(ElementSymbol::Ar, -7.896037, -0.914764, -0.186325),
                       ion(ElementSymbol::Ar, -5.921120, -1.280009, 5.918613)}))},
        {"GaAs with labelled species", read_file(dir / "026_GaAs_labels_Ga_Exi.cell"),
         document(cart({{{5.750182, 0, 0}, {0, 5.750182, 0}, {0, 0, 5.750182}}}),
                  frac({label(ion(ElementSymbol::Ga, 0, 0, 0), "Exi"), ion(ElementSymbol::Ga, 0, 0.5, 0.5),
                        ion(ElementSymbol::Ga, 0.5, 0, 0.5), ion(ElementSymbol::Ga, 0.5, 0.5, 0),
                        label(ion(ElementSymbol::As, 0.25, 0.25, 0.25), "Exi"),
                        ion(ElementSymbol::As, 0.25, 0.75, 0.75), ion(ElementSymbol::As, 0.75, 0.25, 0.75),
                        ion(ElementSymbol::As, 0.75, 0.75, 0.25)}))},
    };
    for (const Case& c : cases) ASSERT_FALSE(c.input.empty()) << c.name;
    check_cases(cases);
}

// The sections each file holds besides its structure are named, as written.
TEST(Corpus, SectionsReadPastAreNamed) {
    const fs::path dir = corpus_cells();
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    const Result read = read_cell(read_file(dir / "007_Si2_kpoints_list_supercell.cell"));
    ASSERT_TRUE(read.has_value()) << read.error().what;
    EXPECT_EQ(read->not_carried_over,
              (std::vector<std::string>{"KPOINTS_LIST", "SYMMETRY_GENERATE", "PHONON_SUPERCELL_MATRIX",
                                        "SUPERCELL_KPOINT_MP_GRID", "PHONON_FINE_KPOINT_PATH"}));
}

}  // namespace
}  // namespace cell::testing
