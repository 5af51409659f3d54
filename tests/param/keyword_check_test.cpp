// Settings values checked against the keyword table: the exact text each kind
// of value is written as, and the refusals with what they quote.
#include "param/keyword_check.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using param::ParamValue;

// Checks how settings values are judged against the keyword table. Each test finds a KeywordRow
// through find_keyword and hands a ParamValue to written_value or written_array. The ParamValue is
// a string, int64, double or bool. The test then compares either the written text or the refusal
// from error(). Accepted values must match exactly, and refusals must match either whole or by
// their opening words, so the wording of messages is pinned too. keyword_line, takes_no_negative
// and check_sign are checked on the same rows. The local row helper records a failure for an
// unknown name but still returns a row, the table's first, so a loop over cases keeps running
// instead of dereferencing null.
const param::KeywordRow& row(std::string_view name) {
    const param::KeywordRow* found = param::find_keyword(name);
    EXPECT_NE(found, nullptr) << name;
    return found != nullptr ? *found : param::keyword_rows().front();
}

// Enumerations come back in the table's spelling whatever the case given, so "d3(bj)" becomes
// "D3(BJ)", while unit selectors and free text keep the case given. A whole real such as 500.0 is
// taken for an integer keyword and written "500". 1e-7 is written "0.0000001", without an
// exponent, and "  1e2\tK " loses its white space and is written "100 K". Enumerations also take a
// bool or an integer, as SPIN_TREATMENT and CHARGE_CORR_DIR show.
TEST(KeywordCheck, EachTypeWritesItsValueExactly) {
    const struct {
        std::string_view keyword;
        ParamValue value;
        std::string_view written;
    } cases[] = {
        // Enumerations: any case in, the table's spelling out.
        {"SEDC_SCHEME", std::string("ts"), "TS"},
        {"SEDC_SCHEME", std::string("d3(bj)"), "D3(BJ)"},
        {"DIPOLE_CORRECTION", std::string("Self Consistent"), "SELF CONSISTENT"},
        {"TASK", std::string("phonon+efield"), "PHONON+EFIELD"},
        {"CHARGE_CORR_DIR", std::int64_t{0}, "0"},
        {"SPIN_TREATMENT", false, "FALSE"},
        {"SPIN_UNIT", std::string("hbar/2"), "HBAR/2"},
        // Open lists.
        {"XC_FUNCTIONAL", std::string("libxc_gga_x_pbe"), "LIBXC_GGA_X_PBE"},
        {"SPECTRAL_XC_FUNCTIONAL", std::string("LibXC_MGGA_X_SCAN"), "LIBXC_MGGA_X_SCAN"},
        {"FF_MODEL", std::string("quip:mace"), "QUIP:MACE"},
        {"WRITE_CHECKPOINT", std::string("success=all"), "SUCCESS=ALL"},
        // A unit selector takes the units of its dimension, written as given.
        {"DIPOLE_UNIT", std::string("Debye"), "Debye"},
        {"ENERGY_UNIT", std::string("kJ/mol"), "kJ/mol"},
        // Free text, as given.
        {"COMMENT", std::string("Fe-Ni hull, PBEsol"), "Fe-Ni hull, PBEsol"},
        // Integers, and the integer enumerations.
        {"MD_NUM_ITER", std::int64_t{500}, "500"},
        {"MD_NUM_ITER", 500.0, "500"},
        {"RAND_SEED", std::int64_t{-5}, "-5"},
        {"OPT_STRATEGY_BIAS", std::int64_t{-3}, "-3"},
        {"NSPINS", std::int64_t{2}, "2"},
        // Reals in their shortest exact text.
        {"SEDC_D_TS", 20.0, "20"},
        {"SEDC_S6_G06", 0.75, "0.75"},
        {"GEOM_LINMIN_TOL", 0.1, "0.1"},
        {"CHARGE", std::int64_t{-1}, "-1"},
        {"NELECTRONS", 1e-7, "0.0000001"},
        // Logicals.
        {"WRITE_CELL_STRUCTURE", true, "true"},
        {"SEDC_APPLY", false, "false"},
        // Physical values: bare in CASTEP's default unit, or with a unit as given.
        {"ELEC_FORCE_TOL", 0.05, "0.05"},
        {"ELEC_FORCE_TOL", std::string("0.050 eV/Ang"), "0.05 eV/Ang"},
        {"MD_DELTA_T", std::string("1.5 fs"), "1.5 fs"},
        {"MD_TEMPERATURE", std::string("300 K"), "300 K"},
        {"MD_TEMPERATURE", std::string("0.025 eV"), "0.025 eV"},
        {"ELEC_TEMP", std::string("  1e2\tK "), "100 K"},
        {"GEOM_PRECON_EXP_MU", 2.5, "2.5"},
        // A defined keyword is written alone.
        {"STOP", true, ""},
    };
    // ASSERT_TRUE inside the loop ends the whole test at the first refused case and prints its
    // error, so later cases are not checked after that. error() is read only in that branch,
    // because gtest evaluates the streamed message only on failure.
    for (const auto& c : cases) {
        const auto written = param::written_value(row(c.keyword), c.value);
        ASSERT_TRUE(written) << c.keyword << ": " << written.error();
        EXPECT_EQ(*written, c.written) << c.keyword;
    }
    // keyword_line joins the name and the text with " : ", but an empty text, as a defined keyword
    // writes, gives the name alone.
    EXPECT_EQ(param::keyword_line("SEDC_SCHEME", "TS"), "SEDC_SCHEME : TS");
    EXPECT_EQ(param::keyword_line("STOP", ""), "STOP");
}

