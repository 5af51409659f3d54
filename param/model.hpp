#pragma once
// The in-memory form of one .param file: `CastepParam`, eleven optional groups
// of optional keyword fields. Each field is declared once, with its keyword
// type (text, kind, notation), and the declaration order is the order in which
// the fields are written. `fields()` ties a record's fields in that order; the
// writer walks it.
//
// The five groups that have a builder, and `CastepParam` itself, are declared
// as a template over the holder of each field (`GeneralOf<F>`): with `Field`
// it is the record, with the builder's three-state `Setting` it is the
// builder's field set, so the two cannot drift apart. Every field has an
// empty default, so records can be written with designated initializers.

#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "param/enums.hpp"
#include "param/keyword.hpp"

namespace param {

// ---- Quantities ------------------------------------------------------------

using EFermiTol = Quantity<"EFERMI_TOL", EnergyUnit>;
using ElecEnergyTol = Quantity<"ELEC_ENERGY_TOL", EnergyUnit, Notation::Exponent>;
// The band-structure counterpart of ElecEnergyTol: the same shape and notation
// under its own keyword.
using BsEigenvalueTol = Quantity<"BS_EIGENVALUE_TOL", EnergyUnit, Notation::Exponent>;
using ElecEigenvalueTol = Quantity<"ELEC_EIGENVALUE_TOL", EnergyUnit, Notation::Exponent>;
using SmearingWidth = Quantity<"SMEARING_WIDTH", EnergyUnit>;
using FiniteBasisSpacing = Quantity<"FINITE_BASIS_SPACING", EnergyUnit>;
using MixCutOffEnergy = Quantity<"MIX_CUT_OFF_ENERGY", EnergyUnit>;
using GeomEnergyTol = Quantity<"GEOM_ENERGY_TOL", EnergyUnit>;
using GeomFrequencyEst = Quantity<"GEOM_FREQUENCY_EST", FrequencyUnit>;
using GeomDispTol = Quantity<"GEOM_DISP_TOL", LengthUnit>;
using PopnBondCutoff = Quantity<"POPN_BOND_CUTOFF", LengthUnit>;
using GeomForceTol = Quantity<"GEOM_FORCE_TOL", ForceUnit>;
using GeomModulusEst = Quantity<"GEOM_MODULUS_EST", PressureUnit>;
using GeomStressTol = Quantity<"GEOM_STRESS_TOL", PressureUnit>;
using FineGMax = Quantity<"FINE_GMAX", InvLengthUnit>;
using MixChargeGmax = Quantity<"MIX_CHARGE_GMAX", InvLengthUnit>;
using MixSpinGmax = Quantity<"MIX_SPIN_GMAX", InvLengthUnit>;
using MixMetricQ = Quantity<"MIX_METRIC_Q", InvLengthUnit, Notation::Shortest>;

// ---- Values with a structure of their own ----------------------------------

// CONTINUATION / REUSE target: the word "Default" or a file name.
struct ContinuationDefault {
    friend bool operator==(const ContinuationDefault&, const ContinuationDefault&) = default;
};
using ContinuationTarget = std::variant<ContinuationDefault, Text>;
void append_value(std::string& out, const ContinuationTarget& target);

// WRITE_CHECKPOINT: a plain value ("ALL"), or an option written as its prefix
// directly followed by the value ("SUCCESS=ALL").
struct WriteCheckpointOption {
    WriteCheckpointKind kind = WriteCheckpointKind::Success;
    WriteCheckpointValue value = WriteCheckpointValue::None;
    friend bool operator==(const WriteCheckpointOption&, const WriteCheckpointOption&) = default;
};
using WriteCheckpoint = std::variant<WriteCheckpointValue, WriteCheckpointOption>;
void append_value(std::string& out, const WriteCheckpoint& checkpoint);

// ---- Variant keywords ------------------------------------------------------

using Continuation = Keyword<"CONTINUATION", ContinuationTarget>;
using Reuse = Keyword<"REUSE", ContinuationTarget>;
using ContinuationReuse = Either<Continuation, Reuse>;

using BackupInterval = Keyword<"BACKUP_INTERVAL", Signed>;
using NumBackupIter = Keyword<"NUM_BACKUP_ITER", Count>;
using BackupSetting = Either<BackupInterval, NumBackupIter>;

using NextraBands = Keyword<"NEXTRA_BANDS", Unsigned>;
using PercExtraBands = Keyword<"PERC_EXTRA_BANDS", Real, Notation::Shortest>;
using ExtraBands = Either<NextraBands, PercExtraBands>;

using BsNextraBands = Keyword<"BS_NEXTRA_BANDS", Unsigned>;
using BsPercExtraBands = Keyword<"BS_PERC_EXTRA_BANDS", Real, Notation::Shortest>;
using BsExtraBands = Either<BsNextraBands, BsPercExtraBands>;

// ---- Sub-records -----------------------------------------------------------

struct CalculateProperties {
    Field<Keyword<"CALCULATE_STRESS", Flag>> calculate_stress{};
    Field<Keyword<"CALCULATE_DENSDIFF", Flag>> calculate_densdiff{};
    Field<Keyword<"CALCULATE_ELF", Flag>> calculate_elf{};
    Field<Keyword<"CALCULATE_HIRSHFELD", Flag>> calculate_hirshfeld{};

