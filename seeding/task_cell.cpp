/*
 * Builds one task's cell document from the seed's lattice and positions plus a fixed entry list.
 * The list starts with the SCF spacing and the k-point entries the task's TaskKpoints case
 * selects, then the fixed constraint and field entries, then three species blocks. Each entry of
 * `extra` then either replaces the entry for the same setting or is appended.
 */
#include "seeding/task_cell.hpp"

#include "cell/writer.hpp"
#include "param/keyword_table.hpp"

namespace seeding {

cell::CellDocument build_cell_for_task(const cell::CellDocument& seed_document,
                                       const std::vector<SpeciesChoice>& species, const Task& task,
                                       const KpointSpacings& spacings, const cell::SpectralKpointPath* path,
                                       std::span<const cell::CellEntries> extra) {
    using namespace cell;
    // Each block gets one row per species, in the order of `species`, and every row keeps the
    // element and its label.
    SpeciesMassBlock masses;
    SpeciesPotBlock potentials;
    SpeciesLCAOStatesBlock states;
    for (const auto& choice : species) {
        const auto& [element, label] = choice.species;
        masses.masses.push_back({element, choice.mass, label});
        potentials.potentials.push_back({element, choice.potential.row, label});
        states.states.push_back({element, choice.lcao_states, label});
    }

    std::vector<CellEntries> entries;
    // 11 is the largest own list: the SCF spacing, at most two k-point entries, five fixed entries
    // and three species blocks.
    entries.reserve(11);
    entries.emplace_back(KpointMPSpacing{spacings.scf, InvLengthUnit::Ang});
    switch (task.kpoints) {
        case TaskKpoints::ScfMesh: break;
        case TaskKpoints::ScfMeshBands:
            entries.emplace_back(BSKpointPathSpacing{spacings.dos_path, InvLengthUnit::Ang});
            break;
        case TaskKpoints::FineMesh:
            entries.emplace_back(SpectralKpointMPSpacing{spacings.dos_mesh, InvLengthUnit::Ang});
            break;
        case TaskKpoints::BandPath:
            entries.emplace_back(SpectralKpointPathSpacing{spacings.bands_path, InvLengthUnit::Ang});
            // Without a path the band task still writes a SPECTRAL_KPOINT_PATH, as an empty block.
            entries.emplace_back(path != nullptr ? *path : SpectralKpointPath{});
            break;
    }
    entries.emplace_back(FixAllCell{true});
    entries.emplace_back(FixCom{false});
    entries.emplace_back(IonicConstraintsBlock{});
    entries.emplace_back(ExtEFieldBlock{
        Vec3{0.0, 0.0, 0.0}, EFieldUnit{.charge = ChargeUnit::ElementaryCharge, .force = ForceUnit::EvPerAng}});
    entries.emplace_back(ExtPressureBlock{{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, PressureUnit::Gpa});
    entries.emplace_back(std::move(masses));
    entries.emplace_back(std::move(potentials));
    entries.emplace_back(std::move(states));

    // The setting an entry writes; none for a name outside the table.
    const auto setting = [](const CellEntries& entry) -> const param::KeywordRow* {
        const param::KeywordRow* row = param::find_keyword(entry_name(entry));
        // Entries are matched by their setting's row, not by name, so two entry names that lead to
        // the same setting row replace each other.
        return row == nullptr ? nullptr : &param::setting_row(*row);
    };
    // Only the task's own entries are searched, so two extras of one setting are both appended, in
    // order.
    const std::size_t own = entries.size();
    for (const CellEntries& added : extra) {
        const param::KeywordRow* row = setting(added);
        std::size_t at = 0;
        while (at < own && (row == nullptr || setting(entries[at]) != row)) ++at;
        if (at < own) {
            entries[at] = added;
        } else {
            entries.push_back(added);
        }
    }

    // Only the lattice and positions come from the seed; none of its entries are kept.
    CellDocument document(seed_document.lattice, seed_document.ionic_positions);
    document.set_entries(std::move(entries));
    return document;
}

}  // namespace seeding
