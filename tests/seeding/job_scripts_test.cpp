/*
 * Tests the rendering of Slurm batch scripts: array scripts split by max_array_size, retry scripts
 * that list only seeds not done, and the submit script. It also covers index-range compression and
 * retry-number parsing. Whole texts are compared against expected files in the source tree. The
 * last test writes a manifest and the array scripts to disk and runs each array task through bash.
 * This checks that every task finds its own seed, whatever characters the seed name holds.
 */
#include "seeding/job_scripts.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/temp_dir.hpp"
#include "seeding/job_tables.hpp"
#include "support/shell_text.hpp"

namespace {

using seeding::RunState;
using test_support::read_file;
using test_support::TempDir;

std::string expected_file(const std::string& name) {
    // CASTEP_PREP_SOURCE_DIR is a compile-time path to the source tree, so the expected files are
    // read from there and not from the build folder.
    return read_file(std::filesystem::path(CASTEP_PREP_SOURCE_DIR) / "tests" / "data" / "expected" / "jobs" / name);
}

// With max_array_size 4, each script takes at most three seeds, since the cases below show a
// script holding max_array_size - 1 tasks.
seeding::RunSettings small_arrays() {
    seeding::RunSettings settings;
    settings.account = "chem-123";
    settings.sbatch = {"--qos=standard", "--mail-type=END"};
    settings.max_array_size = 4;
    return settings;
}

std::vector<std::string> names_of(const std::vector<seeding::JobScript>& scripts) {
    std::vector<std::string> names;
    for (const auto& script : scripts) names.push_back(script.name);
    return names;
}

// The --array line of each script.
std::vector<std::string> arrays_of(const std::vector<seeding::JobScript>& scripts) {
    std::vector<std::string> arrays;
    for (const auto& script : scripts) {
        const std::size_t at = script.text.find("#SBATCH --array=");
        // 16 is the length of "#SBATCH --array="; the value runs up to the end of that line.
        arrays.push_back(script.text.substr(at + 16, script.text.find('\n', at) - at - 16));
    }
    return arrays;
}

TEST(JobScripts, WholeTexts) {
    // Five seeds in windows of three give array.sbatch for seeds 1-3 and array-2.sbatch for seeds
    // 4-5.
    const auto arrays = seeding::render_array_scripts(5, small_arrays());
    ASSERT_EQ(names_of(arrays), (std::vector<std::string>{"array.sbatch", "array-2.sbatch"}));
    EXPECT_EQ(arrays[0].text, expected_file("array.sbatch"));
    EXPECT_EQ(arrays[1].text, expected_file("array-2.sbatch"));

    // Only seeds 1 and 5 are not done. They fall in windows 1 and 2, so the second script's name
    // carries the retry number 2 and then the window number 2.
    const auto retries = seeding::render_retry_scripts(
        2, {RunState::Failed, RunState::Done, RunState::Done, RunState::Done, RunState::CutOff}, small_arrays());
    ASSERT_EQ(names_of(retries), (std::vector<std::string>{"retry-2.sbatch", "retry-2-2.sbatch"}));
    EXPECT_EQ(retries[0].text, expected_file("retry-2.sbatch"));
    EXPECT_EQ(retries[1].text, expected_file("retry-2-2.sbatch"));

    EXPECT_EQ(seeding::render_submit_script({"array.sbatch", "array-2.sbatch"}), expected_file("submit.sh"));
}

TEST(JobScripts, ArraysStayBelowTheArraySizeLimit) {
    using Texts = std::vector<std::string>;
    const struct {
        std::size_t seeds;
        std::uint32_t max_array_size;
        Texts names;
        Texts arrays;
    } cases[] = {
        {0, 1001, {}, {}},
        {1, 1001, {"array.sbatch"}, {"1%40"}},
        {1000, 1001, {"array.sbatch"}, {"1-1000%40"}},
        {1001, 1001, {"array.sbatch", "array-2.sbatch"}, {"1-1000%40", "1%40"}},
        {3, 2, {"array.sbatch", "array-2.sbatch", "array-3.sbatch"}, {"1%40", "1%40", "1%40"}},
        {100002, 50001, {"array.sbatch", "array-2.sbatch", "array-3.sbatch"}, {"1-50000%40", "1-50000%40", "1-2%40"}},
    };
    for (const auto& c : cases) {
        seeding::RunSettings settings;
        settings.max_array_size = c.max_array_size;
        const auto scripts = seeding::render_array_scripts(c.seeds, settings);
        EXPECT_EQ(names_of(scripts), c.names) << c.seeds;
        EXPECT_EQ(arrays_of(scripts), c.arrays) << c.seeds;
    }
}

TEST(JobScripts, RetriesListExactlyTheSeedsNotDone) {
    constexpr RunState done = RunState::Done;
    const std::vector<RunState> states = {RunState::Failed, RunState::CutOff, RunState::NotStarted, done,
                                          done, done, RunState::Checkpointed, done, RunState::NotConverged};
    seeding::RunSettings settings;
    settings.max_running = 5;
    const auto one = seeding::render_retry_scripts(1, states, settings);
    EXPECT_EQ(names_of(one), (std::vector<std::string>{"retry-1.sbatch"}));
    // Seeds 1, 2, 3, 7 and 9 are not done, and %5 comes from max_running.
    EXPECT_EQ(arrays_of(one), (std::vector<std::string>{"1-3,7,9%5"}));

    settings.max_array_size = 4;  // windows of three: 1-3, 4-6, 7-9
    const auto split = seeding::render_retry_scripts(12, states, settings);
    // Window 2 (seeds 4-6) is all done, so it gets no script and no "-2" name. Window 3's seeds 7
    // and 9 become its tasks 1 and 3.
    EXPECT_EQ(names_of(split), (std::vector<std::string>{"retry-12.sbatch", "retry-12-3.sbatch"}));
    EXPECT_EQ(arrays_of(split), (std::vector<std::string>{"1-3%5", "1,3%5"}));

    // When every seed is done, no retry script is produced.
    EXPECT_TRUE(seeding::render_retry_scripts(1, {done, done}, settings).empty());
}

TEST(JobScripts, IndexRangesAndRetryNumbers) {
    EXPECT_EQ(seeding::index_ranges({}), "");
    EXPECT_EQ(seeding::index_ranges({4}), "4");
    EXPECT_EQ(seeding::index_ranges({1, 2, 3, 7}), "1-3,7");
    // A run of two, 3 and 4, is still written with a dash.
    EXPECT_EQ(seeding::index_ranges({1, 3, 4, 6, 7, 8, 100}), "1,3-4,6-8,100");

    EXPECT_EQ(seeding::next_retry_number({}), 1U);
    EXPECT_EQ(seeding::next_retry_number({"array.sbatch", "manifest.tsv", "logs"}), 1U);
    // The next number is one more than the largest retry number present: 3 + 1 = 4.
    EXPECT_EQ(seeding::next_retry_number({"retry-1.sbatch", "retry-3-2.sbatch", "retry-2.sbatch"}), 4U);
    // Not retry scripts: no number, a leading zero, a bad window, another suffix.
    EXPECT_EQ(seeding::next_retry_number({"retry-.sbatch", "retry-07.sbatch", "retry-9-x.sbatch", "retry-8.sh",
                                          "retry-5.sbatch.old", "retry-x.sbatch", "retry-2.sbatch"}),
              3U);
}

int run_shell(const std::string& command) {
    // std::system returns a wait status; a shell killed by a signal is reported here as -1.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The array scripts find each array task's seed through the manifest, whatever
// the seed's name holds, and end with its run.sh's status.
TEST(JobScripts, ArrayTaskRunsItsSeedsRunScript) {
    // These names hold spaces, quotes, tabs, backslashes, newlines, a leading dash, a command
    // substitution and a glob. The manifest escaping and the script's reading of it must carry
    // each name through unchanged.
    const std::vector<std::string> seeds = {"plain", "two words", "quote'd \"x\"", "tab\there", "back\\slash\\",
                                            "new\nline", "trailing\n", "-dash", "$(false)", "*"};
    const TempDir dir;
    std::vector<seeding::ManifestRow> rows;
    for (const auto& seed : seeds) {
        // $0 is ./SEED/run.sh.
        dir.write(seed + "/run.sh", "seed=${0#./}\nprintf 'ran %s/' \"${seed%/run.sh}\"\nexit 3\n");
        rows.push_back({seed, seed + ".cell", 1, 300, std::nullopt, 0, {"geometry"}, std::string(64, '0')});
    }
    dir.write("jobs/manifest.tsv", seeding::render_manifest(rows, ""));
    seeding::RunSettings settings;
    settings.max_array_size = 4;
    // Ten seeds with max_array_size 4 give four scripts holding 3, 3, 3 and 1 seeds.
    for (const auto& script : seeding::render_array_scripts(seeds.size(), settings)) {
        dir.write("jobs/" + script.name, script.text);
    }
    const std::string root = support::shell_quoted(dir.path().string());
    for (std::size_t index = 1; index <= seeds.size(); ++index) {
        // Seed index 7, for example, is window (7-1)/3+1 = 3, which is array-3.sbatch, and task
        // (7-1)%3+1 = 1.
        const std::size_t window = (index - 1) / 3 + 1;
        const std::string script = window == 1 ? "array.sbatch" : "array-" + std::to_string(window) + ".sbatch";
        const std::string command = "cd " + root + " && SLURM_ARRAY_TASK_ID=" + std::to_string((index - 1) % 3 + 1) +
                                    " bash jobs/" + script + " >out 2>err";
        EXPECT_EQ(run_shell(command), 3) << index << ": " << read_file(dir / "err");
        // Before run.sh's output, the script prints a line naming the task id and the seed's index
        // in the whole manifest.
        EXPECT_EQ(read_file(dir / "out"), "castep-prep: array task " + std::to_string((index - 1) % 3 + 1) +
                                              ": seed " + std::to_string(index) + "\nran " + seeds[index - 1] + "/")
            << index;
    }
    // array-4.sbatch holds only seed 10 as task 1, so task 2 maps to index 11, which the manifest
    // lacks; the script exits with 2.
    EXPECT_EQ(run_shell("cd " + root + " && SLURM_ARRAY_TASK_ID=2 bash jobs/array-4.sbatch >out 2>err"), 2);
    EXPECT_NE(read_file(dir / "err").find("no seed of index 11 in jobs/manifest.tsv"), std::string::npos);
    // Without SLURM_ARRAY_TASK_ID, the script must not exit with 0.
    EXPECT_NE(run_shell("cd " + root + " && bash jobs/array.sbatch >out 2>err"), 0);
}

}  // namespace