    [[nodiscard]] auto fields() const {
        return std::tie(calculate_stress, calculate_densdiff, calculate_elf, calculate_hirshfeld);
    }
    bool operator==(const CalculateProperties&) const = default;
};

struct WriteProperties {
    Field<Keyword<"WRITE_ORBITALS", Flag>> write_orbitals{};
    Field<Keyword<"WRITE_FORMATTED_ELF", Flag>> write_formatted_elf{};
    Field<Keyword<"WRITE_FORMATTED_DENSITY", Flag>> write_formatted_density{};
    Field<Keyword<"WRITE_FORMATTED_POTENTIAL", Flag>> write_formatted_potential{};

    [[nodiscard]] auto fields() const {
        return std::tie(write_orbitals, write_formatted_elf, write_formatted_density, write_formatted_potential);
    }
    bool operator==(const WriteProperties&) const = default;
};

struct BandsOption {
    Field<Keyword<"NBANDS", Unsigned>> nbands{};
    Field<ExtraBands> extra_bands{};

    [[nodiscard]] auto fields() const { return std::tie(nbands, extra_bands); }
    bool operator==(const BandsOption&) const = default;
};

// One line of the xc_definition block: the functional's text is the keyword.
struct FunctionalWeight : KeywordLine<FunctionalWeight> {
    XcFunctionalName functional = XcFunctionalName::Lda;
    Real weight = 0.0;

    FunctionalWeight() = default;
    FunctionalWeight(XcFunctionalName f, Real w) : functional(f), weight(w) {}

    [[nodiscard]] std::string_view field() const { return to_string(functional); }
    [[nodiscard]] static constexpr std::string_view separator() { return " : "; }
    void append_to(std::string& out) const { append_real(out, weight, Notation::Shortest); }

    friend bool operator==(const FunctionalWeight&, const FunctionalWeight&) = default;
};

// The body of the xc_definition block. Written as "%BLOCK xc_definition", the
// functional lines (an empty line when there are none), the present options,
// and "%ENDBLOCK xc_definition".
struct XCDefinition {
    std::vector<FunctionalWeight> functionals{};
    // Written without the colon: "NLXC_SCREENING_LENGTH 0.76".
    Field<Keyword<"NLXC_SCREENING_LENGTH", Real, Notation::Shortest, " ">> nlxc_screening_length{};
    Field<Keyword<"NLXC_SCREENING_FUNCTION", NlxcScreeningFunction>> nlxc_screening_function{};
    Field<Keyword<"NLXC_PPD_INT", SwitchOnOff>> nlxc_ppd_int{};
    Field<Keyword<"NLXC_DIVERGENCE_CORR", SwitchOnOff>> nlxc_divergence_corr{};

