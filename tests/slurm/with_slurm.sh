#!/bin/bash
# Runs a command against a private SLURM cluster of one node, started for it
# and stopped after it:
#
#   with_slurm.sh COMMAND [ARGUMENT...]
#
# It writes a slurm.conf into a scratch folder, starts slurmctld and slurmd in
# the foreground on the loopback address (no authentication: auth/none and
# cred/none; ports picked free at start; the node is named "standin" whatever
# the machine is called), waits until the node is idle, and runs the command
# with SLURM_CONF set, so that sbatch, squeue and the rest talk to this
# cluster. Both daemons are stopped by their process ids when the script ends,
# however it ends; the scratch folder is removed unless KEEP_SLURM_SCRATCH is
# set. The command's exit status is the script's; 99 when the cluster did not
# come up (its logs are printed).
set -u
if [ $# -eq 0 ]; then
  echo "usage: with_slurm.sh COMMAND [ARGUMENT...]" >&2
  exit 2
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/castep-prep-slurm-XXXXXX") || exit 99
controller_pid=""
node_pid=""

stop_daemon() {  # PID: stops the daemon, forcibly after 10 seconds
  local pid=$1 waited=0
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  while kill -0 "$pid" 2>/dev/null && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

cleanup() {
  stop_daemon "$node_pid"
  stop_daemon "$controller_pid"
  if [ -z "${KEEP_SLURM_SCRATCH:-}" ]; then rm -rf -- "$scratch"; else echo "SLURM scratch: $scratch" >&2; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Two free TCP ports of the loopback address.
ports=$(python3 -c '
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in sockets))
') || exit 99
read -r controller_port node_port <<<"$ports"

user=$(id -un)
mkdir -p "$scratch/state" "$scratch/spool" || exit 99
cat >"$scratch/slurm.conf" <<CONF
ClusterName=castepprep
SlurmctldHost=$(hostname)(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
AuthType=auth/none
CredType=cred/none
SlurmUser=$user
SlurmdUser=$user
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
SchedulerParameters=sched_interval=1
ReturnToService=2
SlurmdParameters=config_overrides
MaxArraySize=1001
KillWait=5
InactiveLimit=0
NodeName=standin NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=2 RealMemory=1000 State=UNKNOWN
PartitionName=debug Nodes=standin Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$scratch/slurm.conf"

show_logs() {
  local log
  for log in "$scratch"/slurmctld.log "$scratch"/slurmd.log "$scratch"/*.out; do
    [ -e "$log" ] && { echo "--- $log" >&2; tail -n 30 "$log" >&2; }
  done
}

slurmctld -D -i -f "$SLURM_CONF" >"$scratch/slurmctld.out" 2>&1 &
controller_pid=$!
slurmd -D -N standin -f "$SLURM_CONF" >"$scratch/slurmd.out" 2>&1 &
node_pid=$!

# Up to 30 seconds for the node to report idle.
state=""
for _ in $(seq 1 150); do
  state=$(sinfo -h -n standin -o %t 2>/dev/null)
  [ "$state" = idle ] && break
  if ! kill -0 "$controller_pid" 2>/dev/null || ! kill -0 "$node_pid" 2>/dev/null; then break; fi
  sleep 0.2
done
if [ "$state" != idle ]; then
  echo "with_slurm.sh: the cluster did not come up (node state: ${state:-none})" >&2
  show_logs
  exit 99
fi

"$@"
status=$?
if [ $status -ne 0 ]; then show_logs; fi
exit $status
