/*
 * Checks the geometry-optimisation and density-of-states .param templates, built from a cutoff and
 * a spin, by rendering them with to_string and comparing the text with fixture files. The fixtures
 * for a cutoff of 440 and spin 0 are the base: other cases build their expected text by swapping
 * single lines with with_line, so any other difference fails. The remaining tests compare the
 * model objects directly. They show that the two tasks differ only in their task and continuation
 * fields and their own optional groups, and that groups can still be edited after a template is
 * built.
 */
#include "param/templates.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/param_fixture.hpp"
#include "param/writer.hpp"

namespace {

using test_support::param_fixture;
using test_support::with_line;

TEST(ParamTemplates, TheTwoTasksForACutoffOf440AndNoSpinAreTheFixtureFiles) {
    EXPECT_EQ(param::to_string(param::geom_opt_param_template(440.0, 0.0)), param_fixture("geometry_440_spin_0.param"));
    EXPECT_EQ(param::to_string(param::dos_opt_param_template(440.0, 0.0)), param_fixture("dos_440_spin_0.param"));
}

// Only the CUT_OFF_ENERGY and SPIN lines follow the cutoff and the spin.
TEST(ParamTemplates, OtherCutoffsAndSpinsChangeOnlyTheirTwoLines) {
    // The cutoff is right-aligned in a 20-character field with 15 decimals: 500 gives one space
    // plus the 19 characters of 500.000000000000000. The spin uses the shortest text of its value.
    const struct {
        double cut_off;
        double spin;
        const char* cut_off_text;
        const char* spin_text;
    } cases[] = {
        {500.0, 0.0, " 500.000000000000000", "0"},
        {412.5, 0.0, " 412.500000000000000", "0"},    // fractional cutoff: 15 decimals, one leading space
        {1000.0, 2.0, "1000.000000000000000", "2"},   // fills the 20-character field exactly
        {12345.0, 8.0, "12345.000000000000000", "8"}, // wider than the field: written in full
        {340.25, 3.0, " 340.250000000000000", "3"},
        {500.0, 0.5, " 500.000000000000000", "0.5"},  // a user's fractional spin: its shortest text
        {500.0, -3.25, " 500.000000000000000", "-3.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut_off_text);
        for (const bool geometry : {true, false}) {
            std::string expected = param_fixture(geometry ? "geometry_440_spin_0.param" : "dos_440_spin_0.param");
            expected = with_line(expected, "CUT_OFF_ENERGY", std::string("CUT_OFF_ENERGY : ") + c.cut_off_text);
            expected = with_line(expected, "SPIN", std::string("SPIN : ") + c.spin_text);
            const auto document = geometry ? param::geom_opt_param_template(c.cut_off, c.spin)
                                           : param::dos_opt_param_template(c.cut_off, c.spin);
            EXPECT_EQ(param::to_string(document), expected);
        }
    }
}

TEST(ParamTemplates, TheTwoTasksDifferOnlyInTheirOwnSettings) {
    param::CastepParam geom_doc = param::geom_opt_param_template(500.0, 4.0);
    param::CastepParam dos_doc = param::dos_opt_param_template(500.0, 4.0);
    EXPECT_TRUE(geom_doc.geom_opt.has_value());
    EXPECT_FALSE(geom_doc.band_structure.has_value());
    EXPECT_FALSE(dos_doc.geom_opt.has_value());
    EXPECT_TRUE(dos_doc.band_structure.has_value());
    EXPECT_NE(geom_doc.general, dos_doc.general);

    // Take away what differs; the rest is equal.
    for (auto* doc : {&geom_doc, &dos_doc}) {
        doc->general->task.reset();
        doc->general->continuation_reuse.reset();
        doc->geom_opt.reset();
        doc->band_structure.reset();
    }
    EXPECT_EQ(geom_doc, dos_doc);
}

TEST(ParamTemplates, SpinPolarisedStaysTrueWhateverTheSpin) {
    for (const double spin : {0.0, 1.0, 8.0}) {
        const auto document = param::geom_opt_param_template(500.0, spin);
        // SPIN_POLARISED is True even for spin 0, and the spin is stored as passed.
        EXPECT_EQ(document.xc_correlation->spin_polarised, param::SpinPolarised::True);
        EXPECT_EQ(document.electronic->spin, spin);
    }
}

TEST(ParamTemplates, MetalsSettingsCanBeChangedOnABuiltDocument) {
    auto document = param::geom_opt_param_template(500.0, 0.0);
    document.electro_min->metals_method = param::MetalsMethod::EDFT;
    document.electro_min->num_occ_cycles = 6;
    // Only the electro_min group is rendered, with no newline after its last line.
    // ELEC_ENERGY_TOL, which has no unit, keeps a trailing space after its value.
    EXPECT_EQ(param::to_string(*document.electro_min),
              "ELEC_ENERGY_TOL : 1.000000000000000e-5 \n"
              "FIX_OCCUPANCY : false\n"
              "MAX_SCF_CYCLES : 6000\n"
              "METALS_METHOD : EDFT\n"
              "NUM_DUMP_CYCLES : 0\n"
              "NUM_OCC_CYCLES : 6\n"
              "SMEARING_WIDTH :    0.100000000000000 \n"
              "SPIN_FIX : 6");
}

}  // namespace
