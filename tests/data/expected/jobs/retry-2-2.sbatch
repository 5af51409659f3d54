#!/bin/bash
#SBATCH --job-name=castep-prep
#SBATCH --array=2%40
#SBATCH --nodes=1
#SBATCH --ntasks-per-node=128
#SBATCH --time=24:00:00
#SBATCH --partition=standard
#SBATCH --account=chem-123
#SBATCH --output=jobs/logs/%A_%a.out
#SBATCH --error=jobs/logs/%A_%a.err
#SBATCH --qos=standard
#SBATCH --mail-type=END
# A job array of castep-prep retrying the seeds that were not done: array task N
# runs the seed of index N + 3 (4 to 5) in jobs/manifest.tsv with its run.sh.
# Submit it from the study folder: bash jobs/submit.sh
set -u
: "${SLURM_ARRAY_TASK_ID:?runs as an array job: bash jobs/submit.sh}"
index=$((SLURM_ARRAY_TASK_ID + 3))
# The seed is the second field of the manifest line whose first field is
# the index. A '/' follows it so that no line feed at its end is lost.
seed=$(LC_ALL=C awk -F '\t' -v n="$index" '
function unescape(s,   out, c) {
  out = ""
  while (s != "") {
    c = substr(s, 1, 1); s = substr(s, 2)
    if (c == "\\" && s != "") {
      c = substr(s, 1, 1); s = substr(s, 2)
      if (c == "t") c = "\t"; else if (c == "n") c = "\n"; else if (c == "r") c = "\r"
    }
    out = out c
  }
  return out
}
NR > 1 && $1 == n { printf "%s/", unescape($2); found = 1; exit }
END { exit !found }' jobs/manifest.tsv) || {
  echo "castep-prep: no seed of index $index in jobs/manifest.tsv" >&2
  exit 2
}
seed=${seed%/}
echo "castep-prep: array task $SLURM_ARRAY_TASK_ID: seed $index"
exec bash "./$seed/run.sh"
