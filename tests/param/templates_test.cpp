#include "param/templates.hpp"

#include <gtest/gtest.h>

#include <string>

#include "param/writer.hpp"

namespace {

// The text every geometry-optimisation document has, with the cutoff and spin
// value texts put in.
std::string geom_opt_text(const std::string& cut_off, const std::string& spin) {
    return "TASK : GeometryOptimization\n"
           "COMMENT : CASTEP calculation from Orvane\n"
           "OPT_STRATEGY : Speed\n"
           "PAGE_WVFNS : 0\n"
           "CALCULATE_STRESS : false\n"
           "CALCULATE_DENSDIFF : false\n"
           "CALCULATE_ELF : false\n"
           "CALCULATE_HIRSHFELD : true\n"
           "WRITE_ORBITALS : true\n"
           "WRITE_FORMATTED_DENSITY : true\n"
           "WRITE_FORMATTED_POTENTIAL : true\n"
           "CUT_OFF_ENERGY : " + cut_off + "\n"
           "FINE_GRID_SCALE :    1.500000000000000\n"
           "FINITE_BASIS_CORR : 0\n"
           "GRID_SCALE :    1.500000000000000\n"
           "PERC_EXTRA_BANDS : 72\n"
           "SPIN : " + spin + "\n"
           "ELEC_ENERGY_TOL : 1.000000000000000e-5 \n"
           "FIX_OCCUPANCY : false\n"
           "MAX_SCF_CYCLES : 6000\n"
           "METALS_METHOD : DM\n"
           "NUM_DUMP_CYCLES : 0\n"
           "SMEARING_WIDTH :    0.100000000000000 \n"
           "SPIN_FIX : 6\n"
           "MIXING_SCHEME : Pulay\n"
           "MIX_CHARGE_AMP :    0.500000000000000\n"
           "MIX_SPIN_AMP :    2.000000000000000\n"
           "MIX_CHARGE_GMAX :    1.500000000000000 \n"
           "MIX_SPIN_GMAX :    1.500000000000000 \n"
           "MIX_HISTORY_LENGTH : 20\n"
           "PDOS_CALCULATE_WEIGHTS : true\n"
           "POPN_BOND_CUTOFF :    3.000000000000000 \n"
           "POPN_CALCULATE : true\n"
           "GEOM_DISP_TOL :    0.005000000000000 \n"
           "GEOM_ENERGY_TOL :    0.000050000000000 \n"
           "GEOM_FORCE_TOL :    0.100000000000000 \n"
           "GEOM_MAX_ITER : 6000\n"
           "GEOM_METHOD : BFGS\n"
           "GEOM_STRESS_TOL :    0.200000000000000 \n"
           "XC_FUNCTIONAL : PBE\n"
           "SPIN_POLARISED : True";
}

std::string dos_text(const std::string& cut_off, const std::string& spin) {
    return "TASK : BandStructure\n"
           "COMMENT : CASTEP calculation from Orvane\n"
           "CONTINUATION : Default\n"
           "OPT_STRATEGY : Speed\n"
           "PAGE_WVFNS : 0\n"
           "CALCULATE_STRESS : false\n"
           "CALCULATE_DENSDIFF : false\n"
           "CALCULATE_ELF : false\n"
           "CALCULATE_HIRSHFELD : true\n"
           "WRITE_ORBITALS : true\n"
           "WRITE_FORMATTED_DENSITY : true\n"
           "WRITE_FORMATTED_POTENTIAL : true\n"
           "BS_EIGENVALUE_TOL : 1.000000000000000e-5 \n"
           "BS_PERC_EXTRA_BANDS : 72\n"
           "BS_XC_FUNCTIONAL : PBE\n"
           "BS_WRITE_EIGENVALUES : true\n"
           "CUT_OFF_ENERGY : " + cut_off + "\n"
           "FINE_GRID_SCALE :    1.500000000000000\n"
           "FINITE_BASIS_CORR : 0\n"
           "GRID_SCALE :    1.500000000000000\n"
           "PERC_EXTRA_BANDS : 72\n"
           "SPIN : " + spin + "\n"
           "ELEC_ENERGY_TOL : 1.000000000000000e-5 \n"
           "FIX_OCCUPANCY : false\n"
           "MAX_SCF_CYCLES : 6000\n"
           "METALS_METHOD : DM\n"
           "NUM_DUMP_CYCLES : 0\n"
           "SMEARING_WIDTH :    0.100000000000000 \n"
           "SPIN_FIX : 6\n"
           "MIXING_SCHEME : Pulay\n"
           "MIX_CHARGE_AMP :    0.500000000000000\n"
           "MIX_SPIN_AMP :    2.000000000000000\n"
           "MIX_CHARGE_GMAX :    1.500000000000000 \n"
           "MIX_SPIN_GMAX :    1.500000000000000 \n"
           "MIX_HISTORY_LENGTH : 20\n"
           "PDOS_CALCULATE_WEIGHTS : true\n"
           "POPN_BOND_CUTOFF :    3.000000000000000 \n"
           "POPN_CALCULATE : true\n"
           "XC_FUNCTIONAL : PBE\n"
           "SPIN_POLARISED : True";
}

// The geometry-optimisation document for a cutoff of 500 and no spin, exactly as
// a .param file holds it: 41 lines, nine of them ending in a space, no final line feed.
constexpr const char* geom_opt_500_0 =
    "TASK : GeometryOptimization\n"
    "COMMENT : CASTEP calculation from Orvane\n"
    "OPT_STRATEGY : Speed\n"
    "PAGE_WVFNS : 0\n"
    "CALCULATE_STRESS : false\n"
    "CALCULATE_DENSDIFF : false\n"
    "CALCULATE_ELF : false\n"
    "CALCULATE_HIRSHFELD : true\n"
    "WRITE_ORBITALS : true\n"
    "WRITE_FORMATTED_DENSITY : true\n"
    "WRITE_FORMATTED_POTENTIAL : true\n"
    "CUT_OFF_ENERGY :  500.000000000000000\n"
    "FINE_GRID_SCALE :    1.500000000000000\n"
    "FINITE_BASIS_CORR : 0\n"
    "GRID_SCALE :    1.500000000000000\n"
    "PERC_EXTRA_BANDS : 72\n"
    "SPIN : 0\n"
    "ELEC_ENERGY_TOL : 1.000000000000000e-5 \n"
    "FIX_OCCUPANCY : false\n"
    "MAX_SCF_CYCLES : 6000\n"
    "METALS_METHOD : DM\n"
    "NUM_DUMP_CYCLES : 0\n"
    "SMEARING_WIDTH :    0.100000000000000 \n"
    "SPIN_FIX : 6\n"
    "MIXING_SCHEME : Pulay\n"
    "MIX_CHARGE_AMP :    0.500000000000000\n"
    "MIX_SPIN_AMP :    2.000000000000000\n"
    "MIX_CHARGE_GMAX :    1.500000000000000 \n"
    "MIX_SPIN_GMAX :    1.500000000000000 \n"
    "MIX_HISTORY_LENGTH : 20\n"
    "PDOS_CALCULATE_WEIGHTS : true\n"
    "POPN_BOND_CUTOFF :    3.000000000000000 \n"
    "POPN_CALCULATE : true\n"
    "GEOM_DISP_TOL :    0.005000000000000 \n"
    "GEOM_ENERGY_TOL :    0.000050000000000 \n"
    "GEOM_FORCE_TOL :    0.100000000000000 \n"
    "GEOM_MAX_ITER : 6000\n"
    "GEOM_METHOD : BFGS\n"
    "GEOM_STRESS_TOL :    0.200000000000000 \n"
    "XC_FUNCTIONAL : PBE\n"
    "SPIN_POLARISED : True";

constexpr const char* dos_500_0 =
    "TASK : BandStructure\n"
    "COMMENT : CASTEP calculation from Orvane\n"
    "CONTINUATION : Default\n"
    "OPT_STRATEGY : Speed\n"
    "PAGE_WVFNS : 0\n"
    "CALCULATE_STRESS : false\n"
    "CALCULATE_DENSDIFF : false\n"
    "CALCULATE_ELF : false\n"
    "CALCULATE_HIRSHFELD : true\n"
    "WRITE_ORBITALS : true\n"
    "WRITE_FORMATTED_DENSITY : true\n"
    "WRITE_FORMATTED_POTENTIAL : true\n"
    "BS_EIGENVALUE_TOL : 1.000000000000000e-5 \n"
    "BS_PERC_EXTRA_BANDS : 72\n"
    "BS_XC_FUNCTIONAL : PBE\n"
    "BS_WRITE_EIGENVALUES : true\n"
    "CUT_OFF_ENERGY :  500.000000000000000\n"
    "FINE_GRID_SCALE :    1.500000000000000\n"
    "FINITE_BASIS_CORR : 0\n"
    "GRID_SCALE :    1.500000000000000\n"
    "PERC_EXTRA_BANDS : 72\n"
    "SPIN : 0\n"
    "ELEC_ENERGY_TOL : 1.000000000000000e-5 \n"
    "FIX_OCCUPANCY : false\n"
    "MAX_SCF_CYCLES : 6000\n"
    "METALS_METHOD : DM\n"
    "NUM_DUMP_CYCLES : 0\n"
    "SMEARING_WIDTH :    0.100000000000000 \n"
    "SPIN_FIX : 6\n"
    "MIXING_SCHEME : Pulay\n"
    "MIX_CHARGE_AMP :    0.500000000000000\n"
    "MIX_SPIN_AMP :    2.000000000000000\n"
    "MIX_CHARGE_GMAX :    1.500000000000000 \n"
    "MIX_SPIN_GMAX :    1.500000000000000 \n"
    "MIX_HISTORY_LENGTH : 20\n"
    "PDOS_CALCULATE_WEIGHTS : true\n"
    "POPN_BOND_CUTOFF :    3.000000000000000 \n"
    "POPN_CALCULATE : true\n"
    "XC_FUNCTIONAL : PBE\n"
    "SPIN_POLARISED : True";

std::string render(const std::expected<param::CastepParam, param::CastepParamBuilderError>& document) {
    EXPECT_TRUE(document.has_value());
    return document ? param::to_string(*document) : std::string{};
}

TEST(ParamTemplates, GeometryOptimisationFor500And0IsTheFixedText) {
    const std::string text = render(param::geom_opt_param_template(500.0, 0.0));
    EXPECT_EQ(text, geom_opt_500_0);
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 41u);
}

