/*
 * Checks task_state against a table of real and edited CASTEP outputs. task_state reads a task's
 * .castep output in chunks, together with its .err and .check files, and returns a RunState with a
 * one-line message. The same table goes through the awk program that run.sh embeds, so both judges
 * must agree. seed_state walks a seed's tasks in order, and reports the first not Done, or the
 * last when all are. It fails with the file and OS error when something cannot be read. message_of
 * trims, cleans and bounds the message text.
 */
#include "seeding/run_state.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.hpp"

namespace {

using seeding::RunState;
using test_support::read_file;
using test_support::TempDir;

std::string output_file(const std::string& name) {
    return read_file(std::filesystem::path(CASTEP_PREP_SOURCE_DIR) / "tests" / "data" / "castep_outputs" / name);
}

// Puts a CR before every LF, so a CR already before a LF gains a second one.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The bytes of `text` up to the middle of `marker`, or up to its end.
std::string cut_inside(const std::string& text, const std::string& marker) {
    // Integer halving keeps the first half of the marker, rounded down. "Final Enthalpy" is 14
    // bytes, so "Final E" is kept.
    return text.substr(0, text.find(marker) + marker.size() / 2);
}
// Keeps the text through the end of the first occurrence of marker.
std::string cut_after(const std::string& text, const std::string& marker) {
    return text.substr(0, text.find(marker) + marker.size());
}

// A seed folder "my seed" whose task S holds the given files.
struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name in the folder, content
    // The expected state; message is the exact text task_state must report with it.
    RunState state;
    std::string message;
};

