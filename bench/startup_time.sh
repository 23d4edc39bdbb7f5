#!/usr/bin/env bash
# Times the game from process start to its first frame on the screen, under
# an Xvfb of its own, stopped on the way out whatever happens.
#
# Usage: bench/startup_time.sh PROBE [RUNS [SCREEN [MANAGER...]]]
#   PROBE    the shieldfall_startup_probe executable (built from bench/)
#   RUNS     number of runs, 7 by default; the median is reported
#   SCREEN   the screen, 640x480 by default; a larger one gets a 640 x 480
#            mode to switch to
#   MANAGER  a window manager's command, started (once, with a home folder of
#            its own) before the runs; none by default
# Runs from the repository root, where the game finds data/.
set -euo pipefail
export LC_ALL=C

probe="$(realpath "${1:?usage: $0 PROBE [RUNS [SCREEN [MANAGER...]]]}")"
runs="${2:-7}"
screen="${3:-640x480}"
manager=("${@:4}")
run_timeout=30
# shellcheck source-path=SCRIPTDIR source=../scripts/lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
cd "$repo_root"

stop_on_signals
start_xvfb "$screen"
if [ "$screen" != 640x480 ]; then
    xrandr --newmode 640x480_60 23.75 640 664 720 800 480 483 487 500 -hsync +vsync
    xrandr --addmode screen 640x480_60
fi
under="no window manager"
if [ ${#manager[@]} -gt 0 ]; then
    home="$(mktemp -d)"
    at_exit rm -rf "$home"
    HOME=$home start_job "${manager[@]}"
    tenths=100
    while ! wmctrl -m >/dev/null 2>&1 && ((tenths-- > 0)); do sleep 0.1; done
    under="${manager[*]}"
fi

times_ms=()
output="$(mktemp)"
for run in $(seq "$runs"); do
    # Microseconds with a point, read without a subshell; the probe prints
    # nanoseconds.
    start="$EPOCHREALTIME"
    status=0
    run_probe "$run_timeout" "$output" "$probe" || status=$?
    frame_ns="$(awk '$1 == "first_frame_ns" { print $2 }' "$output")"
    if [ "$status" -ne 0 ] || [ -z "$frame_ns" ]; then
        echo "run $run: no first frame (exit status $status)" >&2
        rm -f "$output"
        exit 1
    fi
    ms="$(awk -v a="${start/./}000" -v b="$frame_ns" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')"
    echo "run $run: $ms ms"
    times_ms+=("$ms")
done
rm -f "$output"

median="$(printf '%s\n' "${times_ms[@]}" | sort -n |
          awk '{ v[NR] = $1 } END { printf "%.1f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')"
echo "start-up to first frame on $screen under $under: median $median ms over $runs runs"
