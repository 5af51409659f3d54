// Setting .param keywords by name from settings values: the line each kind of
// value writes, the refusals with what they say, the keywords that replace
// each other and the one that follows another.
#include "param/set_keyword.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "common/param_fixture.hpp"
#include "param/templates.hpp"
#include "param/writer.hpp"

namespace {

using param::ParamValue;
using test_support::param_fixture;
using test_support::with_line;

// Checks setting .param keywords by name on a CastepParam. set_keyword resolves the name, checks
// the ParamValue and stores it, and to_string then renders the file text. check_keyword judges the
// same value without a document and must agree, message for message. set_alone starts from an
// empty document, so its output is the single line written. The other tests start from the dos or
// geometry templates and compare the result with reference files. They cover alternative keywords
// taking one another's place, missing groups being added, and set_keywords applying a list in
// order with the band-structure functional following the functional.
std::string set_alone(std::string_view name, const ParamValue& value) {
    param::CastepParam document;
    const auto set = param::set_keyword(document, name, value);
    // error() is read only when setting failed; otherwise the ternary gives "".
    EXPECT_TRUE(set) << name << ": " << (set ? "" : set.error());
    return param::to_string(document);
}

// A whole 300.0 is taken for an integer keyword. Reals keep their keyword's notation, so 500 is
// written as padded fixed-point with fifteen decimals, while 0.5 is written "0.5". Members come
// out in their own spelling, so "SX_lda" becomes "sX_LDA" and "ANG" becomes "ang", and logicals
// come out as "true" or "True" depending on the keyword. A quantity given as a plain number gets
// no unit but ends in a space. A unit given in any case is written in a fixed spelling, so "EV"
// becomes "eV" and "MEV" becomes "mev".
TEST(SetKeyword, EachKindOfValueWritesItsLine) {
    const struct {
        const char* name;
        ParamValue value;
        const char* line;
    } cases[] = {
        // Whole numbers; a real that is whole is taken.
        {"geom_max_iter", std::int64_t{300}, "GEOM_MAX_ITER : 300"},
        {"GEOM_MAX_ITER", 300.0, "GEOM_MAX_ITER : 300"},
        {"Max_Scf_Cycles", std::int64_t{4294967295}, "MAX_SCF_CYCLES : 4294967295"},
        {"elec_convergence_win", std::int64_t{0}, "ELEC_CONVERGENCE_WIN : 0"},
        {"rand_seed", std::int64_t{-5}, "RAND_SEED : -5"},
        // Reals in the keyword's notation; a whole number is taken.
        {"cut_off_energy", std::int64_t{500}, "CUT_OFF_ENERGY :  500.000000000000000"},
        {"spin", 0.5, "SPIN : 0.5"},
        {"charge", -1.0, "CHARGE : -1"},
        // Flags, text.
        {"fix_occupancy", true, "FIX_OCCUPANCY : true"},
        {"comment", std::string("Fe-Ni hull, PBEsol"), "COMMENT : Fe-Ni hull, PBEsol"},
        {"checkpoint", std::string("run.check"), "CHECKPOINT : run.check"},
        // Enumerations: any case in, the member's own text out.
        {"xc_functional", std::string("pbesol"), "XC_FUNCTIONAL : PBESOL"},
        {"xc_functional", std::string("SX_lda"), "XC_FUNCTIONAL : sX_LDA"},
        {"bs_xc_functional", std::string("hf-lda"), "BS_XC_FUNCTIONAL : HF-LDA"},
        {"task", std::string("singlepoint"), "TASK : SinglePoint"},
        {"relativistic_treatment", std::string("koelling-harmon"), "RELATIVISTIC_TREATMENT : KOELLING-HARMON"},
        {"length_unit", std::string("ANG"), "LENGTH_UNIT : ang"},
        {"iprint", std::int64_t{2}, "IPRINT : 2"},
        {"finite_basis_corr", std::string("1"), "FINITE_BASIS_CORR : 1"},
        {"spin_polarised", false, "SPIN_POLARISED : False"},
        {"spin_polarised", std::string("TRUE"), "SPIN_POLARISED : True"},
        {"write_checkpoint", std::string("all"), "WRITE_CHECKPOINT : ALL"},
        {"write_checkpoint", std::string("success=minimal"), "WRITE_CHECKPOINT : SUCCESS=MINIMAL"},
        // Quantities: a plain number has no unit; a string gives the unit.
        {"elec_energy_tol", 1e-6, "ELEC_ENERGY_TOL : 1.000000000000000e-6 "},
        {"geom_force_tol", std::string("0.05 ev/ang"), "GEOM_FORCE_TOL :    0.050000000000000 ev/ang"},
        {"smearing_width", std::string(" 0.2\tEV "), "SMEARING_WIDTH :    0.200000000000000 eV"},
        {"geom_frequency_est", std::string("50 MEV"), "GEOM_FREQUENCY_EST :   50.000000000000000 mev"},
        {"fine_gmax", std::string("20 1/ang"), "FINE_GMAX :   20.000000000000000 1/ang"},
        {"mix_metric_q", std::int64_t{20}, "MIX_METRIC_Q : 20 "},
        // Keywords of a pair, sub-records, the bare word.
        {"continuation", std::string("DEFAULT"), "CONTINUATION : Default"},
        {"reuse", std::string("old/run.check"), "REUSE : old/run.check"},
        {"num_backup_iter", std::int64_t{5}, "NUM_BACKUP_ITER : 5"},
        {"nextra_bands", std::int64_t{10}, "NEXTRA_BANDS : 10"},
        {"bs_perc_extra_bands", 50.0, "BS_PERC_EXTRA_BANDS : 50"},
        {"calculate_stress", true, "CALCULATE_STRESS : true"},
        {"write_formatted_elf", false, "WRITE_FORMATTED_ELF : false"},
        {"nlxc_ppd_size_x", std::int64_t{2}, "NLXC_PPD_SIZE_X : 2"},
        {"stop", true, "STOP"},
    };
    // Every accepted value must also pass check_keyword, which judges the value without a
    // document.
    for (const auto& c : cases) {
        EXPECT_EQ(set_alone(c.name, c.value), std::string(c.line) + "\n") << c.name;
        EXPECT_TRUE(param::check_keyword(c.name, c.value)) << c.name;
    }
}

// Messages are matched as fragments with find, so for 1e300 any error containing "found 1" passes.
// 4294967296 is one past the largest whole number allowed for GEOM_MAX_ITER. 9007199254740993 is
// 2^53 + 1, beyond what a double holds exactly. A 101-character comment is quoted as its first 80
// characters followed by "...".
TEST(SetKeyword, RefusalsSayWhatWasExpectedAndLeaveTheDocumentAsItWas) {
    const struct {
        const char* name;
        ParamValue value;
        std::string message;
    } cases[] = {
        {"xc_functionall", std::string("PBE"), "not a .param keyword; did you mean xc_functional?"},
        {"GEOM_MAX_ITERS", std::int64_t{3}, "not a .param keyword; did you mean GEOM_MAX_ITER?"},
        {"frobnicate", true, "not a .param keyword"},
        {"xc_functional", std::string("PBEsoll"),
         "expected one of LDA, PW91, PBE, RPBE, WC, PBESOL, BLYP, HF, HF_LDA, sX, sX_LDA, PBE0, B3LYP, HSE03, "
         "HSE06, RSCAN, found \"PBEsoll\"; did you mean \"PBESOL\"?"},
        {"metals_method", std::int64_t{1}, "expected one of DM, EDFT, found 1"},
        {"iprint", std::int64_t{4}, "expected one of 0, 1, 2, 3, found 4"},
        {"geom_max_iter", std::int64_t{-1}, "expected a whole number from 0 to 4294967295, found -1"},
        {"geom_max_iter", std::int64_t{4294967296}, "expected a whole number from 0 to 4294967295, found 4294967296"},
        {"geom_max_iter", 1.5, "expected a whole number from 0 to 4294967295, found 1.5"},
        {"geom_max_iter", std::string("300"), "expected a whole number from 0 to 4294967295, found \"300\""},
        {"elec_convergence_win", std::int64_t{-2}, "expected a whole number from 0 up, found -2"},
        {"rand_seed", 1e300, "expected a whole number, found 1"},
        {"fix_occupancy", std::string("true"), "expected true or false, found \"true\""},
        {"stop", std::int64_t{1}, "expected true or false, found 1"},
        {"cut_off_energy", std::numeric_limits<double>::quiet_NaN(), "expected a finite number, found NaN"},
        {"cut_off_energy", -std::numeric_limits<double>::infinity(), "expected a finite number, found -inf"},
        {"cut_off_energy", true, "expected a number, found true"},
        {"cut_off_energy", std::int64_t{9007199254740993},
         "expected a number of at most 2^53 in size (held exactly), found 9007199254740993"},
        {"geom_force_tol", std::string("0.05 ev/angg"),
         "unknown unit \"ev/angg\" in \"0.05 ev/angg\" (units: hartree/bohr, ev/ang, n); did you mean \"ev/ang\"?"},
        {"geom_force_tol", std::string("0.05"),
         "expected a number, or a number and a unit in one string (\"0.5 hartree/bohr\"; units: hartree/bohr, "
         "ev/ang, n), found \"0.05\""},
        {"geom_force_tol", std::string("fast n"), "found \"fast n\""},
        {"geom_force_tol", std::string("nan n"), "found \"nan n\""},
        {"comment", std::string("two\nlines"),
         "expected text without control characters or line breaks, found \"two\\nlines\""},
        {"comment", std::string("a # b"),
         "expected text without #, ! or ; (CASTEP reads them as the start of a comment)"},
        {"checkpoint", std::string(" run.check"), "expected text without white space at either end (CASTEP drops it)"},
        {"comment", std::string(""), "expected text, found an empty string"},
        {"comment", std::string(100, 'x') + "\n", "found \"" + std::string(80, 'x') + "...\""},
        {"continuation", true, "expected \"Default\" or a file name, found true"},
        {"write_checkpoint", std::string("SUCCES=ALL"), "directly followed by one of them, found \"SUCCES=ALL\""},
        {"xc_definition", std::string("PBE"), "a block, which cannot be set from one value"},
        {"nlxc_screening_length", 0.76, "written inside the xc_definition block"},
    };
    // Each case starts from a copy of one template and must leave it equal to the original, so a
    // refused value changes nothing.
    const param::CastepParam original = param::dos_opt_param_template(440.0, 0.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        param::CastepParam document = original;
        const auto set = param::set_keyword(document, c.name, c.value);
        ASSERT_FALSE(set);
        EXPECT_NE(set.error().find(c.message), std::string::npos) << set.error();
        EXPECT_EQ(document, original);
        const auto checked = param::check_keyword(c.name, c.value);
        ASSERT_FALSE(checked);
        // check_keyword must refuse the same value with a message identical to set_keyword's.
        EXPECT_EQ(checked.error(), set.error());
    }
}

// Whatever the model holds can be named: every keyword by its own text in
// any case, no two keywords with one name, and setting one writes a line
// under that name.
TEST(SetKeyword, EveryKeywordOfTheModelIsSetByItsNameAndWrittenUnderIt) {
    // Requiring more than 120 names guards against an empty or partial list.
    const auto texts = param::keyword_texts();
    EXPECT_GT(texts.size(), 120u);
    std::set<std::string> lower_names;
    // The tries cover numbers of each type, strings carrying energy, length, inverse-length, force
    // and pressure units, and common words, so each keyword can find one it takes. The test fails
    // for any keyword that takes none.
    const ParamValue tries[] = {true, std::int64_t{1}, 0.5, std::string("0.5 ev"), std::string("0.5 ang"),
                                std::string("0.5 1/ang"), std::string("0.5 ev/ang"), std::string("0.5 gpa"),
                                std::string("default"), std::string("ALL")};
    for (const std::string_view text : texts) {
        SCOPED_TRACE(text);
        std::string lower;
        for (const char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // insert fails on a second name that is equal up to case, and keyword_text must map the
        // lower-case name back to the keyword's own spelling.
        EXPECT_TRUE(lower_names.insert(lower).second) << "two keywords named " << text;
        EXPECT_EQ(param::keyword_text(lower), text);
        if (text == "XC_DEFINITION" || text.starts_with("NLXC_SCREENING_") || text.starts_with("NLXC_PPD_INT") ||
            text == "NLXC_DIVERGENCE_CORR") {
            continue;  // in the xc_definition block: refused, as the refusal table shows
        }
        // An enumeration takes the first of the members its refusal lists.
        std::vector<ParamValue> values(std::begin(tries), std::end(tries));
        // A refused "?" gives the member list. The text after "expected one of " up to the first
        // comma is the first member, e.g. "LDA" from "expected one of LDA, PW91, ...". Without a
        // comma, substr takes the rest of the message.
        if (const auto refused = param::check_keyword(text, std::string("?")); !refused) {
            const std::string_view message = refused.error();
            if (message.starts_with("expected one of ")) {
                const std::size_t begin = std::string_view("expected one of ").size();
                values.emplace_back(std::string(message.substr(begin, message.find_first_of(",", begin) - begin)));
            }
        }
        bool written = false;
        // Only the first value set_keyword accepts is judged. Its line must start with the name
        // and " : ", or with the name and a newline for STOP, and the loop stops there.
        for (const auto& value : values) {
            param::CastepParam document;
            if (!param::set_keyword(document, lower, value)) continue;
            const std::string out = param::to_string(document);
            written = out.starts_with(std::string(text) + (text == "STOP" ? "\n" : " : "));
            EXPECT_TRUE(written) << out;
            break;
        }
        EXPECT_TRUE(written) << "no value set it";
    }
}

// Setting one of a set of alternatives takes the place of the one the template holds. The expected
// texts name the template line the new one stands for, e.g. CUT_OFF_ENERGY for BASIS_PRECISION.
// FINE_GMAX removes FINE_GRID_SCALE while CUT_OFF_ENERGY stays.
TEST(SetKeyword, AKeywordReplacesItsAlternatives) {
    const std::string dos = param_fixture("dos_440_spin_0.param");
    // Removes a whole line together with its newline; the line must be present in the text.
    const auto without = [](std::string text, std::string_view line) {
        text.erase(text.find(line), line.size() + 1);
        return text;
    };
    const struct {
        const char* name;
        ParamValue value;
        std::string expected;
    } cases[] = {
        {"basis_precision", std::string("precise"),
         with_line(dos, "CUT_OFF_ENERGY", "BASIS_PRECISION : PRECISE")},
        {"nextra_bands", std::int64_t{12}, with_line(dos, "PERC_EXTRA_BANDS", "NEXTRA_BANDS : 12")},
        {"nbands", std::int64_t{40}, with_line(dos, "PERC_EXTRA_BANDS", "NBANDS : 40")},
        {"bs_nbands", std::int64_t{60}, with_line(dos, "BS_PERC_EXTRA_BANDS", "BS_NBANDS : 60")},
        {"reuse", std::string("geom.check"), with_line(dos, "CONTINUATION", "REUSE : geom.check")},
        {"fine_gmax", std::string("20 1/ang"),
         with_line(without(dos, "FINE_GRID_SCALE :    1.500000000000000"), "CUT_OFF_ENERGY",
                   "CUT_OFF_ENERGY :  440.000000000000000\nFINE_GMAX :   20.000000000000000 1/ang")},
    };
    for (const auto& c : cases) {
        param::CastepParam document = param::dos_opt_param_template(440.0, 0.0);
        ASSERT_TRUE(param::set_keyword(document, c.name, c.value)) << c.name;
        EXPECT_EQ(param::to_string(document), c.expected) << c.name;
    }
    // Each of the three band-count keywords reports three alternatives, while XC_FUNCTIONAL has
    // none.
    for (const char* name : {"NBANDS", "NEXTRA_BANDS", "PERC_EXTRA_BANDS"}) {
        EXPECT_EQ(param::alternatives(name).size(), 3u) << name;
    }
    EXPECT_TRUE(param::alternatives("XC_FUNCTIONAL").empty());
}

// The geometry template lacks the group that holds LENGTH_UNIT and RELATIVISTIC_TREATMENT. The
// expected text puts both lines right after the reference's WRITE_FORMATTED_POTENTIAL line, with
// the length unit first.
TEST(SetKeyword, AKeywordOfAGroupTheTemplateLacksAddsTheGroupInItsPlace) {
    param::CastepParam document = param::geom_opt_param_template(440.0, 0.0);
    ASSERT_TRUE(param::set_keyword(document, "length_unit", std::string("bohr")));
    ASSERT_TRUE(param::set_keyword(document, "relativistic_treatment", std::string("zora")));
    std::string expected = param_fixture("geometry_440_spin_0.param");
    const std::string last_general = "WRITE_FORMATTED_POTENTIAL : true\n";
    expected.insert(expected.find(last_general) + last_general.size(),
                    "LENGTH_UNIT : bohr\nRELATIVISTIC_TREATMENT : ZORA\n");
    EXPECT_EQ(param::to_string(document), expected);
}

TEST(SetKeywords, LaterSettingsWinAndTheBandStructureFunctionalFollowsTheFunctional) {
    using Settings = std::vector<param::KeywordSetting>;
    const std::string dos = param_fixture("dos_440_spin_0.param");
    // Builds the expected text from the reference by swapping the functional line and the
    // band-structure line. The band-structure line is removed when bs is null, which relies on the
    // reference holding "BS_XC_FUNCTIONAL : PBE".
    const auto functionals = [&dos](const char* xc, const char* bs) {
        std::string text = with_line(dos, "XC_FUNCTIONAL", std::string("XC_FUNCTIONAL : ") + xc);
        if (bs == nullptr) {
            const std::string line = "BS_XC_FUNCTIONAL : PBE\n";
            return text.erase(text.find(line), line.size());
        }
        return with_line(text, "BS_XC_FUNCTIONAL", std::string("BS_XC_FUNCTIONAL : ") + bs);
    };
    // The band-structure functional follows the functional in its own form, so "sx" gives sX and
    // SHF. Its line goes when there is no band-structure form, as for BLYP, and it stays as set
    // when set itself, before or after. Of two settings of one keyword, the later wins.
    const struct {
        const char* what;
        Settings settings;
        std::string expected;
    } cases[] = {
        {"follows", {{"xc_functional", std::string("PBEsol")}}, functionals("PBESOL", "PBESOL")},
        {"its own spelling", {{"xc_functional", std::string("sx")}}, functionals("sX", "SHF")},
        {"no band-structure form: the line goes", {{"xc_functional", std::string("blyp")}},
         functionals("BLYP", nullptr)},
        {"set itself, before", {{"bs_xc_functional", std::string("LDA")}, {"xc_functional", std::string("RPBE")}},
         functionals("RPBE", "LDA")},
        {"set itself, after", {{"xc_functional", std::string("RPBE")}, {"BS_XC_FUNCTIONAL", std::string("LDA")}},
         functionals("RPBE", "LDA")},
        {"the later wins",
         {{"xc_functional", std::string("LDA")}, {"max_scf_cycles", std::int64_t{50}},
          {"XC_FUNCTIONAL", std::string("WC")}},
         with_line(functionals("WC", "WC"), "MAX_SCF_CYCLES", "MAX_SCF_CYCLES : 50")},
    };
    for (const auto& c : cases) {
        param::CastepParam document = param::dos_opt_param_template(440.0, 0.0);
        // Each case gets a fresh template, so settings do not carry over from one case to the
        // next.
        ASSERT_TRUE(param::set_keywords(document, c.settings)) << c.what;
        EXPECT_EQ(param::to_string(document), c.expected) << c.what;
    }

    // The geometry task has no band-structure functional to follow.
    param::CastepParam geometry = param::geom_opt_param_template(440.0, 0.0);
    ASSERT_TRUE(param::set_keywords(geometry, Settings{{"xc_functional", std::string("PBESOL")}}));
    EXPECT_EQ(param::to_string(geometry), with_line(param_fixture("geometry_440_spin_0.param"), "XC_FUNCTIONAL",
                                                   "XC_FUNCTIONAL : PBESOL"));

    // A band-structure functional that was not a repeat is left alone.
    param::CastepParam own = param::dos_opt_param_template(440.0, 0.0);
    own.band_structure->bs_xc_functional = param::BsXcFunctional::HSE06;
    ASSERT_TRUE(param::set_keywords(own, Settings{{"xc_functional", std::string("LDA")}}));
    EXPECT_EQ(param::to_string(own), functionals("LDA", "HSE06"));
}

// set_keywords prefixes a refusal with the name as the setting spelled it, lower case here, and a
// colon.
TEST(SetKeywords, ARefusalNamesTheKeywordAsWritten) {
    param::CastepParam document = param::geom_opt_param_template(440.0, 0.0);
    const std::vector<param::KeywordSetting> settings{{"geom_max_iter", std::int64_t{-3}}};
    const auto set = param::set_keywords(document, settings);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), "geom_max_iter: expected a whole number from 0 to 4294967295, found -3");
}

}  // namespace
