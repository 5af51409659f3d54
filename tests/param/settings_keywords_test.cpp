// The .param keywords a settings file sets: which names are refused and why,
// how the model's keywords and the others reach the written .param, and the
// warning an obsolete keyword gets.
#include "param/settings_keywords.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/param_fixture.hpp"
#include "param/templates.hpp"

namespace {

using param::KeywordSetting;
using param::ParamValue;

// Looks up a keyword row by name for the tests below. A miss records a non-fatal failure naming
// the keyword and falls back to the table's first row, so the calling test fails on its own
// expectation instead of dereferencing a null pointer.
const param::KeywordRow& row(std::string_view name) {
    const param::KeywordRow* found = param::find_keyword(name);
    EXPECT_NE(found, nullptr) << name;
    return found != nullptr ? *found : param::keyword_rows().front();
}

// Each case pairs a name as a settings file might write it (any case, dots for underscores) with
// the exact refusal settable_keyword must give. The refusals fall into misspellings with a
// suggestion, unknown names, .cell keywords, keywords the tool sets per task, blocks, and lines
// that exist only inside a block.
TEST(SettingsKeywords, RefusesWhatOneSettingCannotSet) {
    const struct {
        std::string_view name;
        std::string_view message;
    } cases[] = {
        {"spin_orbit_couplin", "not a .param keyword; did you mean spin_orbit_coupling?"},
        {"SEDC_SHEME", "not a .param keyword; did you mean SEDC_SCHEME?"},
        {"geom_force_toll", "not a .param keyword; did you mean geom_force_tol?"},
        {"no_such_thing_at_all", "not a .param keyword"},
        {"kpoint_mp_grid", "KPOINT_MP_GRID is a .cell keyword; [param] takes .param keywords only, [cell] .cell keywords"},
        {"FIX_ALL_CELL", "FIX_ALL_CELL is a .cell keyword; [param] takes .param keywords only, [cell] .cell keywords"},
        {"task", "TASK is set by castep-prep itself for each task"},
        {"Continuation", "CONTINUATION is set by castep-prep itself for each task"},
        {"reuse", "REUSE is set by castep-prep itself for each task"},
        {"spectral.task", "SPECTRAL_TASK is set by castep-prep itself for each task"},
        {"xc_definition", "XC_DEFINITION is a block (%BLOCK XC_DEFINITION), which one value cannot give"},
        {"devel_code", "DEVEL_CODE is a block (%BLOCK DEVEL_CODE), which one value cannot give"},
        {"nlxc_screening_length",
         "NLXC_SCREENING_LENGTH is read only as a line inside %BLOCK XC_DEFINITION, not as a keyword of its own"},
    };
    for (const auto& c : cases) {
        const auto found = param::settable_keyword(c.name);
        // ASSERT rather than EXPECT: an accepted result holds no error, so the loop must stop
        // before error() is read.
        ASSERT_FALSE(found) << c.name;
        EXPECT_EQ(found.error(), c.message) << c.name;
    }
    // A short keyword that only shares a word with the name is no suggestion.
    EXPECT_EQ(param::keyword_suggestion("spin_magnetic_moment"), std::nullopt);
    // The suggestion comes back in the table's upper-case spelling whatever the case of the input.
    EXPECT_EQ(param::keyword_suggestion("Spin_Orbit_Couplin"), "SPIN_ORBIT_COUPLING");
    // MD_NOSE_T is accepted here although the last test gives it an obsolete warning: obsolete is
    // not refused.
    for (const std::string_view name : {"spin_orbit_coupling", "SEDC_APPLY", "write_bib", "md_nose_t", "stop"}) {
        EXPECT_TRUE(param::settable_keyword(name)) << name;
    }
}

// check_setting fills either model_text, the name under which the typed model writes the value, or
// line, a finished text line for a keyword the model lacks. In the two results checked, the other
// field is left empty. The synonym SPIN_POLARIZED resolves to the model's SPIN_POLARISED, while
// SEDC_SCHEME gets its own line with ts written as TS.
TEST(SettingsKeywords, TheModelsKeywordsAndSynonymsGoThroughTheModel) {
    const auto synonym = param::check_setting(row("SPIN_POLARIZED"), false);
    ASSERT_TRUE(synonym);
    EXPECT_EQ(synonym->model_text, "SPIN_POLARISED");
    EXPECT_EQ(synonym->line, "");
    const auto other = param::check_setting(row("SEDC_SCHEME"), std::string("ts"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->model_text, "");
    EXPECT_EQ(other->line, "SEDC_SCHEME : TS");
    // The model's own check, and the table's sign rule before it.
    const auto misspelt = param::check_setting(row("XC_FUNCTIONAL"), std::string("PBEsoll"));
    ASSERT_FALSE(misspelt);
    // Only the end of the message is compared, so the wording the model's check puts before
    // "found" may change freely.
    EXPECT_TRUE(misspelt.error().ends_with("found \"PBEsoll\"; did you mean \"PBESOL\"?")) << misspelt.error();
    const auto negative = param::check_setting(row("ELEC_ENERGY_TOL"), -1e-5);
    ASSERT_FALSE(negative);
    // -1e-5 is caught by the table's sign rule, and the message prints it in plain decimals as
    // -0.00001, not in exponent form.
    EXPECT_EQ(negative.error(), "expected a value of 0 or more (ELEC_ENERGY_TOL is never negative), found -0.00001");

    // Every name linked to a settable keyword of the model reaches it, or is
    // refused: the model's value and a line of its own are never both written.
    for (const param::KeywordRow& each : param::keyword_rows()) {
        // Pairs every row with every row, so the cost grows with the square of the table. The
        // pairs kept are those sharing a setting row where the second is a settable model keyword;
        // the first must then be refused, be a model keyword itself, or be a synonym of the
        // second.
        for (const param::KeywordRow& modelled : param::keyword_rows()) {
            if (&param::setting_row(each) != &param::setting_row(modelled) || !param::keyword_text(modelled.name) ||
                !param::settable_keyword(modelled.name)) {
                continue;
            }
            const bool refused = !param::settable_keyword(each.name);
            const bool reaches = param::keyword_text(each.name) || param::synonyms(each, modelled);
            EXPECT_TRUE(refused || reaches) << each.name << " and " << modelled.name;
        }
    }
}

// Settings apply in order. Model keywords change the template's lines in place, and the rest come
// back as extras that to_string appends. A later setting for the same keyword replaces the earlier
// one: CALCULATE.BERRY.PHASE leaves a single line under its own name and value, and spin_polarised
// after spin_polarized leaves the template's SPIN_POLARISED line as the fixture has it.
TEST(SettingsKeywords, TheWrittenParamHoldsEverySettingOnce) {
    const std::vector<KeywordSetting> settings = {
        {"spin_polarized", false},                   // the model's, under its synonym
        {"sedc_scheme", std::string("ts")},          // a keyword of the table alone
        {"write_bib", true},
        {"calculate_polarisation", true},
        {"Geom_Max_Iter", std::int64_t{300}},        // the model's, any case
        {"CALCULATE.BERRY.PHASE", false},            // replaces calculate_polarisation
        {"sedc_apply", true},
        {"spin_polarised", true},                    // the model's own name again: no synonym left
        {"cutoff_energy", std::int64_t{500}},
        {"md_nose_t", std::string("0.5 ps")},
    };
    param::CastepParam document = param::geom_opt_param_template(440.0, 0.0);
    const auto extras = param::apply_settings(document, settings);
    ASSERT_TRUE(extras) << extras.error();
    std::string expected = test_support::param_fixture("geometry_440_spin_0.param");
    expected = test_support::with_line(expected, "GEOM_MAX_ITER", "GEOM_MAX_ITER : 300");
    // cutoff_energy goes through the model, so the integer 500 takes the model's 20-character,
    // 15-decimal field.
    expected = test_support::with_line(expected, "CUT_OFF_ENERGY", "CUT_OFF_ENERGY :  500.000000000000000");
    // Extras follow the template text one per line, each ending in a newline; true is written in
    // lower case and 0.5 ps exactly as given.
    expected += "SEDC_SCHEME : TS\nWRITE_BIB : true\nCALCULATE_BERRY_PHASE : false\nSEDC_APPLY : true\n"
                "MD_NOSE_T : 0.5 ps\n";
    EXPECT_EQ(param::to_string(document, *extras), expected);

    // The synonym's line keeps its place and value, under its own name.
    param::CastepParam second = param::geom_opt_param_template(440.0, 0.0);
    const std::vector<KeywordSetting> synonym = {{"spin_polarized", false}};
    const auto renamed = param::apply_settings(second, synonym);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(param::to_string(second, *renamed),
              test_support::with_line(test_support::param_fixture("geometry_440_spin_0.param"), "SPIN_POLARISED",
                                      "SPIN_POLARIZED : False"));

    // One refused keyword fails the whole call even after an accepted one. The error is prefixed
    // with the name as it was given.
    const std::vector<KeywordSetting> refused = {{"sedc_scheme", std::string("ts")}, {"task", std::string("md")}};
    const auto failed = param::apply_settings(second, refused);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "task: TASK is set by castep-prep itself for each task");
}

TEST(SettingsKeywords, ObsoleteKeywordsNameTheirReplacement) {
    const struct {
        std::string_view name;
        std::string_view warning;
    } cases[] = {
        {"MD_NOSE_T", "obsolete (no longer in CASTEP's documentation); use MD_ION_T instead"},
        {"BS_XC_FUNCTIONAL", "obsolete (no longer in CASTEP's documentation); use SPECTRAL_XC_FUNCTIONAL instead"},
        {"PHONON_SUM_RULE",
         "obsolete (withdrawn or deprecated in CASTEP's documentation); use PHONON_SUM_RULE_METHOD instead"},
        {"CML_FILENAME", "obsolete (withdrawn or deprecated in CASTEP's documentation)"},
        {"BS_MAX_CG_STEPS", "obsolete (no longer in CASTEP's documentation)"},
        {"SEDC_APPLY", ""},
        {"SPECTRAL_XC_FUNCTIONAL", ""},
    };
    // Keywords that are not obsolete give an empty warning, and the "use ... instead" clause
    // appears only where a replacement exists.
    for (const auto& c : cases) EXPECT_EQ(param::obsolete_warning(row(c.name)), c.warning) << c.name;
}

}  // namespace
