#!/bin/bash
# Submits the job arrays of castep-prep: each script is first checked with
# sbatch --test-only, then all are submitted and their job ids printed.
# Other scripts are submitted when named (paths from the study folder):
#   bash jobs/submit.sh jobs/retry-1.sbatch
set -u
cd -- "$(dirname -- "$0")/.." || exit 2
if [ $# -gt 0 ]; then
  scripts=("$@")
else
  scripts=('jobs/array.sbatch' 'jobs/array-2.sbatch')
fi
mkdir -p jobs/logs || exit 2
for script in "${scripts[@]}"; do
  if ! sbatch --test-only "$script"; then
    echo "submit.sh: sbatch --test-only refused $script; nothing was submitted" >&2
    exit 1
  fi
done
for script in "${scripts[@]}"; do
  if ! id=$(sbatch --parsable "$script"); then
    echo "submit.sh: sbatch refused $script" >&2
    exit 1
  fi
  echo "$script: job ${id%%;*}"
done
