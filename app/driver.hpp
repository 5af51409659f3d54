#pragma once

namespace app {

// Runs the whole preparation in the current working directory, prints the
// success line or the exit report, and returns the exit status (0 or 1).
int run();

}  // namespace app
