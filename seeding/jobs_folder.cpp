/*
 * Builds the in-memory contents of jobs/ and checks or makes its logs subfolder. jobs_content puts
 * the manifest first, then each array script, then submit.sh built from those scripts' names, so
 * submit.sh lists exactly the scripts rendered with it. check_logs_folder and make_logs_folder
 * share logs_folder, which opens the study folder and jobs/ without following links. The two
 * differ only in whether a missing logs entry is created.
 */
#include "seeding/jobs_folder.hpp"

#include "seeding/job_scripts.hpp"
#include "support/file_system.hpp"

namespace seeding {

// content.seed holds the folder name "jobs" where a seed folder holds its seed.
SeedContent jobs_content(const std::vector<ManifestRow>& rows, std::string_view settings_sha256,
                         const RunSettings& run) {
    SeedContent content;
    content.seed = jobs_folder_name;
    content.files.emplace_back(manifest_file_name, render_manifest(rows, settings_sha256));
    std::vector<std::string> scripts;
    // Each name is copied into scripts before the script is moved into files, since submit.sh
    // needs the names after the move.
    for (auto& script : render_array_scripts(rows.size(), run)) {
        scripts.push_back(script.name);
        content.files.emplace_back(std::move(script.name), std::move(script.text));
    }
    content.files.emplace_back("submit.sh", render_submit_script(scripts));
    return content;
}

namespace {

// Looks at jobs/logs: whether it must be made (nothing there), and refuses
// anything but a folder; `make` makes it.
std::expected<void, support::Error> logs_folder(const std::filesystem::path& root, bool make) {
    // Every error, whether from opening, inspecting or creating, is placed at "jobs/logs" rather
    // than at the step that failed.
    const std::string place = std::string(jobs_folder_name) + "/" + std::string(logs_folder_name);
    const auto placed = [&](support::Error error) { return std::unexpected(std::move(error).in_file(place)); };
    auto top = support::fs::Dir::open_no_follow(root);
    if (!top) return placed(std::move(top.error()));
    auto jobs = top->open_folder_no_follow(jobs_folder_name);
    if (!jobs) return placed(std::move(jobs.error()));
    auto kind = jobs->entry_kind(logs_folder_name);
    if (!kind) return placed(std::move(kind.error()));
    // An existing folder is accepted in both modes. Any kind other than Folder and None is refused
    // in both, so the check refuses what making would refuse.
    if (*kind == support::fs::EntryKind::Folder) return {};
    if (*kind != support::fs::EntryKind::None) {
        support::Error error;
        error.what = "in the way of the folder SLURM writes the jobs' logs to; move it away";
        return placed(std::move(error));
    }
    // In check mode a missing entry passes.
    if (!make) return {};
    if (auto made = jobs->create_folder(logs_folder_name); !made) return placed(std::move(made.error()));
    return {};
}

}  // namespace

std::expected<void, support::Error> check_logs_folder(const std::filesystem::path& root) {
    return logs_folder(root, false);
}

std::expected<void, support::Error> make_logs_folder(const std::filesystem::path& root) {
    return logs_folder(root, true);
}

}  // namespace seeding
