/*
 * Chooses which task rows a study writes and derives the seed names and file names from them,
 * always in the list's run order.
 */
#include "seeding/tasks.hpp"

#include <utility>

namespace seeding {

namespace {

// Both DOS rows are listed even though they share one name and suffix.
constexpr const Task* every_row[] = {&geometry_task, &dos_task, &fine_dos_task, &bands_task};

}  // namespace

TaskList active_tasks(const TaskSettings& settings) {
    // Geometry always comes first and DOS second, either the SCF-mesh or the fine row. Bands, when
    // asked for, comes third.
    TaskList tasks{&geometry_task, settings.dos == DosMesh::Fine ? &fine_dos_task : &dos_task};
    if (settings.bands) tasks.push_back(&bands_task);
    return tasks;
}

std::span<const Task* const> all_tasks() { return every_row; }

const Task* path_task(const TaskList& tasks) {
    for (const Task* task : tasks) {
        // Returns the first BandPath task; only bands_task has that kind.
        if (task->kpoints == TaskKpoints::BandPath) return task;
    }
    return nullptr;
}

std::vector<std::string> task_seeds(std::string_view seed, const TaskList& tasks) {
    std::vector<std::string> seeds;
    seeds.reserve(tasks.size());
    for (const Task* task : tasks) {
        std::string& name = seeds.emplace_back(seed);
        name += task->suffix;
    }
    return seeds;
}

std::vector<std::string> seed_file_names(std::string_view seed, const TaskList& tasks) {
    std::vector<std::string> names;
    names.reserve(2 * tasks.size());
    for (const std::string_view extension : {".param", ".cell"}) {
        // task_seeds runs once per extension, so every param precedes every cell, for example
        // "NaCl" + "_DOS" + ".cell".
        for (std::string& name : task_seeds(seed, tasks)) names.push_back(std::move(name) + std::string(extension));
    }
    return names;
}

}  // namespace seeding