TEST(KeywordCheck, ArraysGiveVectorsAndOffsets) {
    const std::vector<ParamValue> grid{std::int64_t{4}, std::int64_t{4}, std::int64_t{2}};
    // The int64 zero among doubles is written "0", so whole and real items are taken side by side
    // in a real vector.
    const std::vector<ParamValue> fractions{0.25, 0.25, std::int64_t{0}};
    EXPECT_EQ(param::written_array(row("KPOINT_MP_GRID"), grid), "4 4 2");
    EXPECT_EQ(param::written_array(row("QUANTISATION_AXIS"), fractions), "0.25 0.25 0");
    EXPECT_EQ(param::written_array(row("KPOINT_MP_OFFSET"), fractions), "0.25 0.25 0");
    // KPOINT_MP_OFFSET also takes a single enumeration member, or one string of three numbers in
    // which a fraction such as "1/4" is written as 0.25. The lower-case name shows that lookup
    // ignores case.
    EXPECT_EQ(param::written_value(row("KPOINT_MP_OFFSET"), std::string("include_gamma")), "INCLUDE_GAMMA");
    EXPECT_EQ(param::written_value(row("kpoint_mp_offset"), std::string("1/4 0.25 0")), "0.25 0.25 0");

    const std::vector<ParamValue> two{std::int64_t{4}, std::int64_t{4}};
    const std::vector<ParamValue> halves{4.5, 4.0, 4.0};
    // Four arrays are refused, each for its own reason: two items where three are needed, a
    // non-whole 4.5 for an integer grid, the fractions 0.25 for an integer grid, and any array for
    // the scalar SEDC_SCHEME. Every message ends by naming the array, whatever comes before it.
    for (const auto& [keyword, items] : {std::pair{"KPOINT_MP_GRID", two}, std::pair{"KPOINT_MP_GRID", halves},
                                         std::pair{"KPOINT_MP_GRID", fractions}, std::pair{"SEDC_SCHEME", grid}}) {
        const auto written = param::written_array(row(keyword), items);
        ASSERT_FALSE(written) << keyword;
        EXPECT_TRUE(written.error().ends_with(", found an array")) << written.error();
    }
    // The reverse case is a scalar given to an array keyword; the 4 is quoted bare because it is a
    // number, not a string.
    const auto scalar = param::written_value(row("KPOINT_MP_GRID"), std::int64_t{4});
    ASSERT_FALSE(scalar);
    EXPECT_EQ(scalar.error(), "expected an array of three whole numbers, found 4");
}

