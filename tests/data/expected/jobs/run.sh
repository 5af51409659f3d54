#!/bin/bash
# Runs the CASTEP tasks of a seed in order, written by castep-prep: "Fe 'bcc'"
# (geometry optimisation), "Fe 'bcc'_DOS", "Fe 'bcc'_BS". Run it from any
# folder: bash path/to/run.sh
#
# A task whose last run is done is not run again. The geometry optimisation
# continues from its .check when there is one: its param is kept as .param.orig
# and, for that run, .param says CONTINUATION : default. A later task starts
# from a copy of the geometry's .check, or continues from its own after a stop
# at the run-time limit. Before a task runs, its .err files of earlier attempts
# are renamed to .err.old.
#
# Exit status: 0 every task done; 3 the geometry optimisation reached its step
# limit without converging; 4 CASTEP stopped at its run-time limit and wrote a
# checkpoint (run again to continue); 5 CASTEP stopped with an error; 6 CASTEP
# ended without finishing (killed, or no end written); 7 CASTEP calculated
# nothing (a dry run); 2 this script could not do its work.
set -u
shopt -s extglob nullglob
cd -- "$(dirname -- "$0")" || exit 2

geometry='Fe '\''bcc'\'''
later_tasks=('Fe '\''bcc'\''_DOS' 'Fe '\''bcc'\''_BS')

launch() {  # TASK: runs CASTEP on the task
  srun --hint=nomultithread castep.mpi "$1"
}

# Prints the state of the last run in the .castep file it reads.
state_program='{ sub(/\r$/, ""); t = $0; sub(/^[ \t]+/, "", t) }
substr(t, 1, 1) == "|" && index(t, "CASTEP version") { split("", seen); next }
t ~ /^Total time[ \t]*=/ { seen["normal_end"] = 1 }
index($0, "Geometry optimization failed to converge") { seen["not_converged"] = 1 }
index($0, "Geometry optimization completed successfully") { seen["converged"] = 1 }
substr(t, 1, 1) == "|" && index(t, "DRYRUN finished") { seen["dry_run"] = 1 }
index(t, "Insufficient time for another iteration") == 1 { seen["time_stop"] = 1 }
index($0, "Error ") == 1 { seen["error_line"] = 1 }
END {
  if (seen["normal_end"]) print seen["not_converged"] ? "not_converged" : seen["dry_run"] ? "not_started" : "done"
  else if (err || seen["error_line"]) print "failed"
  else if (seen["time_stop"] && check) print "checkpointed"
  else print "cut_off"
}
'

state_of() {  # TASK: the state of the task's last run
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

finish() {  # TASK STATE: ends the script unless the task is done
  case $2 in
    done) code=0 ;;
    not_converged) code=3 ;;
    checkpointed) code=4 ;;
    failed) code=5 ;;
    cut_off) code=6 ;;
    not_started) code=7 ;;
    *) code=2 ;;
  esac
  echo "run.sh: $1: ${2:-no state}"
  if [ "$code" != 0 ]; then exit "$code"; fi
}

restore_param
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
