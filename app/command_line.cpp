#include "app/command_line.hpp"

#include <string_view>

#ifndef CASTEP_PREP_VERSION
#error "CASTEP_PREP_VERSION must be defined by the build"
#endif

namespace app {

Command parse_command_line(int argc, const char* const* argv) {
    if (argc <= 1) return command::Run{};
    const std::string_view first = argv[1];
    if (argc > 2) {
        return command::Bad{"castep-prep: unexpected argument '" + std::string(argv[2]) + "'"};
    }
    if (first == "-h" || first == "--help") return command::Help{};
    if (first == "--version") return command::Version{};
    if (first == "--check") return command::Check{};
    if (first == "--init") return command::Init{};
    if (first.starts_with('-')) return command::Bad{"castep-prep: unknown option '" + std::string(first) + "'"};
    return command::Bad{"castep-prep: unexpected argument '" + std::string(first) + "'"};
}

std::string version_text() { return std::string("castep-prep ") + CASTEP_PREP_VERSION + "\n"; }

std::string usage_text() {
    return "Usage: castep-prep [--check | --init]\n"
           "\n"
           "Prepares CASTEP input for every structure of the current folder. Run it in a\n"
           "folder that holds structures as CASTEP .cell files or CIF files (.cif),\n"
           "together with the pseudopotential files they need.\n"
           "\n"
           "For every structure S.cell or S.cif it makes the folder S holding:\n"
           "  S.cell, S.param          a geometry optimisation\n"
           "  S_DOS.cell, S_DOS.param  a density-of-states run that continues from it\n"
           "  one link per element     to the element's pseudopotential file\n"
           "\n"
           "The lattice, the positions and the spins written on the position lines are\n"
           "carried over (a CIF structure is expanded by its symmetry into the whole\n"
           "cell); k-points, constraints, fields and species blocks come from the\n"
           "built-in element table; the cutoff energy comes from the FINE hints of the\n"
           "pseudopotential files. Blocks and keywords that are not carried over are\n"
           "named in a warning on standard error.\n"
           "\n"
           "Everything is read and checked before anything is written: a bad structure\n"
           "or pseudopotential file stops the run with nothing written, and the report\n"
           "names the file (and line) at fault.\n"
           "\n"
           "Options:\n"
           "  --check        read and check everything a run checks, report every problem\n"
           "                 found, and write nothing\n"
           "  --init         write castep-prep.toml, the study settings, with every key\n"
           "                 commented out beside its default and what it does; an\n"
           "                 existing castep-prep.toml is never replaced\n"
           "  -h, --help     print this text\n"
           "  --version      print the version\n"
           "\n"
           "Exit status:\n"
           "  0  success (or, with --check, everything is ready)\n"
           "  1  a problem with a structure, a pseudopotential file or a seed folder,\n"
           "     named in the report on standard error\n"
           "  2  a wrong command line\n";
}

}  // namespace app
