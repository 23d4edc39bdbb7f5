#!/usr/bin/env bash
# What the sound costs: the share of the game's CPU time that it takes at 60
# frames a second, and the delay from its start to its onset in what the
# device plays. Both run against a PulseAudio server of their own with a
# null sink (as the sound tests do), the game under an Xvfb of its own.
#   - CPU: the game replays tests/data/sound-test.sfr (13 s, every sound of
#     the game) RUNS times with the server and RUNS times with OpenAL Soft's
#     null device only (ALSOFT_DRIVERS=null: the game then plays no sound);
#     its user and system time (bash's `time`, the game's threads included)
#     in each, the medians, and the sound's share: their difference over the
#     time with sound.
#   - Latency: the probe (bench/sound_latency.cpp) starts 30 shots, one at a
#     time, and times each from its start to its onset in the sink's monitor.
#
# Usage: bench/sound.sh GAME PROBE [RUNS]
#   GAME   the shieldfall executable; PROBE the shieldfall_sound_latency one
#   RUNS   replays of each kind, 3 by default
# Runs from the repository root, where the game finds data/.
set -euo pipefail
export LC_ALL=C

game="$(realpath "${1:?usage: $0 GAME PROBE [RUNS]}")"
probe="$(realpath "${2:?usage: $0 GAME PROBE [RUNS]}")"
runs="${3:-3}"
# shellcheck source-path=SCRIPTDIR source=../scripts/lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
cd "$repo_root"

pulse_dir=""

# A server in a folder of its own: a null sink, its socket there, no display
# or session bus to look for; pacat keeps the sink playing silence, as an
# idle null sink sleeps two seconds at a time.
start_pulseaudio() {
    local tenths=100
    pulse_dir="$(mktemp -d)"
    at_exit rm -rf "$pulse_dir"
    printf 'load-module module-null-sink sink_name=capture rate=48000 channels=2 format=s16le\n%s\n%s\n' \
        "load-module module-native-protocol-unix auth-anonymous=1 socket=$pulse_dir/native" \
        'set-default-sink capture' >"$pulse_dir/server.pa"
    echo "autospawn = no" >"$pulse_dir/client.conf"
    start_job env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="unix:path=$pulse_dir/no-bus" HOME="$pulse_dir" \
        XDG_RUNTIME_DIR="$pulse_dir" PULSE_RUNTIME_PATH="$pulse_dir/runtime" PULSE_STATE_PATH="$pulse_dir/state" \
        pulseaudio -n -F "$pulse_dir/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no 2>/dev/null
    export PULSE_SERVER="unix:$pulse_dir/native" PULSE_CLIENTCONFIG="$pulse_dir/client.conf" XDG_RUNTIME_DIR="$pulse_dir"
    while ! pactl info >/dev/null 2>&1 && ((tenths-- > 0)); do sleep 0.1; done
    pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"
    start_job pacat --raw --format=s16le --rate=48000 --channels=2 --latency-msec=10 /dev/zero
    sleep 2.5
}

# cpu_seconds [ENV...]: the game's user plus system seconds for one replay.
cpu_seconds() {
    local TIMEFORMAT='%U %S' times
    times=$({ time env "$@" "$game" --windowed --replay tests/data/sound-test.sfr 2>/dev/null >/dev/null; } 2>&1)
    awk '{ printf "%.2f\n", $1 + $2 }' <<<"$times"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

main() {
    stop_on_signals
    start_xvfb 640x480
    start_pulseaudio
    local with=() without=() _
    for _ in $(seq "$runs"); do
        with+=("$(cpu_seconds)")
        without+=("$(cpu_seconds ALSOFT_DRIVERS=null)")
    done
    local with_median without_median
    with_median=$(printf '%s\n' "${with[@]}" | median)
    without_median=$(printf '%s\n' "${without[@]}" | median)
    echo "CPU seconds for a 13 s replay, with sound: ${with[*]}; without: ${without[*]}"
    awk -v w="$with_median" -v n="$without_median" \
        'BEGIN { printf "the sound takes %.1f %% of the game\047s CPU time (medians %.2f s and %.2f s)\n", 100 * (w - n) / w, w, n }'
    run_job "$probe"
}

main "$@"
