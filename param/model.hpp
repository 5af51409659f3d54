/*
 * Each keyword is declared as a type that carries its name, value type and notation, so the record
 * structs hold only Field members and need no code per keyword. Each struct has one private
 * tie_fields template that serves both fields() overloads. That way the const tuple used for
 * writing and the mutable tuple used for setting by name always list the same members in the same
 * order. A member left out of tie_fields would be neither written nor settable by name. The
 * defaulted operator== still compares every declared member.
 */
#pragma once
// The in-memory form of one .param file: `CastepParam`, eleven optional groups
// of optional keyword fields. Each field is declared once, with its keyword
// type (text, kind, notation), and the declaration order is the order in which
// the fields are written. `fields()` ties a record's fields in that order: the
// writer walks it, and setting a keyword by its name walks the same fields.
// Every field has an empty default, so records can be written with designated
// initializers.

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
    // Holds no data, so any two are equal. A ContinuationTarget therefore compares by which
    // alternative it holds and, for Text, by the text.
    friend bool operator==(const ContinuationDefault&, const ContinuationDefault&) = default;
};
using ContinuationTarget = std::variant<ContinuationDefault, Text>;
void append_value(std::string& out, const ContinuationTarget& target);

// WRITE_CHECKPOINT: a plain value ("ALL"), or an option written as its prefix
// directly followed by the value ("SUCCESS=ALL").
struct WriteCheckpointOption {
    // With these defaults a value-initialized option is already complete. Both members take part
    // in the defaulted ==.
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
    // Four logical switches. Each starts empty, so a default CalculateProperties sets none of
    // them.
    Field<Keyword<"CALCULATE_STRESS", Flag>> calculate_stress{};
    Field<Keyword<"CALCULATE_DENSDIFF", Flag>> calculate_densdiff{};
    Field<Keyword<"CALCULATE_ELF", Flag>> calculate_elf{};
    Field<Keyword<"CALCULATE_HIRSHFELD", Flag>> calculate_hirshfeld{};

private:
    // A static template taking Self as either const or non-const. It keeps the member list in one
    // place for both fields() overloads. std::tie returns references, so a tuple from fields()
    // must not outlive the record.
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.calculate_stress, s.calculate_densdiff, s.calculate_elf, s.calculate_hirshfeld);
    }

public:
    // Gives const references for reading and writing out; the overload below gives mutable
    // references for setting a field by its keyword.
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    // Defaulted, so it needs == on every Field type it holds and compares all four switches.
    bool operator==(const CalculateProperties&) const = default;
};

// The WRITE_ switches, using the same fields() pattern as CalculateProperties. They are written in
// the order declared here.
struct WriteProperties {
    Field<Keyword<"WRITE_ORBITALS", Flag>> write_orbitals{};
    Field<Keyword<"WRITE_FORMATTED_ELF", Flag>> write_formatted_elf{};
    Field<Keyword<"WRITE_FORMATTED_DENSITY", Flag>> write_formatted_density{};
    Field<Keyword<"WRITE_FORMATTED_POTENTIAL", Flag>> write_formatted_potential{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.write_orbitals, s.write_formatted_elf, s.write_formatted_density,
                        s.write_formatted_potential);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const WriteProperties&) const = default;
};

// NBANDS followed by one field for the extra-band choice. NEXTRA_BANDS and PERC_EXTRA_BANDS are
// both reached through ExtraBands rather than as two separate fields.
struct BandsOption {
    Field<Keyword<"NBANDS", Unsigned>> nbands{};
    Field<ExtraBands> extra_bands{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.nbands, s.extra_bands);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const BandsOption&) const = default;
};

// One line of the xc_definition block: the functional's text is the keyword.
struct FunctionalWeight : KeywordLine<FunctionalWeight> {
    // The functional defaults to Lda and the weight to 0.0, so a default-constructed line names
    // Lda with weight 0.
    XcFunctionalName functional = XcFunctionalName::Lda;
    Real weight = 0.0;

