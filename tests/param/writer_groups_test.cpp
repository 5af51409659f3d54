// The .param writer, group by group: every keyword of each group set at once
// against the group's whole expected text.
#include "param/writer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "param/model.hpp"

namespace {

using namespace param;

// Sets every General field at once. CHARGE_UNIT Coulomb is written as c, IprintLevel::Debug as 3,
// and continuation_reuse under the REUSE keyword. The nested calculate_props and write_props
// structs each give one line per flag, and no newline follows the last line.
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
    // A true stop writes the bare keyword STOP, with no colon or value.
    general.stop = true;
    // The option joins its kind and value as KIND=VALUE, here SUCCESS=ALL.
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
    // Designated initialisers must list the fields in the order Units declares them. Each unit
    // enum is written as its .param unit text, whose case varies by unit: meV for energy but ev
    // for frequency, dyne/cm for force constants and ang**3 for volume.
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
    // Real is written as REAL and Reciprocal as RECIPROCAL.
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
    // The eigenvalue tolerance is written in exponent form, 1e-6 as 1.000000000000000e-6, followed
    // by its unit. bs_extra_bands goes out under the keyword BS_NEXTRA_BANDS, and HF_LDA is
    // written with a hyphen.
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

// Plain reals take two forms here. basis_de_dloge keeps its shortest text, -0.5, while
// cut_off_energy, fine_grid_scale and grid_scale use the 20-character field with 15 decimals, so
// 2.0 becomes three spaces and 2.000000000000000. A unit, where there is one, follows the number
// after a space.
TEST(ParamWriter, BasisSetWithEveryKeyword) {
    BasisSet basis_set;
    basis_set.basis_de_dloge = -0.5;
    basis_set.basis_precision = BasisPrecision::Precise;
    basis_set.cut_off_energy = 412.5;
    basis_set.fine_gmax = FineGMax(25.0, InvLengthUnit::Ang);
    basis_set.fine_grid_scale = 2.0;
    // FiniteBasisCorr::Automatic is written as the number 2, not as a name.
    basis_set.finite_basis_corr = FiniteBasisCorr::Automatic;
    basis_set.finite_basis_npoints = 3;
    basis_set.finite_basis_spacing = FiniteBasisSpacing(5.0, EnergyUnit::ElectronVolt);
    basis_set.fixed_npw = false;
    basis_set.grid_scale = 1.75;
    EXPECT_EQ(to_string(basis_set),
              "BASIS_DE_DLOGE : -0.5\n"
              "BASIS_PRECISION : PRECISE\n"
              "CUT_OFF_ENERGY :  412.500000000000000\n"
              "FINE_GMAX :   25.000000000000000 1/ang\n"
              "FINE_GRID_SCALE :    2.000000000000000\n"
              "FINITE_BASIS_CORR : 2\n"
              "FINITE_BASIS_NPOINTS : 3\n"
              "FINITE_BASIS_SPACING :    5.000000000000000 eV\n"
              "FIXED_NPW : false\n"
              "GRID_SCALE :    1.750000000000000");
}

// Every real in this group is written in its shortest text, so -1.0 and 9.0 give -1 and 9. The
// bands option writes both NBANDS and NEXTRA_BANDS.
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
    // MilliHartree is written as mha, and Kelvin below as k.
    electro_min.efermi_tol = EFermiTol(0.1, EnergyUnit::MilliHartree);
    electro_min.elec_convergence_win = 3;
    electro_min.elec_dump_file = "seed.wvfn";
    // A tolerance built without a unit still writes the separating space, leaving a trailing space
    // on the ELEC_EIGENVALUE_TOL line.
    electro_min.elec_eigenvalue_tol = ElecEigenvalueTol(1e-10);
    electro_min.elec_energy_tol = ElecEnergyTol(2e-6, EnergyUnit::ElectronVolt);
    electro_min.elec_restore_file = "old.wvfn";
    electro_min.electronic_minimizer = ElectronicMinimizer::CG;
    electro_min.fix_occupancy = true;
    electro_min.max_cg_steps = 4;
    // Integer fields such as MAX_SCF_CYCLES are written as plain integers, with no field width.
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

// The amplitudes use the 20-character, 15-decimal field. Each gmax carries its own inverse-length
// unit, 1/ang or 1/m, and the mixing scheme is written by its name.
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

// PopnWrite::Enhanced is written by name; the bond cutoff uses the fixed field followed by ang.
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

// Geometry tolerances stay in fixed notation even when small: 0.00002 becomes 0.000020000000000,
// unlike the exponent form of the electronic tolerances. EvPerAng is written as ev/ang and
// Wavenumber as cm-1.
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

// xc_definition is written as a %BLOCK and %ENDBLOCK pair using the lower-case block name. Inside
// come one "NAME : weight" line per functional, in the order given, then the block's options. The
// nlxc_options struct follows SPIN_POLARISED as one line per field.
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

}  // namespace
