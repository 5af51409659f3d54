/*
 * Tests the param builders, which keep each field as a setting that is not set, set to absent, or
 * set to a value, and whose build() copies those settings into a record or returns a builder
 * error. The tests show that not-set and absent both build into an empty field and differ only
 * through state(), that reassignment keeps only the last state, and that building copies values
 * and leaves the builder unchanged. The basis-set builder enforces three validation rules with a
 * fixed precedence when several fail. Each builder error type reports its kind, message, escaped
 * debug text and an empty cause through a common base. Results are checked as records and as text
 * from to_string.
 */
#include "param/builder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "param/writer.hpp"

namespace {

using namespace param;

// ---- Field states ----------------------------------------------------------

TEST(ParamBuilders, EmptyBuildersBuildValuesWithEveryFieldAbsent) {
    const auto document = CastepParamBuilder{}.build();
    ASSERT_TRUE(document);
    EXPECT_EQ(*document, CastepParam{});
    // A document with every field absent writes no lines at all.
    EXPECT_EQ(to_string(*document), "");

    const auto general = GeneralBuilder{}.build();
    ASSERT_TRUE(general);
    EXPECT_EQ(*general, General{});
    // stop is not an optional field: with nothing set it still reads as false.
    EXPECT_FALSE(general->stop);

    const auto basis_set = BasisSetBuilder{}.build();
    ASSERT_TRUE(basis_set);
    EXPECT_EQ(*basis_set, BasisSet{});

    const auto electro_min = ElectroMinimizationBuilder{}.build();
    ASSERT_TRUE(electro_min);
    EXPECT_EQ(*electro_min, ElectroMinimization{});

    const auto geom_opt = GeomOptBuilder{}.build();
    ASSERT_TRUE(geom_opt);
    EXPECT_EQ(*geom_opt, GeomOpt{});

    const auto xc = XcParamBuilder{}.build();
    ASSERT_TRUE(xc);
    EXPECT_EQ(*xc, XcParam{});
}

TEST(ParamBuilders, ThreeFieldStates) {
    using State = Setting<Keyword<"TASK", CastepTask>>::State;
    const struct {
        const char* name;
        std::function<void(GeneralBuilder&)> set;
        State state;
        std::optional<CastepTask> built;
    } cases[] = {
        {"not set", [](GeneralBuilder&) {}, State::NotSet, std::nullopt},
        {"set to absent", [](GeneralBuilder& b) { b.task = std::nullopt; }, State::Absent, std::nullopt},
        {"set to absent through an empty optional",
         [](GeneralBuilder& b) { b.task = std::optional<Keyword<"TASK", CastepTask>>{}; }, State::Absent,
         std::nullopt},
        {"set to a value", [](GeneralBuilder& b) { b.task = CastepTask::SinglePoint; }, State::Value,
         CastepTask::SinglePoint},
        {"set to a value through an optional",
         [](GeneralBuilder& b) { b.task = std::optional<Keyword<"TASK", CastepTask>>(CastepTask::BandStructure); },
         State::Value, CastepTask::BandStructure},
        {"set to a value, then to absent",
         [](GeneralBuilder& b) {
             // The last assignment wins: a value followed by nullopt ends in Absent, not NotSet,
             // and the reverse order ends in Value.
             b.task = CastepTask::SinglePoint;
             b.task = std::nullopt;
         },
         State::Absent, std::nullopt},
        {"set to absent, then to a value",
         [](GeneralBuilder& b) {
             b.task = std::nullopt;
             b.task = CastepTask::GeometryOptimization;
         },
         State::Value, CastepTask::GeometryOptimization},
    };
    for (const auto& c : cases) {
        GeneralBuilder builder;
        c.set(builder);
        // The state is read before building, because NotSet and Absent both build into an empty
        // field and only state() tells them apart.
        EXPECT_EQ(builder.task.state(), c.state) << c.name;
        const auto general = builder.build();
        ASSERT_TRUE(general) << c.name;
        if (c.built) {
            ASSERT_TRUE(general->task.has_value()) << c.name;
            // The built field is a keyword wrapper, so the enum member is reached through its
            // value member.
            EXPECT_EQ(general->task->value, *c.built) << c.name;
        } else {
            EXPECT_FALSE(general->task.has_value()) << c.name;
        }
    }
}

TEST(ParamBuilders, StopIsFalseUnlessSetToTrue) {
    const struct {
        const char* name;
        std::function<void(GeneralBuilder&)> set;
        bool stop;
    } cases[] = {
        {"not set", [](GeneralBuilder&) {}, false},
        {"set to absent", [](GeneralBuilder& b) { b.stop = std::nullopt; }, false},
        {"set to false", [](GeneralBuilder& b) { b.stop = false; }, false},
        {"set to true", [](GeneralBuilder& b) { b.stop = true; }, true},
    };
    for (const auto& c : cases) {
        GeneralBuilder builder;
        c.set(builder);
        const auto general = builder.build();
        ASSERT_TRUE(general) << c.name;
        // Not set, absent and false all build false; only true writes a line, and that line is the
        // bare word STOP with no value.
        EXPECT_EQ(static_cast<bool>(general->stop), c.stop) << c.name;
        EXPECT_EQ(to_string(*general), c.stop ? "STOP" : "") << c.name;
    }
}

TEST(ParamBuilders, BuildCopiesValuesAndLeavesTheBuilderAsItWas) {
    GeneralBuilder builder;
    builder.comment = "first";
    builder.write_props = WriteProperties{.write_orbitals = true};
    // The copy taken before building lets the test prove that build() changes nothing in the
    // builder.
    const GeneralBuilder before = builder;
    const auto first = builder.build();
    ASSERT_TRUE(first);
    EXPECT_EQ(builder, before);

    builder.comment = "second";
    const auto second = builder.build();
    ASSERT_TRUE(second);
    // The first record still says "first" after the builder changed, so build() copied the comment
    // rather than referring to it.
    EXPECT_EQ(to_string(*first), "COMMENT : first\nWRITE_ORBITALS : true");
    EXPECT_EQ(to_string(*second), "COMMENT : second\nWRITE_ORBITALS : true");
}

TEST(ParamBuilders, WholeRecordsAreTakenAsOneValue) {
    XcParamBuilder xc;
    // The record is assigned whole, and its functional list is written as a block with one "name :
    // weight" line per entry; the weight 1.0 is written as 1.
    xc.xc_definition = XCDefinition{.functionals = {{XcFunctionalName::Pbe0, 1.0}}};
    xc.nlxc_options = NLXCOptions{.nlxc_impose_trs = true};
    const auto built_xc = xc.build();
    ASSERT_TRUE(built_xc);

    CastepParamBuilder document;
    document.xc_correlation = *built_xc;
    document.units = Units{.energy_unit = EnergyUnit::ElectronVolt};
    // Setting general to absent leaves it out of the built document, as the has_value check shows.
    document.general = std::nullopt;
    const auto built = document.build();
    ASSERT_TRUE(built);
    EXPECT_FALSE(built->general.has_value());
    EXPECT_EQ(to_string(*built),
              "ENERGY_UNIT : eV\n"
              "%BLOCK xc_definition\n"
              "PBE0 : 1\n"
              "%ENDBLOCK xc_definition\n"
              "NLXC_IMPOSE_TRS : true");
}

TEST(ParamBuilders, GeomOptAndElectroMinimizationBuildWhatWasSet) {
    GeomOptBuilder geom_opt;
    geom_opt.geom_method = GeomMethod::TPSD;
    geom_opt.geom_force_tol = GeomForceTol(0.01, ForceUnit::HartreePerBohr);
    // A field set to absent writes no line, so only the tolerance and the method appear.
    geom_opt.geom_spin_fix = std::nullopt;
    const auto built_geom = geom_opt.build();
    ASSERT_TRUE(built_geom);
    // The tolerance is written as a fixed-width number followed by its unit's text.
    EXPECT_EQ(to_string(*built_geom), "GEOM_FORCE_TOL :    0.010000000000000 hartree/bohr\nGEOM_METHOD : TPSD");

    ElectroMinimizationBuilder electro_min;
    electro_min.num_occ_cycles = 6;
    electro_min.metals_method = MetalsMethod::EDFT;
    const auto built_min = electro_min.build();
    ASSERT_TRUE(built_min);
    EXPECT_EQ(built_min->metals_method, MetalsMethod::EDFT);
    EXPECT_EQ(to_string(*built_min), "METALS_METHOD : EDFT\nNUM_OCC_CYCLES : 6");
}

// ---- Basis-set rules -------------------------------------------------------

constexpr const char* rule_1 = "BASIS_DE_DLOGE is required when FINITE_BASIS_CORR=1";
// These exact texts are compared with the builder's messages, so the builder and this table must
// change wording together.
constexpr const char* rule_2 = "BASIS_PRECISION and CUT_OFF_ENERGY cannot be both specified";
constexpr const char* rule_3 = "If use `FixedNPW`, `FiniteBasisCorr` must be 0 (NoCorrection)";

TEST(ParamBuilders, BasisSetRulesAndTheirPrecedence) {
    const struct {
        const char* name;
        std::function<void(BasisSetBuilder&)> set;
        // A null error marks a case that must build; otherwise build must fail with exactly that
        // message.
        const char* error;  // nullptr: builds
    } cases[] = {
        {"nothing set", [](BasisSetBuilder&) {}, nullptr},
        // Rule 1
        {"manual correction with BASIS_DE_DLOGE",
         [](BasisSetBuilder& b) {
             b.finite_basis_corr = FiniteBasisCorr::Manual;
             b.basis_de_dloge = -0.5;
         },
         nullptr},
        {"manual correction without BASIS_DE_DLOGE",
         [](BasisSetBuilder& b) { b.finite_basis_corr = FiniteBasisCorr::Manual; }, rule_1},
        {"manual correction with BASIS_DE_DLOGE set to absent",
         [](BasisSetBuilder& b) {
             b.finite_basis_corr = FiniteBasisCorr::Manual;
             // Setting BASIS_DE_DLOGE to absent counts as missing, just as leaving it unset does.
             b.basis_de_dloge = std::nullopt;
         },
         rule_1},
        {"manual correction with BASIS_DE_DLOGE of zero",
         [](BasisSetBuilder& b) {
             b.finite_basis_corr = FiniteBasisCorr::Manual;
             // Zero is a value, so rule 1 checks only that the field is present, not its size.
             b.basis_de_dloge = 0.0;
         },
         nullptr},
        {"automatic correction needs no BASIS_DE_DLOGE",
         [](BasisSetBuilder& b) { b.finite_basis_corr = FiniteBasisCorr::Automatic; }, nullptr},
        {"no correction needs no BASIS_DE_DLOGE",
         [](BasisSetBuilder& b) { b.finite_basis_corr = FiniteBasisCorr::NoCorrection; }, nullptr},
        // Rule 2
        {"BASIS_PRECISION and CUT_OFF_ENERGY",
         [](BasisSetBuilder& b) {
             b.basis_precision = BasisPrecision::Fine;
             b.cut_off_energy = 500.0;
         },
         rule_2},
        {"BASIS_PRECISION and a CUT_OFF_ENERGY of zero",
         [](BasisSetBuilder& b) {
             b.basis_precision = BasisPrecision::Coarse;
             // A cut-off of zero still conflicts: rule 2 also looks at presence, not at the
             // number.
             b.cut_off_energy = 0.0;
         },
         rule_2},
        {"BASIS_PRECISION set to absent and CUT_OFF_ENERGY",
         [](BasisSetBuilder& b) {
             // Absent precision does not count as specified, so a cut-off alone builds.
             b.basis_precision = std::nullopt;
             b.cut_off_energy = 500.0;
         },
         nullptr},
        {"BASIS_PRECISION alone", [](BasisSetBuilder& b) { b.basis_precision = BasisPrecision::Extreme; }, nullptr},
        // Rule 3
        {"FIXED_NPW false without FINITE_BASIS_CORR", [](BasisSetBuilder& b) { b.fixed_npw = false; }, rule_3},
        {"FIXED_NPW true with FINITE_BASIS_CORR set to absent",
         [](BasisSetBuilder& b) {
             // Any set FIXED_NPW, true or false, needs FINITE_BASIS_CORR set to NoCorrection;
             // absent or Automatic breaks rule 3, as the next cases show.
             b.fixed_npw = true;
             b.finite_basis_corr = std::nullopt;
         },
         rule_3},
        {"FIXED_NPW with automatic correction",
         [](BasisSetBuilder& b) {
             b.fixed_npw = true;
             b.finite_basis_corr = FiniteBasisCorr::Automatic;
         },
         rule_3},
        {"FIXED_NPW true with no correction",
         [](BasisSetBuilder& b) {
             b.fixed_npw = true;
             b.finite_basis_corr = FiniteBasisCorr::NoCorrection;
         },
         nullptr},
        {"FIXED_NPW set to absent", [](BasisSetBuilder& b) { b.fixed_npw = std::nullopt; }, nullptr},
        // Precedence
        {"rules 1 and 3",
         [](BasisSetBuilder& b) {
             b.finite_basis_corr = FiniteBasisCorr::Manual;
             // Rule 1 and rule 3 both fail here, and rule 1's message wins.
             b.fixed_npw = true;
         },
         rule_1},
        {"rules 2 and 3",
         [](BasisSetBuilder& b) {
             b.basis_precision = BasisPrecision::Medium;
             b.cut_off_energy = 300.0;
             // Rule 2 wins over rule 3, and the last case shows rule 1 winning over rule 2, so the
             // order is 1, 2, 3.
             b.fixed_npw = false;
         },
         rule_2},
        {"rules 1, 2 and 3",
         [](BasisSetBuilder& b) {
             b.finite_basis_corr = FiniteBasisCorr::Manual;
             b.basis_precision = BasisPrecision::Medium;
             b.cut_off_energy = 300.0;
             b.fixed_npw = false;
         },
         rule_1},
    };
    for (const auto& c : cases) {
        BasisSetBuilder builder;
        c.set(builder);
        const auto built = builder.build();
        if (c.error == nullptr) {
            // error() is read only when the build failed, since a successful result holds no
            // error.
            EXPECT_TRUE(built.has_value()) << c.name << ": " << (built ? "" : built.error().message());
        } else {
            ASSERT_FALSE(built.has_value()) << c.name;
            // The error is checked both as a value equal to validation_error with that text and
            // through its message.
            EXPECT_EQ(built.error(), BasisSetBuilderError::validation_error(c.error)) << c.name;
            EXPECT_EQ(built.error().message(), c.error) << c.name;
        }
    }
}

TEST(ParamBuilders, AFailedBasisSetBuildCanBeCorrectedAndBuiltAgain) {
    BasisSetBuilder builder;
    builder.finite_basis_corr = FiniteBasisCorr::Manual;
    builder.cut_off_energy = 400.0;
    const BasisSetBuilder before = builder;
    ASSERT_FALSE(builder.build());
    // A failed build also leaves the builder unchanged, so the missing field can be added and the
    // build tried again.
    EXPECT_EQ(builder, before);

    builder.basis_de_dloge = -1.25;
    const auto built = builder.build();
    ASSERT_TRUE(built);
    // FINITE_BASIS_CORR is written as 1, the text of Manual, which is also the value named in rule
    // 1's message.
    EXPECT_EQ(to_string(*built),
              "BASIS_DE_DLOGE : -1.25\n"
              "CUT_OFF_ENERGY :  400.000000000000000\n"
              "FINITE_BASIS_CORR : 1");
}

// ---- Error types -----------------------------------------------------------

template <class E>
class ParamBuilderErrors : public ::testing::Test {};

using ErrorTypes = ::testing::Types<CastepParamBuilderError, GeneralBuilderError, BasisSetBuilderError,
                                    ElectroMinimizationBuilderError, GeomOptBuilderError, XcParamBuilderError>;
// Each test in this suite runs once for each of the six error types, which share the same factory
// functions and Kind enumeration.
TYPED_TEST_SUITE(ParamBuilderErrors, ErrorTypes);

TYPED_TEST(ParamBuilderErrors, DisplayDebugAndCause) {
    // Every error type must derive from LegacyError, so the checks below work through a base
    // reference.
    static_assert(std::is_base_of_v<support::LegacyError, TypeParam>);
    const struct {
        TypeParam error;
        typename TypeParam::Kind kind;
        const char* message;
        const char* debug;
    } cases[] = {
        {TypeParam::uninitialized_field("task"), TypeParam::Kind::UninitializedField, "`task` must be initialized",
         "UninitializedField(\"task\")"},
        {TypeParam::validation_error(rule_1), TypeParam::Kind::ValidationError, rule_1,
         "ValidationError(\"BASIS_DE_DLOGE is required when FINITE_BASIS_CORR=1\")"},
        {TypeParam::validation_error(rule_3), TypeParam::Kind::ValidationError, rule_3,
         "ValidationError(\"If use `FixedNPW`, `FiniteBasisCorr` must be 0 (NoCorrection)\")"},
        {TypeParam::validation_error("say \"no\"\\\n\ttab\x01"), TypeParam::Kind::ValidationError,
         "say \"no\"\\\n\ttab\x01", "ValidationError(\"say \\\"no\\\"\\\\\\n\\ttab\\u{1}\")"},
    };
    for (const auto& c : cases) {
        const support::LegacyError& as_error = c.error;
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(as_error.message(), c.message);
        EXPECT_EQ(as_error.debug(), c.debug);
        // No builder error wraps another, so cause() is always null for these cases.
        EXPECT_EQ(as_error.cause(), nullptr);
    }
}

}  // namespace
