#pragma once
// The CASTEP tasks of a seed folder, one row each: the name of its settings
// tables ([param.NAME]), the suffix of its seed files, the template of its
// param and what its cell holds beyond the structure. The settings ([tasks])
// choose which rows a study writes; everything that depends on the tasks
// (the seed files' names and order, their content, the seeds a job runs)
// follows the rows of the active ones.
//
// The first task is the geometry optimisation; every other one continues
// from its checkpoint (S.check copied to S_DOS.check, S_BS.check).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "param/model.hpp"
#include "param/templates.hpp"

namespace seeding {

// What a task's cell holds beyond the structure and the KPOINT_MP_SPACING
// every task cell has.
enum class TaskKpoints : std::uint8_t {
    ScfMesh,        // nothing more: the geometry optimisation
    ScfMeshBands,   // BS_KPOINT_PATH_SPACING without a path: band energies on the SCF k-points
    FineMesh,       // SPECTRAL_KPOINT_MP_SPACING: a density of states on a mesh of its own
    BandPath,       // SPECTRAL_KPOINT_PATH_SPACING and the structure's SPECTRAL_KPOINT_PATH
};

struct Task {
    std::string_view name;    // of its settings tables: [param.NAME]
    std::string_view suffix;  // of its seed files: SEED + suffix + ".param"
    param::CastepParam (*param_template)(double cut_off_energy, double spin);
    TaskKpoints kpoints;
    bool spectral;  // TASK : Spectral, whose band keywords take their SPECTRAL_* names
};

// The rows. The two DOS rows are one task, with one name and one suffix;
// [tasks] dos chooses between them.
inline constexpr Task geometry_task{"geometry", "", &param::geom_opt_param_template, TaskKpoints::ScfMesh, false};
inline constexpr Task dos_task{"dos", "_DOS", &param::dos_opt_param_template, TaskKpoints::ScfMeshBands, false};
inline constexpr Task fine_dos_task{dos_task.name, dos_task.suffix, &param::spectral_dos_param_template,
                                    TaskKpoints::FineMesh, true};
inline constexpr Task bands_task{"bands", "_BS", &param::spectral_bands_param_template, TaskKpoints::BandPath, true};

// The names of the tasks, each once, in run order: the tables [param.NAME]
// the settings take.
inline constexpr std::string_view task_names[] = {geometry_task.name, dos_task.name, bands_task.name};

// Where the DOS task takes its k-points: the geometry's SCF mesh, or a finer
// mesh of its own. The settings' words are dos_mesh_words, in this order.
enum class DosMesh : std::uint8_t { ScfMesh, Fine };
inline constexpr std::string_view dos_mesh_words[] = {"scf-mesh", "fine"};

// What [tasks] chooses.
struct TaskSettings {
    DosMesh dos = DosMesh::ScfMesh;
    bool bands = false;  // the band-structure task
    bool operator==(const TaskSettings&) const = default;
};

// The tasks of a seed folder, in run order.
using TaskList = std::vector<const Task*>;

// The tasks a study with `settings` writes: the geometry optimisation, the
// DOS task, and the band structure when asked for.
[[nodiscard]] TaskList active_tasks(const TaskSettings& settings = {});

// Every row of the table: the names any study's seed files may take.
[[nodiscard]] std::span<const Task* const> all_tasks();

// The task of `tasks` that writes a band-structure path; none when no task does.
[[nodiscard]] const Task* path_task(const TaskList& tasks);

// The seed names of `tasks`, in run order: {"NaCl", "NaCl_DOS", "NaCl_BS"}.
// A job runs CASTEP on each in turn.
[[nodiscard]] std::vector<std::string> task_seeds(std::string_view seed, const TaskList& tasks);

// The seed files of `tasks`, in writing order: every task's param, then
// every task's cell ("NaCl.param", "NaCl_DOS.param", "NaCl.cell",
// "NaCl_DOS.cell").
[[nodiscard]] std::vector<std::string> seed_file_names(std::string_view seed, const TaskList& tasks);

}  // namespace seeding
