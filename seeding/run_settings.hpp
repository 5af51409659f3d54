#pragma once
// How the study runs on a SLURM cluster: the values of the settings' [run]
// table, the time texts they hold, and the checks they must pass before any
// job script is written from them.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace seeding {

struct RunSettings {
    std::string launch = "srun castep.mpi";  // the command line that runs CASTEP; the seed name is appended
    std::uint32_t nodes = 1;
    std::uint32_t ntasks_per_node = 128;
    std::string time = "24:00:00";           // the job's wall time, as sbatch --time takes it
    std::string partition = "standard";      // empty: the cluster's default
    std::string account;                     // empty: the user's default
    std::uint32_t max_running = 40;          // array tasks running at once (--array=...%40)
    std::string checkpoint_margin = "20min";  // CASTEP's RUN_TIME is the wall time less this
    std::vector<std::string> sbatch;         // more sbatch options, one #SBATCH line each, as given
    // The cluster's MaxArraySize: array indices stay below it, so one script
    // runs at most max_array_size - 1 seeds and a larger study is split.
    std::uint32_t max_array_size = 1001;
    bool operator==(const RunSettings&) const = default;
};

// Seconds of a wall time in one of sbatch's forms: "minutes",
// "minutes:seconds", "hours:minutes:seconds", "days-hours",
// "days-hours:minutes", "days-hours:minutes:seconds". An error text says what
// is wrong; "UNLIMITED" is refused, as CASTEP needs a time to stop by.
[[nodiscard]] std::expected<std::uint64_t, std::string> slurm_time_seconds(std::string_view text);

// Seconds of a duration written as whole numbers with units, largest first:
// "20min", "90s", "1h", "1h30min", "2d"; "0" alone is no margin.
[[nodiscard]] std::expected<std::uint64_t, std::string> duration_seconds(std::string_view text);

// CASTEP's RUN_TIME in seconds: the wall time less the checkpoint margin,
// which must leave at least one minute.
[[nodiscard]] std::expected<std::uint64_t, std::string> castep_run_time(const RunSettings& settings);

// A value of [run] that cannot be used, by its key ("time") and what is wrong.
struct RunSettingsProblem {
    std::string key;
    std::string what;
    bool operator==(const RunSettingsProblem&) const = default;
};

// Every problem of the settings, in the order of the keys above: an empty or multi-line launch
// line, a count of 0 (or a max_array_size below 2), a time or margin that
// does not read or leaves no RUN_TIME, a partition or account with blanks or
// control characters, an sbatch option that does not begin with '-' or holds
// a control character. Job scripts are written only from settings without
// problems.
[[nodiscard]] std::vector<RunSettingsProblem> run_settings_problems(const RunSettings& settings);

}  // namespace seeding
