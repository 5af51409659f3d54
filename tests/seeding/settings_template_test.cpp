// The file `castep-prep --init` writes: as written it sets nothing, every
// value it shows is the default, and it is written only where nothing has
// its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cell/band_path.hpp"
#include "cell/writer.hpp"
#include "common/cell_fixture.hpp"
#include "common/param_fixture.hpp"
#include "common/temp_dir.hpp"
#include "param/settings_keywords.hpp"
#include "param/templates.hpp"
#include "param/writer.hpp"
#include "periodic_table/element.hpp"
#include "seeding/settings.hpp"

namespace {

using seeding::Settings;
using test_support::TempDir;

// Only present is set in the expected value, so any key the template sets, rather than shows in a
// comment, makes the two Settings differ.
TEST(SettingsTemplate, AsWrittenItSetsNothing) {
    const auto settings = seeding::parse_settings(seeding::settings_template());
    ASSERT_TRUE(settings) << settings.error().front().message();
    Settings expected;
    expected.present = true;
    EXPECT_EQ(*settings, expected);
}

// Each value the template shows is the value used without it: with every key
// uncommented, the settings equal the defaults and change no .param line.
TEST(SettingsTemplate, EveryValueItShowsIsTheDefault) {
    // Rebuilds the template with every line that begins with "# " stripped of those two
    // characters; a line that starts with "#" followed by any other character stays a comment.
    std::string uncommented;
    const std::string text = seeding::settings_template();
    for (std::size_t at = 0; at < text.size();) {
        // Each line is taken together with its '\n', so the rebuilt text keeps the template's line
        // breaks and blank lines.
        const std::size_t end = text.find('\n', at) + 1;
        const std::string_view line = std::string_view(text).substr(at, end - at);
        uncommented += line.starts_with("# ") ? line.substr(2) : line;
        at = end;
    }
    const auto settings = seeding::parse_settings(uncommented);
    ASSERT_TRUE(settings) << settings.error().front().message() << "\n" << uncommented;

    EXPECT_EQ(settings->tasks, seeding::TaskSettings{});
    EXPECT_EQ(settings->kpoint_spacing, seeding::default_kpoint_spacing);
    EXPECT_EQ(settings->dos_path_spacing, seeding::default_dos_path_spacing);
    EXPECT_EQ(settings->dos_spacing, seeding::default_dos_spacing);
    EXPECT_EQ(settings->bands_path_spacing, seeding::default_bands_path_spacing);
    EXPECT_EQ(settings->symprec, cell::DEFAULT_SYMPREC);
    EXPECT_EQ(settings->cutoff, seeding::CutoffSettings{});

    // Fe is the only species the template shows; its expected values come from the periodic-table
    // entry, with spin turned into a double to match SpeciesSettings.
    const auto& iron = periodic_table::get_by_symbol(periodic_table::ElementSymbol::Fe);
    ASSERT_EQ(settings->species.size(), 1u);
    EXPECT_EQ(settings->species.at("Fe"), (seeding::SpeciesSettings{.spin = double(iron.spin),
                                                                     .potential = std::string(iron.potential_file),
                                                                     .mass = iron.mass,
                                                                     .lcao_states = iron.lcao_states}));

    // Joins the shared [param] keywords and then one task's keywords into one list, dropping the
    // line and column each entry carries.
    const auto keywords = [](const seeding::ParamSettings& both, const seeding::ParamSettings& task) {
        std::vector<param::KeywordSetting> out;
        for (const auto* table : {&both, &task}) {
            for (const auto& entry : *table) out.push_back(entry.keyword);
        }
        return out;
    };
    EXPECT_FALSE(settings->param_both.empty());
    // Exactly the three task tables geometry, dos and bands must be present, since each is looked
    // up with at() below.
    ASSERT_EQ(settings->param_tasks.size(), 3u);
    param::CastepParam geometry = param::geom_opt_param_template(440.0, 0.0);
    param::CastepParam dos = param::dos_opt_param_template(440.0, 0.0);
    param::CastepParam bands = param::spectral_bands_param_template(440.0, 0.0);
    ASSERT_TRUE(param::set_keywords(geometry, keywords(settings->param_both, settings->param_tasks.at("geometry"))));
    ASSERT_TRUE(param::set_keywords(dos, keywords(settings->param_both, settings->param_tasks.at("dos"))));
    // [param.bands] shows a keyword under its current name, a synonym of the model's.
    ASSERT_TRUE(param::apply_settings(bands, keywords(settings->param_both, settings->param_tasks.at("bands"))));
    // Comparing the written text with the fixtures checks that the uncommented keywords changed no
    // line of the output.
    EXPECT_EQ(param::to_string(geometry), test_support::param_fixture("geometry_440_spin_0.param"));
    EXPECT_EQ(param::to_string(dos), test_support::param_fixture("dos_440_spin_0.param"));
    // Here the whole model is compared with a fresh template, so applying the synonym must leave
    // every value as the template had it.
    EXPECT_EQ(bands, param::spectral_bands_param_template(440.0, 0.0));

    // [cell] shows the values the written cells have: what it writes is
    // written there already, and what it sets false is not written.
    EXPECT_FALSE(settings->cell_both.entries.empty());
    // Every entry marked written must appear as a whole line of the fixture cell, found by
    // searching for it after a '\n'; the short-circuit skips the search for entries not written.
    for (const auto& entry : settings->cell_both.entries) {
        SCOPED_TRACE(entry.row->name);
        const std::string line = cell::to_string(entry.entry);
        EXPECT_TRUE(!entry.written || test_support::task_cell("", "", "", "", false).find("\n" + line) !=
                                          std::string::npos)
            << line;
    }
    // The template names nothing under keep.
    EXPECT_TRUE(settings->cell_both.keep.empty());
}

TEST(SettingsTemplate, ItIsWrittenOnlyWhereNothingHasTheName) {
    TempDir dir;
    // A first write into an empty folder creates exactly one file, holding the template text
    // unchanged.
    ASSERT_TRUE(seeding::write_settings_template(dir.path()));
    EXPECT_EQ(test_support::read_file(dir / "castep-prep.toml"), seeding::settings_template());
    EXPECT_EQ(test_support::listing(dir.path()), std::vector<std::string>{"castep-prep.toml"});

    // An existing file of that name is refused with an error and keeps its own contents.
    dir.write("castep-prep.toml", "[cutoff]\ncommon = true\n");
    const auto again = seeding::write_settings_template(dir.path());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "castep-prep.toml: already exists; it is left as it is");
    EXPECT_EQ(test_support::read_file(dir / "castep-prep.toml"), "[cutoff]\ncommon = true\n");

    TempDir linked;
    // A symbolic link to a missing file also counts as an existing name: the write fails without
    // following the link, so the link's target is never created.
    std::filesystem::create_symlink(linked / "elsewhere.toml", linked / "castep-prep.toml");
    const auto through_link = seeding::write_settings_template(linked.path());
    ASSERT_FALSE(through_link);
    EXPECT_EQ(through_link.error().message(), "castep-prep.toml: already exists; it is left as it is");
    EXPECT_FALSE(std::filesystem::exists(linked / "elsewhere.toml"));
    EXPECT_EQ(test_support::listing(linked.path()), std::vector<std::string>{"castep-prep.toml"});
}

}  // namespace
