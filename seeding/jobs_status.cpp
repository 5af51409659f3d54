/*
 * Reads a study's status back from jobs/manifest.tsv and the seed folders, and writes retry
 * scripts into jobs/. study_status reads the manifest within a size limit and parse_manifest turns
 * it into seeds with their task seed names. seed_state is then asked about each seed whose folder
 * may exist. replace_jobs_file writes one file through a temporary in jobs/ that is renamed over
 * the target. write_retry_scripts picks the next retry number from the names already in jobs/ and
 * writes each script with replace_jobs_file. Folders are opened without following links.
 */
#include "seeding/jobs_status.hpp"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "seeding/jobs_folder.hpp"
#include "seeding/tasks.hpp"
#include "support/file_state.hpp"
#include "support/file_system.hpp"
#include "support/number_text.hpp"

namespace seeding {

namespace {

// The largest manifest read: a line per seed, far below a kilobyte each.
constexpr std::uint64_t largest_manifest = 1ULL << 30;

// The fields of a tab-separated line, each unescaped.
std::vector<std::string> fields_of(std::string_view line) {
    // Starts with one empty field, so an empty line yields one field and each raw tab starts the
    // next. A backslash takes the next character, mapping t, n and r back and keeping any other,
    // and a backslash at the end of the line is kept as itself. So a, backslash, t, b, tab, c
    // yields a-tab-b and c.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

support::Error at_line(std::size_t line, std::string what) { return support::Error::at_line(line, std::move(what)); }

std::string jobs_path(std::string_view name) { return std::string(jobs_folder_name) + "/" + std::string(name); }

}  // namespace

std::expected<std::vector<ManifestSeed>, support::Error> parse_manifest(std::string_view text) {
    std::vector<ManifestSeed> seeds;
    std::size_t line_number = 0;
    // Splits on line feeds. A last line without one is still read, and a trailing line feed ends
    // the loop without producing an empty line.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++line_number;
        if (line_number == 1) {
            // The first line must match the header exactly, so a manifest with other columns is
            // refused rather than read by position.
            if (std::string(line) + "\n" != manifest_header()) {
                return std::unexpected(at_line(1, "not the header of a castep-prep manifest; write it again by "
                                                  "running castep-prep"));
            }
            continue;
        }
        const auto fields = fields_of(line);
        // Only fields 0, 1 and 7 are read: eight fields reach the tasks field, and any extra
        // fields are ignored.
        if (fields.size() < 8) {
            return std::unexpected(at_line(line_number, "fewer fields than a manifest line has"));
        }
        // Indices must run 1, 2, 3 with no gap, in the form append_unsigned writes, so "01" for
        // index 1 is refused.
        std::string expected_index;
        support::append_unsigned(expected_index, seeds.size() + 1);
        if (fields[0] != expected_index) {
            return std::unexpected(at_line(line_number, "index \"" + fields[0] + "\" where " + expected_index +
                                                            " comes next"));
        }
        ManifestSeed seed{fields[1], {}};
        std::string_view tasks = fields[7];
        // Task names are split on ','; the std::min drops the last name when no comma follows it.
        // Each name must be in all_tasks(), and its seed name is the seed plus that task's suffix.
        // An empty name between two commas is refused as unknown.
        while (!tasks.empty()) {
            const std::string_view task = tasks.substr(0, tasks.find(','));
            tasks.remove_prefix(std::min(tasks.size(), task.size() + 1));
            const auto& rows = all_tasks();
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const Task* t) { return t->name == task; });
            if (row != rows.end()) seed.task_seeds.push_back(seed.seed + std::string((*row)->suffix));
            if (row == rows.end()) {
                return std::unexpected(at_line(line_number, "unknown task \"" + std::string(task) + "\""));
            }
        }
        // An empty tasks field leaves task_seeds empty and is refused here, which keeps
        // task_seeds.front() valid in study_status.
        if (seed.seed.empty() || seed.task_seeds.empty()) {
            return std::unexpected(at_line(line_number, "a line without a seed or its tasks"));
        }
        seeds.push_back(std::move(seed));
    }
    return seeds;
}

