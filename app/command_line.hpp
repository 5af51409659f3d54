#pragma once
// The command line: no argument runs the tool; a few options ask for help,
// the version, or a check that writes nothing.

#include <string>
#include <variant>

namespace app {

namespace command {
struct Run {};
struct Help {};
struct Version {};
struct Check {};
// Write a castep-prep.toml that shows every setting.
struct Init {};
// An argument the tool does not take; `message` is the one-line complaint.
struct Bad {
    std::string message;
};
}  // namespace command

using Command =
    std::variant<command::Run, command::Help, command::Version, command::Check, command::Init, command::Bad>;

// `argv[1..argc)` as one command. More than one argument is refused.
[[nodiscard]] Command parse_command_line(int argc, const char* const* argv);

// The text `--help` prints.
[[nodiscard]] std::string usage_text();

// "castep-prep " and the version, with a line break.
[[nodiscard]] std::string version_text();

}  // namespace app
