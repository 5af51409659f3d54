#!/bin/bash
# castep-prep on a real SLURM cluster; run it through with_slurm.sh:
#
#   with_slurm.sh array_retry_test.sh CASTEP_PREP CASTEP_STANDIN EXAMPLES
#
# A study of six structures (copies of EXAMPLES/NaCl.cell with its
# pseudopotentials) with a [run] table: castep-prep writes the seed folders,
# their run.sh and jobs/, and the study runs as one job array of six tasks,
# two at a time, each seed's run.sh launching the stand-in CASTEP with srun.
# Then `castep-prep status` reads the seeds' states from the outputs: four
# done, one failed, one checkpointed at its run-time limit; each array task's
# exit status is the one run.sh gave. `castep-prep status --retry` writes a
# retry array over exactly those two seeds, which then leaves all six done.
set -u
tool=$1
standin=$2
examples=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/castep-prep-array-XXXXXX") || exit 1
trap 'rm -rf -- "$work"' EXIT

fail() {
  echo "array_retry_test.sh: $*" >&2
  for log in jobs/logs/*; do
    [ -e "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}

# Submits the scripts with submit.sh, waits up to 60 seconds for their
# arrays to drain, and prints each array task's "index exit-status" line.
run_arrays() {
  local submitted job line waited=0
  submitted=$(bash jobs/submit.sh "$@") || fail "submit.sh failed"
  echo "$submitted" >&2
  for job in $(sed -n 's/^.*: job \([0-9][0-9]*\)$/\1/p' <<<"$submitted"); do
    while squeue -h -j "$job" -o %i 2>/dev/null | grep -q .; do
      [ $waited -lt 600 ] || fail "job $job did not finish within 60 seconds"
      sleep 0.1
      waited=$((waited + 1))
    done
    scontrol -o show job "$job" | while read -r line; do
      sed -n 's/^.* ArrayTaskId=\([0-9]*\) .* ExitCode=\([0-9]*\):.*$/\1 \2/p' <<<"$line"
    done
  done
}

mkdir "$work/study" && cd "$work/study" || exit 1
for seed in "NaCl" "Si two" "Ga'As" "MgO" "Cu fail" "Al time"; do
  cp "$examples/NaCl.cell" "$seed.cell" || exit 1
done
cp "$examples/Na_00PBE.usp" "$examples/Cl_00PBE.usp" . || exit 1
cat >castep-prep.toml <<SETTINGS
[run]
launch = "srun $(printf '%q' "$(command -v bash)") $(printf '%q' "$standin")"
ntasks_per_node = 1
time = "10"
checkpoint_margin = "1min"
partition = ""
max_running = 2
sbatch = ["--mem=10M"]
SETTINGS
"$tool" >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "castep-prep failed"; }

# Prints the status table and fails unless its counts line is $1.
status_is() {
  local table
  table=$("$tool" status) || fail "castep-prep status failed"
  echo "$table" >&2
  [ "$(tail -n 1 <<<"$table")" = "$1" ] || fail "status counts: $(tail -n 1 <<<"$table"), expected $1"
  [ -f jobs/status.tsv ] || fail "no jobs/status.tsv"
}

grep -q -- '--array=1-6%2' jobs/array.sbatch || fail "array.sbatch does not run six seeds two at a time"
statuses=$(run_arrays | sort -n | tr '\n' ' ')
[ "$statuses" = "1 4 2 5 3 0 4 0 5 0 6 0 " ] || fail "array task exit statuses: $statuses"
status_is "6 seeds: 4 done, 1 checkpointed, 1 failed"
grep -q "run.sh: Cu fail: failed" jobs/logs/*_2.out || fail "no log of array task 2 in jobs/logs"

retry=$("$tool" status --retry) || fail "castep-prep status --retry failed"
[ "$(tail -n 1 <<<"$retry")" = "Wrote jobs/retry-1.sbatch: submit with bash jobs/submit.sh jobs/retry-1.sbatch" ] ||
  fail "retry: $retry"
retries=(jobs/retry-1.sbatch)
grep -q -- '--array=1-2%2' jobs/retry-1.sbatch || fail "retry-1.sbatch does not run seeds 1 and 2"
statuses=$(run_arrays "${retries[@]}" | sort -n | tr '\n' ' ')
[ "$statuses" = "1 0 2 0 " ] || fail "retry task exit statuses: $statuses"
status_is "6 seeds: 6 done"
grep -q "Reading continuation data from model file Al time.check" "Al time/Al time.castep" ||
  fail "the checkpointed seed did not continue from its checkpoint"
[ "$("$tool" status --retry | tail -n 1)" = "Every seed is done: no retry script written" ] ||
  fail "a retry written with every seed done"
[ ! -e jobs/retry-2.sbatch ] || fail "jobs/retry-2.sbatch written with every seed done"
echo "array_retry_test.sh: passed"