    // The optional keywords after the functional lines.
    [[nodiscard]] auto options() const {
        return std::tie(nlxc_screening_length, nlxc_screening_function, nlxc_ppd_int, nlxc_divergence_corr);
    }
    void append_to(std::string& out) const;
    bool operator==(const XCDefinition&) const = default;
};

struct NLXCOptions {
    Field<Keyword<"NLXC_IMPOSE_TRS", Flag>> nlxc_impose_trs{};
    Field<Keyword<"NLXC_K_SCRN_AVERAGING_SCHEME", NlxcKScrnAveragingScheme>> nlxc_k_scrn_averaging_scheme{};
    Field<Keyword<"NLXC_RE_EST_K_SCRN", Flag>> nlxc_re_est_k_scrn{};
    Field<Keyword<"NLXC_EXCHANGE_REFLECT_KPTS", Flag>> nlxc_exchange_reflect_kpts{};
    Field<Keyword<"NLXC_PAGE_EX_POT", Signed>> nlxc_page_ex_pot{};
    Field<Keyword<"NLXC_PPD_INTEGRAL", Flag>> nlxc_ppd_integral{};
    Field<Keyword<"NLXC_PPD_SIZE_X", Unsigned>> nlxc_ppd_size_x{};
    Field<Keyword<"NLXC_PPD_SIZE_Y", Unsigned>> nlxc_ppd_size_y{};
    Field<Keyword<"NLXC_PPD_SIZE_Z", Unsigned>> nlxc_ppd_size_z{};

    [[nodiscard]] auto fields() const {
        return std::tie(nlxc_impose_trs, nlxc_k_scrn_averaging_scheme, nlxc_re_est_k_scrn,
                        nlxc_exchange_reflect_kpts, nlxc_page_ex_pot, nlxc_ppd_integral, nlxc_ppd_size_x,
                        nlxc_ppd_size_y, nlxc_ppd_size_z);
    }
    bool operator==(const NLXCOptions&) const = default;
};

// ---- Groups ----------------------------------------------------------------

template <template <class> class F>
struct GeneralOf {
    F<Keyword<"TASK", CastepTask>> task{};
    F<Keyword<"COMMENT", Text>> comment{};
    F<ContinuationReuse> continuation_reuse{};
    F<BackupSetting> backup{};
    F<Keyword<"CHARGE_UNIT", ChargeUnit>> charge_unit{};
    F<Keyword<"CHECKPOINT", Text>> checkpoint{};
    F<Keyword<"DATA_DISTRIBUTION", DataDistribution>> data_distribution{};
    F<Keyword<"IPRINT", IprintLevel>> iprint{};
    F<Keyword<"OPT_STRATEGY", OptStrategy>> opt_strategy{};
    F<Keyword<"PAGE_WVFNS", Signed>> page_wvfns{};
    F<Keyword<"PRINT_CLOCK", Flag>> print_clock{};
    F<Keyword<"PRINT_MEMORY_USAGE", Flag>> print_memory_usage{};
    F<Keyword<"RAND_SEED", Signed>> rand_seed{};
    F<Keyword<"RUN_TIME", Signed>> run_time{};
    F<Stop> stop{};
    F<Keyword<"WRITE_CHECKPOINT", WriteCheckpoint>> write_checkpoint{};
    F<CalculateProperties> calculate_props{};
    F<WriteProperties> write_props{};

