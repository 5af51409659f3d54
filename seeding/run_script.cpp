/*
 * Writes the bash text of run.sh and gives the exit status for each run state. The statuses table
 * feeds run_script_status, the exit-status comment and the arms of the generated finish function,
 * so the three agree. render_run_script builds the script in a fixed order: comments, shell
 * options, the quoted task names, launch, the awk program from last_run_awk_program, the fixed
 * functions and finish, and last main_part, which calls them. main_part first restores a param set
 * aside by an earlier run. It then runs the geometry optimisation, continuing from its .check when
 * there is one, and then each later task.
 */
#include "seeding/run_script.hpp"

#include "support/number_text.hpp"
#include "support/shell_text.hpp"
#include "support/text.hpp"

namespace seeding {

namespace {

struct StatusRow {
    RunState state;
    int status;
    std::string_view meaning;  // for the script's comment
};

// The statuses differ from each other and from cannot_work. Each row's state_word is the word that
// the awk program prints and that finish matches.
constexpr StatusRow statuses[] = {
    {RunState::Done, 0, "every task done"},
    {RunState::NotConverged, 3, "the geometry optimisation reached its step limit without converging"},
    {RunState::Checkpointed, 4, "CASTEP stopped at its run-time limit and wrote a checkpoint (run again to continue)"},
    {RunState::Failed, 5, "CASTEP stopped with an error"},
    {RunState::CutOff, 6, "CASTEP ended without finishing (killed, or no end written)"},
    {RunState::NotStarted, 7, "CASTEP calculated nothing (a dry run)"},
};

// The exit status of a run.sh that could not do its work.
constexpr int cannot_work = 2;

// The shell code run.sh leads with, the parts that depend on the seed aside.
constexpr std::string_view functions = R"(state_of() {  # TASK: the state of the task's last run
  local err=0 check=0 file
  for file in "$1".err "$1".+([0-9]).err; do
    if [ -e "$file" ]; then err=1; fi
  done
  if [ -e "$1.check" ]; then check=1; fi
  if [ -e "$1.castep" ]; then
    LC_ALL=C awk -v err="$err" -v check="$check" "$state_program" "./$1.castep"
  elif [ "$err" = 1 ]; then
    echo failed
  else
    echo not_started
  fi
}

set_errors_aside() {  # TASK: renames the error files of earlier attempts
  local file
  for file in "$1".err "$1".+([0-9]).err; do
    if [ -e "$file" ]; then mv -f -- "$file" "$file.old" || exit 2; fi
  done
}

restore_param() {  # puts back the geometry param as castep-prep wrote it
  if [ -e "$geometry.param.orig" ]; then mv -f -- "$geometry.param.orig" "$geometry.param" || exit 2; fi
}

continue_geometry() {  # makes the geometry param ask for the continuation
  rm -f -- "$geometry.param.new" &&
    cp -p -- "$geometry.param" "$geometry.param.orig" &&
    { grep -v -i -E '^[[:space:]]*(continuation|reuse)([[:space:]:=]|$)' "$geometry.param.orig"
      echo 'CONTINUATION : default'; } >"$geometry.param.new" &&
    mv -f -- "$geometry.param.new" "$geometry.param" || exit 2
}

)";

// The main part: the geometry optimisation, then the later tasks.
constexpr std::string_view main_part = R"(restore_param
trap restore_param EXIT
trap 'exit 143' TERM
state=$(state_of "$geometry")
if [ "$state" != done ]; then
  set_errors_aside "$geometry"
  if [ -e "$geometry.check" ]; then continue_geometry; fi
  launch "$geometry"
  restore_param
  state=$(state_of "$geometry")
fi
finish "$geometry" "$state"

for task in "${later_tasks[@]}"; do
  state=$(state_of "$task")
  if [ "$state" != done ]; then
    if [ "$state" != checkpointed ]; then
      rm -f -- "$task.check" && cp -- "$geometry.check" "$task.check" || exit 2
    fi
    set_errors_aside "$task"
    launch "$task"
    state=$(state_of "$task")
  fi
  finish "$task" "$state"
done
exit 0
)";

}  // namespace

// Searches the six rows; a state without a row gets cannot_work, which is 2.
int run_script_status(RunState state) {
    for (const auto& row : statuses) {
        if (row.state == state) return row.status;
    }
    return cannot_work;
}

