#pragma once
// The two .param documents of a seed: the task templates filled with the
// seed's cutoff energy (from the pseudopotential files' hints) and total spin,
// switched to ensemble DFT when the structure holds a lanthanide or actinide.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <variant>

#include "cell/model.hpp"
#include "param/model.hpp"
#include "param/templates.hpp"
#include "seeding/errors.hpp"
#include "seeding/seed.hpp"

namespace seeding {

// Whether an element counts as f-block (La to Lu, Ac to Lr).
[[nodiscard]] bool is_f_block(periodic_table::ElementSymbol element);

class ParamBuilding {
public:
    virtual ~ParamBuilding() = default;

    // The largest FINE+10% cutoff over the table pseudopotential files of the
    // document's elements; the first failure is returned.
    [[nodiscard]] virtual std::expected<double, EnergyCutoffError> cutoff_energy(
        const cell::CellDocument& cell_document, const std::filesystem::path& potentials_dir) const;

    // true: the geometry-optimisation parameters; false: the DOS parameters.
    [[nodiscard]] virtual std::expected<param::CastepParam, SeedingErrors> build_param_for_task(
        const Seed& seed, bool geometry_optimisation) const = 0;

protected:
    ParamBuilding() = default;
    ParamBuilding(const ParamBuilding&) = default;
    ParamBuilding& operator=(const ParamBuilding&) = default;
};

class Configurator final : public ParamBuilding {
public:
    Configurator(std::filesystem::path potentials_dir, bool edft_for_f_block)
        : potentials_dir_(std::move(potentials_dir)), edft_for_f_block_(edft_for_f_block) {}

    [[nodiscard]] const std::filesystem::path& potentials_dir() const { return potentials_dir_; }
    [[nodiscard]] bool edft_for_f_block() const { return edft_for_f_block_; }

    // Each pseudopotential file is read at most once per configurator: its
    // cutoff is remembered, since every seed of an element needs the same one.
    // Cutoffs from the configurator's own folder are kept by element (the file
    // name is the element's); those from any other folder by file path.
    [[nodiscard]] std::expected<double, EnergyCutoffError> cutoff_energy(
        const cell::CellDocument& cell_document, const std::filesystem::path& potentials_dir) const override;

    [[nodiscard]] std::expected<param::CastepParam, SeedingErrors> build_param_for_task(
        const Seed& seed, bool geometry_optimisation) const override;

    // The FINE+10% cutoff of the element's table file in the configurator's
    // own folder. The file is read at most once: its cutoff, or the error it
    // gave, is remembered.
    [[nodiscard]] std::expected<double, EnergyCutoffError> element_cutoff(periodic_table::ElementSymbol element) const;

    // The parameters of a document whose cutoff is already known.
    [[nodiscard]] std::expected<param::CastepParam, SeedingErrors> build_param(const cell::CellDocument& document,
                                                                               double cutoff,
                                                                               bool geometry_optimisation) const;

private:
    std::filesystem::path potentials_dir_;
    bool edft_for_f_block_;
    // Per element: not read yet, its cutoff, or the error its file gave.
    using KnownCutoff = std::variant<std::monostate, double, EnergyCutoffError>;
    mutable std::array<KnownCutoff, periodic_table::ELEMENT_COUNT> element_cutoffs_{};
    mutable std::map<std::filesystem::path, double> cutoff_cache_;
};

}  // namespace seeding
