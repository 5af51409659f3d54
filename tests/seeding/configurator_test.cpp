/*
 * Tests seeding::Configurator, which builds param settings for a seed from its cell and the
 * pseudopotential files of its elements. Each TempDir holds small pseudopotential files that
 * contain only a FINE hint line, and seed_of builds seeds from a list of elements. The tests cover
 * the f-block check, the cutoff taken as the largest rounded hint over the cell's elements, and
 * the per-configurator caching of each file's hint. They also cover the error for a missing file,
 * and the spin, metals method and geometry group in the built parameters.
 */
#include "seeding/configurator.hpp"

#include <gtest/gtest.h>

#include "common/temp_dir.hpp"

namespace {

using periodic_table::ElementSymbol;
using test_support::TempDir;

// Every ion sits at the origin in a default Cartesian lattice; only the list of elements differs
// from seed to seed.
seeding::Seed seed_of(std::vector<ElementSymbol> ions) {
    cell::IonicPositionBlock positions;
    for (auto e : ions) positions.positions.push_back({e, {0, 0, 0}, std::nullopt});
    return seeding::Seed(cell::CellDocument(cell::LatticeParamBlock{cell::LatticeCart{}}, positions), "/x/s.cell");
}

// The rows cover both ends of each series, La and Lu, Ac and Lr, and elements just outside them,
// Ba and Hf, Ra, and Y.
TEST(Configurator, FBlockTest) {
    const struct {
        ElementSymbol element;
        bool f_block;
    } rows[] = {
        {ElementSymbol::La, true},  {ElementSymbol::Ce, true},  {ElementSymbol::Lu, true},
        {ElementSymbol::Ac, true},  {ElementSymbol::U, true},   {ElementSymbol::Lr, true},
        {ElementSymbol::Fe, false}, {ElementSymbol::Zn, false}, {ElementSymbol::Hf, false},
        {ElementSymbol::Hg, false}, {ElementSymbol::Ba, false}, {ElementSymbol::Ra, false},
        {ElementSymbol::Y, false},  {ElementSymbol::H, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(seeding::is_f_block(row.element), row.f_block) << periodic_table::to_string(row.element);
    }
}

TEST(Configurator, CutoffIsTheLargestRoundedHint) {
    TempDir dir;
    dir.write("Si_00PBE.usp", "340 FINE\n");
    dir.write("O_00PBE.usp", "400 FINE\n");
    const seeding::Configurator configurator(dir.path(), true);
    auto cutoff = configurator.cutoff_energy(seed_of({ElementSymbol::Si, ElementSymbol::O}).cell_doc(), dir.path());
    ASSERT_TRUE(cutoff.has_value());
    // Under the default rule, Si's 340 becomes 380 and O's 400 becomes 440 (1.1 × hint, rounded up
    // to ten), and the larger value, 440, is the cutoff.
    EXPECT_EQ(*cutoff, 440.0);
}

// Every seed of an element needs the same file: a configurator reads it once,
// whether it lies in the configurator's own folder or in another one.
TEST(Configurator, ReadsEachPseudopotentialFileOnce) {
    TempDir own;
    TempDir other;
    // The loop runs once with the files in the configurator's own folder and once in another
    // folder; the configurator is always built on own.
    for (const TempDir* dir : {&own, &other}) {
        const seeding::Configurator configurator(own.path(), true);
        const auto seed = seed_of({ElementSymbol::Si, ElementSymbol::O});
        dir->write("Si_00PBE.usp", "340 FINE\n");
        dir->write("O_00PBE.usp", "400 FINE\n");
        ASSERT_EQ(configurator.cutoff_energy(seed.cell_doc(), dir->path()), 440.0);

        // Rewriting O's hint to 900 leaves the same configurator at 440 because it keeps the hint
        // it read first. A fresh configurator reads the new file and gets 990, which is 900 × 1.1.
        dir->write("O_00PBE.usp", "900 FINE\n");
        EXPECT_EQ(configurator.cutoff_energy(seed.cell_doc(), dir->path()), 440.0);
        EXPECT_EQ(seeding::Configurator(own.path(), true).cutoff_energy(seed.cell_doc(), dir->path()), 990.0);
    }
}

TEST(Configurator, FirstMissingFileIsReported) {
    TempDir dir;
    dir.write("Si_00PBE.usp", "340 FINE\n");
    const seeding::Configurator configurator(dir.path(), true);
    // O (8) comes before Si (14) and Fe (26); its file is missing, and so is Fe's.
    auto built = configurator.build_param_for_task(seed_of({ElementSymbol::Fe, ElementSymbol::Si, ElementSymbol::O}),
                                                   true);
    // Only the first missing file is reported, and the message carries the open failure's system
    // text.
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().message(), "Error getting cutoff energy: open potential file failed. No such file or "
                                       "directory (os error 2)");
}

// Two Fe ions give spin 8, twice Fe's table spin of 4. A cell with Ce gets EDFT and num_occ_cycles
// only when the constructor's switch is on; otherwise it gets DM without num_occ_cycles. geom_opt
// is present exactly when build_param_for_task is called with geometry set to true.
TEST(Configurator, SpinAndEnsembleDft) {
    TempDir dir;
    dir.write("Fe_00PBE.uspcc", "400 FINE\n");
    dir.write("O_00PBE.usp", "400 FINE\n");
    dir.write("Ce_00PBE.usp", "400 FINE\n");
    const struct {
        std::vector<ElementSymbol> ions;
        bool edft_switch;
        double spin;
        bool edft;
    } rows[] = {
        {{ElementSymbol::Fe, ElementSymbol::Fe, ElementSymbol::O}, true, 8, false},
        {{ElementSymbol::Ce, ElementSymbol::O, ElementSymbol::O}, true, 1, true},
        {{ElementSymbol::Ce, ElementSymbol::O, ElementSymbol::O}, false, 1, false},
    };
    for (const auto& row : rows) {
        const seeding::Configurator configurator(dir.path(), row.edft_switch);
        for (bool geometry : {true, false}) {
            auto built = configurator.build_param_for_task(seed_of(row.ions), geometry);
            ASSERT_TRUE(built.has_value());
            ASSERT_TRUE(built->electronic && built->electronic->spin);
            EXPECT_EQ(built->electronic->spin->value, row.spin);
            ASSERT_TRUE(built->electro_min && built->electro_min->metals_method);
            EXPECT_EQ(*built->electro_min->metals_method,
                      row.edft ? param::MetalsMethod::EDFT : param::MetalsMethod::DM);
            EXPECT_EQ(built->electro_min->num_occ_cycles.has_value(), row.edft);
            EXPECT_EQ(built->geom_opt.has_value(), geometry);
        }
    }
}

TEST(Configurator, EachFileIsReadOnce) {
    TempDir dir;
    dir.write("Si_00PBE.usp", "340 FINE\n");
    const seeding::Configurator configurator(dir.path(), true);
    const auto seed = seed_of({ElementSymbol::Si});
    ASSERT_TRUE(configurator.build_param_for_task(seed, true).has_value());
    // The remembered cutoff serves later calls even once the file is gone.
    std::filesystem::remove(dir / "Si_00PBE.usp");
    auto again = configurator.build_param_for_task(seed, false);
    ASSERT_TRUE(again.has_value());
    // 380 is Si's hint of 340 with the default margin, rounded up to ten.
    EXPECT_EQ(again->basis_set->cut_off_energy->value, 380.0);
}

}  // namespace