    // Declared explicitly because the two-argument constructor below would otherwise remove the
    // implicit default constructor, which default-constructing a line needs.
    FunctionalWeight() = default;
    FunctionalWeight(XcFunctionalName f, Real w) : functional(f), weight(w) {}

    // The keyword part of the line is the functional's own text from to_string, not a fixed
    // keyword name.
    [[nodiscard]] std::string_view field() const { return to_string(functional); }
    // Returns the usual " : " between the functional and its weight.
    [[nodiscard]] static constexpr std::string_view separator() { return " : "; }
    // Appends only the weight, in shortest notation. The functional and the separator come from
    // field() and separator().
    void append_to(std::string& out) const { append_real(out, weight, Notation::Shortest); }

    // Two lines are equal only when both the functional and the weight match exactly.
    friend bool operator==(const FunctionalWeight&, const FunctionalWeight&) = default;
};

// The body of the xc_definition block. Written as "%BLOCK xc_definition", the
// functional lines (an empty line when there are none), the present options,
// and "%ENDBLOCK xc_definition".
struct XCDefinition {
    // Kept in the order given, and duplicates are kept too. Changing the order changes both the
    // written block and the result of ==.
    std::vector<FunctionalWeight> functionals{};
    // Written without the colon: "NLXC_SCREENING_LENGTH 0.76".
    Field<Keyword<"NLXC_SCREENING_LENGTH", Real, Notation::Shortest, " ">> nlxc_screening_length{};
    // NLXC_SCREENING_FUNCTION takes its own enum, while the two fields below take the shared
    // SwitchOnOff enum rather than Flag.
    Field<Keyword<"NLXC_SCREENING_FUNCTION", NlxcScreeningFunction>> nlxc_screening_function{};
    Field<Keyword<"NLXC_PPD_INT", SwitchOnOff>> nlxc_ppd_int{};
    Field<Keyword<"NLXC_DIVERGENCE_CORR", SwitchOnOff>> nlxc_divergence_corr{};

    // The optional keywords after the functional lines.
    [[nodiscard]] auto options() const {
        // Returns references to the four options only, leaving out functionals. It has no mutable
        // overload, unlike fields() in the other records.
        return std::tie(nlxc_screening_length, nlxc_screening_function, nlxc_ppd_int, nlxc_divergence_corr);
    }
    void append_to(std::string& out) const;
    // Compares functionals element by element, so the same lines in another order are not equal.
    bool operator==(const XCDefinition&) const = default;
};

// Further NLXC_ keywords, kept apart from the four options held in XCDefinition and written
// through fields() like the other records.
struct NLXCOptions {
    Field<Keyword<"NLXC_IMPOSE_TRS", Flag>> nlxc_impose_trs{};
    Field<Keyword<"NLXC_K_SCRN_AVERAGING_SCHEME", NlxcKScrnAveragingScheme>> nlxc_k_scrn_averaging_scheme{};
    Field<Keyword<"NLXC_RE_EST_K_SCRN", Flag>> nlxc_re_est_k_scrn{};
    Field<Keyword<"NLXC_EXCHANGE_REFLECT_KPTS", Flag>> nlxc_exchange_reflect_kpts{};
    // Takes a Signed value, unlike the three Unsigned size fields below.
    Field<Keyword<"NLXC_PAGE_EX_POT", Signed>> nlxc_page_ex_pot{};
    Field<Keyword<"NLXC_PPD_INTEGRAL", Flag>> nlxc_ppd_integral{};
    // One Unsigned field per direction, written in the order X, Y, Z.
    Field<Keyword<"NLXC_PPD_SIZE_X", Unsigned>> nlxc_ppd_size_x{};
    Field<Keyword<"NLXC_PPD_SIZE_Y", Unsigned>> nlxc_ppd_size_y{};
    Field<Keyword<"NLXC_PPD_SIZE_Z", Unsigned>> nlxc_ppd_size_z{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.nlxc_impose_trs, s.nlxc_k_scrn_averaging_scheme, s.nlxc_re_est_k_scrn,
                        s.nlxc_exchange_reflect_kpts, s.nlxc_page_ex_pot, s.nlxc_ppd_integral, s.nlxc_ppd_size_x,
                        s.nlxc_ppd_size_y, s.nlxc_ppd_size_z);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const NLXCOptions&) const = default;
};