    [[nodiscard]] auto fields() const {
        return std::tie(task, comment, continuation_reuse, backup, charge_unit, checkpoint, data_distribution,
                        iprint, opt_strategy, page_wvfns, print_clock, print_memory_usage, rand_seed, run_time,
                        stop, write_checkpoint, calculate_props, write_props);
    }
    bool operator==(const GeneralOf&) const = default;
};
struct General : GeneralOf<Field> {};

struct Units {
    Field<Keyword<"ENERGY_UNIT", EnergyUnit>> energy_unit{};
    Field<Keyword<"FORCE_UNIT", ForceUnit>> force_unit{};
    Field<Keyword<"FORCE_CONSTANT_UNIT", ForceConstantUnit>> force_constant_unit{};
    Field<Keyword<"FREQUENCY_UNIT", FrequencyUnit>> frequency_unit{};
    Field<Keyword<"INV_LENGTH_UNIT", InvLengthUnit>> inv_length_unit{};
    Field<Keyword<"LENGTH_UNIT", LengthUnit>> length_unit{};
    Field<Keyword<"MASS_UNIT", MassUnit>> mass_unit{};
    Field<Keyword<"PRESSURE_UNIT", PressureUnit>> pressure_unit{};
    Field<Keyword<"TIME_UNIT", TimeUnit>> time_unit{};
    Field<Keyword<"VELOCITY_UNIT", VelocityUnit>> velocity_unit{};
    Field<Keyword<"VOLUME_UNIT", VolumeUnit>> volume_unit{};

    [[nodiscard]] auto fields() const {
        return std::tie(energy_unit, force_unit, force_constant_unit, frequency_unit, inv_length_unit, length_unit,
                        mass_unit, pressure_unit, time_unit, velocity_unit, volume_unit);
    }
    bool operator==(const Units&) const = default;
};

struct Pseudopotentials {
    Field<Keyword<"PSPOT_BETA_PHI_TYPE", PSPotBetaPhiType>> pspot_beta_phi_type{};
    Field<Keyword<"PSPOT_NONLOCAL_TYPE", PSPotNonlocalType>> pspot_nonlocal_type{};
    Field<Keyword<"RELATIVISTIC_TREATMENT", RelativisticTreatment>> relativistic_treatment{};

    [[nodiscard]] auto fields() const {
        return std::tie(pspot_beta_phi_type, pspot_nonlocal_type, relativistic_treatment);
    }
    bool operator==(const Pseudopotentials&) const = default;
};

struct BandStructure {
    Field<BsEigenvalueTol> bs_eigenvalue_tol{};
    Field<Keyword<"BS_MAX_CG_STEPS", Unsigned>> bs_max_cg_steps{};
    Field<Keyword<"BS_MAX_ITER", Unsigned>> bs_max_iter{};
    Field<Keyword<"BS_NBANDS", Unsigned>> bs_nbands{};
    Field<BsExtraBands> bs_extra_bands{};
    Field<Keyword<"BS_RE_EST_K_SCRN", Flag>> bs_re_est_k_scrn{};
    Field<Keyword<"BS_XC_FUNCTIONAL", BsXcFunctional>> bs_xc_functional{};
    Field<Keyword<"BS_WRITE_EIGENVALUES", Flag>> bs_write_eigenvalues{};

    [[nodiscard]] auto fields() const {
        return std::tie(bs_eigenvalue_tol, bs_max_cg_steps, bs_max_iter, bs_nbands, bs_extra_bands,
                        bs_re_est_k_scrn, bs_xc_functional, bs_write_eigenvalues);
    }
    bool operator==(const BandStructure&) const = default;
};

template <template <class> class F>
struct BasisSetOf {
    F<Keyword<"BASIS_DE_DLOGE", Real, Notation::Shortest>> basis_de_dloge{};
    F<Keyword<"BASIS_PRECISION", BasisPrecision>> basis_precision{};
    F<Keyword<"CUT_OFF_ENERGY", Real>> cut_off_energy{};
    F<FineGMax> fine_gmax{};
    F<Keyword<"FINE_GRID_SCALE", Real>> fine_grid_scale{};
    F<Keyword<"FINITE_BASIS_CORR", FiniteBasisCorr>> finite_basis_corr{};
    F<Keyword<"FINITE_BASIS_NPOINTS", Unsigned>> finite_basis_npoints{};
    F<FiniteBasisSpacing> finite_basis_spacing{};
    F<Keyword<"FIXED_NPW", Flag>> fixed_npw{};
    F<Keyword<"GRID_SCALE", Real>> grid_scale{};

