/*
 * Finds a seed's cutoff energy as the largest FINE+10% cutoff over the table pseudopotential files
 * of its elements, and fills the geometry-optimisation or DOS template with that cutoff and the
 * structure's total spin. The base class's cutoff_energy reads every file on every call.
 * Configurator remembers what it read: per element (errors included) for its own folder, and per
 * file path (successes only) for any other folder. Both caches are mutable so that const methods
 * can fill them. build_param_for_task decides the cutoff over the configurator's own folder and
 * passes it to build_param, which may switch to EDFT.
 */
#include "seeding/configurator.hpp"

#include <algorithm>

#include "seeding/energy_cutoff.hpp"

namespace seeding {

namespace {

// `lookup(element)` gives the FINE+10% cutoff of the element's table file.
template <typename Lookup>
std::expected<double, EnergyCutoffError> largest_cutoff(const cell::CellDocument& cell_document, Lookup&& lookup) {
    // A document without elements is an error rather than a cutoff of 0; otherwise the first
    // failing lookup ends the scan. For files giving 340 and 520, the result is 520.
    const auto elements = cell_document.get_elements();
    if (elements.empty()) return std::unexpected(EnergyCutoffError::NoElements{});
    double largest = 0.0;
    for (auto element : elements) {
        auto cutoff = lookup(element);
        if (!cutoff) return cutoff;
        largest = std::max(largest, *cutoff);
    }
    return largest;
}

std::filesystem::path table_file(const std::filesystem::path& potentials_dir, periodic_table::ElementSymbol element) {
    // The file name comes from the element's periodic-table entry, so every element maps to one
    // fixed file in the folder.
    return potentials_dir / periodic_table::get_by_symbol(element).potential_file;
}

}  // namespace

// Counts atomic numbers 57 to 71 and any above 88: gadolinium (64) is counted, hafnium (72) and
// iron (26) are not.
bool is_f_block(periodic_table::ElementSymbol element) {
    const unsigned z = periodic_table::atomic_number(element);
    const bool transition_metal = (z >= 21 && z <= 30) || (z >= 39 && z <= 48) || (z >= 72 && z <= 80);
    return !transition_metal && (z > 88 || (z >= 57 && z <= 71));
}

std::expected<double, EnergyCutoffError> ParamBuilding::cutoff_energy(
    const cell::CellDocument& cell_document, const std::filesystem::path& potentials_dir) const {
    return largest_cutoff(cell_document, [&potentials_dir](periodic_table::ElementSymbol element) {
        return get_cutoff_energy_from_pot(EnergyCutoff::FinePlusTenPercent, table_file(potentials_dir, element));
    });
}

std::expected<double, EnergyCutoffError> Configurator::cutoff_energy(
    const cell::CellDocument& cell_document, const std::filesystem::path& potentials_dir) const {
    using Cutoff = std::expected<double, EnergyCutoffError>;
    // The folders are compared as path text, so only the exact same spelling reaches the
    // per-element cache; any other spelling goes through the per-path cache.
    if (potentials_dir.native() == potentials_dir_.native()) {
        return largest_cutoff(cell_document, [this](periodic_table::ElementSymbol element) -> Cutoff {
            return element_cutoff(element);
        });
    }
    return largest_cutoff(cell_document, [&](periodic_table::ElementSymbol element) -> Cutoff {
        std::filesystem::path file = table_file(potentials_dir, element);
        if (auto hit = cutoff_cache_.find(file); hit != cutoff_cache_.end()) return hit->second;
        auto cutoff = get_cutoff_energy_from_pot(EnergyCutoff::FinePlusTenPercent, file);
        // Only successes are stored here, so a file that failed is read again the next time it is
        // asked for.
        if (cutoff) cutoff_cache_.emplace(std::move(file), *cutoff);
        return cutoff;
    });
}

std::expected<double, EnergyCutoffError> Configurator::element_cutoff(periodic_table::ElementSymbol element) const {
    // Atomic numbers start at 1, so element z sits at index z - 1 of the ELEMENT_COUNT slots.
    KnownCutoff& known = element_cutoffs_[periodic_table::atomic_number(element) - 1];
    // The monostate marks an element not read yet; after the read, either the cutoff or the error
    // is kept, so a failing file is not retried either.
    if (std::holds_alternative<std::monostate>(known)) {
        auto cutoff = get_cutoff_energy_from_pot(EnergyCutoff::FinePlusTenPercent, table_file(potentials_dir_, element));
        if (cutoff) {
            known = *cutoff;
        } else {
            known = std::move(cutoff.error());
        }
    }
    if (const auto* error = std::get_if<EnergyCutoffError>(&known)) return std::unexpected(*error);
    return std::get<double>(known);
}

std::expected<param::CastepParam, SeedingErrors> Configurator::build_param_for_task(
    const Seed& seed, bool geometry_optimisation) const {
    auto cutoff = cutoff_energy(seed.cell_doc(), potentials_dir_);
    if (!cutoff) return std::unexpected(SeedingErrors::CutoffEnergy{std::move(cutoff.error())});
    return build_param(seed.cell_doc(), *cutoff, geometry_optimisation);
}

std::expected<param::CastepParam, SeedingErrors> Configurator::build_param(const cell::CellDocument& document,
                                                                           double cutoff,
                                                                           bool geometry_optimisation) const {
    bool f_block = false;
    if (edft_for_f_block_) {
        const auto elements = document.get_elements();
        f_block = std::any_of(elements.begin(), elements.end(), is_f_block);
    }

    const double spin = document.total_spin();
    param::CastepParam built = geometry_optimisation ? param::geom_opt_param_template(cutoff, spin)
                                                     : param::dos_opt_param_template(cutoff, spin);
    // The switch needs both the option and an f-block element, and applies only when the template
    // carries electronic minimisation settings.
    if (f_block && built.electro_min) {
        built.electro_min->metals_method = param::MetalsMethod::EDFT;
        built.electro_min->num_occ_cycles = 6;
    }
    return built;
}

}  // namespace seeding