// ---- Groups ----------------------------------------------------------------

struct General {
    // TASK is declared first, so it is written first in the group.
    Field<Keyword<"TASK", CastepTask>> task{};
    Field<Keyword<"SPECTRAL_TASK", SpectralTask>> spectral_task{};
    Field<Keyword<"COMMENT", Text>> comment{};
    // CONTINUATION and REUSE share this one field through ContinuationReuse.
    Field<ContinuationReuse> continuation_reuse{};
    // BACKUP_INTERVAL and NUM_BACKUP_ITER share this one field through BackupSetting.
    Field<BackupSetting> backup{};
    Field<Keyword<"CHARGE_UNIT", ChargeUnit>> charge_unit{};
    Field<Keyword<"CHECKPOINT", Text>> checkpoint{};
    Field<Keyword<"DATA_DISTRIBUTION", DataDistribution>> data_distribution{};
    // IPRINT takes the IprintLevel type, so an integer given for it is matched against that type's
    // allowed levels.
    Field<Keyword<"IPRINT", IprintLevel>> iprint{};
    Field<Keyword<"OPT_STRATEGY", OptStrategy>> opt_strategy{};
    Field<Keyword<"PAGE_WVFNS", Signed>> page_wvfns{};
    Field<Keyword<"PRINT_CLOCK", Flag>> print_clock{};
    Field<Keyword<"PRINT_MEMORY_USAGE", Flag>> print_memory_usage{};
    Field<Keyword<"RAND_SEED", Signed>> rand_seed{};
    Field<Keyword<"RUN_TIME", Signed>> run_time{};
    // Stop is used as it is, without the Keyword wrapper its neighbours use.
    Field<Stop> stop{};
    // Holds the WriteCheckpoint variant: either a plain value or a kind directly followed by a
    // value.
    Field<Keyword<"WRITE_CHECKPOINT", WriteCheckpoint>> write_checkpoint{};
    // The two nested records are declared last, so their switches are written after every direct
    // keyword of General.
    Field<CalculateProperties> calculate_props{};
    Field<WriteProperties> write_props{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        // Lists the members in declaration order; adding a member means adding it here too.
        return std::tie(s.task, s.spectral_task, s.comment, s.continuation_reuse, s.backup, s.charge_unit,
                        s.checkpoint, s.data_distribution, s.iprint, s.opt_strategy, s.page_wvfns, s.print_clock,
                        s.print_memory_usage, s.rand_seed, s.run_time, s.stop, s.write_checkpoint, s.calculate_props,
                        s.write_props);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const General&) const = default;
};

// One unit selector per dimension. The same enum types give the unit of the Quantity keywords, for
// example EnergyUnit for ELEC_ENERGY_TOL and PressureUnit for GEOM_STRESS_TOL.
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

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        // Same order as the declarations, so the units are written in alphabetical keyword order.
        return std::tie(s.energy_unit, s.force_unit, s.force_constant_unit, s.frequency_unit, s.inv_length_unit,
                        s.length_unit, s.mass_unit, s.pressure_unit, s.time_unit, s.velocity_unit, s.volume_unit);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const Units&) const = default;
};

// Three enum keywords, each with its own enum type.
struct Pseudopotentials {
    Field<Keyword<"PSPOT_BETA_PHI_TYPE", PSPotBetaPhiType>> pspot_beta_phi_type{};
    Field<Keyword<"PSPOT_NONLOCAL_TYPE", PSPotNonlocalType>> pspot_nonlocal_type{};
    Field<Keyword<"RELATIVISTIC_TREATMENT", RelativisticTreatment>> relativistic_treatment{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.pspot_beta_phi_type, s.pspot_nonlocal_type, s.relativistic_treatment);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const Pseudopotentials&) const = default;
};

