/*
 * Turns the argument vector into one Command alternative and supplies the help and version texts
 * that the Help and Version alternatives print. parse_command_line tries the "status" subcommand
 * first, then single options, then the one pair of options that may be combined. Anything else
 * becomes a Bad whose one-line message names a word it cannot take. unknown picks the wording of
 * that message. The version string comes from CASTEP_PREP_VERSION, which the build must define or
 * compilation stops.
 */
#include "app/command_line.hpp"

#include <string_view>

#ifndef CASTEP_PREP_VERSION
#error "CASTEP_PREP_VERSION must be defined by the build"
#endif

namespace app {

namespace {

command::Bad unknown(std::string_view argument) {
    // A leading '-' marks the word as an option, so "-x" gives "unknown option '-x'" while "foo"
    // gives "unexpected argument 'foo'".
    if (argument.starts_with('-')) return command::Bad{"castep-prep: unknown option '" + std::string(argument) + "'"};
    return command::Bad{"castep-prep: unexpected argument '" + std::string(argument) + "'"};
}

}  // namespace

Command parse_command_line(int argc, const char* const* argv) {
    // With no words after the program name (argc of 0 or 1), argv is never indexed and the result
    // is a plain run that refuses hand-edited files.
    if (argc <= 1) return command::Run{};
    const std::string_view first = argv[1];
    // "status" is matched before the single-option table because it takes its own "--retry", which
    // means something else elsewhere.
    if (first == "status") {
        if (argc == 2) return command::Status{};
        if (argc == 3 && std::string_view(argv[2]) == "--retry") return command::Status{.retry = true};
        // Any other form of status is reported by naming argv[2], the first word after "status",
        // whatever follows it.
        return unknown(argv[2]);
    }
    // With exactly one word, each option maps to its own alternative. "--overwrite-edits" on its
    // own is a Run that overwrites hand-edited files.
    if (argc == 2) {
        if (first == "-h" || first == "--help") return command::Help{};
        if (first == "--version") return command::Version{};
        if (first == "--check") return command::Check{};
        if (first == "--init") return command::Init{};
        if (first == "--overwrite-edits") return command::Run{.overwrite_edits = true};
        return unknown(first);
    }
    const std::string_view second = argv[2];
    // Apart from status, the only accepted two-word form is --check with --overwrite-edits, in
    // either order.
    if (argc == 3 && ((first == "--check" && second == "--overwrite-edits") ||
                      (first == "--overwrite-edits" && second == "--check"))) {
        return command::Check{.overwrite_edits = true};
    }
    // A first word that cannot be combined is parsed again on its own, so an unknown first word is
    // reported as itself. For example, "--bogus x" gives "unknown option '--bogus'" rather than a
    // complaint about "x".
    if (first != "--check" && first != "--overwrite-edits") {
        // With argc 2 the first word is neither "status" (handled above) nor followed by anything,
        // so this call ends in the single-word branch and recurses no further.
        const Command alone = parse_command_line(2, argv);
        if (std::holds_alternative<command::Bad>(alone)) return alone;
    }
    // The complaint names argv[2] when there are two words and argv[3] when there are more. For
    // example, "--check --overwrite-edits x" names "x", and "--help x" names "x" because "--help"
    // alone parsed fine.
    return command::Bad{"castep-prep: unexpected argument '" + std::string(argc == 3 ? second : argv[3]) + "'"};
}

// Concatenated at run time from the build-defined macro, so the string ends in exactly one line
// feed.
std::string version_text() { return std::string("castep-prep ") + CASTEP_PREP_VERSION + "\n"; }

// The options and exit statuses listed here must stay in step with what parse_command_line accepts
// and what app::run returns.
std::string usage_text() {
    return "Usage: castep-prep [--check] [--overwrite-edits] | --init | status [--retry]\n"
           "\n"
           "Prepares CASTEP input for every structure of the current folder. Run it in a\n"
           "folder that holds structures, together with the pseudopotential files they\n"
           "need, as:\n"
           "  S.cell                   CASTEP cell files\n"
           "  S.cif                    CIF files\n"
           "  S.res                    AIRSS .res files, one structure each (LATT -1); the\n"
           "                           column after the occupancy is kept as the spin:\n"
           "                             TITL Fe\n"
           "                             CELL 1.0 2.87 2.87 2.87 90 90 90\n"
           "                             LATT -1\n"
           "                             SFAC Fe\n"
           "                             Fe 1 0.0 0.0 0.0 1.0 2.2\n"
           "                             Fe 1 0.5 0.5 0.5 1.0 2.2\n"
           "                             END\n"
           "  S.vasp, S.poscar         VASP 5 POSCAR files (with the line of elements;\n"
           "                           selective-dynamics flags are not carried over):\n"
           "                             Fe bcc\n"
           "                             2.87\n"
           "                             1 0 0\n"
           "                             0 1 0\n"
           "                             0 0 1\n"
           "                             Fe\n"
           "                             2\n"
           "                             Direct\n"
           "                             0.0 0.0 0.0\n"
           "                             0.5 0.5 0.5\n"
           "\n"
           "For every structure S it makes the folder S holding:\n"
           "  S.cell, S.param          a geometry optimisation\n"
           "  S_DOS.cell, S_DOS.param  a density-of-states run that continues from it\n"
           "  S_BS.cell, S_BS.param    a band structure along the crystal's path, when\n"
           "                           castep-prep.toml has [tasks] bands = true\n"
           "  one link per element     to the element's pseudopotential file\n"
           "\n"
           "The lattice, the positions and the spins written on the position lines are\n"
           "carried over (a CIF structure is expanded by its symmetry into the whole\n"
           "cell; a POSCAR scale multiplies the lattice and Cartesian positions, a\n"
           "negative one being the cell volume); k-points, constraints, fields and\n"
           "species blocks come from the built-in element table; the cutoff energy\n"
           "comes from the FINE hints of the pseudopotential files. Blocks and keywords\n"
           "that are not carried over are named in a warning on standard error.\n"
           "\n"
           "Everything is read and checked before anything is written: a bad structure\n"
           "or pseudopotential file stops the run with nothing written, and the report\n"
           "names the file (and line) at fault.\n"
           "\n"
           "Options:\n"
           "  --check        read and check everything a run checks, report every problem\n"
           "                 found, and write nothing\n"
           "  --overwrite-edits\n"
           "                 overwrite seed files changed by hand since castep-prep\n"
           "                 wrote them (without it, such a file stops the run)\n"
           "  --init         write castep-prep.toml, the study settings, with every key\n"
           "                 commented out beside its default and what it does; an\n"
           "                 existing castep-prep.toml is never replaced\n"
           "  status         with a [run] table: print the state of every seed of\n"
           "                 jobs/manifest.tsv from the files CASTEP left in its folder,\n"
           "                 and write jobs/status.tsv\n"
           "  status --retry the same, and write jobs/retry-K.sbatch over exactly the\n"
           "                 seeds that are not done\n"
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
