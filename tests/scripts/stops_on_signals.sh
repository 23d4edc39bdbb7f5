#!/usr/bin/env bash
# Ctrl-C and SIGTERM stop scripts/test at once, with everything it started.
# The script runs in a process group of its own with a mark in its environment,
# which everything it starts inherits; once one of its real-window tests has
# its Xvfb up, it gets the signal: SIGINT to its whole process group, as a
# terminal sends Ctrl-C, or SIGTERM to the script alone, as a service manager
# sends it. Within ten seconds no process with the mark may be left, and the
# script must have died of the signal. Run by .ci/run after scripts/test, so
# that its builds are made (else it waits for them).
#
# Usage: tests/scripts/stops_on_signals.sh   (as root: it reads every process's environment)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"

readonly mark_name=SHIELDFALL_SIGNAL_TEST
# Long enough for scripts/test to find its builds made and start its tests.
readonly start_bound=600
# stop_job's grace of five seconds, and some.
readonly stop_bound=10

# marked_processes MARK [NAME]: the processes whose environment holds the
# mark (and whose command is NAME), as "PID COMMAND", one a line.
marked_processes() {
    local dir pid
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qx "$mark_name=$1" || continue
        [ -z "${2:-}" ] || [ "$(cat "$dir/comm" 2>/dev/null)" = "$2" ] || continue
        echo "$pid $({ tr '\0' ' ' <"$dir/cmdline"; } 2>/dev/null)"
    done
}

# until_true SECONDS COMMAND...: polls until the command succeeds (status 0)
# or the time is up (status 1).
until_true() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# What is left of the script's group on the way out, however this one ends.
end_group() {
    kill -KILL -- "-$1" 2>/dev/null || true
}

has_xvfb() {
    [ -n "$(marked_processes "$1" Xvfb)" ]
}

none_left() {
    [ -z "$(marked_processes "$1")" ]
}

# try SIGNAL TARGET: scripts/test signalled as said; TARGET is "group" or
# "script". Returns 1, saying why, when something was left or the script did
# not die of the signal.
try() {
    local signal=$1 target=$2 mark pid status=0 left sent
    mark="$$-$signal-$target"
    echo "== scripts/test, SIG$signal to the $target once a real-window test's Xvfb is up"
    # With job control, the script has a process group of its own; and SIGINT
    # as a terminal leaves it, whatever this script was started with (a
    # background job without job control, as a CI step is, starts with SIGINT
    # ignored, which no trap can undo).
    set -m
    env --default-signal=INT "$mark_name=$mark" bash "$repo_root/scripts/test" >"$repo_root/build/signal-test.log" 2>&1 &
    pid=$!
    set +m
    at_exit end_group "$pid"
    if ! until_true "$start_bound" has_xvfb "$mark"; then
        tail -n 20 "$repo_root/build/signal-test.log" >&2
        echo "no Xvfb of scripts/test after $start_bound s" >&2
        return 1
    fi
    if [ "$target" = group ]; then kill -s "$signal" -- "-$pid"; else kill -s "$signal" "$pid"; fi
    sent=$SECONDS
    if ! until_true "$stop_bound" none_left "$mark"; then
        left=$(marked_processes "$mark")
        echo "$stop_bound s after SIG$signal, still running:" >&2
        printf '    %s\n' "$left" >&2
        echo "$left" | cut -d' ' -f1 | xargs -r kill -KILL
        return 1
    fi
    wait "$pid" || status=$?
    if [ "$status" -ne $((128 + $(kill -l "$signal"))) ]; then
        echo "scripts/test ended with status $status, not of SIG$signal" >&2
        return 1
    fi
    echo "scripts/test and everything it started ended within $((SECONDS - sent + 1)) s, of SIG$signal"
}

main() {
    stop_on_signals
    [ "$(id -u)" -eq 0 ] || fail "needs root, to read every process's environment"
    local failed=()
    try INT group || failed+=("Ctrl-C")
    try TERM script || failed+=(SIGTERM)
    [ ${#failed[@]} -eq 0 ] || fail "left processes running: ${failed[*]}"
}

main "$@"
