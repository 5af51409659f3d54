#pragma once
// The two cell documents written for every seed: one for the geometry
// optimisation and one for the density-of-states run that follows it.

#include "cell/model.hpp"

namespace seeding {

// A copy of the seed's lattice and positions (every field of both) with a
// fixed entry list in place of whatever entries the seed had:
//   KPOINT_MP_SPACING 0.07 1/ang, [DOS only: BS_KPOINT_PATH_SPACING 0.07 1/ang,]
//   FIX_ALL_CELL true, FIX_COM false, an empty IONIC_CONSTRAINTS block, a zero
//   EXTERNAL_EFIELD in eV/Å/e, a zero EXTERNAL_PRESSURE in GPa, and the species
//   mass, pseudopotential and LCAO-state blocks of the seed's elements (ascending
//   atomic number) from the element table, each element followed by its labels
//   in the positions ("Fe:1"), in order of first appearance, with the element's
//   values.
// `geometry_optimisation` selects the geometry document (true) or the DOS one.
// Cannot fail; the seed document is left as it is.
[[nodiscard]] cell::CellDocument build_cell_for_task(const cell::CellDocument& seed_document,
                                                     bool geometry_optimisation);

}  // namespace seeding
