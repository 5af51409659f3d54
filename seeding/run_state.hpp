#pragma once
// The state of a seed's CASTEP runs, read from the files CASTEP leaves in the
// seed folder: the `.castep` output of each task, its `.check` checkpoint and
// its `.err` error files.
//
// CASTEP appends every run of a task to the same `<task>.castep`, each run
// beginning with its banner (`| Welcome to ... CASTEP version 20.11|`), so
// only the part after the last banner tells how the last attempt ended. That
// part is read from the end of the file backwards, in chunks, up to the
// banner: memory stays bounded whatever the size of the file. Its lines decide
// (in this order):
//
//   - `Total time = ...` (the end of a run that reached CASTEP's normal end):
//     not converged when it holds `Geometry optimization failed to converge`,
//     not started when it was a dry run (`DRYRUN finished`), done otherwise;
//   - an error file `<task>.err` or `<task>.NNNN.err` in the folder, or a line
//     beginning `Error ` (older versions write the error into the output):
//     failed, with the error file's first line;
//   - `Insufficient time for another iteration` (the stop at RUN_TIME) with a
//     `<task>.check` in the folder: checkpointed;
//   - anything else: cut off (killed, or still running), with the last line.
//
// A missing `<task>.castep` is not started (failed when an error file is
// there). An error file counts only when the last run did not end normally:
// CASTEP leaves the error files of earlier attempts behind, and run.sh moves a
// task's error files aside (to `<name>.old`) before it starts the task again,
// so that every error file beside the output belongs to its last run.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "support/reverse_lines.hpp"

namespace seeding {

enum class RunState : std::uint8_t { NotStarted, Done, NotConverged, Checkpointed, Failed, CutOff };

// Every state, in the order status tables count them.
inline constexpr std::array<RunState, 6> run_states = {RunState::Done,         RunState::NotConverged,
                                                       RunState::Checkpointed, RunState::Failed,
                                                       RunState::CutOff,       RunState::NotStarted};

// The state's word in tables and scripts: "done", "not_converged",
// "checkpointed", "failed", "cut_off", "not_started".
[[nodiscard]] std::string_view state_word(RunState state);

struct TaskState {
    RunState state = RunState::NotStarted;
    std::string message;  // the deciding line, trimmed, its blanks collapsed
    bool operator==(const TaskState&) const = default;
};

// The state of the task `task` (its seed name, such as "NaCl_DOS") in
// `folder`. The folder is listed only when the output does not show a normal
// end. Errors name the file or folder that could not be read, as
// `folder`/name.
[[nodiscard]] std::expected<TaskState, support::Error> task_state(const std::filesystem::path& folder,
                                                                  std::string_view task,
                                                                  const support::ReverseLineLimits& limits = {});

struct SeedState {
    RunState state = RunState::NotStarted;
    std::string task;     // the task that decided: the first one in run order that is not done (the last when all are)
    std::string message;  // that task's deciding line
    bool operator==(const SeedState&) const = default;
};

// The state of a seed folder from its tasks in run order (the geometry
// optimisation first, then the runs that continue from it): the state of the
// first task that is not done, or done. The folder is listed once at most.
// Errors: the folder cannot be listed, or a file in it cannot be read.
[[nodiscard]] std::expected<SeedState, support::Error> seed_state(const std::filesystem::path& folder,
                                                                  const std::vector<std::string>& tasks,
                                                                  const support::ReverseLineLimits& limits = {});

// An awk program that prints the state word of the last run of the .castep
// file it reads, by the same rules as task_state. It takes two variables:
// err=1 when the task has an error file, check=1 when it has a checkpoint
// (awk -v err=0 -v check=1 -f ... NaCl.castep). For run.sh, which decides
// what to run without castep-prep at hand.
[[nodiscard]] std::string last_run_awk_program();

// A line as a message: blanks at both ends removed, runs of blanks made one
// space, bytes outside printable ASCII shown as '?', at most 200 bytes.
[[nodiscard]] std::string message_of(std::string_view line);

}  // namespace seeding
