#pragma once
// The two cell documents written for every seed: one for the geometry
// optimisation and one for the density-of-states run that follows it.

#include <span>
#include <vector>

#include "cell/model.hpp"
#include "seeding/ion_choices.hpp"

namespace seeding {

// The k-point spacings of the two tasks, 1/Å.
struct KpointSpacings {
    double scf = 0.07;       // KPOINT_MP_SPACING of both tasks
    double dos_path = 0.07;  // BS_KPOINT_PATH_SPACING of the DOS task
};

// The seed's lattice and positions (every field of both) with a fixed entry
// list in place of whatever entries the seed had:
//   KPOINT_MP_SPACING, [DOS only: BS_KPOINT_PATH_SPACING,]
//   FIX_ALL_CELL true, FIX_COM false, an empty IONIC_CONSTRAINTS block, a zero
//   EXTERNAL_EFIELD in eV/Å/e, a zero EXTERNAL_PRESSURE in GPa, and the species
//   mass, pseudopotential and LCAO-state blocks with one row per species, as
//   `species` chose them.
// Each of `extra` (what the settings and the structure's kept sections add)
// takes the place of the entry of its setting (param::setting_row) in that
// list, or follows the list, in order.
// `geometry_optimisation` selects the geometry document (true) or the DOS one.
[[nodiscard]] cell::CellDocument build_cell_for_task(const cell::CellDocument& seed_document,
                                                     const std::vector<SpeciesChoice>& species,
                                                     bool geometry_optimisation, const KpointSpacings& spacings = {},
                                                     std::span<const cell::CellEntries> extra = {});

}  // namespace seeding
