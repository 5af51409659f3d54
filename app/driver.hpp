#pragma once

namespace app {

// Runs the tool with its command line in the current working directory:
// prints the success line or the exit report (or the help, version or check
// output the options ask for) and returns the exit status: 0 success, 1 a
// failure, 2 a wrong command line.
int run(int argc, const char* const* argv);

}  // namespace app
