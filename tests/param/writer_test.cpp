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
static_assert(KeywordDisplay<ContinuationReuse>);
static_assert(KeywordDisplay<BackupSetting>);
static_assert(KeywordDisplay<ExtraBands>);
static_assert(KeywordDisplay<BsExtraBands>);
static_assert(KeywordDisplay<FunctionalWeight>);
static_assert(KeywordDisplay<Stop>);

// ---- Real notations --------------------------------------------------------

TEST(ParamWriter, RealNotationsGiveTheSampleTexts) {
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
        EXPECT_EQ(out, c.text) << c.value;
    }
}

TEST(ParamWriter, EachRealKeywordUsesItsNotation) {
    const struct {
        std::string line;
        const char* expected;
    } cases[] = {
        {Keyword<"CUT_OFF_ENERGY", Real>(571.0).output(), "CUT_OFF_ENERGY :  571.000000000000000"},
        {ElecEnergyTol(0.00001).output(), "ELEC_ENERGY_TOL : 1.000000000000000e-5 "},
        {BsEigenvalueTol(2e-6).output(), "BS_EIGENVALUE_TOL : 2.000000000000000e-6 "},
        {ElecEigenvalueTol(1e-10).output(), "ELEC_EIGENVALUE_TOL : 1.000000000000000e-10 "},
        {MixMetricQ(20.0).output(), "MIX_METRIC_Q : 20 "},
        {GeomEnergyTol(0.00001).output(), "GEOM_ENERGY_TOL :    0.000010000000000 "},
        {PercExtraBands(72.0).output(), "PERC_EXTRA_BANDS : 72"},
        {BsPercExtraBands(12.5).output(), "BS_PERC_EXTRA_BANDS : 12.5"},
        {FunctionalWeight(XcFunctionalName::Pbe, 0.5).output(), "PBE : 0.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

// ---- Keyword lines ---------------------------------------------------------

TEST(ParamWriter, ScalarKeywordLines) {
    const struct {
        std::string line;
        const char* expected;
    } cases[] = {
        {Keyword<"COMMENT", Text>("a comment: with colon").output(), "COMMENT : a comment: with colon"},
        {Keyword<"COMMENT", Text>("").output(), "COMMENT : "},
        {Keyword<"PAGE_WVFNS", Signed>(-1).output(), "PAGE_WVFNS : -1"},
        {Keyword<"RAND_SEED", Signed>(std::numeric_limits<std::int64_t>::min()).output(),
         "RAND_SEED : -9223372036854775808"},
        {Keyword<"ELEC_CONVERGENCE_WIN", Count>(std::numeric_limits<std::uint64_t>::max()).output(),
         "ELEC_CONVERGENCE_WIN : 18446744073709551615"},
        {Keyword<"MAX_SCF_CYCLES", Unsigned>(std::numeric_limits<std::uint32_t>::max()).output(),
         "MAX_SCF_CYCLES : 4294967295"},
        {Keyword<"NUM_DUMP_CYCLES", Unsigned>(0).output(), "NUM_DUMP_CYCLES : 0"},
        {Keyword<"FIX_OCCUPANCY", Flag>(true).output(), "FIX_OCCUPANCY : true"},
        {Keyword<"FIX_OCCUPANCY", Flag>(false).output(), "FIX_OCCUPANCY : false"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

TEST(ParamWriter, QuantitiesEndWithTheUnitOrASpace) {
    const struct {
        std::string line;
        std::string value_text;
        const char* expected;
    } cases[] = {
        {GeomEnergyTol(0.00001).output(), to_string(GeomEnergyTol(0.00001)),
         "GEOM_ENERGY_TOL :    0.000010000000000 "},
        {GeomEnergyTol(0.00001, EnergyUnit::ElectronVolt).output(),
         to_string(GeomEnergyTol(0.00001, EnergyUnit::ElectronVolt)), "GEOM_ENERGY_TOL :    0.000010000000000 eV"},
        {GeomFrequencyEst(50.0, FrequencyUnit::MilliElectronVolt).output(),
         to_string(GeomFrequencyEst(50.0, FrequencyUnit::MilliElectronVolt)),
         "GEOM_FREQUENCY_EST :   50.000000000000000 mev"},
        {GeomForceTol(0.05, ForceUnit::EvPerAng).output(), to_string(GeomForceTol(0.05, ForceUnit::EvPerAng)),
         "GEOM_FORCE_TOL :    0.050000000000000 ev/ang"},
        {FineGMax(20.0, InvLengthUnit::Bohr).output(), to_string(FineGMax(20.0, InvLengthUnit::Bohr)),
         "FINE_GMAX :   20.000000000000000 1/"},
        {ElecEnergyTol(0.00001, EnergyUnit::Hartree).output(), to_string(ElecEnergyTol(0.00001, EnergyUnit::Hartree)),
         "ELEC_ENERGY_TOL : 1.000000000000000e-5 ha"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.line, c.expected);
        // The display text is the part after " : ".
        EXPECT_EQ(c.value_text, std::string(c.expected).substr(std::string(c.expected).find(" : ") + 3));
    }
}

TEST(ParamWriter, VariantKeywordsTakeTheirKeywordFromTheMember) {
    const struct {
        std::string field;
        std::string line;
        const char* expected_field;
        const char* expected_line;
    } cases[] = {
        {std::string(ContinuationReuse(Continuation(ContinuationDefault{})).field()),
         ContinuationReuse(Continuation(ContinuationDefault{})).output(), "CONTINUATION", "CONTINUATION : Default"},
        {std::string(ContinuationReuse(Reuse("old_run.check")).field()), ContinuationReuse(Reuse("old_run.check")).output(),
         "REUSE", "REUSE : old_run.check"},
        {std::string(ContinuationReuse(Reuse(ContinuationDefault{})).field()),
         ContinuationReuse(Reuse(ContinuationDefault{})).output(), "REUSE", "REUSE : Default"},
        {std::string(BackupSetting(BackupInterval(-3)).field()), BackupSetting(BackupInterval(-3)).output(),
         "BACKUP_INTERVAL", "BACKUP_INTERVAL : -3"},
        {std::string(BackupSetting(NumBackupIter(5)).field()), BackupSetting(NumBackupIter(5)).output(),
         "NUM_BACKUP_ITER", "NUM_BACKUP_ITER : 5"},
        {std::string(ExtraBands(NextraBands(4)).field()), ExtraBands(NextraBands(4)).output(), "NEXTRA_BANDS",
         "NEXTRA_BANDS : 4"},
        {std::string(ExtraBands(PercExtraBands(72.0)).field()), ExtraBands(PercExtraBands(72.0)).output(),
         "PERC_EXTRA_BANDS", "PERC_EXTRA_BANDS : 72"},
        {std::string(BsExtraBands(BsNextraBands(4)).field()), BsExtraBands(BsNextraBands(4)).output(),
         "BS_NEXTRA_BANDS", "BS_NEXTRA_BANDS : 4"},
        {std::string(BsExtraBands(BsPercExtraBands(0.5)).field()), BsExtraBands(BsPercExtraBands(0.5)).output(),
         "BS_PERC_EXTRA_BANDS", "BS_PERC_EXTRA_BANDS : 0.5"},
        {std::string(FunctionalWeight(XcFunctionalName::SxLda, 0.25).field()),
         FunctionalWeight(XcFunctionalName::SxLda, 0.25).output(), "SX-LDA", "SX-LDA : 0.25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.field, c.expected_field);
        EXPECT_EQ(c.line, c.expected_line);
    }
}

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
    for (const auto& c : cases) EXPECT_EQ(Line(c.value).output(), c.expected);
}

// ---- Groups with every keyword ---------------------------------------------

TEST(ParamWriter, GeneralWithEveryKeyword) {
    General general;
    general.task = CastepTask::SinglePoint;
    general.comment = "test";
    general.continuation_reuse = Reuse("seed.check");
    general.backup = NumBackupIter(10);
    general.charge_unit = ChargeUnit::Coulomb;
    general.checkpoint = "seed.check";
    general.data_distribution = DataDistribution::Gvector;
    general.iprint = IprintLevel::Debug;
    general.opt_strategy = OptStrategy::Memory;
    general.page_wvfns = -1;
    general.print_clock = true;
    general.print_memory_usage = false;
    general.rand_seed = 42;
    general.run_time = 3600;
    general.stop = true;
    general.write_checkpoint = WriteCheckpointOption{WriteCheckpointKind::Success, WriteCheckpointValue::All};
    general.calculate_props = CalculateProperties{.calculate_stress = true,
                                                  .calculate_densdiff = false,
                                                  .calculate_elf = true,
                                                  .calculate_hirshfeld = false};
    general.write_props = WriteProperties{.write_orbitals = false,
                                          .write_formatted_elf = true,
                                          .write_formatted_density = false,
                                          .write_formatted_potential = true};
    EXPECT_EQ(to_string(general),
              "TASK : SinglePoint\n"
              "COMMENT : test\n"
              "REUSE : seed.check\n"
              "NUM_BACKUP_ITER : 10\n"
              "CHARGE_UNIT : c\n"
              "CHECKPOINT : seed.check\n"
              "DATA_DISTRIBUTION : Gvector\n"
              "IPRINT : 3\n"
              "OPT_STRATEGY : Memory\n"
              "PAGE_WVFNS : -1\n"
              "PRINT_CLOCK : true\n"
              "PRINT_MEMORY_USAGE : false\n"
              "RAND_SEED : 42\n"
              "RUN_TIME : 3600\n"
              "STOP\n"
              "WRITE_CHECKPOINT : SUCCESS=ALL\n"
              "CALCULATE_STRESS : true\n"
              "CALCULATE_DENSDIFF : false\n"
              "CALCULATE_ELF : true\n"
              "CALCULATE_HIRSHFELD : false\n"
              "WRITE_ORBITALS : false\n"
              "WRITE_FORMATTED_ELF : true\n"
              "WRITE_FORMATTED_DENSITY : false\n"
              "WRITE_FORMATTED_POTENTIAL : true");
}

TEST(ParamWriter, UnitsWithEveryKeyword) {
    const Units units{
        .energy_unit = EnergyUnit::MilliElectronVolt,
        .force_unit = ForceUnit::Newton,
        .force_constant_unit = ForceConstantUnit::DynePerCentimeter,
        .frequency_unit = FrequencyUnit::ElectronVolt,
        .inv_length_unit = InvLengthUnit::Nanometer,
        .length_unit = LengthUnit::Bohr,
        .mass_unit = MassUnit::AtomicMassUnit,
        .pressure_unit = PressureUnit::Gpa,
        .time_unit = TimeUnit::Femtosecond,
        .velocity_unit = VelocityUnit::AngPerPs,
        .volume_unit = VolumeUnit::Ang3,
    };
    EXPECT_EQ(to_string(units),
              "ENERGY_UNIT : meV\n"
              "FORCE_UNIT : n\n"
              "FORCE_CONSTANT_UNIT : dyne/cm\n"
              "FREQUENCY_UNIT : ev\n"
              "INV_LENGTH_UNIT : 1/nm\n"
              "LENGTH_UNIT : bohr\n"
              "MASS_UNIT : amu\n"
              "PRESSURE_UNIT : gpa\n"
              "TIME_UNIT : fs\n"
              "VELOCITY_UNIT : ang/ps\n"
              "VOLUME_UNIT : ang**3");
}

TEST(ParamWriter, PseudopotentialsWithEveryKeyword) {
    const Pseudopotentials pseudopotentials{
        .pspot_beta_phi_type = PSPotBetaPhiType::Real,
        .pspot_nonlocal_type = PSPotNonlocalType::Reciprocal,
        .relativistic_treatment = RelativisticTreatment::Schroedinger,
    };
    EXPECT_EQ(to_string(pseudopotentials),
              "PSPOT_BETA_PHI_TYPE : REAL\n"
              "PSPOT_NONLOCAL_TYPE : RECIPROCAL\n"
              "RELATIVISTIC_TREATMENT : sCHROEDINGER");
}

TEST(ParamWriter, BandStructureWithEveryKeyword) {
    const BandStructure band_structure{
        .bs_eigenvalue_tol = BsEigenvalueTol(1e-6, EnergyUnit::ElectronVolt),
        .bs_max_cg_steps = 4,
        .bs_max_iter = 60,
        .bs_nbands = 30,
        .bs_extra_bands = BsNextraBands(8),
        .bs_re_est_k_scrn = false,
        .bs_xc_functional = BsXcFunctional::HF_LDA,
        .bs_write_eigenvalues = true,
    };
    EXPECT_EQ(to_string(band_structure),
              "BS_EIGENVALUE_TOL : 1.000000000000000e-6 eV\n"
              "BS_MAX_CG_STEPS : 4\n"
              "BS_MAX_ITER : 60\n"
              "BS_NBANDS : 30\n"
              "BS_NEXTRA_BANDS : 8\n"
              "BS_RE_EST_K_SCRN : false\n"
              "BS_XC_FUNCTIONAL : HF-LDA\n"
              "BS_WRITE_EIGENVALUES : true");
}

TEST(ParamWriter, BasisSetWithEveryKeyword) {
    BasisSet basis_set;
    basis_set.basis_de_dloge = -0.5;
    basis_set.basis_precision = BasisPrecision::Precise;
    basis_set.cut_off_energy = 412.5;
    basis_set.fine_gmax = FineGMax(25.0, InvLengthUnit::Ang);
    basis_set.fine_grid_scale = 2.0;
    basis_set.finite_basis_corr = FiniteBasisCorr::Automatic;
    basis_set.finite_basis_npoints = 3;
    basis_set.finite_basis_spacing = FiniteBasisSpacing(5.0, EnergyUnit::ElectronVolt);
    basis_set.fixed_npw = false;
    basis_set.grid_scale = 1.75;
    EXPECT_EQ(to_string(basis_set),
              "BASIS_DE_DLOGE : -0.5\n"
              "BASIS_PRECISION : Precise\n"
              "CUT_OFF_ENERGY :  412.500000000000000\n"
              "FINE_GMAX :   25.000000000000000 1/ang\n"
              "FINE_GRID_SCALE :    2.000000000000000\n"
              "FINITE_BASIS_CORR : 2\n"
              "FINITE_BASIS_NPOINTS : 3\n"
              "FINITE_BASIS_SPACING :    5.000000000000000 eV\n"
              "FIXED_NPW : false\n"
              "GRID_SCALE :    1.750000000000000");
}

TEST(ParamWriter, ElectronicWithEveryKeyword) {
    const ElectronicParam electronic{
        .charge = -1.0,
        .bands_option = BandsOption{.nbands = 40, .extra_bands = NextraBands(6)},
        .nelectrons = 17.5,
        .nup = 9.0,
        .ndown = 8.5,
        .spin = 0.5,
    };
    EXPECT_EQ(to_string(electronic),
              "CHARGE : -1\n"
              "NBANDS : 40\n"
              "NEXTRA_BANDS : 6\n"
              "NELECTRONS : 17.5\n"
              "NUP : 9\n"
              "NDOWN : 8.5\n"
              "SPIN : 0.5");
}

TEST(ParamWriter, ElectroMinimizationWithEveryKeyword) {
    ElectroMinimization electro_min;
    electro_min.efermi_tol = EFermiTol(0.1, EnergyUnit::MilliHartree);
    electro_min.elec_convergence_win = 3;
    electro_min.elec_dump_file = "seed.wvfn";
    electro_min.elec_eigenvalue_tol = ElecEigenvalueTol(1e-10);
    electro_min.elec_energy_tol = ElecEnergyTol(2e-6, EnergyUnit::ElectronVolt);
    electro_min.elec_restore_file = "old.wvfn";
    electro_min.electronic_minimizer = ElectronicMinimizer::CG;
    electro_min.fix_occupancy = true;
    electro_min.max_cg_steps = 4;
    electro_min.max_scf_cycles = 100;
    electro_min.max_sd_steps = 10;
    electro_min.metals_method = MetalsMethod::EDFT;
    electro_min.num_dump_cycles = 5;
    electro_min.num_occ_cycles = 6;
    electro_min.smearing_scheme = SmearingScheme::ColdSmearing;
    electro_min.smearing_width = SmearingWidth(0.2, EnergyUnit::Kelvin);
    electro_min.spin_fix = 10;
    EXPECT_EQ(to_string(electro_min),
              "EFERMI_TOL :    0.100000000000000 mha\n"
              "ELEC_CONVERGENCE_WIN : 3\n"
              "ELEC_DUMP_FILE : seed.wvfn\n"
              "ELEC_EIGENVALUE_TOL : 1.000000000000000e-10 \n"
              "ELEC_ENERGY_TOL : 2.000000000000000e-6 eV\n"
              "ELEC_RESTORE_FILE : old.wvfn\n"
              "ELECTRONIC_MINIMIZER : CG\n"
              "FIX_OCCUPANCY : true\n"
              "MAX_CG_STEPS : 4\n"
              "MAX_SCF_CYCLES : 100\n"
              "MAX_SD_STEPS : 10\n"
              "METALS_METHOD : EDFT\n"
              "NUM_DUMP_CYCLES : 5\n"
              "NUM_OCC_CYCLES : 6\n"
              "SMEARING_SCHEME : ColdSmearing\n"
              "SMEARING_WIDTH :    0.200000000000000 k\n"
              "SPIN_FIX : 10");
}

TEST(ParamWriter, DensityMixingWithEveryKeyword) {
    const DensityMixingParams mixing{
        .mixing_scheme = MixingScheme::Broyden,
        .mix_charge_amp = 0.8,
        .mix_spin_amp = 1.0,
        .mix_charge_gmax = MixChargeGmax(1.5, InvLengthUnit::Ang),
        .mix_spin_gmax = MixSpinGmax(1.5, InvLengthUnit::Meter),
        .mix_cut_off_energy = MixCutOffEnergy(300.0, EnergyUnit::ElectronVolt),
        .mix_metric_q = MixMetricQ(20.0, InvLengthUnit::Bohr),
        .mix_history_length = 7,
    };
    EXPECT_EQ(to_string(mixing),
              "MIXING_SCHEME : Broyden\n"
              "MIX_CHARGE_AMP :    0.800000000000000\n"
              "MIX_SPIN_AMP :    1.000000000000000\n"
              "MIX_CHARGE_GMAX :    1.500000000000000 1/ang\n"
              "MIX_SPIN_GMAX :    1.500000000000000 1/m\n"
              "MIX_CUT_OFF_ENERGY :  300.000000000000000 eV\n"
              "MIX_METRIC_Q : 20 1/\n"
              "MIX_HISTORY_LENGTH : 7");
}

TEST(ParamWriter, PopulationAnalysisWithEveryKeyword) {
    const PopulationAnalysis population{
        .pdos_calculate_weights = false,
        .popn_bond_cutoff = PopnBondCutoff(3.0, LengthUnit::Ang),
        .popn_calculate = true,
        .popn_write = PopnWrite::Enhanced,
    };
    EXPECT_EQ(to_string(population),
              "PDOS_CALCULATE_WEIGHTS : false\n"
              "POPN_BOND_CUTOFF :    3.000000000000000 ang\n"
              "POPN_CALCULATE : true\n"
              "POPN_WRITE : Enhanced");
}

TEST(ParamWriter, GeomOptWithEveryKeyword) {
    GeomOpt geom_opt;
    geom_opt.geom_convergence_win = 2;
    geom_opt.geom_disp_tol = GeomDispTol(0.001, LengthUnit::Ang);
    geom_opt.geom_energy_tol = GeomEnergyTol(0.00002, EnergyUnit::ElectronVolt);
    geom_opt.geom_force_tol = GeomForceTol(0.05, ForceUnit::EvPerAng);
    geom_opt.geom_frequency_est = GeomFrequencyEst(50.0, FrequencyUnit::Wavenumber);
    geom_opt.geom_max_iter = 100;
    geom_opt.geom_method = GeomMethod::LBFGS;
    geom_opt.geom_modulus_est = GeomModulusEst(500.0, PressureUnit::Gpa);
    geom_opt.geom_preconditioner = GeomPreconditioner::EXP;
    geom_opt.geom_spin_fix = 0;
    geom_opt.geom_stress_tol = GeomStressTol(0.1, PressureUnit::Gpa);
    EXPECT_EQ(to_string(geom_opt),
              "GEOM_CONVERGENCE_WIN : 2\n"
              "GEOM_DISP_TOL :    0.001000000000000 ang\n"
              "GEOM_ENERGY_TOL :    0.000020000000000 eV\n"
              "GEOM_FORCE_TOL :    0.050000000000000 ev/ang\n"
              "GEOM_FREQUENCY_EST :   50.000000000000000 cm-1\n"
              "GEOM_MAX_ITER : 100\n"
              "GEOM_METHOD : LBFGS\n"
              "GEOM_MODULUS_EST :  500.000000000000000 gpa\n"
              "GEOM_PRECONDITIONER : EXP\n"
              "GEOM_SPIN_FIX : 0\n"
              "GEOM_STRESS_TOL :    0.100000000000000 gpa");
}

TEST(ParamWriter, XcParamWithEveryKeyword) {
    XcParam xc;
    xc.xc_functional = XcFunctional::sX_LDA;
    xc.xc_definition = XCDefinition{
        .functionals = {{XcFunctionalName::Pbe, 0.75}, {XcFunctionalName::Hf, 0.25}},
        .nlxc_screening_length = 0.76,
        .nlxc_screening_function = NlxcScreeningFunction::ThomasFermi,
        .nlxc_ppd_int = SwitchOnOff::On,
        .nlxc_divergence_corr = SwitchOnOff::Off,
    };
    xc.spin_polarised = SpinPolarised::False;
    xc.nlxc_options = NLXCOptions{
        .nlxc_impose_trs = true,
        .nlxc_k_scrn_averaging_scheme = NlxcKScrnAveragingScheme::SwaEsx,
        .nlxc_re_est_k_scrn = false,
        .nlxc_exchange_reflect_kpts = true,
        .nlxc_page_ex_pot = -2,
        .nlxc_ppd_integral = false,
        .nlxc_ppd_size_x = 1,
        .nlxc_ppd_size_y = 2,
        .nlxc_ppd_size_z = 3,
    };
    EXPECT_EQ(to_string(xc),
              "XC_FUNCTIONAL : sX_LDA\n"
              "%BLOCK xc_definition\n"
              "PBE : 0.75\n"
              "HF : 0.25\n"
              "NLXC_SCREENING_LENGTH 0.76\n"
              "NLXC_SCREENING_FUNCTION : THOMAS-FERMI\n"
              "NLXC_PPD_INT : On\n"
              "NLXC_DIVERGENCE_CORR : Off\n"
              "%ENDBLOCK xc_definition\n"
              "SPIN_POLARISED : False\n"
              "NLXC_IMPOSE_TRS : true\n"
              "NLXC_K_SCRN_AVERAGING_SCHEME : SWA_ESX\n"
              "NLXC_RE_EST_K_SCRN : false\n"
              "NLXC_EXCHANGE_REFLECT_KPTS : true\n"
              "NLXC_PAGE_EX_POT : -2\n"
              "NLXC_PPD_INTEGRAL : false\n"
              "NLXC_PPD_SIZE_X : 1\n"
              "NLXC_PPD_SIZE_Y : 2\n"
              "NLXC_PPD_SIZE_Z : 3");
}

// ---- Blocks, sub-records and STOP ------------------------------------------

TEST(ParamWriter, XcDefinitionBlocks) {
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

TEST(ParamWriter, AnEmptySubRecordIsAnEmptyEntryOfItsGroup) {
    General general;
    general.task = CastepTask::SinglePoint;
    general.calculate_props = CalculateProperties{};
    general.write_props = WriteProperties{.write_orbitals = true};
    EXPECT_EQ(to_string(general), "TASK : SinglePoint\n\nWRITE_ORBITALS : true");

    const ElectronicParam electronic{.bands_option = BandsOption{}, .spin = 2.0};
    EXPECT_EQ(to_string(electronic), "\nSPIN : 2");
}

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
    EXPECT_EQ(to_string(only_stop), "STOP");
    EXPECT_EQ(to_string(General{}), "");
}

// ---- Documents --------------------------------------------------------------

CastepParam with_task(CastepTask task) {
    CastepParam document;
    document.general = General{};
    document.general->task = task;
    return document;
}

TEST(ParamWriter, DocumentJoins) {
    CastepParam empty;

    CastepParam task_only = with_task(CastepTask::GeometryOptimization);

    CastepParam two_groups = with_task(CastepTask::SinglePoint);  // units and more absent between
    two_groups.basis_set = BasisSet{};
    two_groups.basis_set->cut_off_energy = 500.0;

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

    const struct {
        const char* name;
        const CastepParam& document;
        std::string expected;
    } cases[] = {
        {"no groups", empty, ""},
        {"task only", task_only, "TASK : GeometryOptimization"},
        {"two groups", two_groups, "TASK : SinglePoint\nCUT_OFF_ENERGY :  500.000000000000000"},
        {"an empty group between", empty_group_between, "TASK : SinglePoint\n\nCUT_OFF_ENERGY :  500.000000000000000"},
        {"two empty groups", empty_groups_only, "\n"},
        {"eleven empty groups", all_groups_empty, std::string(10, '\n')},
        {"last group only", last_group_only, "XC_FUNCTIONAL : PBE"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_string(c.document), c.expected) << c.name;
}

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
              "XC_FUNCTIONAL : LDA");
}

TEST(ParamWriter, DocumentsAreValuesThatCanBeCopied) {
    CastepParam original = with_task(CastepTask::BandStructure);
    CastepParam copy = original;
    copy.general->task = CastepTask::SinglePoint;
    EXPECT_EQ(to_string(original), "TASK : BandStructure");
    EXPECT_EQ(to_string(copy), "TASK : SinglePoint");
    EXPECT_NE(original, copy);
}

}  // namespace
