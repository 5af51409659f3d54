/*
 * Prefixes an error's own message with "Error: " and ends it with a line feed.
 */
#include "app/exit_report.hpp"

namespace app {

std::string render_exit_report(const support::Error& error) { return "Error: " + error.message() + "\n"; }

}  // namespace app