    [[nodiscard]] auto fields() const {
        return std::tie(basis_de_dloge, basis_precision, cut_off_energy, fine_gmax, fine_grid_scale,
                        finite_basis_corr, finite_basis_npoints, finite_basis_spacing, fixed_npw, grid_scale);
    }
    bool operator==(const BasisSetOf&) const = default;
};
struct BasisSet : BasisSetOf<Field> {};

struct ElectronicParam {
    Field<Keyword<"CHARGE", Real, Notation::Shortest>> charge{};
    Field<BandsOption> bands_option{};
    Field<Keyword<"NELECTRONS", Real, Notation::Shortest>> nelectrons{};
    Field<Keyword<"NUP", Real, Notation::Shortest>> nup{};
    Field<Keyword<"NDOWN", Real, Notation::Shortest>> ndown{};
    Field<Keyword<"SPIN", Real, Notation::Shortest>> spin{};

    [[nodiscard]] auto fields() const { return std::tie(charge, bands_option, nelectrons, nup, ndown, spin); }
    bool operator==(const ElectronicParam&) const = default;
};

template <template <class> class F>
struct ElectroMinimizationOf {
    F<EFermiTol> efermi_tol{};
    F<Keyword<"ELEC_CONVERGENCE_WIN", Count>> elec_convergence_win{};
    F<Keyword<"ELEC_DUMP_FILE", Text>> elec_dump_file{};
    F<ElecEigenvalueTol> elec_eigenvalue_tol{};
    F<ElecEnergyTol> elec_energy_tol{};
    F<Keyword<"ELEC_RESTORE_FILE", Text>> elec_restore_file{};
    F<Keyword<"ELECTRONIC_MINIMIZER", ElectronicMinimizer>> electronic_minimizer{};
    F<Keyword<"FIX_OCCUPANCY", Flag>> fix_occupancy{};
    F<Keyword<"MAX_CG_STEPS", Unsigned>> max_cg_steps{};
    F<Keyword<"MAX_SCF_CYCLES", Unsigned>> max_scf_cycles{};
    F<Keyword<"MAX_SD_STEPS", Unsigned>> max_sd_steps{};
    F<Keyword<"METALS_METHOD", MetalsMethod>> metals_method{};
    F<Keyword<"NUM_DUMP_CYCLES", Unsigned>> num_dump_cycles{};
    F<Keyword<"NUM_OCC_CYCLES", Unsigned>> num_occ_cycles{};
    F<Keyword<"SMEARING_SCHEME", SmearingScheme>> smearing_scheme{};
    F<SmearingWidth> smearing_width{};
    F<Keyword<"SPIN_FIX", Unsigned>> spin_fix{};

    [[nodiscard]] auto fields() const {
        return std::tie(efermi_tol, elec_convergence_win, elec_dump_file, elec_eigenvalue_tol, elec_energy_tol,
                        elec_restore_file, electronic_minimizer, fix_occupancy, max_cg_steps, max_scf_cycles,
                        max_sd_steps, metals_method, num_dump_cycles, num_occ_cycles, smearing_scheme,
                        smearing_width, spin_fix);
    }
    bool operator==(const ElectroMinimizationOf&) const = default;
};
struct ElectroMinimization : ElectroMinimizationOf<Field> {};

struct DensityMixingParams {
    Field<Keyword<"MIXING_SCHEME", MixingScheme>> mixing_scheme{};
    Field<Keyword<"MIX_CHARGE_AMP", Real>> mix_charge_amp{};
    Field<Keyword<"MIX_SPIN_AMP", Real>> mix_spin_amp{};
    Field<MixChargeGmax> mix_charge_gmax{};
    Field<MixSpinGmax> mix_spin_gmax{};
    Field<MixCutOffEnergy> mix_cut_off_energy{};
    Field<MixMetricQ> mix_metric_q{};
    Field<Keyword<"MIX_HISTORY_LENGTH", Unsigned>> mix_history_length{};