// Counterparts of electronic keywords with a BS_ prefix. Unlike ElectronicParam, BS_NBANDS is a
// direct field rather than part of a sub-record, while the BS extra-band choice still shares one
// field.
struct BandStructure {
    // Uses exponent notation, like ELEC_ENERGY_TOL and ELEC_EIGENVALUE_TOL.
    Field<BsEigenvalueTol> bs_eigenvalue_tol{};
    Field<Keyword<"BS_MAX_CG_STEPS", Unsigned>> bs_max_cg_steps{};
    Field<Keyword<"BS_MAX_ITER", Unsigned>> bs_max_iter{};
    Field<Keyword<"BS_NBANDS", Unsigned>> bs_nbands{};
    Field<BsExtraBands> bs_extra_bands{};
    Field<Keyword<"BS_RE_EST_K_SCRN", Flag>> bs_re_est_k_scrn{};
    // Takes BsXcFunctional, its own enum type, rather than XcFunctional.
    Field<Keyword<"BS_XC_FUNCTIONAL", BsXcFunctional>> bs_xc_functional{};
    Field<Keyword<"BS_WRITE_EIGENVALUES", Flag>> bs_write_eigenvalues{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.bs_eigenvalue_tol, s.bs_max_cg_steps, s.bs_max_iter, s.bs_nbands, s.bs_extra_bands,
                        s.bs_re_est_k_scrn, s.bs_xc_functional, s.bs_write_eigenvalues);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const BandStructure&) const = default;
};

// Basis settings in alphabetical keyword order.
struct BasisSet {
    Field<Keyword<"BASIS_DE_DLOGE", Real, Notation::Shortest>> basis_de_dloge{};
    Field<Keyword<"BASIS_PRECISION", BasisPrecision>> basis_precision{};
    // CUT_OFF_ENERGY is a plain Real with no unit held beside it, while FINE_GMAX and
    // FINITE_BASIS_SPACING are Quantities that keep one.
    Field<Keyword<"CUT_OFF_ENERGY", Real>> cut_off_energy{};
    Field<FineGMax> fine_gmax{};
    Field<Keyword<"FINE_GRID_SCALE", Real>> fine_grid_scale{};
    Field<Keyword<"FINITE_BASIS_CORR", FiniteBasisCorr>> finite_basis_corr{};
    // FINITE_BASIS_NPOINTS is the one count in the group.
    Field<Keyword<"FINITE_BASIS_NPOINTS", Unsigned>> finite_basis_npoints{};
    Field<FiniteBasisSpacing> finite_basis_spacing{};
    Field<Keyword<"FIXED_NPW", Flag>> fixed_npw{};
    Field<Keyword<"GRID_SCALE", Real>> grid_scale{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.basis_de_dloge, s.basis_precision, s.cut_off_energy, s.fine_gmax, s.fine_grid_scale,
                        s.finite_basis_corr, s.finite_basis_npoints, s.finite_basis_spacing, s.fixed_npw, s.grid_scale);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const BasisSet&) const = default;
};

struct ElectronicParam {
    Field<Keyword<"CHARGE", Real, Notation::Shortest>> charge{};
    // NBANDS and the extra-band choice are nested here between CHARGE and NELECTRONS, which fixes
    // where they are written.
    Field<BandsOption> bands_option{};
    Field<Keyword<"NELECTRONS", Real, Notation::Shortest>> nelectrons{};
    Field<Keyword<"NUP", Real, Notation::Shortest>> nup{};
    Field<Keyword<"NDOWN", Real, Notation::Shortest>> ndown{};
    Field<Keyword<"SPIN", Real, Notation::Shortest>> spin{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.charge, s.bands_option, s.nelectrons, s.nup, s.ndown, s.spin);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const ElectronicParam&) const = default;
};