std::vector<Case> cases() {
    // Outputs used by several cases are read once here.
    const std::string done = output_file("geom_completed/008_Cdia_lbfgs_v1911.castep");
    const std::string time_stop = output_file("time_limit/019_Fe_runtime_lbfgs_v2011_a.castep");
    const std::string killed = output_file("truncated/036_TiO2_killed_midLBFGS_v181.castep");
    const std::string dsytrf_err = output_file("error/032_Si_dsytrf_err_v241.err");
    const std::string finite_basis = output_file("error/027_Fe_finitebasis_err_v2011.castep");
    const std::string finite_basis_err = output_file("error/027_Fe_finitebasis_err_v2011.0001.err");
    const std::string lbfgs_done = "LBFGS: Geometry optimization completed successfully.";
    const std::string insufficient = "Insufficient time for another iteration. Stop execution.";
    // In the cases below, the last run in an output decides. A completion line gives Done and a
    // step-limit line gives NotConverged. A run-time stop gives Checkpointed with S.check and
    // CutOff without it. This task's error file gives Failed, rank-numbered or not, lowest rank
    // first. A truncated output gives CutOff, and no S.castep gives NotStarted.
    return {
        {"MS 3.2, CR LF", {{"S.castep", output_file("geom_completed/001_CHchair_ms32_bfgs.castep")}},
         RunState::Done, "BFGS: Geometry optimization completed successfully."},
        {"damped MD, no Final Enthalpy", {{"S.castep", output_file("geom_completed/003_TiO2_dmd_v16.castep")}},
         RunState::Done, "DMD: Geometry optimization completed successfully."},
        {"17.2", {{"S.castep", output_file("geom_completed/005_H2_bfgs_v172.castep")}}, RunState::Done,
         "BFGS: Geometry optimization completed successfully."},
        {"five runs, the last two converged",
         {{"S.castep", output_file("geom_completed/006_NaVSO4_multirun_v1721.castep")}}, RunState::Done,
         "BFGS: Geometry optimization completed successfully."},
        {"19.11", {{"S.castep", done}}, RunState::Done, lbfgs_done},
        {"a continuation that finished", {{"S.castep", output_file("geom_completed/009_Fe_cont_lbfgs_v2011.castep")}},
         RunState::Done, lbfgs_done},
        {"MS 3.2 step limit", {{"S.castep", output_file("geom_not_converged/016_GphH_ms32_bfgs_100steps.castep")}},
         RunState::NotConverged, "BFGS: Geometry optimization failed to converge after 100 steps."},
        {"17.2 step limit", {{"S.castep", output_file("geom_not_converged/017_Si_stress_bfgs_30steps_v172.castep")}},
         RunState::NotConverged, "BFGS: WARNING - Geometry optimization failed to converge after 30 steps"},
        {"run_time stop", {{"S.castep", time_stop}, {"S.check", ""}}, RunState::Checkpointed, insufficient},
        {"continued run_time stop",
         {{"S.castep", output_file("time_limit/021_Fe_runtime_cont_lbfgs_v2011_c.castep")}, {"S.check", ""}},
         RunState::Checkpointed, insufficient},
        {"run_time stop, CR LF", {{"S.castep", with_crlf(time_stop)}, {"S.check", ""}}, RunState::Checkpointed,
         insufficient},
        {"run_time stop without a checkpoint", {{"S.castep", time_stop}}, RunState::CutOff,
         insufficient + " (no S.check)"},
        {"error file with a rank number", {{"S.castep", finite_basis}, {"S.0001.err", finite_basis_err}},
         RunState::Failed, "Error calculate_finite_basis : Convergence failed when doing finite basis set correction."},
        {"error file, CR LF", {{"S.castep", with_crlf(finite_basis)}, {"S.0001.err", with_crlf(finite_basis_err)}},
         RunState::Failed, "Error calculate_finite_basis : Convergence failed when doing finite basis set correction."},
        {"error after the efficiency lines",
         {{"S.castep", output_file("error/030_Fe_cont_initialscf_err_v2011.castep")},
          {"S.0001.err", output_file("error/030_Fe_cont_initialscf_err_v2011.0001.err")}},
         RunState::Failed, "Error check_elec_ground_state : electronic_minimisation of initial cell failed."},
        {"two failed runs, error file without a rank",
         {{"S.castep", output_file("error/032_Si_dsytrf_err_v241.castep")}, {"S.err", dsytrf_err}}, RunState::Failed,
         "Error with dsytrf in nlpot_prepare_precon_ks"},
        {"the lowest-numbered of several error files",
         {{"S.castep", finite_basis}, {"S.0002.err", dsytrf_err}, {"S.0001.err", finite_basis_err}},
         RunState::Failed, "Error calculate_finite_basis : Convergence failed when doing finite basis set correction."},
        {"MS 3.2 error in the output itself",
         {{"S.castep", output_file("error/034_test_ms32_alloc_error_in_castep.castep")}}, RunState::Failed,
         "Error in allocating coeffs in wave_allocate_wv"},
        {"an earlier attempt's error file beside a later success", {{"S.castep", done}, {"S.0001.err", dsytrf_err}},
         RunState::Done, lbfgs_done},
        {"an error file of another task", {{"S.castep", time_stop}, {"S.check", ""}, {"S_DOS.0001.err", dsytrf_err}},
         RunState::Checkpointed, insufficient},
        {"error file only", {{"S.0001.err", dsytrf_err}}, RunState::Failed,
         "Error with dsytrf in nlpot_prepare_precon_ks"},
        {"empty error file", {{"S.castep", killed}, {"S.err", "\n  \n"}}, RunState::Failed, "(an empty error file)"},
        {"killed inside a line-search table, after four ended runs", {{"S.castep", killed}}, RunState::CutOff,
         "+------------+-------------+-------------+-----------------+ <-- min LBFGS"},
        {"ends after the memory estimates",
         {{"S.castep", output_file("truncated/038_Si2_bs_ends_after_memory_v161.castep")}}, RunState::CutOff,
         "+-----------------------------------------------------------------------------+"},
        {"killed mid-write, inside the Total time line", {{"S.castep", cut_inside(done, "Total time          =")}},
         RunState::CutOff, "Total time"},
        {"cut after the spectral matrix-element timing line",
         {{"S.castep", cut_after(output_file("spectral_completed/045_Si_bands_fresh_v231.castep"),
                                  "Total time to compute matrix elements              7.26 sec |<-- SPEC\n")}},
         RunState::CutOff, "Total time to compute matrix elements 7.26 sec |<-- SPEC"},
        {"killed mid-write, the rest zeros",
         {{"S.castep", cut_inside(done, "Final Enthalpy") + std::string(20, '\0')}}, RunState::CutOff,
         "LBFGS: Final E????????????????????"},
        {"a done run, then a run_time stop appended", {{"S.castep", done + time_stop}, {"S.check", ""}},
         RunState::Checkpointed, insufficient},
        {"a run_time stop, then a finished continuation", {{"S.castep", time_stop + done}, {"S.check", ""}},
         RunState::Done, lbfgs_done},
        {"a new run killed before any output", {{"S.castep", done + cut_after(done, "version 19.11|          \n")}},
         RunState::CutOff, "nothing after the start of the run"},
        {"an empty output", {{"S.castep", ""}}, RunState::CutOff, "S.castep is empty"},
        {"spectral, continued", {{"S.castep", output_file("spectral_completed/040_BaTiO3_spectral_cont_v251.castep")}},
         RunState::Done, "Total time = 43.95 s"},
        {"band structure", {{"S.castep", output_file("spectral_completed/041_Si2_bs_fresh_v161.castep")}},
         RunState::Done, "Total time = 1.88 s"},
        {"MS 6.1 single point", {{"S.castep", output_file("single_point/047_Sb2Te3_sp_ms61.castep")}},
         RunState::Done, "Total time = 1727.40 s"},
        {"nothing yet", {{"S.cell", "x"}, {"S.param", "x"}}, RunState::NotStarted, "no S.castep yet"},
        {"only another task's output", {{"S_DOS.castep", done}}, RunState::NotStarted, "no S.castep yet"},
    };
}