TEST(ParamTemplates, DosFor500And0IsTheFixedText) {
    EXPECT_EQ(render(param::dos_opt_param_template(500.0, 0.0)), dos_500_0);
}

struct CutoffSpinCase {
    double cut_off;
    double spin;
    const char* cut_off_text;
    const char* spin_text;
};

constexpr CutoffSpinCase cutoff_spin_cases[] = {
    {500.0, 0.0, " 500.000000000000000", "0"},
    {412.5, 0.0, " 412.500000000000000", "0"},                // fractional cutoff: 15 decimals, one leading space
    {1000.0, 2.0, "1000.000000000000000", "2"},               // fills the 20-character field exactly
    {12345.0, 8.0, "12345.000000000000000", "8"},             // wider than the field: written in full
    {280.0, 8.0, " 280.000000000000000", "8"},
    {340.25, 3.0, " 340.250000000000000", "3"},
    {500.0, 0.5, " 500.000000000000000", "0.5"},    // a user's fractional spin: its shortest text
    {500.0, -3.25, " 500.000000000000000", "-3.25"},
};

TEST(ParamTemplates, GeometryOptimisationForOtherCutoffsAndSpins) {
    for (const auto& c : cutoff_spin_cases) {
        EXPECT_EQ(render(param::geom_opt_param_template(c.cut_off, c.spin)), geom_opt_text(c.cut_off_text, c.spin_text))
            << c.cut_off << " " << c.spin;
    }
}

