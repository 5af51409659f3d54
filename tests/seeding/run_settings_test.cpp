/*
 * Tests the parsers and checks behind RunSettings. slurm_time_seconds reads sbatch --time forms,
 * and duration_seconds reads unit-suffixed spans. castep_run_time subtracts the checkpoint margin
 * from the wall time. run_settings_problems reports each bad setting under its key, in a fixed
 * order the test pins down.
 */
#include "seeding/run_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The accepted forms are minutes, minutes:seconds, hours:minutes:seconds, days-hours,
// days-hours:minutes and days-hours:minutes:seconds. For example, 1-02:03:04 is 86400+7200+180+4 =
// 93784. A zero total, an empty text, extra fields, signs, units, stray spaces and an overflowing
// number are refused.
TEST(RunSettings, WallTimesInSbatchForms) {
    const struct {
        const char* text;
        std::uint64_t seconds;  // 0: refused
    } cases[] = {
        {"30", 1800},          {"30:15", 1815},        {"24:00:00", 86400},    {"1-0", 86400},
        {"2-12", 216000},      {"1-02:03", 93780},     {"1-02:03:04", 93784},  {"0:59", 59},
        {"", 0},               {"0", 0},               {"1:2:3:4", 0},         {"-5", 0},
        {"1-", 0},             {"24h", 0},             {"UNLIMITED", 0},       {"1- 2", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        const auto seconds = seeding::slurm_time_seconds(c.text);
        if (c.seconds == 0) {
            ASSERT_FALSE(seconds) << c.text;
            // Every refusal message quotes the offending text.
            EXPECT_NE(seconds.error().find(std::string("\"") + c.text + "\""), std::string::npos) << seconds.error();
        } else {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

// Units d, h, min and s must come in that order, each at most once, with no spaces or fractions.
// 1d2h3min4s is 86400+7200+180+4 = 93784. A bare 0 is accepted, but any other bare number is not.
TEST(RunSettings, Durations) {
    const struct {
        const char* text;
        std::int64_t seconds;  // -1: refused
    } cases[] = {
        {"20min", 1200}, {"90s", 90},  {"1h", 3600},   {"1h30min", 5400}, {"2d", 172800}, {"0", 0},
        {"1d2h3min4s", 93784},         {"", -1},       {"20", -1},        {"min", -1},    {"30min1h", -1},
        {"1h1h", -1},    {"20 min", -1}, {"20m", -1},  {"-5s", -1},       {"1.5h", -1},
    };
    for (const auto& c : cases) {
        const auto seconds = seeding::duration_seconds(c.text);
        if (c.seconds < 0) {
            EXPECT_FALSE(seconds) << c.text;
        } else {
            EXPECT_EQ(seconds, static_cast<std::uint64_t>(c.seconds)) << c.text;
        }
    }
}

TEST(RunSettings, RunTimeIsTheWallTimeLessTheMargin) {
    seeding::RunSettings settings;
    // The defaults give 24 h less 20 min = 85200 s. With time "30" (30 min), a 29 min margin
    // leaves 60 s, and a 30 min margin leaves nothing, which is refused.
    EXPECT_EQ(seeding::castep_run_time(settings), 24 * 3600 - 20 * 60);
    settings.time = "30";
    settings.checkpoint_margin = "29min";
    EXPECT_EQ(seeding::castep_run_time(settings), 60);
    settings.checkpoint_margin = "30min";
    EXPECT_FALSE(seeding::castep_run_time(settings));
}

TEST(RunSettings, ProblemsByKey) {
    // Default-constructed settings raise no problem.
    EXPECT_TRUE(seeding::run_settings_problems({}).empty());
    seeding::RunSettings settings;
    settings.launch = "srun castep.mpi\nrm -rf ~";
    settings.nodes = 0;
    settings.ntasks_per_node = 0;
    settings.time = "1 day";
    settings.partition = "my partition";
    settings.account = "a\tb";
    settings.max_running = 0;
    settings.checkpoint_margin = "forever";
    // The first entry is well formed. The second lacks "--" and the third holds a newline, so the
    // second and third each report under "sbatch".
    settings.sbatch = {"--qos=standard", "qos=standard", "--mail-user=a\nb"};
    settings.max_array_size = 1;
    std::vector<std::string> keys;
    for (const auto& problem : seeding::run_settings_problems(settings)) keys.push_back(problem.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"launch", "nodes", "ntasks_per_node", "time", "partition", "account",
                                              "max_running", "checkpoint_margin", "sbatch", "sbatch",
                                              "max_array_size"}));

    settings = {};
    // A blank launch is refused, and a 1 h margin exceeds the 30 min wall time, so only those two
    // keys report.
    settings.launch = "  ";
    settings.time = "30";
    settings.checkpoint_margin = "1h";
    keys.clear();
    for (const auto& problem : seeding::run_settings_problems(settings)) keys.push_back(problem.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"launch", "checkpoint_margin"}));
}

}  // namespace
