#pragma once
// Runs the real castep-prep binary in a given working folder and captures its
// standard output, standard error and exit status.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.hpp"

namespace test_support {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    long max_rss_kib = 0;  // the child's peak resident memory
};

// Limits set in the child before the binary starts; 0 means no limit.
struct RunLimits {
    // Address space in bytes (RLIMIT_AS): allocations beyond it fail.
    std::uint64_t address_space = 0;
    // Wall-clock seconds until SIGALRM ends the run, which then has no exit
    // status (status stays -1).
    unsigned seconds = 0;
    // Largest file the run may write (RLIMIT_FSIZE).
    std::uint64_t file_size = 0;
};

// Runs the tool with the given arguments. `stdout_path` replaces the captured
// standard output (e.g. /dev/full).
inline RunResult run_tool_args(const std::filesystem::path& working_dir, const std::vector<std::string>& args,
                               const std::filesystem::path& stdout_path = {}, RunLimits limits = {}) {
    TempDir capture;
    const auto out_path = stdout_path.empty() ? capture / "stdout" : stdout_path;
    const auto err_path = capture / "stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | (stdout_path.empty() ? O_TRUNC : 0), 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(working_dir.c_str()) != 0) {
            ::_exit(127);
        }
        if (limits.address_space != 0) {
            const rlimit limit{limits.address_space, limits.address_space};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
        }
        if (limits.seconds != 0) ::alarm(limits.seconds);
        if (limits.file_size != 0) {
            const rlimit limit{limits.file_size, limits.file_size};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        }
        std::vector<char*> argv{const_cast<char*>("castep-prep")};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(CASTEP_PREP_BIN, argv.data());
        ::_exit(127);
    }
    RunResult result;
    int wstatus = 0;
    struct rusage usage {};
    if (pid > 0 && ::wait4(pid, &wstatus, 0, &usage) == pid && WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
        result.max_rss_kib = usage.ru_maxrss;
    }
    if (stdout_path.empty()) result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

inline RunResult run_tool(const std::filesystem::path& working_dir, const std::filesystem::path& stdout_path = {},
                          RunLimits limits = {}) {
    return run_tool_args(working_dir, {}, stdout_path, limits);
}

}  // namespace test_support
