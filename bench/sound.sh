#!/usr/bin/env bash
# What the sound costs: the share of the game's CPU time that it takes at 60
# frames a second, and the delay from its start to its onset in what the
# device plays. Both run against a PulseAudio server of their own with a
# null sink (as the sound tests do), the game under an Xvfb of its own.
#   - CPU: the game replays tests/data/linux-pilot.sfr (the test pilot's busy
#     flying: thrust, shots, hits and bursts) RUNS times with the server and
#     RUNS times with OpenAL Soft's null device only (ALSOFT_DRIVERS=null:
#     the game then plays no sound); the CPU time of every thread of the game
#     from its tenth to its hundredth second in each, the medians, and the
#     sound's share: their difference over the time with sound. Beside it,
#     the server's CPU time over the same spans, which holds what PulseAudio
#     does for the game's stream (its mixing into the sink, any resampling).
#   - Latency: the probe (bench/sound_latency.cpp) starts 30 shots, one at a
#     time, and times each from its start to its onset in the sink's monitor.
#
# Usage: bench/sound.sh GAME PROBE [RUNS]
#   GAME   the shieldfall executable; PROBE the shieldfall_sound_latency one
#   RUNS   replays of each kind, 1 by default (each takes 100 s)
# Runs from the repository root, where the game finds data/.
set -euo pipefail
export LC_ALL=C

game="$(realpath "${1:?usage: $0 GAME PROBE [RUNS]}")"
probe="$(realpath "${2:?usage: $0 GAME PROBE [RUNS]}")"
runs="${3:-1}"
# shellcheck source-path=SCRIPTDIR source=../scripts/lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
cd "$repo_root"

# The scripts' server (scripts/lib/common.sh), and pacat playing silence into
# it all along: an idle null sink sleeps two seconds at a time.
server_pid=""
start_playing_server() {
    start_sound_server
    server_pid=$job_pid
    start_job pacat --raw --format=s16le --rate=48000 --channels=2 --latency-msec=10 /dev/zero 2>/dev/null
    sleep 2.5
}

# cpu_seconds [ENV...]: sets game_cpu to the CPU seconds (user and system,
# every thread of the game's two processes) that the game takes in a minute
# and a half of tests/data/linux-pilot.sfr, from its tenth second on, past its
# start-up, and server_cpu to the server's over the same span. It runs in the
# script's own shell and waits as jobs do, so that a signal stops it, and the
# game with it, at once.
game_cpu=""
server_cpu=""
cpu_seconds() {
    local before after server_before server_after
    start_job env "$@" "$game" --windowed --replay tests/data/linux-pilot.sfr
    local pid=$job_pid
    run_job sleep 10
    before=$(process_tree_ticks "$pid")
    server_before=$(process_tree_ticks "$server_pid")
    run_job sleep 90
    after=$(process_tree_ticks "$pid")
    server_after=$(process_tree_ticks "$server_pid")
    stop_job "$pid"
    read -r game_cpu server_cpu < <(awk -v t="$((after - before))" -v s="$((server_after - server_before))" \
        -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f %.2f\n", t / hz, s / hz }')
}

# The clock ticks of CPU time of the process and its children, each over all
# its threads, those that have ended too (the process's own stat: a thread's
# stat goes with it, and the game's threads come and go with the device).
process_tree_ticks() {
    local pid stat fields total=0
    for pid in "$1" $(pgrep -P "$1"); do
        stat=$(cat /proc/"$pid"/stat 2>/dev/null) || continue
        # The fields after the name, which may hold spaces: utime and stime
        # are the 14th and 15th of all.
        read -r -a fields <<<"${stat##*) }"
        total=$((total + fields[11] + fields[12]))
    done
    echo "$total"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

main() {
    stop_on_signals
    start_xvfb 640x480
    start_playing_server
    local with=() without=() server_with=() server_without=() _
    for _ in $(seq "$runs"); do
        cpu_seconds
        with+=("$game_cpu")
        server_with+=("$server_cpu")
        cpu_seconds ALSOFT_DRIVERS=null
        without+=("$game_cpu")
        server_without+=("$server_cpu")
    done
    local with_median without_median server_with_median server_without_median
    with_median=$(printf '%s\n' "${with[@]}" | median)
    without_median=$(printf '%s\n' "${without[@]}" | median)
    server_with_median=$(printf '%s\n' "${server_with[@]}" | median)
    server_without_median=$(printf '%s\n' "${server_without[@]}" | median)
    echo "CPU seconds in 90 s of play, with sound: ${with[*]}; without: ${without[*]}"
    echo "the server's in the same spans, with the game's sound: ${server_with[*]}; without: ${server_without[*]}"
    awk -v w="$with_median" -v n="$without_median" \
        'BEGIN { printf "the sound takes %.1f %% of the game\047s CPU time (medians %.2f s and %.2f s)\n", 100 * (w - n) / w, w, n }'
    awk -v w="$server_with_median" -v n="$server_without_median" -v g="$with_median" \
        'BEGIN { printf "the server takes %.2f s more for the game\047s stream (%.1f %% of the game\047s CPU time)\n", w - n, 100 * (w - n) / g }'
    run_job "$probe"
}

main "$@"
