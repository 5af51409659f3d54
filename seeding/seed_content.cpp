#include "seeding/seed_content.hpp"

#include <algorithm>
#include <set>

#include "cell/writer.hpp"
#include "param/templates.hpp"
#include "param/writer.hpp"
#include "seeding/task_cell.hpp"

namespace seeding {

namespace {

param::CastepParam task_param(const cell::CellDocument& document, std::optional<std::uint64_t> cutoff,
                              bool geometry_optimisation) {
    const double spin = document.total_spin();
    const double energy = cutoff ? static_cast<double>(*cutoff) : 0.0;
    auto built = geometry_optimisation ? param::geom_opt_param_template(energy, spin)
                                       : param::dos_opt_param_template(energy, spin);
    if (!built) param::detail::template_build_failed("the task template", built.error());
    param::CastepParam param = std::move(*built);
    if (!cutoff && param.basis_set) {
        param.basis_set->cut_off_energy = std::nullopt;
        param.basis_set->basis_precision = param::BasisPrecision::Fine;
    }
    const auto elements = document.get_elements();
    if (std::any_of(elements.begin(), elements.end(), is_f_block) && param.electro_min) {
        param.electro_min->metals_method = param::MetalsMethod::EDFT;
        param.electro_min->num_occ_cycles = 6;
    }
    return param;
}

}  // namespace

bool is_f_block(periodic_table::ElementSymbol element) {
    const unsigned z = periodic_table::atomic_number(element);
    return (z >= 57 && z <= 71) || (z >= 89 && z <= 103);
}

SeedContent seed_content(const std::string& seed, const cell::CellDocument& document,
                         const std::vector<SpeciesChoice>& species, std::optional<std::uint64_t> cutoff) {
    SeedContent content;
    content.seed = seed;
    for (const bool geometry : {true, false}) {
        content.files.emplace_back(seed + (geometry ? ".param" : "_DOS.param"),
                                   param::to_string(task_param(document, cutoff, geometry)));
    }
    for (const bool geometry : {true, false}) {
        content.files.emplace_back(seed + (geometry ? ".cell" : "_DOS.cell"),
                                   cell::to_string(build_cell_for_task(document, species, geometry)));
    }
    content.links = seed_links(species);
    return content;
}

std::vector<SeedLink> seed_links(const std::vector<SpeciesChoice>& species) {
    std::vector<SeedLink> links;
    std::set<std::string, std::less<>> linked;
    for (const auto& choice : species) {
        if (choice.potential.kind != PotentialKind::File) continue;
        if (linked.insert(choice.potential.row).second) links.push_back({choice.potential.row, choice.potential.link_target});
    }
    return links;
}

}  // namespace seeding
