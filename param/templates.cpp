/*
 * Builds the fixed CastepParam documents of the tasks. shared_template fills the groups every task
 * has from the cutoff and spin passed in, and each task adds a general group from shared_general
 * and a group of its own. The spectral templates start from the band-structure template and change
 * only the task and SPECTRAL_TASK, so they keep its band-structure group and continuation.
 * spectral_names lists which keywords of that group CASTEP reads under a synonym.
 */
#include "param/templates.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "param/keyword_table.hpp"

namespace param {

namespace {

// Only the task and the continuation differ between templates. The geometry optimisation passes
// none, so that field is absent and the writer gives nothing for it.
General shared_general(CastepTask task, std::optional<ContinuationReuse> continuation_reuse) {
    return General{
        .task = task,
        .comment = Text(template_comment),
        .continuation_reuse = std::move(continuation_reuse),
        .opt_strategy = OptStrategy::Speed,
        .page_wvfns = 0,
        .calculate_props =
            CalculateProperties{
                .calculate_stress = false,
                .calculate_densdiff = false,
                .calculate_elf = false,
                .calculate_hirshfeld = true,
            },
        .write_props =
            WriteProperties{
                .write_orbitals = true,
                .write_formatted_density = true,
                .write_formatted_potential = true,
            },
    };
}

// The groups both tasks share: basis set, electronic, electronic
// minimisation, density mixing, population analysis and exchange-correlation.
CastepParam shared_template(double cut_off_energy, double spin) {
    // cut_off_energy and spin are placed as given, without any check. Fields left out of these
    // designated initialisers keep whatever default the model's types give them.
    return CastepParam{
        .basis_set =
            BasisSet{
                .cut_off_energy = cut_off_energy,
                .fine_grid_scale = 1.5,
                .finite_basis_corr = FiniteBasisCorr::NoCorrection,
                .grid_scale = 1.5,
            },
        .electronic =
            ElectronicParam{
                .bands_option = BandsOption{.extra_bands = PercExtraBands(72.0)},
                .spin = spin,
            },
        .electro_min =
            ElectroMinimization{
                .elec_energy_tol = 0.00001,
                .fix_occupancy = false,
                .max_scf_cycles = 6000U,
                .metals_method = MetalsMethod::DM,
                .num_dump_cycles = 0U,
                .smearing_width = 0.1,
                .spin_fix = 6U,
            },
        .density_mixing_params =
            DensityMixingParams{
                .mixing_scheme = MixingScheme::Pulay,
                .mix_charge_amp = 0.5,
                .mix_spin_amp = 2.0,
                .mix_charge_gmax = 1.5,
                .mix_spin_gmax = 1.5,
                .mix_history_length = 20U,
            },
        .population_analysis =
            PopulationAnalysis{
                .pdos_calculate_weights = true,
                .popn_bond_cutoff = 3.0,
                .popn_calculate = true,
            },
        .xc_correlation =
            XcParam{
                .xc_functional = XcFunctional::PBE,
                .spin_polarised = SpinPolarised::True,
            },
    };
}

}  // namespace

CastepParam geom_opt_param_template(double cut_off_energy, double spin) {
    CastepParam document = shared_template(cut_off_energy, spin);
    // shared_template leaves general out, so each task fills it here.
    document.general = shared_general(CastepTask::GeometryOptimization, std::nullopt);
    document.geom_opt = GeomOpt{
        .geom_disp_tol = 0.005,
        .geom_energy_tol = 0.00005,
        .geom_force_tol = 0.1,
        .geom_max_iter = 6000U,
        .geom_method = GeomMethod::BFGS,
        .geom_stress_tol = 0.2,
    };
    return document;
}

CastepParam dos_opt_param_template(double cut_off_energy, double spin) {
    CastepParam document = shared_template(cut_off_energy, spin);
    document.general = shared_general(CastepTask::BandStructure, Continuation(ContinuationDefault{}));
    document.band_structure = BandStructure{
        .bs_eigenvalue_tol = 0.00001,
        .bs_extra_bands = BsPercExtraBands(72.0),
        .bs_xc_functional = BsXcFunctional::PBE,
        .bs_write_eigenvalues = true,
    };
    return document;
}

namespace {

CastepParam spectral_template(double cut_off_energy, double spin, SpectralTask task) {
    CastepParam document = dos_opt_param_template(cut_off_energy, spin);
    // general is always present here, because dos_opt_param_template sets it. The band-structure
    // group and the Default continuation are kept, and only the task and SPECTRAL_TASK change.
    document.general->task = CastepTask::Spectral;
    document.general->spectral_task = task;
    return document;
}

}  // namespace

CastepParam spectral_dos_param_template(double cut_off_energy, double spin) {
    return spectral_template(cut_off_energy, spin, SpectralTask::Dos);
}

CastepParam spectral_bands_param_template(double cut_off_energy, double spin) {
    return spectral_template(cut_off_energy, spin, SpectralTask::BandStructure);
}

std::vector<std::pair<std::string_view, std::string_view>> spectral_names(const CastepParam& document) {
    std::vector<std::pair<std::string_view, std::string_view>> names;
    // A document without a band-structure group, such as the geometry-optimisation template, gives
    // no names.
    if (!document.band_structure) return names;
    const auto add = [&names](const auto& field) {
        if (!field) return;
        const std::string_view model = field->field();
        const KeywordRow* row = find_keyword(model);
        // A field is listed only when its keyword's row has a replacement that is also a synonym
        // of it. A replacement that is another keyword, or no replacement, leaves the field under
        // its model name.
        const KeywordRow* current = row != nullptr ? replacement(*row) : nullptr;
        if (current != nullptr && synonyms(*row, *current)) names.emplace_back(model, current->name);
    };
    // std::apply unpacks the tuple of fields, and the fold calls add on each in order, so the
    // pairs follow the group's field order; add skips absent fields.
    std::apply([&add](const auto&... field) { (add(field), ...); }, document.band_structure->fields());
    return names;
}

}  // namespace param
