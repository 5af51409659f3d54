#pragma once
// The cell document of each task of a seed: the structure with the task's
// k-points, constraints, fields and species rows.

#include <span>
#include <vector>

#include "cell/model.hpp"
#include "seeding/ion_choices.hpp"
#include "seeding/tasks.hpp"

namespace seeding {

// The k-point spacings of the tasks, 1/Å.
struct KpointSpacings {
    double scf = 0.07;         // KPOINT_MP_SPACING of every task
    double dos_path = 0.07;    // BS_KPOINT_PATH_SPACING of the DOS task on the SCF mesh
    double dos_mesh = 0.03;    // SPECTRAL_KPOINT_MP_SPACING of the DOS task on a finer mesh
    double bands_path = 0.03;  // SPECTRAL_KPOINT_PATH_SPACING of the band-structure task
};

// The seed's lattice and positions (every field of both) with a fixed entry
// list in place of whatever entries the seed had:
//   KPOINT_MP_SPACING, the task's own k-point entries (TaskKpoints),
//   FIX_ALL_CELL true, FIX_COM false, an empty IONIC_CONSTRAINTS block, a zero
//   EXTERNAL_EFIELD in eV/Å/e, a zero EXTERNAL_PRESSURE in GPa, and the species
//   mass, pseudopotential and LCAO-state blocks with one row per species, as
//   `species` chose them.
// `path` is the structure's band-structure path, which the task along a path
// writes (an empty block without one). Each of `extra` (what the settings and
// the structure's kept sections add) takes the place of the entry of its
// setting (param::setting_row) in that list, or follows the list, in order.
[[nodiscard]] cell::CellDocument build_cell_for_task(const cell::CellDocument& seed_document,
                                                     const std::vector<SpeciesChoice>& species, const Task& task,
                                                     const KpointSpacings& spacings = {},
                                                     const cell::SpectralKpointPath* path = nullptr,
                                                     std::span<const cell::CellEntries> extra = {});

}  // namespace seeding