    [[nodiscard]] auto fields() const {
        return std::tie(mixing_scheme, mix_charge_amp, mix_spin_amp, mix_charge_gmax, mix_spin_gmax,
                        mix_cut_off_energy, mix_metric_q, mix_history_length);
    }
    bool operator==(const DensityMixingParams&) const = default;
};

struct PopulationAnalysis {
    Field<Keyword<"PDOS_CALCULATE_WEIGHTS", Flag>> pdos_calculate_weights{};
    Field<PopnBondCutoff> popn_bond_cutoff{};
    Field<Keyword<"POPN_CALCULATE", Flag>> popn_calculate{};
    Field<Keyword<"POPN_WRITE", PopnWrite>> popn_write{};

    [[nodiscard]] auto fields() const {
        return std::tie(pdos_calculate_weights, popn_bond_cutoff, popn_calculate, popn_write);
    }
    bool operator==(const PopulationAnalysis&) const = default;
};

template <template <class> class F>
struct GeomOptOf {
    F<Keyword<"GEOM_CONVERGENCE_WIN", Unsigned>> geom_convergence_win{};
    F<GeomDispTol> geom_disp_tol{};
    F<GeomEnergyTol> geom_energy_tol{};
    F<GeomForceTol> geom_force_tol{};
    F<GeomFrequencyEst> geom_frequency_est{};
    F<Keyword<"GEOM_MAX_ITER", Unsigned>> geom_max_iter{};
    F<Keyword<"GEOM_METHOD", GeomMethod>> geom_method{};
    F<GeomModulusEst> geom_modulus_est{};
    F<Keyword<"GEOM_PRECONDITIONER", GeomPreconditioner>> geom_preconditioner{};
    F<Keyword<"GEOM_SPIN_FIX", Unsigned>> geom_spin_fix{};
    F<GeomStressTol> geom_stress_tol{};

    [[nodiscard]] auto fields() const {
        return std::tie(geom_convergence_win, geom_disp_tol, geom_energy_tol, geom_force_tol, geom_frequency_est,
                        geom_max_iter, geom_method, geom_modulus_est, geom_preconditioner, geom_spin_fix,
                        geom_stress_tol);
    }
    bool operator==(const GeomOptOf&) const = default;
};
struct GeomOpt : GeomOptOf<Field> {};

template <template <class> class F>
struct XcParamOf {
    F<Keyword<"XC_FUNCTIONAL", XcFunctional>> xc_functional{};
    F<XCDefinition> xc_definition{};
    F<Keyword<"SPIN_POLARISED", SpinPolarised>> spin_polarised{};
    F<NLXCOptions> nlxc_options{};

    [[nodiscard]] auto fields() const { return std::tie(xc_functional, xc_definition, spin_polarised, nlxc_options); }
    bool operator==(const XcParamOf&) const = default;
};
struct XcParam : XcParamOf<Field> {};

// ---- Document --------------------------------------------------------------

template <template <class> class F>
struct CastepParamOf {
    F<General> general{};
    F<Units> units{};
    F<Pseudopotentials> pseudopotentials{};
    F<BandStructure> band_structure{};
    F<BasisSet> basis_set{};
    F<ElectronicParam> electronic{};
    F<ElectroMinimization> electro_min{};
    F<DensityMixingParams> density_mixing_params{};
    F<PopulationAnalysis> population_analysis{};
    F<GeomOpt> geom_opt{};
    F<XcParam> xc_correlation{};

    [[nodiscard]] auto fields() const {
        return std::tie(general, units, pseudopotentials, band_structure, basis_set, electronic, electro_min,
                        density_mixing_params, population_analysis, geom_opt, xc_correlation);
    }
    bool operator==(const CastepParamOf&) const = default;
};
struct CastepParam : CastepParamOf<Field> {};

}  // namespace param