TEST(ParamTemplates, DosForOtherCutoffsAndSpins) {
    for (const auto& c : cutoff_spin_cases) {
        EXPECT_EQ(render(param::dos_opt_param_template(c.cut_off, c.spin)), dos_text(c.cut_off_text, c.spin_text))
            << c.cut_off << " " << c.spin;
    }
}

TEST(ParamTemplates, TheTwoTasksDifferOnlyInTheirOwnSettings) {
    const auto geom = param::geom_opt_param_template(500.0, 4.0);
    const auto dos = param::dos_opt_param_template(500.0, 4.0);
    ASSERT_TRUE(geom && dos);
    param::CastepParam geom_doc = *geom;
    param::CastepParam dos_doc = *dos;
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

TEST(ParamTemplates, BaseTemplateLeavesGeneralUnitsPseudopotentialsBandStructureAndGeomOptNotSet) {
    using State = param::Setting<param::General>::State;
    const param::CastepParamBuilder base = param::param_template(500.0, 0.0);
    EXPECT_EQ(base.general.state(), State::NotSet);
    EXPECT_EQ(base.units.state(), param::Setting<param::Units>::State::NotSet);
    EXPECT_EQ(base.pseudopotentials.state(), param::Setting<param::Pseudopotentials>::State::NotSet);
    EXPECT_EQ(base.band_structure.state(), param::Setting<param::BandStructure>::State::NotSet);
    EXPECT_EQ(base.geom_opt.state(), param::Setting<param::GeomOpt>::State::NotSet);
    for (const bool set : {base.basis_set.is_value(), base.electronic.is_value(), base.electro_min.is_value(),
                           base.density_mixing_params.is_value(), base.population_analysis.is_value(),
                           base.xc_correlation.is_value()}) {
        EXPECT_TRUE(set);
    }
}

TEST(ParamTemplates, SpinPolarisedStaysTrueWhateverTheSpin) {
    for (const double spin : {0.0, 1.0, 8.0}) {
        const auto document = param::geom_opt_param_template(500.0, spin);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->xc_correlation->spin_polarised, param::SpinPolarised::True);
        EXPECT_EQ(document->electronic->spin, spin);
    }
}