std::string render_run_script(const std::vector<std::string>& tasks, std::string_view launch) {
    // Names are shown quoted, their control characters escaped, so that no
    // name can end the comment line.
    std::string heading = "Runs the CASTEP tasks of a seed in order, written by castep-prep:";
    // For tasks {"NaCl", "NaCl_DOS"}, the heading ends in both names, each appended by
    // support::append_quoted and separated by ", ". The first name is followed by " (geometry
    // optimisation)".
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        heading += i > 0 ? ", " : " ";
        support::append_quoted(heading, tasks[i]);
        if (i == 0) heading += " (geometry optimisation)";
    }
    heading += ". Run it from any folder: bash path/to/run.sh";
    std::string out = "#!/bin/bash\n";
    support::append_shell_comment(out, heading);
    out += "#\n"
           "# A task whose last run is done is not run again. The geometry optimisation\n"
           "# continues from its .check when there is one: its param is kept as .param.orig\n"
           "# and, for that run, .param says CONTINUATION : default. A later task starts\n"
           "# from a copy of the geometry's .check, or continues from its own after a stop\n"
           "# at the run-time limit. Before a task runs, its .err files of earlier attempts\n"
           "# are renamed to .err.old.\n"
           "#\n";
    // Built from the same rows as finish, this gives "Exit status: 0 every task done; 3 ...;" and
    // then ends with the text for status 2, which is cannot_work.
    std::string statuses_text = "Exit status:";
    for (const auto& row : statuses) {
        statuses_text += ' ';
        support::append_unsigned(statuses_text, static_cast<unsigned>(row.status));
        statuses_text += ' ';
        statuses_text += row.meaning;
        statuses_text += ';';
    }
    statuses_text += " 2 this script could not do its work.";
    support::append_shell_comment(out, statuses_text);
    // set -u makes an unset variable fatal. extglob must be on before bash reads the functions
    // text, whose +([0-9]) patterns need it. nullglob drops a pattern that matches nothing. The cd
    // into the script's own folder lets the bare task names resolve from any working folder, and a
    // failed cd exits 2.
    out += "set -u\n"
           "shopt -s extglob nullglob\n"
           "cd -- \"$(dirname -- \"$0\")\" || exit 2\n"
           "\n"
           "geometry=";
    // With no tasks, geometry is given empty text and later_tasks stays empty.
    support::append_shell_quoted(out, tasks.empty() ? std::string_view() : std::string_view(tasks.front()));
    out += "\nlater_tasks=(";
    // later_tasks holds every task after the first, space-separated and each shell-quoted.
    for (std::size_t i = 1; i < tasks.size(); ++i) {
        if (i > 1) out += ' ';
        support::append_shell_quoted(out, tasks[i]);
    }
    // launch is pasted as shell text, not quoted, so its words stay separate. The task's name
    // follows as "$1", one word.
    out += ")\n\nlaunch() {  # TASK: runs CASTEP on the task\n  ";
    out += launch;
    out += " \"$1\"\n}\n\n# Prints the state of the last run in the .castep file it reads.\nstate_program=";
    // The awk program travels as one shell-quoted variable. state_of hands it to awk along with
    // the err and check flags.
    support::append_shell_quoted(out, last_run_awk_program());
    out += "\n\n";
    out += functions;
    // Any word without an arm, an empty state included, gives cannot_work. finish prints the task
    // and its state, then exits unless the code is 0, so a task that is not done stops all later
    // tasks.
    out += "finish() {  # TASK STATE: ends the script unless the task is done\n  case $2 in\n";
    for (const auto& row : statuses) {
        out += "    ";
        out += state_word(row.state);
        out += ") code=";
        support::append_unsigned(out, static_cast<unsigned>(row.status));
        out += " ;;\n";
    }
    out += "    *) code=";
    support::append_unsigned(out, static_cast<unsigned>(cannot_work));
    out += " ;;\n"
           "  esac\n"
           "  echo \"run.sh: $1: ${2:-no state}\"\n"
           "  if [ \"$code\" != 0 ]; then exit \"$code\"; fi\n"
           "}\n\n";
    // main_part comes last so that every function it calls is defined before it runs.
    out += main_part;
    return out;
}

}  // namespace seeding
