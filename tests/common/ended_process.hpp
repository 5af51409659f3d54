#pragma once
// The id of a process that has ended, for names that must belong to no
// running process.

#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

// A child that exits at once, reaped: its id names no process (until the
// system hands the id out again, which takes a full turn of the id range).
inline long ended_pid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

}  // namespace test_support