TEST(ParamTemplates, MetalsSettingsCanBeChangedOnABuiltDocument) {
    auto document = param::geom_opt_param_template(500.0, 0.0);
    ASSERT_TRUE(document);
    document->electro_min->metals_method = param::MetalsMethod::EDFT;
    document->electro_min->num_occ_cycles = 6;
    EXPECT_EQ(param::to_string(*document->electro_min),
              "ELEC_ENERGY_TOL : 1.000000000000000e-5 \n"
              "FIX_OCCUPANCY : false\n"
              "MAX_SCF_CYCLES : 6000\n"
              "METALS_METHOD : EDFT\n"
              "NUM_DUMP_CYCLES : 0\n"
              "NUM_OCC_CYCLES : 6\n"
              "SMEARING_WIDTH :    0.100000000000000 \n"
              "SPIN_FIX : 6");
}

TEST(ParamTemplatesDeathTest, AGroupThatFailsToBuildStopsTheProgramWithItsDebugForm) {
    const auto error = param::BasisSetBuilderError::validation_error("BASIS_DE_DLOGE is required when FINITE_BASIS_CORR=1");
    EXPECT_DEATH(param::detail::template_build_failed("Error in building Basis Set keywords", error),
                 "^Error in building Basis Set keywords: ValidationError\\(\"BASIS_DE_DLOGE is required when "
                 "FINITE_BASIS_CORR=1\"\\)\n$");
}

}  // namespace