TEST(TaskState, FromCastepOutputs) {
    for (const auto& c : cases()) {
        const TempDir dir;
        // The seed folder's name holds a space.
        for (const auto& [name, content] : c.files) dir.write("my seed/" + name, content);
        const auto folder = dir / "my seed";
        // Chunks of a few bytes (which split CR LF pairs and every marker), of a
        // page and of the default size read the same.
        for (const std::size_t chunk : {std::size_t{5}, std::size_t{4096}, std::size_t{64 * 1024}}) {
            const auto state = seeding::task_state(folder, "S", {.chunk_size = chunk});
            ASSERT_TRUE(state) << c.what << ": " << state.error().message();
            // Comparing state words makes a mismatch print as text.
            EXPECT_EQ(seeding::state_word(state->state), seeding::state_word(c.state)) << c.what << ", chunk " << chunk;
            EXPECT_EQ(state->message, c.message) << c.what << ", chunk " << chunk;
        }
    }
}

// Wraps text in single quotes and writes each embedded quote as '\'' (close, escaped quote,
// reopen). So a'b becomes 'a'\''b'.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The awk program run.sh uses judges every case as task_state does.
TEST(TaskState, AwkProgramAgrees) {
    const TempDir dir;
    dir.write("state.awk", seeding::last_run_awk_program());
    for (const auto& c : cases()) {
        // awk reads only S.castep. The presence of an error file and a checkpoint is passed as 0
        // or 1 variables. Only S.err and S.0001.err set err, so other tasks' error files are
        // ignored.
        bool has_output = false;
        bool err = false;
        bool check = false;
        for (const auto& [name, content] : c.files) {
            dir.write(name, content);
            has_output = has_output || name == "S.castep";
            err = err || name == "S.err" || name == "S.0001.err";
            check = check || name == "S.check";
        }
        // Cases without S.castep are skipped, since the program needs an output to read.
        if (has_output) {
            // The output should be the state word followed by a newline, written to a file named
            // word.
            const std::string command = "LC_ALL=C awk -v err=" + std::to_string(int{err}) + " -v check=" +
                                        std::to_string(int{check}) + " -f " + shell_quoted((dir / "state.awk").string()) +
                                        " " + shell_quoted((dir / "S.castep").string()) + " > " +
                                        shell_quoted((dir / "word").string());
            ASSERT_EQ(std::system(command.c_str()), 0) << c.what;
            EXPECT_EQ(read_file(dir / "word"), std::string(seeding::state_word(c.state)) + "\n") << c.what;
        }
        // Everything but the program is removed, so each case starts from an empty folder.
        for (const auto& entry : test_support::listing(dir.path())) {
            if (entry != "state.awk") std::filesystem::remove(dir / entry);
        }
    }
}

