#!/bin/bash
# The job scripts of castep-prep on a real SLURM cluster; run it through
# with_slurm.sh:
#
#   with_slurm.sh array_retry_test.sh STUDY_DRIVER CASTEP_STANDIN
#
# A study of six seeds (study_driver write) runs as one job array of six
# tasks, two at a time, each seed's run.sh launching the stand-in CASTEP with
# srun. Then the seeds' states, read from the outputs: four done, one failed,
# one checkpointed at its run-time limit, and each array task's exit status
# as run.sh gave it. A retry array over exactly those two seeds then leaves
# all six done.
set -u
driver=$1
standin=$2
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

launch="srun $(printf '%q' "$(command -v bash)") $(printf '%q' "$standin")"
"$driver" write "$work/study" "$launch" || fail "study_driver write failed"
cd "$work/study" || exit 1

grep -q -- '--array=1-6%2' jobs/array.sbatch || fail "array.sbatch does not run six seeds two at a time"
statuses=$(run_arrays | sort -n | tr '\n' ' ')
[ "$statuses" = "1 0 2 0 3 0 4 0 5 5 6 4 " ] || fail "array task exit statuses: $statuses"
"$driver" status . "6 seeds: 4 done, 1 checkpointed, 1 failed" || fail "states after the first array"
grep -q "run.sh: Cu fail: failed" jobs/logs/*_5.out || fail "no log of array task 5 in jobs/logs"

mapfile -t retries < <("$driver" retry .)
[ "${retries[*]}" = "jobs/retry-1.sbatch" ] || fail "retry scripts: ${retries[*]}"
grep -q -- '--array=5-6%2' jobs/retry-1.sbatch || fail "retry-1.sbatch does not run seeds 5 and 6"
statuses=$(run_arrays "${retries[@]}" | sort -n | tr '\n' ' ')
[ "$statuses" = "5 0 6 0 " ] || fail "retry task exit statuses: $statuses"
"$driver" status . "6 seeds: 6 done" || fail "states after the retry"
grep -q "Reading continuation data from model file Al time.check" "Al time/Al time.castep" ||
  fail "the checkpointed seed did not continue from its checkpoint"
[ -z "$("$driver" retry .)" ] || fail "a retry written with every seed done"
echo "array_retry_test.sh: passed"
