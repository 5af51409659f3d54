/*
 * Checks the text the param writer produces, from single real numbers up to whole documents. Each
 * test builds values of the model types and renders them through append_real, a keyword's
 * append_output (wrapped by the local line helper) or to_string. The result is compared with
 * literal expected text from a table of cases. Together the tests fix the three real notations and
 * their width, how units and variant keywords are written, how blocks and sub-records join their
 * lines, and how a document joins its groups in a fixed order.
 */
#include "param/writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "param/model.hpp"

namespace {

using namespace param;

// Every keyword-bearing type offers the keyword interface.
static_assert(KeywordDisplay<Keyword<"TASK", CastepTask>>);
static_assert(KeywordDisplay<EFermiTol>);
static_assert(KeywordDisplay<MixMetricQ>);
// The variant wrappers, FunctionalWeight and Stop must satisfy the same concept as plain keywords,
// which is what lets line() accept them in the tests below.
static_assert(KeywordDisplay<ContinuationReuse>);
static_assert(KeywordDisplay<BackupSetting>);
static_assert(KeywordDisplay<ExtraBands>);
static_assert(KeywordDisplay<BsExtraBands>);
static_assert(KeywordDisplay<FunctionalWeight>);
static_assert(KeywordDisplay<Stop>);

// The whole line of a keyword, without line feed.
std::string line(const KeywordDisplay auto& keyword) {
    // append_output appends rather than returning text, so starting from an empty string makes the
    // result exactly one keyword's line.
    std::string out;
    keyword.append_output(out);
    return out;
}

// ---- Real notations --------------------------------------------------------

TEST(ParamWriter, RealNotationsGiveTheSampleTexts) {
    // Fixed and Exponent both write fifteen digits after the point and pad on the left to 20
    // characters, but never cut a longer result. Shortest drops trailing zeros and a bare point,
    // so 72.0 becomes 72 and 0.0 becomes 0. For example, 1.5 in Exponent is 1.500000000000000e0,
    // 19 characters, so one space is added; -2e-6 gives 21 characters and is left as is.
    const struct {
        Notation notation;
        double value;
        const char* text;
    } cases[] = {
        {Notation::Fixed, 1.5, "   1.500000000000000"},                    // A
        {Notation::Fixed, 571.0, " 571.000000000000000"},                  // B
        {Notation::Exponent, 0.00001, "1.000000000000000e-5"},             // C: exactly 20 characters
        {Notation::Exponent, 2e-6, "2.000000000000000e-6"},                // D
        {Notation::Exponent, 1e-10, "1.000000000000000e-10"},              // E: 21 characters, no padding
        {Notation::Fixed, 123456.0, "123456.000000000000000"},             // F: 22 characters, not cut
        {Notation::Fixed, 0.00001, "   0.000010000000000"},
        {Notation::Fixed, 412.5, " 412.500000000000000"},
        {Notation::Fixed, 1000.0, "1000.000000000000000"},
        {Notation::Fixed, -1.5, "  -1.500000000000000"},
        {Notation::Exponent, 1.5, " 1.500000000000000e0"},                // 19 characters, padded to 20
        {Notation::Exponent, 12345.0, " 1.234500000000000e4"},
        {Notation::Exponent, -2e-6, "-2.000000000000000e-6"},
        {Notation::Shortest, 1.5, "1.5"},
        {Notation::Shortest, 72.0, "72"},
        {Notation::Shortest, 0.00001, "0.00001"},
        {Notation::Shortest, 3.0, "3"},
        {Notation::Shortest, 0.0, "0"},
        {Notation::Shortest, -0.25, "-0.25"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_real(out, c.value, c.notation);
        // Streaming the value makes a failing case name its input.
        EXPECT_EQ(out, c.text) << c.value;
    }
}

// The notation belongs to the keyword's type: CUT_OFF_ENERGY and GEOM_ENERGY_TOL use fixed, the
// energy and eigenvalue tolerances use exponent, and MIX_METRIC_Q, the band percentages and
// functional weights use shortest. Quantity keywords end with a space when no unit is set, which
// explains the trailing blank on some lines. The plain Real and percentage lines have no trailing
// blank.
TEST(ParamWriter, EachRealKeywordUsesItsNotation) {
    const struct {
        std::string line;
        const char* expected;
    } cases[] = {
        {line(Keyword<"CUT_OFF_ENERGY", Real>(571.0)), "CUT_OFF_ENERGY :  571.000000000000000"},
        {line(ElecEnergyTol(0.00001)), "ELEC_ENERGY_TOL : 1.000000000000000e-5 "},
        {line(BsEigenvalueTol(2e-6)), "BS_EIGENVALUE_TOL : 2.000000000000000e-6 "},
        {line(ElecEigenvalueTol(1e-10)), "ELEC_EIGENVALUE_TOL : 1.000000000000000e-10 "},
        {line(MixMetricQ(20.0)), "MIX_METRIC_Q : 20 "},
        {line(GeomEnergyTol(0.00001)), "GEOM_ENERGY_TOL :    0.000010000000000 "},
        {line(PercExtraBands(72.0)), "PERC_EXTRA_BANDS : 72"},
        {line(BsPercExtraBands(12.5)), "BS_PERC_EXTRA_BANDS : 12.5"},
        {line(FunctionalWeight(XcFunctionalName::Pbe, 0.5)), "PBE : 0.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

// ---- Keyword lines ---------------------------------------------------------

TEST(ParamWriter, ScalarKeywordLines) {
    // Integers are written in plain decimal over their full range; the int64 minimum and the
    // uint64 and uint32 maximums check that no narrowing or sign change happens. Text goes out
    // unchanged even when it holds a colon. An empty text still leaves the separator and its
    // trailing space.
    const struct {
        std::string line;
        const char* expected;
    } cases[] = {
        {line(Keyword<"COMMENT", Text>("a comment: with colon")), "COMMENT : a comment: with colon"},
        {line(Keyword<"COMMENT", Text>("")), "COMMENT : "},
        {line(Keyword<"PAGE_WVFNS", Signed>(-1)), "PAGE_WVFNS : -1"},
        {line(Keyword<"RAND_SEED", Signed>(std::numeric_limits<std::int64_t>::min())),
         "RAND_SEED : -9223372036854775808"},
        {line(Keyword<"ELEC_CONVERGENCE_WIN", Count>(std::numeric_limits<std::uint64_t>::max())),
         "ELEC_CONVERGENCE_WIN : 18446744073709551615"},
        {line(Keyword<"MAX_SCF_CYCLES", Unsigned>(std::numeric_limits<std::uint32_t>::max())),
         "MAX_SCF_CYCLES : 4294967295"},
        {line(Keyword<"NUM_DUMP_CYCLES", Unsigned>(0)), "NUM_DUMP_CYCLES : 0"},
        {line(Keyword<"FIX_OCCUPANCY", Flag>(true)), "FIX_OCCUPANCY : true"},
        {line(Keyword<"FIX_OCCUPANCY", Flag>(false)), "FIX_OCCUPANCY : false"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

// A quantity's line is its keyword, " : " and its to_string text. That text is the padded number,
// a space and the unit's token, or just the space when no unit is given.
TEST(ParamWriter, QuantitiesEndWithTheUnitOrASpace) {
    const struct {
        std::string line;
        std::string value_text;
        const char* expected;
    } cases[] = {
        {line(GeomEnergyTol(0.00001)), to_string(GeomEnergyTol(0.00001)),
         "GEOM_ENERGY_TOL :    0.000010000000000 "},
        {line(GeomEnergyTol(0.00001, EnergyUnit::ElectronVolt)),
         to_string(GeomEnergyTol(0.00001, EnergyUnit::ElectronVolt)), "GEOM_ENERGY_TOL :    0.000010000000000 eV"},
        {line(GeomFrequencyEst(50.0, FrequencyUnit::MilliElectronVolt)),
         to_string(GeomFrequencyEst(50.0, FrequencyUnit::MilliElectronVolt)),
         "GEOM_FREQUENCY_EST :   50.000000000000000 mev"},
        {line(GeomForceTol(0.05, ForceUnit::EvPerAng)), to_string(GeomForceTol(0.05, ForceUnit::EvPerAng)),
         "GEOM_FORCE_TOL :    0.050000000000000 ev/ang"},
        {line(FineGMax(20.0, InvLengthUnit::Bohr)), to_string(FineGMax(20.0, InvLengthUnit::Bohr)),
         "FINE_GMAX :   20.000000000000000 1/"},
        {line(ElecEnergyTol(0.00001, EnergyUnit::Hartree)), to_string(ElecEnergyTol(0.00001, EnergyUnit::Hartree)),
         "ELEC_ENERGY_TOL : 1.000000000000000e-5 ha"},
    };
    // Both checks use the same expected text, so they pass together only when the line is the
    // keyword, the separator and exactly the quantity's own to_string text. The + 3 skips the
    // three characters of " : ".
    for (const auto& c : cases) {
        EXPECT_EQ(c.line, c.expected);
        // The display text is the part after " : ".
        EXPECT_EQ(c.value_text, std::string(c.expected).substr(std::string(c.expected).find(" : ") + 3));
    }
}

// field() reports the keyword of whichever alternative the wrapper holds, so one wrapper type
// writes CONTINUATION or REUSE, BACKUP_INTERVAL or NUM_BACKUP_ITER, and so on. Both Continuation
// and Reuse accept ContinuationDefault, which is written as Default. FunctionalWeight takes its
// keyword from the functional's name, here SX-LDA with a hyphen.
TEST(ParamWriter, VariantKeywordsTakeTheirKeywordFromTheMember) {
    const struct {
        std::string field;
        std::string line;
        const char* expected_field;
        const char* expected_line;
    } cases[] = {
        {std::string(ContinuationReuse(Continuation(ContinuationDefault{})).field()),
         line(ContinuationReuse(Continuation(ContinuationDefault{}))), "CONTINUATION", "CONTINUATION : Default"},
        {std::string(ContinuationReuse(Reuse("old_run.check")).field()),
         line(ContinuationReuse(Reuse("old_run.check"))), "REUSE", "REUSE : old_run.check"},
        {std::string(ContinuationReuse(Reuse(ContinuationDefault{})).field()),
         line(ContinuationReuse(Reuse(ContinuationDefault{}))), "REUSE", "REUSE : Default"},
        {std::string(BackupSetting(BackupInterval(-3)).field()), line(BackupSetting(BackupInterval(-3))),
         "BACKUP_INTERVAL", "BACKUP_INTERVAL : -3"},
        {std::string(BackupSetting(NumBackupIter(5)).field()), line(BackupSetting(NumBackupIter(5))),
         "NUM_BACKUP_ITER", "NUM_BACKUP_ITER : 5"},
        {std::string(ExtraBands(NextraBands(4)).field()), line(ExtraBands(NextraBands(4))), "NEXTRA_BANDS",
         "NEXTRA_BANDS : 4"},
        {std::string(ExtraBands(PercExtraBands(72.0)).field()), line(ExtraBands(PercExtraBands(72.0))),
         "PERC_EXTRA_BANDS", "PERC_EXTRA_BANDS : 72"},
        {std::string(BsExtraBands(BsNextraBands(4)).field()), line(BsExtraBands(BsNextraBands(4))),
         "BS_NEXTRA_BANDS", "BS_NEXTRA_BANDS : 4"},
        {std::string(BsExtraBands(BsPercExtraBands(0.5)).field()), line(BsExtraBands(BsPercExtraBands(0.5))),
         "BS_PERC_EXTRA_BANDS", "BS_PERC_EXTRA_BANDS : 0.5"},
        {std::string(FunctionalWeight(XcFunctionalName::SxLda, 0.25).field()),
         line(FunctionalWeight(XcFunctionalName::SxLda, 0.25)), "SX-LDA", "SX-LDA : 0.25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.field, c.expected_field);
        EXPECT_EQ(c.line, c.expected_line);
    }
}

// A WriteCheckpoint holds either a bare value or a kind and value option. The option is written as
// the kind's word, "=" and the value's word, with no spaces.
TEST(ParamWriter, WriteCheckpointValuesAndOptions) {
    using Line = Keyword<"WRITE_CHECKPOINT", WriteCheckpoint>;
    const struct {
        WriteCheckpoint value;
        const char* expected;
    } cases[] = {
        {WriteCheckpointValue::All, "WRITE_CHECKPOINT : ALL"},
        {WriteCheckpointValue::Both, "WRITE_CHECKPOINT : bOTH"},
        {WriteCheckpointOption{WriteCheckpointKind::Success, WriteCheckpointValue::All},
         "WRITE_CHECKPOINT : SUCCESS=ALL"},
        {WriteCheckpointOption{WriteCheckpointKind::Failure, WriteCheckpointValue::Full},
         "WRITE_CHECKPOINT : FAILURE=fULL"},
        {WriteCheckpointOption{WriteCheckpointKind::Backup, WriteCheckpointValue::None},
         "WRITE_CHECKPOINT : BACKUP=NONE"},
    };
    // Line wraps each value in the WRITE_CHECKPOINT keyword, so every case goes through the same
    // append_output path as the other keywords.
    for (const auto& c : cases) EXPECT_EQ(line(Line(c.value)), c.expected);
}

// ---- Blocks, sub-records and STOP ------------------------------------------

TEST(ParamWriter, XcDefinitionBlocks) {
    // A block is the %BLOCK line, the functional lines joined by line feeds, any NLXC entries on
    // following lines, and the %ENDBLOCK line. An empty functional list still leaves one empty
    // line, so an NLXC entry with no functionals follows a blank line. In the expected text,
    // NLXC_SCREENING_LENGTH and its value are separated by a single space.
    const struct {
        XCDefinition definition;
        const char* expected;
    } cases[] = {
        {XCDefinition{}, "%BLOCK xc_definition\n\n%ENDBLOCK xc_definition"},
        {XCDefinition{.functionals = {{XcFunctionalName::Pbe, 0.5}}},
         "%BLOCK xc_definition\nPBE : 0.5\n%ENDBLOCK xc_definition"},
        {XCDefinition{.nlxc_ppd_int = SwitchOnOff::Off},
         "%BLOCK xc_definition\n\nNLXC_PPD_INT : Off\n%ENDBLOCK xc_definition"},
        {XCDefinition{.functionals = {{XcFunctionalName::LdaX, 1.0}, {XcFunctionalName::LypC, 0.81}},
                      .nlxc_screening_length = 1.0},
         "%BLOCK xc_definition\nLDA-X : 1\nLYP_C : 0.81\nNLXC_SCREENING_LENGTH 1\n%ENDBLOCK xc_definition"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_string(c.definition), c.expected);
}

// A sub-record writes one line for each keyword that is set and joins them with line feeds, with
// no final one. A record with nothing set gives the empty string. A flag set to false still counts
// as set and is written.
TEST(ParamWriter, SubRecordsWriteTheirPresentKeywords) {
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {to_string(CalculateProperties{}), ""},
        {to_string(CalculateProperties{.calculate_elf = true}), "CALCULATE_ELF : true"},
        {to_string(WriteProperties{.write_orbitals = true, .write_formatted_potential = false}),
         "WRITE_ORBITALS : true\nWRITE_FORMATTED_POTENTIAL : false"},
        {to_string(BandsOption{}), ""},
        {to_string(BandsOption{.nbands = 12}), "NBANDS : 12"},
        {to_string(BandsOption{.extra_bands = PercExtraBands(72.0)}), "PERC_EXTRA_BANDS : 72"},
        {to_string(NLXCOptions{}), ""},
        {to_string(NLXCOptions{.nlxc_ppd_size_z = 9}), "NLXC_PPD_SIZE_Z : 9"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Inside a group, a sub-record that is present but empty still takes its place in the join, so
// CalculateProperties{} leaves the blank line between TASK and WRITE_ORBITALS. When the empty
// entry comes first, the group text starts with a line feed, as with ElectronicParam and SPIN.
TEST(ParamWriter, AnEmptySubRecordIsAnEmptyEntryOfItsGroup) {
    General general;
    general.task = CastepTask::SinglePoint;
    general.calculate_props = CalculateProperties{};
    general.write_props = WriteProperties{.write_orbitals = true};
    EXPECT_EQ(to_string(general), "TASK : SinglePoint\n\nWRITE_ORBITALS : true");

    const ElectronicParam electronic{.bands_option = BandsOption{}, .spin = 2.0};
    EXPECT_EQ(to_string(electronic), "\nSPIN : 2");
}

// STOP has no value: true adds the bare word as its own entry, and false adds nothing, not even a
// blank line.
TEST(ParamWriter, StopIsABareWordWhenTrueAndNothingWhenFalse) {
    const struct {
        bool stop;
        const char* expected;
    } cases[] = {
        {false, "TASK : SinglePoint\nRUN_TIME : 5"},
        {true, "TASK : SinglePoint\nRUN_TIME : 5\nSTOP"},
    };
    for (const auto& c : cases) {
        General general;
        general.task = CastepTask::SinglePoint;
        general.run_time = 5;
        general.stop = c.stop;
        EXPECT_EQ(to_string(general), c.expected);
    }
    General only_stop;
    only_stop.stop = true;
    // Stop alone gives just the word, and a default General has nothing set, so its text is empty.
    EXPECT_EQ(to_string(only_stop), "STOP");
    EXPECT_EQ(to_string(General{}), "");
}

// ---- Documents --------------------------------------------------------------

CastepParam with_task(CastepTask task) {
    CastepParam document;
    // General is assigned first so that general-> has a group to write into.
    document.general = General{};
    document.general->task = task;
    return document;
}

// A document writes each present group's text followed by a line feed and skips absent groups
// entirely. An empty but present group still adds its line feed, so two empty groups give two line
// feeds and the eleven set in all_groups_empty give eleven. With no groups the result is empty.
TEST(ParamWriter, DocumentJoins) {
    CastepParam empty;

    CastepParam task_only = with_task(CastepTask::GeometryOptimization);

    CastepParam two_groups = with_task(CastepTask::SinglePoint);  // units and more absent between
    two_groups.basis_set = BasisSet{};
    two_groups.basis_set->cut_off_energy = 500.0;

    // Copies two_groups and adds an empty Pseudopotentials group, which comes between General and
    // BasisSet in the order, so its blank line lands between their lines.
    CastepParam empty_group_between = two_groups;
    empty_group_between.pseudopotentials = Pseudopotentials{};

    CastepParam empty_groups_only;
    empty_groups_only.units = Units{};
    empty_groups_only.geom_opt = GeomOpt{};

    CastepParam all_groups_empty;
    all_groups_empty.general = General{};
    all_groups_empty.units = Units{};
    all_groups_empty.pseudopotentials = Pseudopotentials{};
    all_groups_empty.band_structure = BandStructure{};
    all_groups_empty.basis_set = BasisSet{};
    all_groups_empty.electronic = ElectronicParam{};
    all_groups_empty.electro_min = ElectroMinimization{};
    all_groups_empty.density_mixing_params = DensityMixingParams{};
    all_groups_empty.population_analysis = PopulationAnalysis{};
    all_groups_empty.geom_opt = GeomOpt{};
    all_groups_empty.xc_correlation = XcParam{};

    CastepParam last_group_only;
    last_group_only.xc_correlation = XcParam{};
    last_group_only.xc_correlation->xc_functional = XcFunctional::PBE;

    // document refers to the locals above, which live for the whole test body and so outlive this
    // table.
    const struct {
        const char* name;
        const CastepParam& document;
        std::string expected;
    } cases[] = {
        {"no groups", empty, ""},
        {"task only", task_only, "TASK : GeometryOptimization\n"},
        {"two groups", two_groups, "TASK : SinglePoint\nCUT_OFF_ENERGY :  500.000000000000000\n"},
        {"an empty group between", empty_group_between,
         "TASK : SinglePoint\n\nCUT_OFF_ENERGY :  500.000000000000000\n"},
        {"two empty groups", empty_groups_only, "\n\n"},
        {"eleven empty groups", all_groups_empty, std::string(11, '\n')},
        {"last group only", last_group_only, "XC_FUNCTIONAL : PBE\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_string(c.document), c.expected) << c.name;
}

// Groups are assigned in reverse order here, yet the output follows the writer's fixed order, so
// the order of assignment has no effect. Each group holds one distinct value, so a group written
// in the wrong place changes the text.
TEST(ParamWriter, GroupsAreWrittenInTheirFixedOrder) {
    CastepParam document;
    document.xc_correlation = XcParam{};
    document.xc_correlation->xc_functional = XcFunctional::LDA;
    document.geom_opt = GeomOpt{};
    document.geom_opt->geom_max_iter = 1;
    document.population_analysis = PopulationAnalysis{.popn_calculate = true};
    document.density_mixing_params = DensityMixingParams{.mix_history_length = 2};
    document.electro_min = ElectroMinimization{};
    document.electro_min->max_scf_cycles = 3;
    document.electronic = ElectronicParam{.spin = 4.0};
    document.basis_set = BasisSet{};
    document.basis_set->finite_basis_npoints = 5;
    document.band_structure = BandStructure{.bs_max_iter = 6};
    document.pseudopotentials = Pseudopotentials{.relativistic_treatment = RelativisticTreatment::Dirac};
    document.units = Units{.length_unit = LengthUnit::Ang};
    document.general = General{};
    document.general->rand_seed = 7;
    EXPECT_EQ(to_string(document),
              "RAND_SEED : 7\n"
              "LENGTH_UNIT : ang\n"
              "RELATIVISTIC_TREATMENT : DIRAC\n"
              "BS_MAX_ITER : 6\n"
              "FINITE_BASIS_NPOINTS : 5\n"
              "SPIN : 4\n"
              "MAX_SCF_CYCLES : 3\n"
              "MIX_HISTORY_LENGTH : 2\n"
              "POPN_CALCULATE : true\n"
              "GEOM_MAX_ITER : 1\n"
              "XC_FUNCTIONAL : LDA\n");
}

// Changing the copy's task leaves the original's text unchanged, and operator!= compares contents,
// so the two differ after the change.
TEST(ParamWriter, DocumentsAreValuesThatCanBeCopied) {
    CastepParam original = with_task(CastepTask::BandStructure);
    CastepParam copy = original;
    copy.general->task = CastepTask::SinglePoint;
    EXPECT_EQ(to_string(original), "TASK : BandStructure\n");
    EXPECT_EQ(to_string(copy), "TASK : SinglePoint\n");
    EXPECT_NE(original, copy);
}

}  // namespace
