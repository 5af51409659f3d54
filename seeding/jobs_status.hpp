#pragma once
// `castep-prep status`: the state of every seed of a study that ran on the
// cluster, read from jobs/manifest.tsv and the files CASTEP left in each seed
// folder (run_state.hpp). No state is kept anywhere else, so a study that was
// moved or copied keeps its status.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "seeding/job_scripts.hpp"
#include "seeding/job_tables.hpp"
#include "seeding/run_settings.hpp"
#include "support/error.hpp"

namespace seeding {

// A seed of the manifest: its folder and its tasks' seed names in run order
// ("NaCl", "NaCl_DOS").
struct ManifestSeed {
    std::string seed;
    std::vector<std::string> task_seeds;
    bool operator==(const ManifestSeed&) const = default;
};

// The seeds of a manifest's text, in index order. Errors are placed at the
// line (the file is left for the caller to name): a header that is not the
// manifest's, a line with fewer fields, an index out of order, a task name
// this version does not know.
[[nodiscard]] std::expected<std::vector<ManifestSeed>, support::Error> parse_manifest(std::string_view text);

// The state of every seed of the study in `root`, in manifest order. A seed
// folder that is not there is not started. Errors name the file or folder
// that could not be read.
[[nodiscard]] std::expected<std::vector<StatusRow>, support::Error> study_status(const std::filesystem::path& root);

// Writes `text` as jobs/`name` in `root`: whole in a temporary file first,
// then renamed over the old one, never through a link.
[[nodiscard]] std::expected<void, support::Error> replace_jobs_file(const std::filesystem::path& root,
                                                                    std::string_view name, std::string_view text);

// Writes the next retry scripts for the seeds of `rows` that are not done
// (job_scripts.hpp), each as a new file of jobs/; returns their names (none
// when every seed is done).
[[nodiscard]] std::expected<std::vector<std::string>, support::Error> write_retry_scripts(
    const std::filesystem::path& root, const std::vector<StatusRow>& rows, const RunSettings& run);

}  // namespace seeding