// The messages are built from what was expected, the value (quoted if a string, bare if a number)
// and, when one is close, a nearest spelling: "TSS" suggests "TS" and "ev/angg" suggests "ev/ang".
// An unknown unit lists the units of the dimension, and a sign refusal names the keyword itself.
TEST(KeywordCheck, RefusalsSayWhatWasExpectedAndQuoteTheValue) {
    const struct {
        std::string_view keyword;
        ParamValue value;
        std::string_view message;  // the whole refusal, or its start when it ends in "..."
    } cases[] = {
        {"SEDC_SCHEME", std::string("TSS"), "expected one of NONE, OBS, G06, D2, JCHS, TS, TSSURF, MBD, AMBD, TSSCS, "
                                            "ATSSCS, MBD*, AMBD*, XDM, D3, D3(BJ), D4, D3-BJ, found \"TSS\"; did you "
                                            "mean \"TS\"?"},
        {"SEDC_SCHEME", std::int64_t{3}, "expected one of NONE, ..."},
        {"XC_FUNCTIONAL", std::string("LIBXC_"), "expected one of LDA, ..."},
        {"XC_FUNCTIONAL", std::string("libxc_gga x"), "expected one of LDA, ..."},
        {"FF_MODEL", std::string("QUIP:"), "expected one of QUIP, LAMMPS, MACE, or several of them joined by \":\", "
                                           "found \"QUIP:\"; did you mean \"QUIP\"?"},
        {"WRITE_CHECKPOINT", std::string("SUCCESS=maybe"), "expected one of NONE, ..."},
        {"DIPOLE_UNIT", std::string("ev"), "expected a unit of dipole in quotes (debye), found \"ev\""},
        {"COMMENT", std::string("a # b"), "expected text without #, ! or ; ..."},
        {"COMMENT", std::int64_t{5}, "expected text in quotes, found 5"},
        {"NSPINS", std::int64_t{3}, "expected one of 1, 2, found 3"},
        {"MD_NUM_ITER", 2.5, "expected a whole number, found 2.5"},
        {"MD_NUM_ITER", std::string("500"), "expected a whole number, found \"500\""},
        {"SEDC_D_TS", std::numeric_limits<double>::infinity(), "expected a finite number, found inf"},
        {"SEDC_D_TS", true, "expected a number, found true"},
        {"WRITE_BIB", std::string("true"), "expected true or false, found \"true\""},
        {"ELEC_FORCE_TOL", std::string("0.05"), "expected a number, or a number and a unit of force in one string "
                                                "(\"0.5 hartree/bohr\"; units: hartree/bohr, ev/ang, n), found "
                                                "\"0.05\""},
        {"ELEC_FORCE_TOL", std::string("0.05 eV/Ang extra"), "expected a number, or a number and a unit of force..."},
        {"ELEC_FORCE_TOL", std::string("nan eV/Ang"), "expected a number, or a number and a unit of force..."},
        {"ELEC_FORCE_TOL", std::string("0.05 eV"), "unknown unit \"eV\" in \"0.05 eV\" (units of force: "
                                                   "hartree/bohr, ev/ang, n)"},
        {"ELEC_FORCE_TOL", std::string("0.05 ev/angg"), "unknown unit \"ev/angg\" in \"0.05 ev/angg\" (units of "
                                                        "force: hartree/bohr, ev/ang, n); did you mean \"ev/ang\"?"},
        {"GEOM_PRECON_EXP_MU", std::string("2.5 ev"), "expected a number, in CASTEP's default unit (no unit is "
                                                      "documented for it), found \"2.5 ev\""},
        {"STOP", false, "expected true (the keyword is written alone), found false"},
        {"XC_DEFINITION", std::string("PBE"), "expected the lines of a block, which one value cannot give, found "
                                              "\"PBE\""},
        // A tolerance, a count or a limit is never negative.
        {"ELEC_ENERGY_TOL", -1e-5, "expected a value of 0 or more (ELEC_ENERGY_TOL is never negative), found "
                                   "-0.00001"},
        {"GEOM_FORCE_TOL", std::string("-0.05 eV/ang"), "expected a value of 0 or more (GEOM_FORCE_TOL is never "
                                                        "negative), found \"-0.05 eV/ang\""},
        {"MAX_SCF_CYCLES", std::int64_t{-1}, "expected a value of 0 or more ..."},
    };
    for (const auto& c : cases) {
        const auto written = param::written_value(row(c.keyword), c.value);
        // *written is evaluated only when ASSERT_FALSE fails, which is exactly when written holds
        // a value, so the message shows the text the value was wrongly written as.
        ASSERT_FALSE(written) << c.keyword << " took the value, as " << *written;
        // A message ending in "..." is a prefix: the three dots are cut off and the error must
        // start with the rest. For example, "expected one of NONE, ..." needs an error starting
        // "expected one of NONE, ".
        if (c.message.ends_with("...")) {
            EXPECT_TRUE(written.error().starts_with(c.message.substr(0, c.message.size() - 3))) << written.error();
        } else {
            EXPECT_EQ(written.error(), c.message);
        }
    }
}

