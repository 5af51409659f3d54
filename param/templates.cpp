#include "param/templates.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace param {

namespace detail {

void template_build_failed(std::string_view what, const support::LegacyError& error) {
    std::string report(what);
    report += ": ";
    report += error.debug();
    report += '\n';
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace detail

namespace {

// The group a template builder made; a failure is an internal error.
template <class T, class E>
T built(std::expected<T, E> result, std::string_view what) {
    if (!result) detail::template_build_failed(what, result.error());
    return std::move(*result);
}

General shared_general(CastepTask task, std::optional<ContinuationReuse> continuation_reuse) {
    GeneralBuilder general;
    general.task = task;
    general.comment = "CASTEP calculation from Orvane";
    general.continuation_reuse = std::move(continuation_reuse);
    general.opt_strategy = OptStrategy::Speed;
    general.page_wvfns = 0;
    general.calculate_props = CalculateProperties{
        .calculate_stress = false,
        .calculate_densdiff = false,
        .calculate_elf = false,
        .calculate_hirshfeld = true,
    };
    general.write_props = WriteProperties{
        .write_orbitals = true,
        .write_formatted_elf = std::nullopt,
        .write_formatted_density = true,
        .write_formatted_potential = true,
    };
    general.stop = false;
    return built(general.build(), "Error in building General keywords");
}

}  // namespace

CastepParamBuilder param_template(double cut_off_energy, double spin) {
    CastepParamBuilder document;

    BasisSetBuilder basis_set;
    basis_set.cut_off_energy = cut_off_energy;
    basis_set.fine_grid_scale = 1.5;
    basis_set.grid_scale = 1.5;
    basis_set.finite_basis_corr = FiniteBasisCorr::NoCorrection;
    document.basis_set = built(basis_set.build(), "Error in building Basis Set keywords");

    document.electronic = ElectronicParam{
        .bands_option = BandsOption{.nbands = std::nullopt, .extra_bands = PercExtraBands(72.0)},
        .spin = spin,
    };

    ElectroMinimizationBuilder electro_min;
    electro_min.elec_energy_tol = 0.00001;
    electro_min.fix_occupancy = false;
    electro_min.max_scf_cycles = 6000;
    electro_min.metals_method = MetalsMethod::DM;
    electro_min.num_dump_cycles = 0;
    electro_min.smearing_width = 0.1;
    electro_min.spin_fix = 6;
    document.electro_min = built(electro_min.build(), "Error in building Electronic Minimization keywords");

    document.density_mixing_params = DensityMixingParams{
        .mixing_scheme = MixingScheme::Pulay,
        .mix_charge_amp = 0.5,
        .mix_spin_amp = 2.0,
        .mix_charge_gmax = 1.5,
        .mix_spin_gmax = 1.5,
        .mix_history_length = 20,
    };

    document.population_analysis = PopulationAnalysis{
        .pdos_calculate_weights = true,
        .popn_bond_cutoff = 3.0,
        .popn_calculate = true,
    };

    XcParamBuilder xc;
    xc.xc_functional = XcFunctional::PBE;
    xc.spin_polarised = SpinPolarised::True;
    document.xc_correlation = built(xc.build(), "Error in building Exchange Correlation keywords");

    return document;
}

std::expected<CastepParam, CastepParamBuilderError> geom_opt_param_template(double cut_off_energy, double spin) {
    CastepParamBuilder document = param_template(cut_off_energy, spin);
    document.general = shared_general(CastepTask::GeometryOptimization, std::nullopt);

    GeomOptBuilder geom_opt;
    geom_opt.geom_disp_tol = 0.005;
    geom_opt.geom_energy_tol = 0.00005;
    geom_opt.geom_force_tol = 0.1;
    geom_opt.geom_max_iter = 6000;
    geom_opt.geom_method = GeomMethod::BFGS;
    geom_opt.geom_stress_tol = 0.2;
    document.geom_opt = built(geom_opt.build(), "Error in building Geometry Optimization keywords");

    return document.build();
}

std::expected<CastepParam, CastepParamBuilderError> dos_opt_param_template(double cut_off_energy, double spin) {
    CastepParamBuilder document = param_template(cut_off_energy, spin);
    document.general = shared_general(CastepTask::BandStructure, Continuation(ContinuationDefault{}));
    document.band_structure = BandStructure{
        .bs_eigenvalue_tol = 0.00001,
        .bs_max_cg_steps = std::nullopt,
        .bs_max_iter = std::nullopt,
        .bs_nbands = std::nullopt,
        .bs_extra_bands = BsPercExtraBands(72.0),
        .bs_re_est_k_scrn = std::nullopt,
        .bs_xc_functional = BsXcFunctional::PBE,
        .bs_write_eigenvalues = true,
    };
    return document.build();
}

}  // namespace param
