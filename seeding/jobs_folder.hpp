#pragma once
// The jobs/ folder of a study with [run] settings, beside its seed folders:
//
//   jobs/manifest.tsv     every seed with its array index (job_tables.hpp)
//   jobs/array.sbatch     the job arrays over the seeds (job_scripts.hpp)
//   jobs/submit.sh        submits them
//   jobs/logs/            SLURM's output and error files of each array task
//
// It is written like a seed folder (seed_writer.hpp): every file whole or not
// at all, through no link, with a record of what was written, so that a file
// changed by hand is not overwritten unasked.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "seeding/job_tables.hpp"
#include "seeding/run_settings.hpp"
#include "seeding/seed_content.hpp"

namespace seeding {

inline constexpr std::string_view jobs_folder_name = "jobs";
inline constexpr std::string_view logs_folder_name = "logs";
inline constexpr std::string_view manifest_file_name = "manifest.tsv";
inline constexpr std::string_view status_file_name = "status.tsv";

// The files of jobs/ for the seeds of `rows` (manifest order), in writing
// order: manifest.tsv, the array scripts, submit.sh. `run` has no problems
// (run_settings_problems).
[[nodiscard]] SeedContent jobs_content(const std::vector<ManifestRow>& rows, std::string_view settings_sha256,
                                       const RunSettings& run);

// Refuses an entry at jobs/logs that is not a folder, for the checks.
[[nodiscard]] std::expected<void, support::Error> check_logs_folder(const std::filesystem::path& root);

// Makes jobs/logs/ once jobs/ is written, unless it is there; a link or any
// other entry at its name is refused.
[[nodiscard]] std::expected<void, support::Error> make_logs_folder(const std::filesystem::path& root);

}  // namespace seeding