std::expected<std::vector<StatusRow>, support::Error> study_status(const std::filesystem::path& root) {
    const std::string manifest_place = jobs_path(manifest_file_name);
    auto text = support::fs::read_file(root / manifest_place, largest_manifest);
    if (!text) {
        support::Error error = std::move(text.error());
        // A missing manifest gets a message on how to make it, with os_error cleared so only that
        // message stands.
        if (error.os_error == ENOENT) {
            error.os_error = 0;
            error.what = "no such file: run castep-prep with a [run] table in castep-prep.toml first";
        } else if (error.what.empty()) {
            error.what = "cannot read";
        }
        return std::unexpected(std::move(error).in_file(manifest_place));
    }
    auto seeds = parse_manifest(*text);
    if (!seeds) return std::unexpected(std::move(seeds.error()).in_file(manifest_place));
    std::vector<StatusRow> rows;
    rows.reserve(seeds->size());
    for (auto& seed : *seeds) {
        const std::filesystem::path folder = root / seed.seed;
        // The default for a seed without a folder: not started, at its first task.
        SeedState state{RunState::NotStarted, seed.task_seeds.front(), "no seed folder"};
        // Only a definite ENOENT skips the folder. If access fails for any other reason,
        // seed_state is still called, so that failure is reported rather than read as not started.
        if (::access(folder.c_str(), F_OK) == 0 || errno != ENOENT) {
            auto found = seed_state(folder, seed.task_seeds);
            // The first seed whose state cannot be read ends the whole status.
            if (!found) return std::unexpected(std::move(found.error()));
            state = std::move(*found);
        }
        rows.push_back({std::move(seed.seed), std::move(state)});
    }
    return rows;
}

std::expected<void, support::Error> replace_jobs_file(const std::filesystem::path& root, std::string_view name,
                                                      std::string_view text) {
    const auto placed = [&](support::Error error) { return std::unexpected(std::move(error).in_file(jobs_path(name))); };
    auto top = support::fs::Dir::open_no_follow(root);
    if (!top) return placed(std::move(top.error()));
    auto jobs = top->open_folder_no_follow(jobs_folder_name);
    if (!jobs) return placed(std::move(jobs.error()));
    // The temporary is a dot file named after the target, ".castep-prep-" and the process id, such
    // as ".status.tsv.castep-prep-4242". A leftover with that name is unlinked first; its absence
    // is no error.
    std::string temporary = ".";
    temporary += name;
    temporary += ".castep-prep-";
    support::append_unsigned(temporary, static_cast<std::uint64_t>(::getpid()));
    if (auto gone = jobs->unlink(temporary); !gone && gone.error().os_error != ENOENT) return placed(gone.error());
    if (auto written = jobs->write_new_file(temporary, text); !written) return placed(std::move(written.error()));
    // If the rename fails, the temporary is removed with that removal's own error ignored, and the
    // rename error is returned.
    if (auto renamed = jobs->rename_entry(temporary, *jobs, name); !renamed) {
        (void)jobs->unlink(temporary);
        return placed(std::move(renamed.error()));
    }
    return {};
}

std::expected<std::vector<std::string>, support::Error> write_retry_scripts(const std::filesystem::path& root,
                                                                           const std::vector<StatusRow>& rows,
                                                                           const RunSettings& run) {
    const auto placed = [](support::Error error) {
        return std::unexpected(std::move(error).in_file(std::string(jobs_folder_name)));
    };
    auto top = support::fs::Dir::open_no_follow(root);
    if (!top) return placed(std::move(top.error()));
    auto jobs = top->open_folder_no_follow(jobs_folder_name);
    if (!jobs) return placed(std::move(jobs.error()));
    // The names in jobs/ are read once, before any script is written, so every script of one call
    // shares the same retry number.
    auto names = jobs->names();
    if (!names) return placed(std::move(names.error()));
    std::vector<RunState> states;
    states.reserve(rows.size());
    // Only the states are passed on, and their positions stand for manifest indices, so `rows`
    // must be in manifest order, as study_status returns them.
    for (const auto& row : rows) states.push_back(row.state.state);
    std::vector<std::string> written;
    for (const auto& script : render_retry_scripts(next_retry_number(*names), states, run)) {
        // Scripts are written one by one. An error stops the loop and leaves the scripts already
        // written in place, and their names are not returned.
        if (auto done = replace_jobs_file(root, script.name, script.text); !done) {
            return std::unexpected(std::move(done.error()));
        }
        written.push_back(script.name);
    }
    return written;
}

}  // namespace seeding
