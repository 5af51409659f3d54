/*
 * Renders the Slurm scripts that run a study's seeds as job arrays, and the script that submits
 * them. Seeds are split into windows of window_size indices, and render_array writes one array
 * script per window. Task N of that script maps to manifest index N plus the window's offset and
 * execs that seed's run.sh. render_retry_scripts does the same for seeds that are not done,
 * listing only their task ids through index_ranges, under a number that next_retry_number picks
 * from existing file names.
 */
#include "seeding/job_scripts.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "seeding/job_tables.hpp"
#include "support/number_text.hpp"
#include "support/shell_text.hpp"

namespace seeding {

namespace {

// Seeds one array script runs: its indices run from 1 below MaxArraySize.
std::size_t window_size(const RunSettings& settings) {
    // Task ids must stay below MaxArraySize, so a setting of 1001 gives windows of 1000 seeds (ids
    // 1 to 1000). Any setting below 2 is taken as 2, which gives windows of one seed.
    return std::max<std::size_t>(settings.max_array_size, 2) - 1;
}

std::string numbered(std::string_view stem, std::size_t window, std::string_view suffix) {
    std::string name(stem);
    // The first window keeps the bare stem and later ones add their number: "array.sbatch",
    // "array-2.sbatch", "array-3.sbatch".
    if (window > 1) {
        name += '-';
        support::append_unsigned(name, window);
    }
    name += suffix;
    return name;
}

void sbatch_line(std::string& out, std::string_view option) {
    out += "#SBATCH ";
    out += option;
    out += '\n';
}

// An array script over `array` (an --array list without the throttle) of the
// window whose first manifest index is offset + 1.
std::string render_array(const RunSettings& settings, const std::string& array, std::size_t offset,
                         std::size_t last, std::string_view what) {
    std::string out = "#!/bin/bash\n";
    sbatch_line(out, "--job-name=castep-prep");
    std::string option = "--array=" + array + "%";
    support::append_unsigned(option, settings.max_running);
    sbatch_line(out, option);
    option = "--nodes=";
    support::append_unsigned(option, settings.nodes);
    sbatch_line(out, option);
    option = "--ntasks-per-node=";
    support::append_unsigned(option, settings.ntasks_per_node);
    sbatch_line(out, option);
    sbatch_line(out, "--time=" + settings.time);
    if (!settings.partition.empty()) sbatch_line(out, "--partition=" + settings.partition);
    if (!settings.account.empty()) sbatch_line(out, "--account=" + settings.account);
    sbatch_line(out, "--output=jobs/logs/%A_%a.out");
    sbatch_line(out, "--error=jobs/logs/%A_%a.err");
    for (const auto& extra : settings.sbatch) sbatch_line(out, extra);
    std::string comment(what);
    comment += ": array task N runs the seed of index N + ";
    support::append_unsigned(comment, offset);
    comment += " (";
    support::append_unsigned(comment, offset + 1);
    comment += " to ";
    support::append_unsigned(comment, last);
    comment += ") in jobs/manifest.tsv with its run.sh. Submit it from the study folder: bash jobs/submit.sh";
    support::append_shell_comment(out, comment);
    // `set -u` together with the :? test stops the script with a message when it runs outside an
    // array job, where SLURM_ARRAY_TASK_ID is unset.
    out += "set -u\n"
           ": \"${SLURM_ARRAY_TASK_ID:?runs as an array job: bash jobs/submit.sh}\"\n"
           "index=$((SLURM_ARRAY_TASK_ID + ";
    support::append_unsigned(out, offset);
    out += "))\n"
           "# The seed is the second field of the manifest line whose first field is\n"
           "# the index. A '/' follows it so that no line feed at its end is lost.\n"
           "seed=$(LC_ALL=C awk -F '\\t' -v n=\"$index\" '\n";
    out += tsv_unescape_awk_function();
    // NR > 1 skips the manifest's header line. When no line matches, awk exits nonzero and the
    // script takes the error branch with status 2.
    out += "NR > 1 && $1 == n { printf \"%s/\", unescape($2); found = 1; exit }\n"
           "END { exit !found }' jobs/manifest.tsv) || {\n"
           "  echo \"castep-prep: no seed of index $index in jobs/manifest.tsv\" >&2\n"
           "  exit 2\n"
           "}\n"
           "seed=${seed%/}\n"
           "echo \"castep-prep: array task $SLURM_ARRAY_TASK_ID: seed $index\"\n"
           "exec bash \"./$seed/run.sh\"\n";
    return out;
}

std::optional<std::size_t> whole_number(std::string_view digits) {
    // Only canonical numbers are taken. A leading zero fails, so "0" and "07" are rejected. At
    // most 18 digits keeps the value below 10^18, within a 64-bit size_t.
    if (digits.empty() || digits.size() > 18 || digits.front() == '0') return std::nullopt;
    std::size_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

}  // namespace

// Compresses ascending ids into a Slurm --array list: {1,2,3,5,7,8} becomes "1-3,5,7-8", and an
// empty list gives "". Each pass extends j over a run of consecutive values and writes the run as
// one number or as a range.
std::string index_ranges(const std::vector<std::size_t>& ascending) {
    std::string out;
    for (std::size_t i = 0; i < ascending.size();) {
        std::size_t j = i;
        while (j + 1 < ascending.size() && ascending[j + 1] == ascending[j] + 1) ++j;
        if (!out.empty()) out += ',';
        support::append_unsigned(out, ascending[i]);
        if (j > i) {
            out += '-';
            support::append_unsigned(out, ascending[j]);
        }
        i = j + 1;
    }
    return out;
}

std::vector<JobScript> render_array_scripts(std::size_t seed_count, const RunSettings& settings) {
    std::vector<JobScript> scripts;
    const std::size_t size = window_size(settings);
    // Window w covers manifest indices offset + 1 to offset + count. With 2500 seeds in windows of
    // 1000, the scripts are array.sbatch (1-1000), array-2.sbatch (1-1000, offset 1000) and
    // array-3.sbatch (1-500, offset 2000). Zero seeds give no scripts.
    for (std::size_t offset = 0, window = 1; offset < seed_count; offset += size, ++window) {
        const std::size_t count = std::min(size, seed_count - offset);
        std::string array = "1";
        if (count > 1) {
            array += '-';
            support::append_unsigned(array, count);
        }
        scripts.push_back({numbered("array", window, ".sbatch"),
                           render_array(settings, array, offset, offset + count, "A job array of castep-prep")});
    }
    return scripts;
}

// states[i] belongs to manifest index i + 1. With the same settings, the windows therefore line up
// with render_array_scripts, and retry task N of a window runs the same seed as array task N of
// that window.
std::vector<JobScript> render_retry_scripts(std::size_t number, const std::vector<RunState>& states,
                                            const RunSettings& settings) {
    std::vector<JobScript> scripts;
    const std::size_t size = window_size(settings);
    std::string stem = "retry-";
    support::append_unsigned(stem, number);
    std::vector<std::size_t> ids;
    for (std::size_t offset = 0, window = 1; offset < states.size(); offset += size, ++window) {
        const std::size_t count = std::min(size, states.size() - offset);
        ids.clear();
        for (std::size_t id = 1; id <= count; ++id) {
            if (states[offset + id - 1] != RunState::Done) ids.push_back(id);
        }
        // A window whose seeds are all done gets no script, but the window counter still advances,
        // so a name always tells its window: retry-2-3.sbatch may exist without retry-2-2.sbatch.
        if (ids.empty()) continue;
        scripts.push_back({numbered(stem, window, ".sbatch"),
                           render_array(settings, index_ranges(ids), offset, offset + count,
                                        "A job array of castep-prep retrying the seeds that were not done")});
    }
    return scripts;
}

std::size_t next_retry_number(const std::vector<std::string>& names) {
    std::size_t largest = 0;
    for (std::string_view name : names) {
        if (!name.starts_with("retry-") || !name.ends_with(".sbatch")) continue;
        // Cuts off "retry-" (6 characters) and ".sbatch" (7), so "retry-3-2.sbatch" leaves "3-2",
        // read as number 3 of window 2.
        name = name.substr(6, name.size() - 6 - 7);
        const std::size_t dash = name.find('-');
        const auto number = whole_number(name.substr(0, dash));
        if (!number) continue;
        // Any part after the dash must also be a window number, so a name such as
        // "retry-3-old.sbatch" is ignored.
        if (dash != std::string_view::npos && !whole_number(name.substr(dash + 1))) continue;
        largest = std::max(largest, *number);
    }
    return largest + 1;
}

std::string render_submit_script(const std::vector<std::string>& script_names) {
    // The cd to the parent of the script's own folder makes the relative jobs/ paths work wherever
    // the script is started from. Scripts named as arguments replace the default list.
    std::string out =
        "#!/bin/bash\n"
        "# Submits the job arrays of castep-prep: each script is first checked with\n"
        "# sbatch --test-only, then all are submitted and their job ids printed.\n"
        "# Other scripts are submitted when named (paths from the study folder):\n"
        "#   bash jobs/submit.sh jobs/retry-1.sbatch\n"
        "set -u\n"
        "cd -- \"$(dirname -- \"$0\")/..\" || exit 2\n"
        "if [ $# -gt 0 ]; then\n"
        "  scripts=(\"$@\")\n"
        "else\n"
        "  scripts=(";
    for (std::size_t i = 0; i < script_names.size(); ++i) {
        if (i > 0) out += ' ';
        support::append_shell_quoted(out, "jobs/" + script_names[i]);
    }
    // Every script is tested before any is submitted, so one refusal leaves nothing submitted. The
    // second loop prints each job id without the part after ';' that --parsable can add.
    out += ")\n"
           "fi\n"
           "mkdir -p jobs/logs || exit 2\n"
           "for script in \"${scripts[@]}\"; do\n"
           "  if ! sbatch --test-only \"$script\"; then\n"
           "    echo \"submit.sh: sbatch --test-only refused $script; nothing was submitted\" >&2\n"
           "    exit 1\n"
           "  fi\n"
           "done\n"
           "for script in \"${scripts[@]}\"; do\n"
           "  if ! id=$(sbatch --parsable \"$script\"); then\n"
           "    echo \"submit.sh: sbatch refused $script\" >&2\n"
           "    exit 1\n"
           "  fi\n"
           "  echo \"$script: job ${id%%;*}\"\n"
           "done\n";
    return out;
}

}  // namespace seeding
