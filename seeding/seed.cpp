/*
 * Derives a seed's name and output folder from its structure file's path, and builds task cells
 * from the parsed document.
 */
#include "seeding/seed.hpp"

#include "seeding/task_cell.hpp"

namespace seeding {

std::string SeedFolder::seed_name() const { return cell_path().stem().string(); }

// For /runs/NaCl.cell this gives /runs/NaCl.
std::filesystem::path SeedFolder::seed_dir() const { return cell_path().parent_path() / cell_path().stem(); }

cell::CellDocument CellBuilding::build_cell_for_task(bool geometry_optimisation) const {
    return seeding::build_cell_for_task(cell_doc(), geometry_optimisation);
}

}  // namespace seeding
