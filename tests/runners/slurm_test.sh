#!/usr/bin/env bash
# The Slurm job script for real: a cluster of one node started here (munged, slurmctld and
# slurmd on the loopback address, with a configuration, ports, sockets and state of its own
# under a scratch folder, all stopped at the end whatever happens), the job array and the
# dependent merge submitted with the README's commands, a task requeued while it runs, and the
# merged keys compared with the unsplit run. Exit status 77 (skipped) when the cluster cannot
# start here, saying why; under CI that is a failure.
#   usage: slurm_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
# The daemons live in sbin, which a user's PATH may leave out.
export PATH="$build_dir:$PATH:/usr/sbin:/sbin"

not_here() {
    echo "the Slurm cluster cannot start: $*"
    if [ "${CI-}" = true ]; then
        echo "FAILED: under CI this test must run"
        exit 1
    fi
    echo "skipped"
    exit 77
}
for p in munged mungekey munge slurmctld slurmd sbatch squeue scontrol scancel python3; do
    command -v "$p" >/dev/null || not_here "no $p (Debian packages slurm-wlm and munge)"
done
[ "$(id -u)" -eq 0 ] || not_here "its daemons need root, and this runs as $(id -un)"

# Each daemon runs under a time limit too, so that none outlives a test that is killed outright.
limit=(timeout 900)
scratch=$(mktemp -d)
# munged wants every folder above its socket open to all.
chmod 755 "$scratch"
daemons=()
jobs=()
cleanup() {
    set +e
    if [ "${#jobs[@]}" -gt 0 ]; then
        scancel "${jobs[@]}" 2>/dev/null
        for _ in $(seq 50); do
            [ -z "$(squeue -h -j "$(IFS=,; echo "${jobs[*]}")" 2>/dev/null)" ] && break
            sleep 0.2
        done
    fi
    for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${daemons[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$scratch"
}
trap cleanup EXIT
log_tail() {
    for f in "$scratch"/*.log; do echo "== ${f##*/}"; tail -n 15 "$f"; done
}

# munge, on a key and a socket of its own.
mungekey -c -k "$scratch/munge.key"
chmod 600 "$scratch/munge.key"
socket=$scratch/munge.socket
"${limit[@]}" munged -F -f --socket="$socket" --key-file="$scratch/munge.key" \
    --pid-file="$scratch/munged.pid" --seed-file="$scratch/munged.seed" \
    --log-file="$scratch/munged.log" \
    >>"$scratch/munged.log" 2>&1 &
daemons+=($!)
for _ in $(seq 50); do
    munge -n -S "$socket" 2>/dev/null | unmunge -S "$socket" >/dev/null 2>&1 && break
    sleep 0.2
done
munge -n -S "$socket" 2>/dev/null | unmunge -S "$socket" >/dev/null 2>&1 ||
    { log_tail; not_here "munged did not start"; }

read -r controller_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s:
    x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
host=$(hostname -s)
mkdir -p "$scratch/state" "$scratch/spool"
export SLURM_CONF=$scratch/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=zelvoktest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
ReturnToService=2
SlurmdParameters=config_overrides
KillWait=5
NodeName=zelvoktest1 NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
"${limit[@]}" slurmctld -D -f "$SLURM_CONF" >>"$scratch/slurmctld.log" 2>&1 &
daemons+=($!)
"${limit[@]}" slurmd -D -N zelvoktest1 -f "$SLURM_CONF" >>"$scratch/slurmd.log" 2>&1 &
daemons+=($!)
for _ in $(seq 100); do
    [ "$(sinfo -h -n zelvoktest1 -o %t 2>/dev/null)" = idle ] && break
    sleep 0.2
done
[ "$(sinfo -h -n zelvoktest1 -o %t 2>/dev/null)" = idle ] ||
    { log_tail; not_here "the node did not come up"; }
echo "ok: a cluster of one node runs (controller port $controller_port, node port $node_port)"

failures=0
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

cd "$scratch"
# The U-264 message, from the header that the other tests read it from.
sed -n '/uboat_cipher =/,/;/p' "$source_dir/tests/uboat_message.h" | grep -o '"[A-Z]*"' |
    tr -d '"\n' >u264.txt
search=(--jobs=1 --reflector=b --greek=Beta --rotors="II IV I" --rings="1 1 1 22" --windows="?J?A"
        --top=3)
zelvok-search --quiet "${search[@]}" u264.txt >whole.txt

# The README's two commands, with the installed scripts' folder that of the source tree.
submit='job=$(sbatch --parsable --array=1-4 /usr/share/zelvok/zelvok-search-slurm run 4 --jobs=1 --reflector=b --greek=Beta --rotors="II IV I" --rings="1 1 1 22" --windows="?J?A" --top=3 u264.txt)'
merge='sbatch --dependency=afterok:$job /usr/share/zelvok/zelvok-search-slurm --merge run 4'
for command in "$submit" "$merge"; do
    check "README.md gives: $command" grep -qxF "    \$ $command" "$source_dir/README.md"
done
job=
eval "${submit//\/usr\/share\/zelvok/$source_dir/runners}"
jobs+=("$job")
merge_job=$(eval "${merge//\/usr\/share\/zelvok/$source_dir/runners}" |
    sed -n 's/^Submitted batch job //p')
jobs+=("$merge_job")
check "the array and the merge are submitted" test -n "$job" -a -n "$merge_job"

# A task is requeued while it runs, as a failing node or a preemption does: it is stopped
# (SIGTERM, the state saved) and starts again from its state file.
# That is once its zelvok-search has run for three hundredths of a second of processor time (a
# share takes some 85), whatever else the machine is doing.
requeued=
ticks=$(getconf CLK_TCK)
for _ in $(seq 3000); do
    pid=$(pgrep -f -- "^zelvok-search .*--state.run/share-2\\.state( |\$)" || true)
    if [ -n "$pid" ] && stat=$(cat "/proc/$pid/stat" 2>/dev/null); then
        # Fields 14 and 15, after the name in parentheses: user and system time in ticks.
        read -ra stat <<<"${stat##*) }"
        if [ $(((stat[11] + stat[12]) * 100 / ticks)) -ge 3 ]; then
            scontrol requeue "${job}_2" && requeued=yes
            break
        fi
    fi
    sleep 0.01
done
check "task 2 was requeued while it ran" test "$requeued" = yes

# Slurm holds a requeued job for two minutes before it may start again; this test does not
# wait that long.
for _ in $(seq 100); do
    [ "$(squeue -h -j "${job}_2" -o %T 2>/dev/null)" = PENDING ] && break
    sleep 0.1
done
scontrol update JobId="${job}_2" StartTime=now
for _ in $(seq 1500); do
    [ -z "$(squeue -h -j "$job,$merge_job" 2>/dev/null)" ] && break
    sleep 0.2
done
check "the array and the merge have ended" test -z "$(squeue -h -j "$job,$merge_job")"
check "task 2 ran twice" grep -q "Restarts=1" <(scontrol show job "${job}_2")
check "the merge job completed" grep -q "JobState=COMPLETED" <(scontrol show job "$merge_job")
check "the merged keys are those of the unsplit run" cmp whole.txt run/keys.txt
check "each share kept its state file" test "$(ls run/share-*.state | wc -l)" -eq 4

# The tasks' times, for the record (Slurm counts whole seconds).
for k in 1 2 3 4; do
    echo "task $k: $(scontrol show job "${job}_$k" | grep -o 'RunTime=[^ ]*')"
done

if [ "$failures" -ne 0 ]; then
    log_tail
    for f in slurm-*.out; do echo "== $f"; cat "$f"; done
    echo "$failures Slurm checks failed"
    exit 1
fi
