// A study of 100,000 seeds on the cluster's side: `status` reads the state of
// every seed from the stand-in CASTEP's outputs (tests/slurm/castep_standin.sh:
// a finished geometry optimisation with its checkpoint and a finished spectral
// run per seed), and the job manifest is written for every seed, with and
// without hashing each seed's structure file. Targets: status under 5 s, the
// manifest under 1 s.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "seeding/job_tables.hpp"
#include "seeding/run_state.hpp"
#include "support/sha256.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t seed_count = 100000;

std::string seed_name(std::size_t i) {
    std::string name = std::to_string(i);
    return "seed-" + std::string(6 - std::min<std::size_t>(6, name.size()), '0') + name;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) std::abort();
}

// A temporary folder of 100,000 seed folders, made on first use and removed
// at exit. Each holds what the stand-in CASTEP wrote for the seed "S" when it
// ran both tasks (S.castep, S.check, S_DOS.castep, S_DOS.check), under the
// seed's own names, and a structure file of about 1 KiB.
class Study {
public:
    static const Study& get() {
        static const Study study;
        return study;
    }
    Study(const Study&) = delete;
    Study& operator=(const Study&) = delete;
    ~Study() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    [[nodiscard]] const fs::path& root() const { return root_; }

private:
    Study() {
        std::string pattern = (fs::temp_directory_path() / "castep-prep-jobs-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        const fs::path sample = root_ / "sample";
        fs::create_directories(sample);
        write_file(sample / "S.param", "TASK : GeometryOptimization\n");
        write_file(sample / "S_DOS.param", "TASK : Spectral\nCONTINUATION : default\n");
        const std::string standin = std::string(CASTEP_PREP_SOURCE_DIR) + "/tests/slurm/castep_standin.sh";
        // As run.sh does: the spectral task starts from the geometry's checkpoint.
        const std::string command = "cd '" + sample.string() + "' && bash '" + standin + "' S && cp S.check S_DOS.check" +
                                    " && bash '" + standin + "' S_DOS";
        if (std::system(command.c_str()) != 0) fail();
        const std::string geometry = read_file(sample / "S.castep");
        const std::string spectral = read_file(sample / "S_DOS.castep");
        const std::string check = read_file(sample / "S.check");
        std::string structure = "%BLOCK LATTICE_CART\n5.43 0 0\n0 5.43 0\n0 0 5.43\n%ENDBLOCK LATTICE_CART\n";
        structure += "%BLOCK POSITIONS_FRAC\n";
        while (structure.size() < 1000) structure += "Si 0.125000000 0.250000000 0.375000000\n";
        structure += "%ENDBLOCK POSITIONS_FRAC\n";
        for (std::size_t i = 1; i <= seed_count; ++i) {
            const std::string seed = seed_name(i);
            const fs::path folder = root_ / seed;
            if (!fs::create_directory(folder)) fail();
            write_file(folder / (seed + ".castep"), geometry);
            write_file(folder / (seed + ".check"), check);
            write_file(folder / (seed + "_DOS.castep"), spectral);
            write_file(folder / (seed + "_DOS.check"), check);
            write_file(root_ / (seed + ".cell"), structure + "# " + seed + "\n");
        }
    }

    [[noreturn]] void fail() const {
        std::error_code ec;
        fs::remove_all(root_, ec);
        std::abort();
    }

    fs::path root_;
};

void BM_StatusOfEverySeed(benchmark::State& state) {
    const Study& study = Study::get();
    std::size_t done = 0;
    for (auto _ : state) {
        std::vector<seeding::StatusRow> rows;
        rows.reserve(seed_count);
        for (std::size_t i = 1; i <= seed_count; ++i) {
            std::string seed = seed_name(i);
            auto seed_state = seeding::seed_state(study.root() / seed, {seed, seed + "_DOS"});
            if (!seed_state) std::abort();
            rows.push_back({std::move(seed), std::move(*seed_state)});
        }
        std::string tsv = seeding::render_status_tsv(rows);
        done = static_cast<std::size_t>(
            std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.state.state == seeding::RunState::Done; }));
        benchmark::DoNotOptimize(tsv);
    }
    if (done != seed_count) std::abort();
    state.counters["seeds"] = static_cast<double>(seed_count);
}
BENCHMARK(BM_StatusOfEverySeed)->Unit(benchmark::kSecond)->Iterations(3);

std::vector<seeding::ManifestRow> manifest_rows(bool hash_files) {
    const Study* study = hash_files ? &Study::get() : nullptr;
    std::vector<seeding::ManifestRow> rows;
    rows.reserve(seed_count);
    for (std::size_t i = 1; i <= seed_count; ++i) {
        std::string seed = seed_name(i);
        std::string structure = seed + ".cell";
        std::string sha = std::string(64, 'f');
        if (study != nullptr) {
            auto hashed = support::sha256_file_hex(study->root() / structure);
            if (!hashed) std::abort();
            sha = std::move(*hashed);
        }
        rows.push_back({seed, structure, 24, 440, seeding::CutoffOrigin{structure, "Si", "Si_00PBE.usp"}, 1.5,
                        {"geometry", "dos"}, std::move(sha)});
    }
    return rows;
}

// The manifest text from rows in memory.
void BM_ManifestText(benchmark::State& state) {
    const auto rows = manifest_rows(false);
    const std::string settings_sha = support::sha256_hex("[run]\nnodes = 1\n");
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = seeding::render_manifest(rows, settings_sha);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ManifestText)->Unit(benchmark::kMillisecond);

// The manifest with the SHA-256 of each of the 100,000 structure files read
// from disk.
void BM_ManifestWithHashes(benchmark::State& state) {
    Study::get();
    for (auto _ : state) {
        std::string text = seeding::render_manifest(manifest_rows(true), support::sha256_hex("[run]\n"));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ManifestWithHashes)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
