#pragma once
// The command line: no argument runs the tool; a few options ask for help,
// the version, or a check that writes nothing.

#include <string>
#include <variant>

namespace app {

namespace command {
// Write the seed folders; `overwrite_edits`: seed files changed by hand are
// overwritten instead of stopping the run.
struct Run {
    bool overwrite_edits = false;
};
struct Help {};
struct Version {};
// Check everything a run checks and write nothing.
struct Check {
    bool overwrite_edits = false;
};
// Write a castep-prep.toml that shows every setting.
struct Init {};
// Print the state of every seed of jobs/manifest.tsv and write
// jobs/status.tsv; `retry`: also write the next retry scripts.
struct Status {
    bool retry = false;
};
// An argument the tool does not take; `message` is the one-line complaint.
struct Bad {
    std::string message;
};
}  // namespace command

using Command =
    std::variant<command::Run, command::Help, command::Version, command::Check, command::Init, command::Status,
                 command::Bad>;

// `argv[1..argc)` as one command: one option, `--overwrite-edits` alone or
// with `--check`, or `status` alone or with `--retry`.
[[nodiscard]] Command parse_command_line(int argc, const char* const* argv);

// The text `--help` prints.
[[nodiscard]] std::string usage_text();

// "castep-prep " and the version, with a line break.
[[nodiscard]] std::string version_text();

}  // namespace app
