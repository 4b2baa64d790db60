#!/usr/bin/env bash
# The GNU parallel script for real: the README's command split over two hosts (an ssh that
# runs the hosts' commands here), one share killed with SIGKILL mid-run and another stopped
# with SIGTERM, the same command again, which runs those two alone and prints what the unsplit
# run prints; the merge refusing a missing share and a share of another search. Exit status 77
# (skipped) without GNU parallel; under CI that is a failure.
#   usage: parallel_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
export PATH="$build_dir:$PATH"

if ! command -v parallel >/dev/null; then
    echo "no GNU parallel (Debian package parallel)"
    [ "${CI-}" != true ] || { echo "FAILED: under CI this test must run"; exit 1; }
    echo "skipped"
    exit 77
fi

scratch=$(mktemp -d)
# A user's session has a home folder; a CI job may not (GNU parallel then warns on every run).
[ -n "${HOME-}" ] || export HOME=$scratch
runner=
cleanup() {
    if [ -n "$runner" ]; then kill "$runner" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# The hosts "one" and "two", reached through an ssh that runs the command here, as sshd would
# run it on the host: with a shell, from the home folder (status 255 when that fails, as ssh's
# own failures).
cat >"$scratch/ssh" <<'SSH'
#!/bin/bash
while [ $# -gt 0 ]; do
    case $1 in
    -l | -p | -o | -S) shift 2 ;;
    --) shift; break ;;
    -*) shift ;;
    *) shift; break ;;
    esac
done
[ "${1-}" != -- ] || shift
# sshd sets the user's home folder and login shell, which parallel's remote wrapper runs.
IFS=: read -r _ _ _ _ _ HOME SHELL < <(getent passwd "$(id -u)")
export HOME SHELL
cd || exit 255
exec bash -c "$*"
SSH
chmod +x "$scratch/ssh"
export PARALLEL_SSH=$scratch/ssh

cd "$scratch"
# The U-264 message, from the header that the other tests read it from.
sed -n '/uboat_cipher =/,/;/p' "$source_dir/tests/uboat_message.h" | grep -o '"[A-Z]*"' |
    tr -d '"\n' >u264.txt
search=(--jobs=1 --reflector=b --greek=Beta --rotors="II IV I" --rings="1 1 1 22" --windows="?JN?"
        --top=3)