TEST(TaskState, LineLongerThanTheLimit) {
    const TempDir dir;
    // The 300-byte line exceeds max_line 256 and is the last non-empty line, so it cannot be
    // shown. The truncated output is judged CutOff with a placeholder message.
    dir.write("S.castep", output_file("geom_completed/008_Cdia_lbfgs_v1911.castep").substr(0, 2000) +
                              std::string(300, 'x') + "\n\n");
    const auto state = seeding::task_state(dir.path(), "S", {.chunk_size = 64, .max_line = 256});
    ASSERT_TRUE(state);
    EXPECT_EQ(state->state, RunState::CutOff);
    EXPECT_EQ(state->message, "(a line too long to show)");
}

TEST(SeedState, FirstTaskNotDoneDecides) {
    // Tasks are checked in the order S, S_DOS, S_BS. When all are done the last task reports.
    // Otherwise the first task not Done decides, with its own message.
    const std::string done = output_file("geom_completed/008_Cdia_lbfgs_v1911.castep");
    const std::string spectral = output_file("spectral_completed/040_BaTiO3_spectral_cont_v251.castep");
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        seeding::SeedState expected;
    } seeds[] = {
        {"all done", {{"S.castep", done}, {"S_DOS.castep", spectral}, {"S_BS.castep", spectral}},
         {RunState::Done, "S_BS", "Total time = 43.95 s"}},
        {"spectral run not started", {{"S.castep", done}, {"S.check", ""}},
         {RunState::NotStarted, "S_DOS", "no S_DOS.castep yet"}},
        {"geometry not converged",
         {{"S.castep", output_file("geom_not_converged/017_Si_stress_bfgs_30steps_v172.castep")}},
         {RunState::NotConverged, "S", "BFGS: WARNING - Geometry optimization failed to converge after 30 steps"}},
        {"spectral run failed",
         {{"S.castep", done},
          {"S_DOS.castep", output_file("error/032_Si_dsytrf_err_v241.castep")},
          {"S_DOS.err", output_file("error/032_Si_dsytrf_err_v241.err")}},
         {RunState::Failed, "S_DOS", "Error with dsytrf in nlpot_prepare_precon_ks"}},
    };
    for (const auto& seed : seeds) {
        const TempDir dir;
        for (const auto& [name, content] : seed.files) dir.write("Fe 'bcc'/" + name, content);
        // The seed folder name holds a space and single quotes.
        const auto state = seeding::seed_state(dir / "Fe 'bcc'", {"S", "S_DOS", "S_BS"});
        ASSERT_TRUE(state) << seed.what;
        EXPECT_EQ(*state, seed.expected) << seed.what << ": " << seeding::state_word(state->state) << " "
                                         << state->task << " " << state->message;
    }
}

TEST(SeedState, UnreadableFolderOrOutputIsAnErrorNamingIt) {
    const TempDir dir;
    // An absent seed folder is reported by its path with ENOENT.
    const auto missing = seeding::seed_state(dir / "gone", {"S"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().file, (dir / "gone").string());
    EXPECT_EQ(missing.error().os_error, ENOENT);

    // A directory where S.castep should be makes the error name that output path.
    std::filesystem::create_directories(dir / "S" / "S.castep");
    const auto folder_output = seeding::seed_state(dir / "S", {"S"});
    ASSERT_FALSE(folder_output);
    EXPECT_EQ(folder_output.error().file, (dir / "S" / "S.castep").string());
}

TEST(Message, TrimmedCollapsedPrintableAndBounded) {
    // Runs of whitespace collapse to one space and the ends are trimmed. Each byte outside
    // printable ASCII, control or multi-byte, becomes '?'. Text over 200 characters is cut to 200
    // plus "...". All-blank text gives an empty message.
    EXPECT_EQ(seeding::message_of("  Total time          =     5.88 s  \r"), "Total time = 5.88 s");
    EXPECT_EQ(seeding::message_of("a\tb\x01" "c\xc3\xa9"), "a b?c??");
    EXPECT_EQ(seeding::message_of(std::string(500, 'x')), std::string(200, 'x') + "...");
    EXPECT_EQ(seeding::message_of(" \t "), "");
}

}  // namespace
