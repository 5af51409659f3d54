#!/bin/bash
# A stand-in for castep.mpi in the tests: run as `castep_standin.sh SEED` in a
# seed folder, it writes what CASTEP writes there, with the deciding lines of
# real CASTEP 20.11 outputs: it appends a run to SEED.castep, writes
# SEED.check and SEED.0001.err. What the run does depends on the seed's name:
#
#   *_DOS, *_BS     a spectral task: finishes when it can continue (SEED.check
#                   is there and SEED.param says CONTINUATION), else fails
#                   with an error file;
#   *fail*          fails with an error file on its first attempt (no
#                   SEED.castep yet), finishes on the next;
#   *time*          stops at its run-time limit and writes SEED.check, unless
#                   it continues from SEED.check, when it finishes;
#   *unconverged*   reaches its step limit, every time;
#   *killed*        writes part of a run, then is killed (SIGKILL);
#   anything else   finishes.
#
# CASTEP_STANDIN_SECONDS, when set, is how long each run takes.
set -u
seed=$1
param="$seed.param"
output="$seed.castep"
first_attempt=1
if [ -e "$output" ]; then first_attempt=0; fi
continues=0
if [ -e "$seed.check" ] && [ -e "$param" ] && grep -q -i '^[[:space:]]*continuation' "$param"; then continues=1; fi

banner() {
  cat <<'TEXT'
 +-------------------------------------------------+
 |                                                 |
 |      CCC   AA    SSS  TTTTT  EEEEE  PPPP        |
 |     C     A  A  S       T    E      P   P       |
 |     C     AAAA   SS     T    EEE    PPPP        |
 |     C     A  A     S    T    E      P           |
 |      CCC  A  A  SSS     T    EEEEE  P           |
 |                                                 |
 +-------------------------------------------------+
 |                                                 |
 | Welcome to Academic Release CASTEP version 20.11|
 | Ab Initio Total Energy Program                  |
 |                                                 |
 +-------------------------------------------------+

 Run started: Fri, 19 Aug 2022 17:59:40 +0100
TEXT
  if [ "$continues" = 1 ]; then echo "Reading continuation data from model file $seed.check"; fi
  echo
}

timing() {
  cat <<'TEXT'
Initialisation time =      5.50 s
Calculation time    =    134.73 s
Finalisation time   =      0.20 s
Total time          =    140.43 s
Peak Memory Use     = 775896 kB
  
Overall parallel efficiency rating: Excellent (95%)                             
TEXT
}

checkpoint() {
  printf 'Writing analysis data to %s.castep_bin\n\nWriting model to %s.check\n' "$seed" "$seed"
  echo "checkpoint of $seed" >"$seed.check"
}

geometry_end() {  # the optimiser's verdict line
  cat <<TEXT
  
 LBFGS: $1

 LBFGS: Final Enthalpy     = -3.43541945E+003 eV

TEXT
  checkpoint
  timing
}

fail() {  # the first line of the error file
  cat <<'TEXT'
 *Warning* max. SCF cycles performed but system has not reached the groundstate.
  Writing checkpoint file...
TEXT
  printf '%s\nCurrent trace stack:\n check_elec_ground_state\n castep\n' "$1" >"$seed.0001.err"
  exit 1
}

sleep "${CASTEP_STANDIN_SECONDS:-0}"
exec >>"$output"
banner
case $seed in
  *_DOS | *_BS)
    echo " type of calculation                            : Electronic Spectroscopy"
    if [ "$continues" = 0 ]; then fail "Error in io_open_file: cannot open file $seed.check"; fi
    echo " Calculation of Spectral Properties"
    timing
    ;;
  *fail*)
    if [ "$first_attempt" = 1 ]; then
      fail "Error check_elec_ground_state : electronic_minimisation of initial cell failed."
    fi
    geometry_end "Geometry optimization completed successfully."
    ;;
  *time*)
    if [ "$continues" = 0 ]; then
      cat <<'TEXT'
================================================================================
 Starting LBFGS iteration          4 ...
================================================================================
Insufficient time for another iteration. Stop execution.

TEXT
      checkpoint
      exit 0
    fi
    geometry_end "Geometry optimization completed successfully."
    ;;
  *unconverged*)
    geometry_end "WARNING - Geometry optimization failed to converge after         30 steps"
    ;;
  *killed*)
    echo " +------------+-------------+-------------+-----------------+ <-- min LBFGS"
    kill -KILL $$
    ;;
  *)
    geometry_end "Geometry optimization completed successfully."
    ;;
esac
exit 0