// takes_no_negative must be true for the listed tolerances, counts and limits. It must be false
// for keywords that are signed by nature and for the integer grid KPOINT_MP_GRID.
TEST(KeywordCheck, TolerancesCountsAndLimitsTakeNoNegativeValue) {
    for (const std::string_view keyword :
         {"ELEC_ENERGY_TOL", "GEOM_FORCE_TOL", "SYMMETRY_TOL", "GEOM_MAX_ITER", "MD_SAMPLE_ITER", "MAX_SCF_CYCLES",
          "MAX_CG_STEPS", "BS_MAX_CG_STEPS", "NUM_OCC_CYCLES", "ELASTIC_MAX_CYCLES", "GEOM_CONVERGENCE_WIN",
          "FINITE_BASIS_NPOINTS", "NBANDS", "SPECTRAL_NEXTRA_BANDS", "PERC_EXTRA_BANDS", "TDDFT_NUM_STATES",
          "SMEARING_WIDTH", "CUT_OFF_ENERGY", "FINE_CUT_OFF_ENERGY", "NUM_FARMS", "GA_POP_SIZE",
          "KPOINT_MP_SPACING"}) {
        EXPECT_TRUE(param::takes_no_negative(row(keyword))) << keyword;
    }
    // Signed by nature, or not a number at all.
    for (const std::string_view keyword : {"CHARGE", "SPIN", "RAND_SEED", "BACKUP_INTERVAL", "RUN_TIME",
                                           "GEOM_SPIN_FIX", "OPT_STRATEGY_BIAS", "PAGE_WVFNS", "TDDFT_SELECTED_STATE",
                                           "EXCITED_STATE_SCISSORS", "KPOINT_MP_GRID"}) {
        EXPECT_FALSE(param::takes_no_negative(row(keyword))) << keyword;
    }
    // Zero and negative zero pass; so does whatever is no number.
    EXPECT_EQ(param::written_value(row("ELEC_ENERGY_TOL"), 0.0), "0");
    EXPECT_TRUE(param::check_sign(row("ELEC_ENERGY_TOL"), -0.0));
    EXPECT_TRUE(param::check_sign(row("ELEC_ENERGY_TOL"), std::string("fast")));
    EXPECT_TRUE(param::check_sign(row("CHARGE"), std::int64_t{-2}));
}

}  // namespace
