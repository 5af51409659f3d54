#pragma once
// The SLURM scripts of a study, rendered in memory from the [run] settings:
//
//   jobs/array.sbatch, array-2.sbatch, ...  the job arrays over the seeds of
//       jobs/manifest.tsv: one script per max_array_size - 1 seeds, since the
//       cluster takes no array index at or above its MaxArraySize. Array task
//       N of script W runs the seed of manifest index (W - 1) * (max_array_size
//       - 1) + N with its run.sh;
//   jobs/retry-K.sbatch, retry-K-2.sbatch, ...  the same arrays over exactly
//       the seeds that are not done;
//   jobs/submit.sh  checks each script with sbatch --test-only, then submits
//       them and prints their job ids.
//
// The scripts run from the study folder (the one holding jobs/), where
// submit.sh submits them; logs go to jobs/logs/ (%A_%a.out, %A_%a.err).

#include <cstddef>
#include <string>
#include <vector>

#include "seeding/run_settings.hpp"
#include "seeding/run_state.hpp"

namespace seeding {

struct JobScript {
    std::string name;  // in jobs/: "array.sbatch"
    std::string text;
};

// The array scripts for a study of `seed_count` seeds (none for none).
// `settings` has no problems (run_settings_problems).
[[nodiscard]] std::vector<JobScript> render_array_scripts(std::size_t seed_count, const RunSettings& settings);

// The retry scripts numbered `number` over the seeds whose state is not done:
// `states[i]` is the state of manifest index i + 1. Each array lists exactly
// its seeds' indices ("--array=1-3,7%40"); none when every seed is done.
[[nodiscard]] std::vector<JobScript> render_retry_scripts(std::size_t number, const std::vector<RunState>& states,
                                                          const RunSettings& settings);

// The number of the next retry: one more than the largest K of the
// retry-K.sbatch and retry-K-W.sbatch among `names` (the entries of jobs/), 1
// when there is none.
[[nodiscard]] std::size_t next_retry_number(const std::vector<std::string>& names);

// jobs/submit.sh, submitting `script_names` (names in jobs/) unless it is given
// other script paths (relative to the study folder) on its command line.
[[nodiscard]] std::string render_submit_script(const std::vector<std::string>& script_names);

// Ascending indices as an --array list: runs of consecutive indices as
// "first-last", joined by ',' ("1-3,7").
[[nodiscard]] std::string index_ranges(const std::vector<std::size_t>& ascending);

}  // namespace seeding
