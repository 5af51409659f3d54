// Every real .cell file of the shared corpus: nothing crashes and every file
// gives a document of the expected shape. Skipped when the corpus is not there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reader_fixtures.hpp"

namespace cell::testing {
namespace {

namespace fs = std::filesystem;

// The shape of a document: lattice alternative, number of ions and the
// alternatives of its entries in order.
struct Shape {
    std::size_t lattice = 0;  // 0 Cartesian, 1 ABC
    std::size_t ions = 0;
    std::vector<std::size_t> entries;
};

constexpr std::size_t KPOINTS = 0;  // CellEntries alternatives
constexpr std::size_t NC_KPOINTS = 1;
constexpr std::size_t MASS = 8;
constexpr std::size_t POT = 9;
constexpr std::size_t LCAO = 10;

Shape ok(std::size_t lattice, std::size_t ions, std::vector<std::size_t> entries = {}) {
    return {lattice, ions, std::move(entries)};
}

const std::map<std::string, Shape>& expected_shapes() {
    static const std::map<std::string, Shape> shapes = {
        {"001_alanine_nmr.cell", ok(0, 52, {POT, KPOINTS})},
        {"002_Mn_cif2cell_spin.cell", ok(0, 20, {KPOINTS})},
        {"004_ZnO_castep_out_symops.cell", ok(0, 4, {POT, KPOINTS})},
        {"005_Na2SO4_phonon_gamma_dirs.cell", ok(0, 12, {POT, KPOINTS})},
        {"006_Fe_bcc_commented_bspath.cell", ok(0, 1, {KPOINTS})},
        {"007_Si2_kpoints_list_supercell.cell", ok(0, 2, {POT, KPOINTS})},
        {"008_quartz_recpot_symops.cell", ok(0, 9, {POT, KPOINTS})},
        {"010_O2_positions_abs_spin.cell", ok(0, 2, {KPOINTS})},
        {"011_Si_aiida_header_otf_lib.cell", ok(0, 2, {KPOINTS, POT})},
        {"012_CaSrGeO4_vca_external_pressure.cell", ok(0, 72, {KPOINTS, POT})},
        {"017_liquid_Si_250atoms.cell", ok(0, 250, {KPOINTS})},
        {"018_SiC_commented_positions_abs.cell", ok(0, 8)},
        {"020_FEG_lattice_abc_spectral_offset.cell", ok(1, 1, {POT, KPOINTS})},
        {"021_NaGe_core_hole_label_Ge_1K.cell", ok(0, 40, {POT, KPOINTS})},
        {"022_Al_fcc_spectral_grid.cell", ok(0, 4, {KPOINTS})},
        {"023_Cu_slab_fraction_offsets.cell", ok(1, 16, {KPOINTS})},
        {"025_Si2_endblock_double_space.cell", ok(0, 2, {KPOINTS})},
        {"026_GaAs_labels_Ga_Exi.cell", ok(0, 8, {KPOINTS})},
        {"028_graphene_out_lcao_many_kgrids.cell", ok(0, 2, {POT, LCAO, KPOINTS})},
        {"030_BaTiO3_lattice_bohr.cell", ok(0, 5)},
        {"031_BaTiO3_positions_abs_nm.cell", ok(0, 5)},
        {"032_BaTiO3_lattice_abc_lower.cell", ok(1, 5)},
        {"036_NaH_abc_Ang_unit_commented_block.cell", ok(1, 2, {POT, KPOINTS})},
        {"038_Ar_lj_kpoint_spacing_unit.cell", ok(0, 5, {KPOINTS})},
        {"040_Al_integer_zero_lattice.cell", ok(0, 1, {POT, KPOINTS})},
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
        const Result result = parse(read_file(entry.path()));
        const auto found = expected_shapes().find(name);
        if (found == expected_shapes().end()) continue;  // a new file: it only has to come back
        const Shape& shape = found->second;
        ASSERT_TRUE(result.has_value()) << describe(result);
        EXPECT_EQ(result->lattice.parameter.index(), shape.lattice);
        EXPECT_EQ(result->ionic_positions.positions.size(), shape.ions);
        std::vector<std::size_t> entries;
        for (const CellEntries& e : *result->entries) entries.push_back(e.index());
        EXPECT_EQ(entries, shape.entries);
    }
    EXPECT_GT(files, 0U);
}

TEST(Corpus, SmallFilesReadToTheirWholeDocuments) {
    const fs::path dir = corpus_cells();
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    const std::vector<Case> cases = {
        {"O2 with spins, absolute positions and an unread field", read_file(dir / "010_O2_positions_abs_spin.cell"),
         document(cart({{{5, 0, 0}, {0, 5, 0}, {0, 0, 5}}}),
                  abs({spin(ion(ElementSymbol::O, 0, 0, 0), 1), spin(ion(ElementSymbol::O, 1.5, 0, 0), 1)}),
                  {CellEntries(std::in_place_type<KpointSettings>, KpointMPGrid{{4, 4, 4}, KpointTarget::Scf})})},
        {"Ar with a spacing in 1/ang after a colon", read_file(dir / "038_Ar_lj_kpoint_spacing_unit.cell"),
         document(cart({{{17.395297, 0, 0}, {0, 17.395297, 0}, {0, 0, 17.395297}}}),
                  abs({ion(ElementSymbol::Ar, 4.023973, 2.257202, 2.476523),
                       ion(ElementSymbol::Ar, 4.292150, 0.741938, -1.542184),
                       ion(ElementSymbol::Ar, 0.834362, 4.894828, 5.031917),
                       ion(ElementSymbol::Ar, -7.896037, -0.914764, -0.186325),
                       ion(ElementSymbol::Ar, -5.921120, -1.280009, 5.918613)}),
                  {CellEntries(std::in_place_type<KpointSettings>,
                               KpointMPSpacing{1.0, InvLengthUnit::Ang, KpointTarget::Scf})})},
        {"GaAs with labelled species", read_file(dir / "026_GaAs_labels_Ga_Exi.cell"),
         document(cart({{{5.750182, 0, 0}, {0, 5.750182, 0}, {0, 0, 5.750182}}}),
                  frac({label(ion(ElementSymbol::Ga, 0, 0, 0), "Exi"), ion(ElementSymbol::Ga, 0, 0.5, 0.5),
                        ion(ElementSymbol::Ga, 0.5, 0, 0.5), ion(ElementSymbol::Ga, 0.5, 0.5, 0),
                        label(ion(ElementSymbol::As, 0.25, 0.25, 0.25), "Exi"),
                        ion(ElementSymbol::As, 0.25, 0.75, 0.75), ion(ElementSymbol::As, 0.75, 0.25, 0.75),
                        ion(ElementSymbol::As, 0.75, 0.75, 0.25)}),
                  {CellEntries(std::in_place_type<KpointSettings>, KpointMPGrid{{2, 2, 2}, KpointTarget::Scf})})},
    };
    for (const Case& c : cases) ASSERT_FALSE(c.input.empty()) << c.name;
    check_cases(cases);
}

}  // namespace
}  // namespace cell::testing