// Fields are in alphabetical keyword order, so the written lines come out sorted.
struct ElectroMinimization {
    Field<EFermiTol> efermi_tol{};
    // ELEC_CONVERGENCE_WIN takes Count, while the other counts in this group take Unsigned.
    Field<Keyword<"ELEC_CONVERGENCE_WIN", Count>> elec_convergence_win{};
    Field<Keyword<"ELEC_DUMP_FILE", Text>> elec_dump_file{};
    Field<ElecEigenvalueTol> elec_eigenvalue_tol{};
    // Uses exponent notation, as the Quantity alias gives it.
    Field<ElecEnergyTol> elec_energy_tol{};
    Field<Keyword<"ELEC_RESTORE_FILE", Text>> elec_restore_file{};
    Field<Keyword<"ELECTRONIC_MINIMIZER", ElectronicMinimizer>> electronic_minimizer{};
    Field<Keyword<"FIX_OCCUPANCY", Flag>> fix_occupancy{};
    Field<Keyword<"MAX_CG_STEPS", Unsigned>> max_cg_steps{};
    Field<Keyword<"MAX_SCF_CYCLES", Unsigned>> max_scf_cycles{};
    Field<Keyword<"MAX_SD_STEPS", Unsigned>> max_sd_steps{};
    Field<Keyword<"METALS_METHOD", MetalsMethod>> metals_method{};
    Field<Keyword<"NUM_DUMP_CYCLES", Unsigned>> num_dump_cycles{};
    Field<Keyword<"NUM_OCC_CYCLES", Unsigned>> num_occ_cycles{};
    Field<Keyword<"SMEARING_SCHEME", SmearingScheme>> smearing_scheme{};
    Field<SmearingWidth> smearing_width{};
    // SPIN_FIX is Unsigned, like GEOM_SPIN_FIX in GeomOpt.
    Field<Keyword<"SPIN_FIX", Unsigned>> spin_fix{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.efermi_tol, s.elec_convergence_win, s.elec_dump_file, s.elec_eigenvalue_tol,
                        s.elec_energy_tol, s.elec_restore_file, s.electronic_minimizer, s.fix_occupancy, s.max_cg_steps,
                        s.max_scf_cycles, s.max_sd_steps, s.metals_method, s.num_dump_cycles, s.num_occ_cycles,
                        s.smearing_scheme, s.smearing_width, s.spin_fix);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const ElectroMinimization&) const = default;
};

// The mixing scheme comes first, then amplitudes, cut-offs and the history length.
struct DensityMixingParams {
    Field<Keyword<"MIXING_SCHEME", MixingScheme>> mixing_scheme{};
    Field<Keyword<"MIX_CHARGE_AMP", Real>> mix_charge_amp{};
    Field<Keyword<"MIX_SPIN_AMP", Real>> mix_spin_amp{};
    Field<MixChargeGmax> mix_charge_gmax{};
    Field<MixSpinGmax> mix_spin_gmax{};
    Field<MixCutOffEnergy> mix_cut_off_energy{};
    // MIX_METRIC_Q is the one Quantity declared with Notation::Shortest.
    Field<MixMetricQ> mix_metric_q{};
    // The history length is a plain Unsigned count.
    Field<Keyword<"MIX_HISTORY_LENGTH", Unsigned>> mix_history_length{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.mixing_scheme, s.mix_charge_amp, s.mix_spin_amp, s.mix_charge_gmax, s.mix_spin_gmax,
                        s.mix_cut_off_energy, s.mix_metric_q, s.mix_history_length);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const DensityMixingParams&) const = default;
};

// PDOS_CALCULATE_WEIGHTS comes first, ahead of the POPN_ keywords. POPN_BOND_CUTOFF is the one
// field here that carries a unit, a length.
struct PopulationAnalysis {
    Field<Keyword<"PDOS_CALCULATE_WEIGHTS", Flag>> pdos_calculate_weights{};
    Field<PopnBondCutoff> popn_bond_cutoff{};
    Field<Keyword<"POPN_CALCULATE", Flag>> popn_calculate{};
    // POPN_WRITE takes the PopnWrite enum rather than Flag.
    Field<Keyword<"POPN_WRITE", PopnWrite>> popn_write{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.pdos_calculate_weights, s.popn_bond_cutoff, s.popn_calculate, s.popn_write);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const PopulationAnalysis&) const = default;
};

