#pragma once
// The run.sh of a seed folder: runs the seed's CASTEP tasks in order, the
// geometry optimisation first, then the tasks that continue from its
// checkpoint, each only when its last run is not done already. It runs on a
// compute node as an array task (see job_scripts.hpp) or by hand, from any
// folder: bash NaCl/run.sh
//
// Continuing: the geometry optimisation continues from `S.check` whenever
// that exists. CASTEP continues when the param says CONTINUATION : default,
// and reads the checkpoint of the seed's own name; so for that run run.sh
// keeps the param as written as `S.param.orig`, writes `S.param` with its
// CONTINUATION and REUSE lines replaced by CONTINUATION : default, and puts
// the original back when CASTEP ends (or, should the job be killed first, when
// run.sh next starts). A later task starts from a fresh copy of `S.check` as
// its own checkpoint (its param says CONTINUATION : default), unless it
// stopped at its run-time limit with a checkpoint of its own, which it then
// continues from.
//
// Error files: before a task runs, its error files of earlier attempts
// (`T.err`, `T.NNNN.err`) are renamed to `<name>.old`, so that every error
// file beside a task's output belongs to its last run (see run_state.hpp).
//
// The exit status says how the seed ended (run_script_status).

#include <string>
#include <string_view>
#include <vector>

#include "seeding/run_state.hpp"

namespace seeding {

// run.sh's exit status when the seed ends in `state`: done 0, not_converged 3,
// checkpointed 4 (run again to continue), failed 5, cut_off 6, not_started 7
// (CASTEP ran but calculated nothing, as a dry run does). 2: run.sh could not
// do its work (a file it needs is missing or cannot be written).
[[nodiscard]] int run_script_status(RunState state);

// The run.sh of a seed whose tasks are `tasks` in run order (their seed
// names: "NaCl", "NaCl_DOS"), the first being the geometry optimisation.
// `launch` is the command line that runs CASTEP; the task's name is appended
// as one more word.
[[nodiscard]] std::string render_run_script(const std::vector<std::string>& tasks, std::string_view launch);

}  // namespace seeding
