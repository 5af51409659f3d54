#include "app/driver.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <new>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/exit_report.hpp"
#include "app/progress.hpp"
#include "cell/writer.hpp"
#include "param/writer.hpp"
#include "seeding/configurator.hpp"
#include "seeding/file_system.hpp"
#include "seeding/seed_writer.hpp"
#include "seeding/settings.hpp"
#include "seeding/study.hpp"
#include "seeding/task_cell.hpp"
#include "support/number_text.hpp"

namespace app {

namespace {

namespace fs = seeding::fs;
using seeding::SeedingErrors;

constexpr std::string_view SUCCESS_LINE = "Successfully created seed files for castep\n";

void write_out(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

// Reads the structure again and writes its seed folder: the two params, the
// two cells, then the links. Adds a warning line for what is not carried over.
std::expected<void, SeedingErrors> write_seed(const std::filesystem::path& root,
                                              const seeding::Configurator& configurator, seeding::SeedWriter& writer,
                                              const seeding::StructureListing& listing,
                                              const seeding::StructureSummary& summary, std::string& warnings) {
    const std::string& file_name = listing.names[summary.index];
    auto structure = seeding::read_structure(root, file_name,
                                             listing.kinds[summary.index] == seeding::fs::ListedKind::RegularFile);
    if (!structure) return std::unexpected(std::move(structure.error()));
    const cell::CellDocument& document = structure->document;

    seeding::SeedContent content;
    content.seed = seeding::seed_name_of(file_name);
    const std::string& seed = content.seed;
    auto cutoff = seeding::structure_cutoff(configurator, document, file_name);
    if (!cutoff) return std::unexpected(std::move(cutoff.error()));
    for (const bool geometry : {true, false}) {
        auto param = configurator.build_param(document, *cutoff, geometry);
        if (!param) return std::unexpected(std::move(param.error()).at(file_name));
        content.files.emplace_back(seed + (geometry ? ".param" : "_DOS.param"), param::to_string(*param));
    }
    for (const bool geometry : {true, false}) {
        content.files.emplace_back(seed + (geometry ? ".cell" : "_DOS.cell"),
                                   cell::to_string(seeding::build_cell_for_task(document, geometry)));
    }
    for (const auto element : document.get_elements()) {
        content.links.emplace_back(periodic_table::get_by_symbol(element).potential_file);
    }
    if (auto written = writer.write(content, summary.folder_exists); !written) return written;
    seeding::append_not_carried_over(warnings, file_name, structure->not_carried_over);
    return {};
}

int fail(const support::LegacyError& error) {
    write_out(stderr, render_exit_report(error));
    return 1;
}

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

// Lists the structures; every name skipped gets its warning line first.
std::expected<seeding::StructureListing, SeedingErrors> list_structures(const std::filesystem::path& root) {
    auto listing = seeding::list_structure_files(root);
    if (!listing) return listing;
    for (const auto& name : listing->skipped) write_out(stderr, seeding::skipped_name_warning(name));
    if (listing->names.empty()) return std::unexpected(SeedingErrors::NoMatchingResults{});
    return listing;
}

int run_tool(const std::filesystem::path& root) {
    const seeding::Configurator configurator(root, true);
    auto listing = list_structures(root);
    if (!listing) return fail(listing.error());

    Progress progress(stderr_is_terminal(), listing->names.size());
    progress.start("checking");
    std::optional<SeedingErrors> first;
    const auto outcome = seeding::check_structures(
        root, *listing, configurator,
        [&first](SeedingErrors error) {
            first.emplace(std::move(error));
            return false;
        },
        [&progress](std::size_t done) { progress.update(done); });
    if (first) {
        progress.clear();
        return fail(*first);
    }

    auto writer = seeding::SeedWriter::open(root);
    if (!writer) return fail(writer.error());
    writer->remove_stale_temporaries(listing->temporary_folders);
    progress.start("writing");
    std::string warnings;
    std::size_t done = 0;
    for (const auto& structure : outcome.structures) {
        std::expected<void, SeedingErrors> written;
        // Rendering a structure too large for the memory there is ends the
        // run with a report that names it.
        try {
            written = write_seed(root, configurator, *writer, *listing, structure, warnings);
        } catch (const std::bad_alloc&) {
            written = std::unexpected(SeedingErrors(SeedingErrors::WriteError{support::IoError::from_errno(ENOMEM)})
                                          .at(seeding::seed_name_of(listing->names[structure.index])));
        }
        if (!written) {
            progress.clear();
            return fail(written.error());
        }
        progress.update(++done);
    }
    progress.clear();
    // A success line that cannot be written is not reported as success.
    if (std::fputs(SUCCESS_LINE.data(), stdout) < 0 || std::fflush(stdout) != 0) {
        return fail(support::IoError::from_errno(errno));
    }
    write_out(stderr, warnings);
    return 0;
}

int check_tool(const std::filesystem::path& root) {
    const seeding::Configurator configurator(root, true);
    auto listing = list_structures(root);
    if (!listing) return fail(listing.error());

    Progress progress(stderr_is_terminal(), listing->names.size());
    progress.start("checking");
    std::size_t problems = 0;
    const auto outcome = seeding::check_structures(
        root, *listing, configurator,
        [&problems, &progress](SeedingErrors error) {
            progress.clear();
            if (problems++ != 0) write_out(stderr, "\n");
            write_out(stderr, render_exit_report(error));
            return true;
        },
        [&progress](std::size_t done) { progress.update(done); }, true);
    progress.clear();
    if (!outcome.clean) return 1;
    std::string ready;
    support::append_unsigned(ready, outcome.structures.size());
    ready += outcome.structures.size() == 1 ? " cell file ready\n" : " cell files ready\n";
    if (std::fputs(ready.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        return fail(support::IoError::from_errno(errno));
    }
    write_out(stderr, outcome.warnings);
    return 0;
}

int init_tool(const std::filesystem::path& root) {
    if (auto written = seeding::write_settings_template(root); !written) {
        write_out(stderr, "Error: " + written.error().message() + "\n");
        return 1;
    }
    const std::string done = "Wrote castep-prep.toml: every setting, commented out, with its default\n";
    if (std::fputs(done.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        return fail(support::IoError::from_errno(errno));
    }
    return 0;
}

int run_command(int argc, const char* const* argv) {
    const Command command = parse_command_line(argc, argv);
    if (const auto* bad = std::get_if<command::Bad>(&command)) {
        write_out(stderr, bad->message + "\nTry 'castep-prep --help'.\n");
        return 2;
    }
    if (std::holds_alternative<command::Help>(command)) {
        write_out(stdout, usage_text());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (std::holds_alternative<command::Version>(command)) {
        write_out(stdout, version_text());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // A file-size limit makes a write fail with "File too large" instead of
    // ending the process without a report.
    std::signal(SIGXFSZ, SIG_IGN);

    auto working_dir = fs::current_dir();
    if (!working_dir) return fail(working_dir.error());
    if (std::holds_alternative<command::Check>(command)) return check_tool(*working_dir);
    if (std::holds_alternative<command::Init>(command)) return init_tool(*working_dir);
    return run_tool(*working_dir);
}

}  // namespace

int run(int argc, const char* const* argv) {
    // The last guard: memory that cannot be had anywhere else still ends the
    // run with a report and status 1.
    try {
        return run_command(argc, argv);
    } catch (const std::bad_alloc&) {
        write_out(stderr, render_exit_report(support::IoError::from_errno(ENOMEM)));
        return 1;
    }
}

}  // namespace app
