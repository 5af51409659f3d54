// The study side of the SLURM test, built from castep-prep's own renderers
// and state reader:
//
//   study_driver write DIR LAUNCH      writes six seed folders (inputs and
//                                      run.sh), jobs/manifest.tsv, the array
//                                      scripts and jobs/submit.sh
//   study_driver status DIR COUNTS     prints the status table, writes
//                                      jobs/status.tsv; fails unless the
//                                      counts line is COUNTS
//   study_driver retry DIR             writes the next retry scripts and
//                                      prints their paths
//
// The seeds' names hold a blank, a quote and a tab, and choose what the
// stand-in CASTEP does (see castep_standin.sh).

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "seeding/job_scripts.hpp"
#include "seeding/job_tables.hpp"
#include "seeding/run_script.hpp"
#include "seeding/run_state.hpp"
#include "support/sha256.hpp"

namespace {

namespace fs = std::filesystem;

// Statuses, retry states and the array size all follow this order.
const std::vector<std::string> seeds = {"NaCl", "Si two", "Ga'As", "Mg\tO", "Cu fail", "Al time"};

// Each seed runs two tasks, the seed and then seed_DOS, matching the two .param files written for
// it.
std::vector<std::string> tasks_of(const std::string& seed) { return {seed, seed + "_DOS"}; }

seeding::RunSettings settings() {
    seeding::RunSettings run;
    run.nodes = 1;
    run.ntasks_per_node = 1;
    run.time = "10";
    run.checkpoint_margin = "1min";
    run.partition = "";
    run.max_running = 2;
    run.sbatch = {"--mem=10M"};
    return run;
}

// Reports false if the file could not be opened or written, from the stream's state after the
// write.
bool write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

int write_study(const fs::path& dir, const std::string& launch) {
    fs::create_directories(dir / "jobs");
    std::vector<seeding::ManifestRow> rows;
    for (const auto& seed : seeds) {
        fs::create_directories(dir / seed);
        // The cell text holds the seed's name, so each seed's file and its hash are different.
        const std::string cell = "%BLOCK LATTICE_CART\n" + seed + "\n%ENDBLOCK LATTICE_CART\n";
        if (!write(dir / seed / (seed + ".cell"), cell) ||
            !write(dir / seed / (seed + ".param"), "TASK : GeometryOptimization\n") ||
            !write(dir / seed / (seed + "_DOS.param"), "TASK : Spectral\nCONTINUATION : default\n") ||
            !write(dir / seed / "run.sh", seeding::render_run_script(tasks_of(seed), launch))) {
            return 1;
        }
        // The manifest records the SHA-256 of exactly the cell text written, so the hash matches
        // the file on disk.
        rows.push_back({seed, seed + ".cell", 2, 440, seeding::CutoffOrigin{seed + ".cell", "Na", "Na_00PBE.usp"}, 0,
                        {"geometry", "dos"}, support::sha256_hex(cell)});
    }
    if (!write(dir / "jobs" / "manifest.tsv", seeding::render_manifest(rows, ""))) return 1;
    std::vector<std::string> names;
    // One set of array scripts covers all the seeds, and their names go to submit.sh in order.
    for (const auto& script : seeding::render_array_scripts(seeds.size(), settings())) {
        if (!write(dir / "jobs" / script.name, script.text)) return 1;
        names.push_back(script.name);
    }
    return write(dir / "jobs" / "submit.sh", seeding::render_submit_script(names)) ? 0 : 1;
}

std::vector<seeding::StatusRow> statuses(const fs::path& dir) {
    std::vector<seeding::StatusRow> rows;
    for (const auto& seed : seeds) {
        auto state = seeding::seed_state(dir / seed, tasks_of(seed));
        // An unreadable state does not stop the command. The error is printed and the seed is
        // recorded as NotStarted with the note "unreadable", so every seed still gets a row.
        if (!state) {
            std::cerr << state.error().message() << "\n";
            state = seeding::SeedState{seeding::RunState::NotStarted, seed, "unreadable"};
        }
        rows.push_back({seed, *state});
    }
    return rows;
}

int status(const fs::path& dir, const std::string& expected) {
    const auto rows = statuses(dir);
    std::cout << seeding::render_status_table(rows);
    if (!write(dir / "jobs" / "status.tsv", seeding::render_status_tsv(rows))) return 1;
    const std::string counts = seeding::render_state_counts(rows);
    // The rendered counts line ends with a newline, so the expected line gets one before
    // comparing.
    if (counts != expected + "\n") {
        std::cerr << "expected: " << expected << "\n";
        return 1;
    }
    return 0;
}

int retry(const fs::path& dir) {
    std::vector<seeding::RunState> states;
    for (const auto& row : statuses(dir)) states.push_back(row.state.state);
    std::vector<std::string> names;
    // next_retry_number reads the names of every entry already in jobs.
    for (const auto& entry : fs::directory_iterator(dir / "jobs")) names.push_back(entry.path().filename());
    // The states are passed in seed order, the same order as the array.
    for (const auto& script : seeding::render_retry_scripts(seeding::next_retry_number(names), states, settings())) {
        if (!write(dir / "jobs" / script.name, script.text)) return 1;
        std::cout << "jobs/" << script.name << "\n";
    }
    return 0;
}

}  // namespace

// Returns 2 on a usage error, 1 when writing fails or the counts differ, and 0 otherwise.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "write") return write_study(args[1], args[2]);
    if (args.size() == 3 && args[0] == "status") return status(args[1], args[2]);
    if (args.size() == 2 && args[0] == "retry") return retry(args[1]);
    std::cerr << "usage: study_driver write DIR LAUNCH | status DIR COUNTS | retry DIR\n";
    return 2;
}
