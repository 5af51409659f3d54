/*
 * Decides how a CASTEP task's last run ended from its .castep output, its error files and its
 * checkpoint, and writes the same rules out as an awk program for run.sh. The line_rules table
 * drives both readers. LastRun reads the output backwards up to the latest run banner, while
 * last_run_awk_program reads it forwards and clears its marks at each banner, so both keep only
 * the marks of the last run. state_of_task decides from those marks and lists the folder through
 * FolderNames only when the output alone cannot decide. seed_state shares one FolderNames across a
 * seed's tasks.
 */
#include "seeding/run_state.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/file_system.hpp"

namespace seeding {

namespace {

// The lines of a .castep file that tell how a run ended.
enum class Mark : std::uint8_t { RunStart, NormalEnd, NotConverged, Converged, DryRun, TimeStop, ErrorLine };
// Must equal the number of Mark values: index_of turns a Mark into its underlying value, 0 to 6,
// to index LastRun's arrays.
constexpr std::size_t mark_count = 7;

// Where a line holds its text: anywhere; first after leading blanks; first
// after leading blanks and followed by blanks and '=' ("Total time = 5.9 s",
// not "Total time to compute matrix elements"); at the first column; or
// anywhere in a boxed line (one that begins with '|' after leading blanks).
enum class Where : std::uint8_t { Anywhere, First, Assigned, ColumnOne, Boxed };

struct LineRule {
    Mark mark;
    Where where;
    std::string_view text;
    std::string_view name;  // the mark's name in the awk program
};

// Each line is tested against every rule. RunStart comes first so that a banner line stops LastRun
// before any other rule records it, and the awk program's next skips the remaining rules for that
// line.
constexpr LineRule line_rules[] = {
    {Mark::RunStart, Where::Boxed, "CASTEP version", "run_start"},
    {Mark::NormalEnd, Where::Assigned, "Total time", "normal_end"},
    {Mark::NotConverged, Where::Anywhere, "Geometry optimization failed to converge", "not_converged"},
    {Mark::Converged, Where::Anywhere, "Geometry optimization completed successfully", "converged"},
    {Mark::DryRun, Where::Boxed, "DRYRUN finished", "dry_run"},
    {Mark::TimeStop, Where::First, "Insufficient time for another iteration", "time_stop"},
    {Mark::ErrorLine, Where::ColumnOne, "Error ", "error_line"},
};

// Gives the empty view for a Mark without a row.
constexpr std::string_view rule_name(Mark mark) {
    for (const auto& rule : line_rules) {
        if (rule.mark == mark) return rule.name;
    }
    return {};
}

constexpr std::size_t index_of(Mark mark) { return static_cast<std::size_t>(mark); }

// Only spaces and tabs are blanks; an all-blank line gives the empty view.
std::string_view without_leading_blanks(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

bool matches(const LineRule& rule, std::string_view line, std::string_view trimmed) {
    switch (rule.where) {
        case Where::Anywhere:
            return line.find(rule.text) != std::string_view::npos;
        case Where::First:
            return trimmed.starts_with(rule.text);
        case Where::Assigned:
            return trimmed.starts_with(rule.text) &&
                   without_leading_blanks(trimmed.substr(rule.text.size())).starts_with('=');
        case Where::ColumnOne:
            return line.starts_with(rule.text);
        case Where::Boxed:
            return trimmed.starts_with('|') && trimmed.find(rule.text) != std::string_view::npos;
    }
    return false;
}

// What the lines of the last run hold, gathered from its end backwards: for
// each mark its latest line.
struct LastRun {
    // seen and line are indexed by index_of. A mark's line is set only at its first sighting going
    // backwards, which is its latest line in the file.
    std::array<bool, mark_count> seen{};
    std::array<std::string, mark_count> line{};
    std::string last_line;  // the last line that is not blank
    bool has_last_line = false;

    [[nodiscard]] bool has(Mark mark) const { return seen[index_of(mark)]; }
    [[nodiscard]] const std::string& line_of(Mark mark) const { return line[index_of(mark)]; }

    // Takes the next line (going backwards); false at the run's banner.
    bool take(const support::ReverseLine& entry) {
        // A line the reader could not hold whole is never matched against the rules, but it can
        // still become the last line.
        if (!entry.whole) {
            if (!has_last_line) last_line = "(a line too long to show)";
            has_last_line = true;
            return true;
        }
        std::string_view text = entry.text;
        // A trailing CR is dropped so that files with CRLF endings match, as the awk program's
        // sub(/\r$/) also does.
        if (text.ends_with('\r')) text.remove_suffix(1);
        const std::string_view trimmed = without_leading_blanks(text);
        for (const auto& rule : line_rules) {
            if (!matches(rule, text, trimmed)) continue;
            // The banner of the latest run ends the reading; the lines before it belong to earlier
            // runs.
            if (rule.mark == Mark::RunStart) return false;
            if (!has(rule.mark)) {
                seen[index_of(rule.mark)] = true;
                line[index_of(rule.mark)] = message_of(text);
            }
        }
        // The first non-blank line met going backwards is the run's last non-blank line.
        if (!has_last_line && !trimmed.empty()) {
            last_line = message_of(text);
            has_last_line = true;
        }
        return true;
    }
};

// `text` as an awk regular expression that matches it literally.
std::string awk_regex_literal(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Escapes regex metacharacters and '/', which would end an awk regex literal; "Total time"
        // passes unchanged.
        if (std::string_view("\\^$.[]|()*+?{}/").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// `text` (plain ASCII without quotes or backslashes) as an awk string.
std::string awk_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

// For task "NaCl", "NaCl.err" and "NaCl.0001.err" match, while "NaCl.err.old", "NaCl..err" and
// "NaCl_DOS.err" do not.
bool is_error_file_of(std::string_view name, std::string_view task) {
    if (!name.starts_with(task)) return false;
    name.remove_prefix(task.size());
    if (name == ".err") return true;
    if (!name.starts_with('.') || !name.ends_with(".err")) return false;
    // Drops the leading '.' and the trailing ".err", 5 characters in all, leaving the digits.
    const std::string_view number = name.substr(1, name.size() - 5);
    return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first line of an error file that is not blank, read from its first 4 KiB.
std::expected<std::string, support::Error> error_file_message(const std::filesystem::path& path) {
    auto opened = support::fs::open_for_reading(path);
    if (!opened) return std::unexpected(std::move(opened.error()));
    // Only the first 4096 bytes are read. read_some may return fewer bytes than asked, so the loop
    // runs until the buffer is full or a read returns 0 at the end of the file.
    std::string head(4096, '\0');
    std::size_t filled = 0;
    while (filled < head.size()) {
        auto n = support::fs::read_some(*opened, head.data() + filled, head.size() - filled);
        if (!n) {
            ::close(*opened);
            return std::unexpected(std::move(n.error()));
        }
        if (*n == 0) break;
        filled += *n;
    }
    ::close(*opened);
    head.resize(filled);
    std::string_view rest = head;
    while (!rest.empty()) {
        const std::size_t feed = rest.find('\n');
        const std::string_view line = rest.substr(0, feed);
        // A line that message_of reduces to nothing, such as a blank one, is skipped.
        if (const std::string message = message_of(line); !message.empty()) return message;
        if (feed == std::string_view::npos) break;
        rest.remove_prefix(feed + 1);
    }
    return std::string("(an empty error file)");
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string_view state_word(RunState state) {
    switch (state) {
        case RunState::NotStarted:
            return "not_started";
        case RunState::Done:
            return "done";
        case RunState::NotConverged:
            return "not_converged";
        case RunState::Checkpointed:
            return "checkpointed";
        case RunState::Failed:
            return "failed";
        case RunState::CutOff:
            return "cut_off";
    }
    // A value outside the enumerators reads as cut_off.
    return "cut_off";
}

// Collapses each run of spaces, tabs and CRs between words into one space and drops leading and
// trailing ones. Every byte outside printable ASCII becomes '?', each byte of a UTF-8 character
// alike. Once 200 characters are held, "..." is appended before the next non-blank. For example, "
// Error\tin  x " gives "Error in x".
std::string message_of(std::string_view line) {
    constexpr std::size_t most = 200;
    std::string out;
    bool blank = false;
    for (const char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        if (out.size() >= most) {
            out += "...";
            return out;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += byte >= 0x20U && byte < 0x7FU ? c : '?';
    }
    return out;
}

namespace {

// The names in a seed folder, listed the first time a decision needs them: a
// run that ended normally is decided by its output alone.
class FolderNames {
public:
    // Keeps a reference to folder, so the path must outlive this object; both callers pass their
    // own parameter.
    explicit FolderNames(const std::filesystem::path& folder) : folder_(folder) {}

    [[nodiscard]] std::expected<const std::vector<std::string>*, support::Error> get() {
        // The listing is kept after the first success. A failed listing is not kept, so a later
        // get lists again.
        if (!listed_) {
            auto entries = support::fs::list_entries(folder_);
            if (!entries) return std::unexpected(std::move(entries.error()).in_file(folder_.string()));
            names_.reserve(entries->size());
            for (auto& entry : *entries) names_.push_back(std::move(entry.name));
            listed_ = true;
        }
        // The pointer stays valid only while this object lives.
        return &names_;
    }

private:
    const std::filesystem::path& folder_;
    std::vector<std::string> names_;
    bool listed_ = false;
};

std::expected<TaskState, support::Error> state_of_task(const std::filesystem::path& folder, std::string_view task,
                                                       FolderNames& folder_names,
                                                       const support::ReverseLineLimits& limits) {
    const std::string task_name(task);
    const std::filesystem::path output = folder / (task_name + ".castep");
    LastRun run;
    auto read = support::for_each_line_backwards(
        output, [&run](const support::ReverseLine& line) { return run.take(line); }, limits);
    // A missing .castep (ENOENT) is no error: the task may have only error files, or may not have
    // started.
    if (!read && read.error().os_error != ENOENT) {
        return std::unexpected(std::move(read.error()).in_file(output.string()));
    }
    // A normal end decides without reading the folder. Not converged is checked first, then a dry
    // run, then done, shown by the converged line when there is one and otherwise by the Total
    // time line.
    if (read && run.has(Mark::NormalEnd)) {
        if (run.has(Mark::NotConverged)) return TaskState{RunState::NotConverged, run.line_of(Mark::NotConverged)};
        if (run.has(Mark::DryRun)) return TaskState{RunState::NotStarted, run.line_of(Mark::DryRun)};
        const Mark decided = run.has(Mark::Converged) ? Mark::Converged : Mark::NormalEnd;
        return TaskState{RunState::Done, run.line_of(decided)};
    }

    // Every later decision may need the folder's names.
    auto names = folder_names.get();
    if (!names) return std::unexpected(std::move(names.error()));
    std::vector<std::string> error_files;
    for (const auto& name : **names) {
        if (is_error_file_of(name, task)) error_files.push_back(name);
    }
    if (!error_files.empty()) {
        // The smallest name in byte order is read: "NaCl.0001.err" comes before "NaCl.err", as '0'
        // (0x30) is below 'e' (0x65).
        const auto first = folder / *std::min_element(error_files.begin(), error_files.end());
        auto message = error_file_message(first);
        if (!message) return std::unexpected(std::move(message.error()).in_file(first.string()));
        // Any error file means failed, even with a .castep present.
        return TaskState{RunState::Failed, std::move(*message)};
    }
    // With no .castep and no error file, the task has not started.
    if (!read) return TaskState{RunState::NotStarted, "no " + task_name + ".castep yet"};
    if (run.has(Mark::ErrorLine)) return TaskState{RunState::Failed, run.line_of(Mark::ErrorLine)};
    // A time stop counts as checkpointed only when the task's .check is in the folder.
    if (run.has(Mark::TimeStop)) {
        if (contains(**names, task_name + ".check")) {
            return TaskState{RunState::Checkpointed, run.line_of(Mark::TimeStop)};
        }
        return TaskState{RunState::CutOff, run.line_of(Mark::TimeStop) + " (no " + task_name + ".check)"};
    }
    // A zero count from the reader is reported as an empty .castep.
    if (*read == 0) return TaskState{RunState::CutOff, task_name + ".castep is empty"};
    // After the banner there were only blank lines.
    if (!run.has_last_line) return TaskState{RunState::CutOff, "nothing after the start of the run"};
    // The run ended without any deciding line, so its last non-blank line is shown.
    return TaskState{RunState::CutOff, run.last_line};
}

}  // namespace

// Each call lists the folder at most once, with its own FolderNames.
std::expected<TaskState, support::Error> task_state(const std::filesystem::path& folder, std::string_view task,
                                                    const support::ReverseLineLimits& limits) {
    FolderNames names(folder);
    return state_of_task(folder, task, names, limits);
}

std::expected<SeedState, support::Error> seed_state(const std::filesystem::path& folder,
                                                    const std::vector<std::string>& tasks,
                                                    const support::ReverseLineLimits& limits) {
    FolderNames names(folder);
    // With no tasks, the result is Done with an empty task and message.
    SeedState state{RunState::Done, {}, {}};
    for (const auto& task : tasks) {
        auto task_result = state_of_task(folder, task, names, limits);
        if (!task_result) return std::unexpected(std::move(task_result.error()));
        // Tasks are taken in order, and the first one not done ends the loop so the result names
        // it. When all are done, the result names the last task.
        state = SeedState{task_result->state, task, std::move(task_result->message)};
        if (state.state != RunState::Done) break;
    }
    return state;
}

std::string last_run_awk_program() {
    // The first action drops a trailing CR and keeps in t the line without its leading blanks, for
    // the rules that read from there.
    std::string out = "{ sub(/\\r$/, \"\"); t = $0; sub(/^[ \\t]+/, \"\", t) }\n";
    for (const auto& rule : line_rules) {
        const std::string text = awk_string(rule.text);
        switch (rule.where) {
            case Where::Anywhere:
                out += "index($0, " + text + ")";
                break;
            case Where::First:
                out += "index(t, " + text + ") == 1";
                break;
            case Where::Assigned:
                // Assigned needs a regex, since blanks may stand between the text and '='.
                out += "t ~ /^" + awk_regex_literal(rule.text) + "[ \\t]*=/";
                break;
            case Where::ColumnOne:
                out += "index($0, " + text + ") == 1";
                break;
            case Where::Boxed:
                out += "substr(t, 1, 1) == \"|\" && index(t, " + text + ")";
                break;
        }
        if (rule.mark == Mark::RunStart) {
            // split into an empty string clears seen at each banner, and next skips the other
            // rules for that line.
            out += " { split(\"\", seen); next }\n";
        } else {
            out += " { seen[" + awk_string(rule.name) + "] = 1 }\n";
        }
    }
    const auto seen = [](Mark mark) { return "seen[" + awk_string(rule_name(mark)) + "]"; };
    const auto word = [](RunState state) { return awk_string(state_word(state)); };
    out += "END {\n";
    // The END block decides in the same order as state_of_task. A normal end comes first. Next
    // comes failed, on an error file (err, set by run.sh) or an error line. Then checkpointed, on
    // a time stop with a .check (check). Anything else is cut_off. A missing .castep is left to
    // run.sh.
    out += "  if (" + seen(Mark::NormalEnd) + ") print " + seen(Mark::NotConverged) + " ? " +
           word(RunState::NotConverged) + " : " + seen(Mark::DryRun) + " ? " + word(RunState::NotStarted) + " : " +
           word(RunState::Done) + "\n";
    out += "  else if (err || " + seen(Mark::ErrorLine) + ") print " + word(RunState::Failed) + "\n";
    out += "  else if (" + seen(Mark::TimeStop) + " && check) print " + word(RunState::Checkpointed) + "\n";
    out += "  else print " + word(RunState::CutOff) + "\n";
    out += "}\n";
    return out;
}

}  // namespace seeding