# The unsplit run, timed: the shares are stopped after a part of its processor time.
TIMEFORMAT='%3U %3S'
{ time zelvok-search --quiet "${search[@]}" u264.txt >whole.txt; } 2>whole.time
read -r user system <whole.time
whole_cpu=$(((10#${user/./} + 10#${system/./}) / 10))
echo "the unsplit run: $whole_cpu hundredths of a second of processor time"

# The README's command, with the installed scripts' folder that of the source tree.
command='/usr/share/zelvok/zelvok-search-parallel -S one,two run 4 --jobs=1 --reflector=b --greek=Beta --rotors="II IV I" --rings="1 1 1 22" --windows="?JN?" --top=3 u264.txt >keys.txt'
check "README.md gives: $command" grep -qxF "    \$ $command" "$source_dir/README.md"
command=${command//\/usr\/share\/zelvok/$source_dir/runners}

# The zelvok-search of share K, once it has run for the processor time given (hundredths of a
# second; a share of the 26 units takes about a quarter of the unsplit run's), whatever else the
# machine is doing: the one
# whose state file is this run's share-K.state (ssh, here as on a real host, leaves it no
# parent of this script).
share_process() {  # K, hundredths of a second
    local pid= ticks _ stat
    for _ in $(seq 600); do
        pid=$(pgrep -f -- "^zelvok-search .*--state.$scratch/run/share-$1\\.state( |\$)" || true)
        [ -z "$pid" ] || break
        sleep 0.05
    done
    ticks=$(getconf CLK_TCK)
    while [ -n "$pid" ] && stat=$(cat "/proc/$pid/stat" 2>/dev/null); do
        # Fields 14 and 15, after the name in parentheses: user and system time in ticks.
        read -ra stat <<<"${stat##*) }"
        [ $(((stat[11] + stat[12]) * 100 / ticks)) -lt "$2" ] || break
        sleep 0.02
    done
    echo "$pid"
}

eval "$command" 2>first.err &
runner=$!
# Share 2 is killed within its first unit, share 3 stopped about four units into its seven.
killed=$(share_process 2 $((whole_cpu / 52 + 1)))
check "share 2 was killed with SIGKILL mid-run" kill -KILL "$killed"
stopped=$(share_process 3 $((whole_cpu * 4 / 26)))
check "share 3 was stopped with SIGTERM mid-run" kill -TERM "$stopped"
status=0
wait "$runner" || status=$?
runner=
check "the run with two shares lost ends with status 1" test "$status" -eq 1
check "and says which" grep -qx "zelvok-search: missing shares 2-3 of 4" first.err
check "and prints no key" test ! -s keys.txt
# Share 3 holds units 13 to 19 of the 26.
check "share 3 saved its place when it was stopped" \
    test "$(sed -n 's/^next //p' run/share-3.state)" -gt 13 -a ! -s run/share-3.out
echo "share 3 stopped before unit $(sed -n 's/^next //p' run/share-3.state)"
# Shares 1 and 4 done, 2 and 3 not (the script takes out of the log a share that ended with
# status 0 but wrote nothing, which a stopped share has been seen to do on a busy machine).
done_shares=$(awk -F '\t' 'NR > 1 && $7 == 0 && $8 == 0 { print $1 }' run/joblog | sort |
    tr '\n' ' ')
check "the job log has shares 1 and 4 done, not 2 and 3" test "$done_shares" = "1 4 "
logged=$(wc -l <run/joblog)

status=0
eval "$command" 2>second.err || status=$?
check "the same command again ends with status 0" test "$status" -eq 0
check "and runs shares 2 and 3 alone" \
    test "$(tail -n +$((logged + 1)) run/joblog | cut -f 1 | sort | tr '\n' ' ')" = "2 3 "
check "and prints what the unsplit run prints" cmp whole.txt keys.txt
# A share without the key says that none of its keys reads as real text, and nothing else.
check "and says nothing else" test -z "$(grep -v 'no decipherment reads as real text' second.err)"

expect_refusal() {  # description, the message, then the merge's files
    local what=$1 message=$2 status=0
    shift 2
    zelvok-search --merge "$@" >merged.txt 2>merged.err || status=$?
    check "the merge refuses $what" test "$status" -eq 1 -a ! -s merged.txt
    check "with: $message" grep -qxF "$message" merged.err
}
expect_refusal "a missing share" "zelvok-search: missing share 3 of 4" \
    run/share-1.out run/share-2.out run/share-4.out
# A share that holds no key reading as real text ends with status 2.
zelvok-search --quiet "${search[@]/--windows=?JN?/--windows=?KN?}" --part=3/4 u264.txt \
    >other.out 2>/dev/null || test $? -eq 2
expect_refusal "a share of another search" \
    "zelvok-search: other.out: share 3/4 is of a search with other arguments than run/share-1.out" \
    run/share-1.out run/share-2.out other.out run/share-4.out

# A host whose shell cannot start the command: parallel counts its shares as done, the script
# does not, and the same command on a sound host runs them.
sed 's/^export HOME SHELL$/export HOME; unset SHELL/' "$scratch/ssh" >"$scratch/broken-ssh"
chmod +x "$scratch/broken-ssh"
broken=${command//run 4/again 4}
status=0
PARALLEL_SSH=$scratch/broken-ssh eval "$broken" 2>broken.err || status=$?
check "shares that wrote nothing are not finished" test "$status" -eq 1 -a ! -s keys.txt
check "and the script says so" \
    grep -qx "zelvok-search-parallel: shares 1 2 3 4 ended with status 0 but wrote nothing" broken.err
status=0
eval "$broken" 2>/dev/null || status=$?
check "the same command on a sound host runs them" cmp whole.txt keys.txt

# The shares' times, for the record.
tail -n +2 run/joblog | awk -F '\t' '{printf "share %s on %s: %.2f s, status %s\n", $1, $2, $4, $7}'

if [ "$failures" -ne 0 ]; then
    for f in first.err second.err run/joblog; do echo "== $f"; cat "$f"; done
    echo "$failures parallel checks failed"
    exit 1
fi
