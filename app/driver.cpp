/*
 * Sends a parsed command to one of four tools working on the current folder (run, check, init and
 * status) and turns failures into an "Error: " report on standard error with status 1. Run and
 * check both open a Study, which reads the settings and then lists the structures with their
 * warnings, and both call its check pass. Run stops at the first problem, and only after a clean
 * check opens the SeedWriter to write each structure's seed folder and then the jobs folder. Check
 * reports every problem and writes nothing. A FileAtHand kept current through both passes lets an
 * out-of-memory report name the structure file being handled.
 */
#include "app/driver.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

#include "app/command_line.hpp"
#include "app/exit_report.hpp"
#include "app/progress.hpp"
#include "seeding/discovery.hpp"
#include "seeding/jobs_folder.hpp"
#include "seeding/jobs_status.hpp"
#include "seeding/seed_writer.hpp"
#include "seeding/settings.hpp"
#include "seeding/study.hpp"
#include "seeding/temporaries.hpp"
#include "seeding/warnings.hpp"
#include "support/file_system.hpp"
#include "support/number_text.hpp"

namespace app {

namespace {

// Printed on standard output after a successful run. JOBS_LINE is printed only when the study
// produced job scripts.
constexpr std::string_view SUCCESS_LINE = "Successfully created seed files for castep\n";
constexpr std::string_view JOBS_LINE = "Job scripts in jobs/: submit them with bash jobs/submit.sh\n";

// Writes raw bytes with nothing added. A failed write is not detected here, only through
// print_line's checks.
void write_out(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

// Common exit for a failure: one report on standard error and status 1.
int fail(const support::Error& error) {
    write_out(stderr, render_exit_report(error));
    return 1;
}

// A line that cannot be written is not reported as success.
bool print_line(std::string_view text) {
    write_out(stdout, text);
    // ferror catches a failure left by an earlier write to stdout, and the flush catches one still
    // sitting in the buffer, such as a closed pipe or a full disk.
    return std::ferror(stdout) == 0 && std::fflush(stdout) == 0;
}

// The progress line is drawn only on a terminal, so a redirected standard error never receives
// carriage-return redraws.
bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

// Reads the settings, then lists the structures of the working folder; every
// name skipped gets its warning line first. Every mistake of the settings
// file is returned at once.
std::expected<seeding::Study, std::vector<support::Error>> open_study(const std::filesystem::path& root,
                                                                       bool overwrite_edits) {
    // Settings errors come back as a list; check prints every one, while run reports only the
    // first.
    auto settings = seeding::read_settings(root);
    if (!settings) return std::unexpected(std::move(settings.error()));
    write_out(stderr, seeding::settings_warnings(*settings));
    auto listing = seeding::list_structure_files(root);
    if (!listing) return std::unexpected(std::vector{std::move(listing.error())});
    // All warnings are written before the emptiness test below, so they still appear when no
    // structure is found.
    for (const auto& name : listing->skipped) write_out(stderr, seeding::skipped_name_warning(name));
    // look_alikes and look_alike_warnings are parallel vectors read at the same index.
    for (std::size_t i = 0; i < listing->look_alikes.size(); ++i) {
        std::string line;
        seeding::append_warning(line, listing->look_alikes[i], listing->look_alike_warnings[i]);
        write_out(stderr, line);
    }
    write_out(stderr, seeding::temporary_warnings(listing->temporaries));
    if (listing->names.empty()) {
        support::Error error;
        error.what = "no " + std::string(seeding::structure_suffixes_text()) + " files in " + root.string();
        return std::unexpected(std::vector{std::move(error)});
    }
    return seeding::Study(root, std::move(*listing), std::move(*settings),
                          overwrite_edits ? seeding::EditedFiles::Overwrite : seeding::EditedFiles::Refuse);
}

// The structure file the run has at hand, for the report when memory runs
// out. Its storage is reserved up front, so that setting it never allocates.
class FileAtHand {
public:
    // set never copies more than capacity() characters, so assign stays within the reserved buffer
    // and does not grow it; a longer name is cut short.
    FileAtHand() { text_.reserve(4096); }
    void set(std::string_view text) { text_.assign(text.substr(0, text_.capacity())); }
    [[nodiscard]] const std::string& text() const { return text_; }

private:
    std::string text_;
};

int run_tool(const std::filesystem::path& root, bool overwrite_edits, FileAtHand& at_hand) {
    auto study = open_study(root, overwrite_edits);
    // Only the first of possibly several settings errors is reported.
    if (!study) return fail(study.error().front());

    Progress progress(stderr_is_terminal(), study->listing().names.size());
    progress.start("checking");
    // The callback below sets the name at index done, which is the structure checked next. For
    // example, after 3 are done, names[3] is at hand, so the first name has to be set before the
    // pass begins.
    at_hand.set(study->listing().names.front());
    std::optional<support::Error> first;
    const auto outcome = study->check(
        [&first](support::Error error) {
            first.emplace(std::move(error));
            // Returning false stops the check at this first problem.
            return false;
        },
        [&](std::size_t done) {
            progress.update(done);
            // When done equals the count, the last structure is finished and there is no next name
            // to set.
            if (done < study->listing().names.size()) at_hand.set(study->listing().names[done]);
        });
    if (first) {
        progress.clear();
        return fail(*first);
    }

    // The writer is opened only after the whole check has passed, so a bad structure leaves the
    // folder untouched.
    auto writer = seeding::SeedWriter::open(root);
    if (!writer) return fail(writer.error());
    // Temporaries the listing marked stale are removed before any new file is written.
    writer->remove_stale_temporaries(study->listing().temporaries.stale);
    progress.start("writing");
    std::size_t done = 0;
    for (const auto& structure : outcome.structures) {
        // structure.index points back into the listing's names, so the report names the file this
        // seed came from.
        at_hand.set(study->listing().names[structure.index]);
        auto content = study->seed(structure);
        if (!content) {
            progress.clear();
            return fail(content.error());
        }
        if (auto written = writer->write(*content, structure.folder ? &*structure.folder : nullptr); !written) {
            progress.clear();
            return fail(written.error());
        }
        progress.update(++done);
    }
    progress.clear();
    // Cleared so that running out of memory while writing the jobs folder is not blamed on the
    // last structure.
    at_hand.set({});
    if (outcome.jobs) {
        const auto& jobs = *outcome.jobs;
        if (auto written = writer->write(jobs.content, jobs.folder ? &*jobs.folder : nullptr); !written) {
            return fail(written.error());
        }
        if (auto logs = seeding::make_logs_folder(root); !logs) return fail(logs.error());
    }
    // The lines are printed in order: notes, success, then jobs. Short-circuiting stops at the
    // first failed line, and errno still holds the cause of that failed write or flush.
    if (!print_line(outcome.notes) || !print_line(SUCCESS_LINE) ||
        (outcome.jobs && !print_line(JOBS_LINE))) {
        return fail(support::Error::from_os(errno, "cannot write the success line"));
    }
    // Warnings go to standard error only after the success lines are out.
    write_out(stderr, outcome.warnings);
    return 0;
}

int check_tool(const std::filesystem::path& root, bool overwrite_edits, FileAtHand& at_hand) {
    auto study = open_study(root, overwrite_edits);
    if (!study) {
        // Every settings error is reported, with a blank line between reports.
        for (std::size_t i = 0; i < study.error().size(); ++i) {
            if (i != 0) write_out(stderr, "\n");
            write_out(stderr, render_exit_report(study.error()[i]));
        }
        return 1;
    }

    Progress progress(stderr_is_terminal(), study->listing().names.size());
    progress.start("checking");
    at_hand.set(study->listing().names.front());
    std::size_t problems = 0;
    const auto outcome = study->check(
        [&problems, &progress](support::Error error) {
            // The progress line is cleared before each report so the report does not land on top
            // of it. Returning true lets the check go on and find the rest.
            progress.clear();
            if (problems++ != 0) write_out(stderr, "\n");
            write_out(stderr, render_exit_report(error));
            return true;
        },
        [&](std::size_t done) {
            progress.update(done);
            if (done < study->listing().names.size()) at_hand.set(study->listing().names[done]);
        });
    at_hand.set({});
    progress.clear();
    // clean is false once any problem has been reported; the exit is 1 with nothing printed on
    // standard output.
    if (!outcome.clean) return 1;
    std::string ready;
    support::append_unsigned(ready, outcome.structures.size());
    // For example, "1 structure file ready" and "12 structure files ready".
    ready += outcome.structures.size() == 1 ? " structure file ready\n" : " structure files ready\n";
    if (!print_line(outcome.notes) || !print_line(ready)) {
        return fail(support::Error::from_os(errno, "cannot write the ready line"));
    }
    write_out(stderr, outcome.warnings);
    return 0;
}

int init_tool(const std::filesystem::path& root) {
    if (auto written = seeding::write_settings_template(root); !written) return fail(written.error());
    if (!print_line("Wrote castep-prep.toml: every setting, commented out, with its default\n")) {
        return fail(support::Error::from_os(errno, "cannot write the done line"));
    }
    return 0;
}

int status_tool(const std::filesystem::path& root, bool retry) {
    auto rows = seeding::study_status(root);
    if (!rows) return fail(rows.error());
    // status.tsv is rewritten before the table is printed, with or without --retry.
    if (auto written = seeding::replace_jobs_file(root, seeding::status_file_name, seeding::render_status_tsv(*rows));
        !written) {
        return fail(written.error());
    }
    std::string out = seeding::render_status_table(*rows);
    if (retry) {
        auto settings = seeding::read_settings(root);
        if (!settings) return fail(settings.error().front());
        // Retry scripts take their options from the [run] table, so without it nothing is written.
        if (!settings->run) {
            support::Error error;
            error.file = seeding::settings_file_name;
            error.what = "no [run] table, which the retry scripts take their options from";
            return fail(error);
        }
        auto scripts = seeding::write_retry_scripts(root, *rows, *settings->run);
        if (!scripts) return fail(scripts.error());
        if (scripts->empty()) {
            out += "Every seed is done: no retry script written\n";
        } else {
            // For one script named A, the line reads "Wrote jobs/A: submit with bash
            // jobs/submit.sh jobs/A".
            out += "Wrote";
            for (const auto& name : *scripts) out += " jobs/" + name;
            out += ": submit with bash jobs/submit.sh";
            for (const auto& name : *scripts) out += " jobs/" + name;
            out += '\n';
        }
    }
    if (!print_line(out)) return fail(support::Error::from_os(errno, "cannot write the status table"));
    return 0;
}

int run_command(int argc, const char* const* argv, FileAtHand& at_hand) {
    const Command command = parse_command_line(argc, argv);
    if (const auto* bad = std::get_if<command::Bad>(&command)) {
        write_out(stderr, bad->message + "\nTry 'castep-prep --help'.\n");
        // A wrong command line exits with 2 before any signal or folder work.
        return 2;
    }
    // Help and version need no working folder, so they still answer when the current directory
    // cannot be found.
    if (std::holds_alternative<command::Help>(command)) return print_line(usage_text()) ? 0 : 1;
    if (std::holds_alternative<command::Version>(command)) return print_line(version_text()) ? 0 : 1;

    // A file-size limit makes a write fail with "File too large" instead of
    // ending the process without a report.
    std::signal(SIGXFSZ, SIG_IGN);

    auto working_dir = support::fs::current_dir();
    if (!working_dir) {
        // Only the description is replaced; the rest of the error, including its error number, is
        // kept.
        working_dir.error().what = "cannot find the working folder";
        return fail(working_dir.error());
    }
    if (const auto* check = std::get_if<command::Check>(&command)) {
        return check_tool(*working_dir, check->overwrite_edits, at_hand);
    }
    if (std::holds_alternative<command::Init>(command)) return init_tool(*working_dir);
    if (const auto* status = std::get_if<command::Status>(&command)) return status_tool(*working_dir, status->retry);
    // Run is the only alternative left after the checks above, so std::get finds it.
    return run_tool(*working_dir, std::get<command::Run>(command).overwrite_edits, at_hand);
}

}  // namespace

int run(int argc, const char* const* argv) {
    // The one guard for memory: a structure or a folder too large for the
    // memory there is still ends the run with a report, naming the structure
    // file at hand, and status 1.
    FileAtHand at_hand;
    // at_hand is declared outside the try block, so the handler can still read the name of the
    // file being handled when std::bad_alloc arrives from any tool.
    try {
        return run_command(argc, argv, at_hand);
    } catch (const std::bad_alloc&) {
        support::Error error = support::Error::from_os(ENOMEM);
        error.file = at_hand.text();
        write_out(stderr, render_exit_report(error));
        return 1;
    }
}

}  // namespace app
