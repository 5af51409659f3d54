#pragma once

#include <string>

#include "support/error.hpp"

namespace app {

// The text printed to standard error for an error that ends the run (or, with
// --check, for each problem found): "Error: ", the error's place, what went
// wrong and the system's text for its error number, and a line feed.
[[nodiscard]] std::string render_exit_report(const support::Error& error);

}  // namespace app
