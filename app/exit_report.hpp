#pragma once

#include <string>

#include "support/error.hpp"

namespace app {

// The text printed to standard error when the run fails: "Error: " and the
// message, then, if the error has causes, an empty line, "Caused by:" and one
// line per member of the cause chain, and a final line feed. A single cause is
// indented by four blanks; several are numbered from 0, the number
// right-aligned in five characters followed by ": ". Continuation lines of a
// multi-line cause are indented to the start of its message.
[[nodiscard]] std::string render_exit_report(const support::LegacyError& error);

}  // namespace app