// In alphabetical keyword order. The tolerances and estimates are Quantities in their own
// dimensions: length, energy, force, frequency and pressure.
struct GeomOpt {
    // Unsigned, like the other counts of iterations and windows.
    Field<Keyword<"GEOM_CONVERGENCE_WIN", Unsigned>> geom_convergence_win{};
    Field<GeomDispTol> geom_disp_tol{};
    Field<GeomEnergyTol> geom_energy_tol{};
    Field<GeomForceTol> geom_force_tol{};
    Field<GeomFrequencyEst> geom_frequency_est{};
    Field<Keyword<"GEOM_MAX_ITER", Unsigned>> geom_max_iter{};
    Field<Keyword<"GEOM_METHOD", GeomMethod>> geom_method{};
    Field<GeomModulusEst> geom_modulus_est{};
    Field<Keyword<"GEOM_PRECONDITIONER", GeomPreconditioner>> geom_preconditioner{};
    Field<Keyword<"GEOM_SPIN_FIX", Unsigned>> geom_spin_fix{};
    Field<GeomStressTol> geom_stress_tol{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.geom_convergence_win, s.geom_disp_tol, s.geom_energy_tol, s.geom_force_tol,
                        s.geom_frequency_est, s.geom_max_iter, s.geom_method, s.geom_modulus_est, s.geom_preconditioner,
                        s.geom_spin_fix, s.geom_stress_tol);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const GeomOpt&) const = default;
};

// The tie order writes XC_FUNCTIONAL before the xc_definition block, and the NLXC options after
// SPIN_POLARISED.
struct XcParam {
    Field<Keyword<"XC_FUNCTIONAL", XcFunctional>> xc_functional{};
    Field<XCDefinition> xc_definition{};
    // SPIN_POLARISED takes SpinPolarised, an enum, rather than Flag.
    Field<Keyword<"SPIN_POLARISED", SpinPolarised>> spin_polarised{};
    Field<NLXCOptions> nlxc_options{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        return std::tie(s.xc_functional, s.xc_definition, s.spin_polarised, s.nlxc_options);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    bool operator==(const XcParam&) const = default;
};

// ---- Document --------------------------------------------------------------

struct CastepParam {
    // The eleven groups are declared in writing order. Every group is a Field, so a default
    // CastepParam has no group set and no keyword set.
    Field<General> general{};
    Field<Units> units{};
    Field<Pseudopotentials> pseudopotentials{};
    Field<BandStructure> band_structure{};
    Field<BasisSet> basis_set{};
    Field<ElectronicParam> electronic{};
    Field<ElectroMinimization> electro_min{};
    Field<DensityMixingParams> density_mixing_params{};
    Field<PopulationAnalysis> population_analysis{};
    Field<GeomOpt> geom_opt{};
    // The member is named xc_correlation although its type is XcParam; a designated initializer
    // must use the member name.
    Field<XcParam> xc_correlation{};

private:
    template <class Self>
    static auto tie_fields(Self& s) {
        // Lists the groups in declaration order, so the groups are written in the order they are
        // declared.
        return std::tie(s.general, s.units, s.pseudopotentials, s.band_structure, s.basis_set, s.electronic,
                        s.electro_min, s.density_mixing_params, s.population_analysis, s.geom_opt, s.xc_correlation);
    }

public:
    [[nodiscard]] auto fields() const { return tie_fields(*this); }
    [[nodiscard]] auto fields() { return tie_fields(*this); }
    // Defaulted, so it compares every group and, through them, every keyword field, XCDefinition's
    // functional vector included.
    bool operator==(const CastepParam&) const = default;
};

}  // namespace param
