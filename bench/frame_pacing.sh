#!/usr/bin/env bash
# Runs the pacing probe under an Xvfb of its own (640x480x24, a screen that
# reports no refresh rate, where the swap does not wait): each run prints the
# average frame rate over ten seconds after a warm-up and how many frames ran
# 0, 1, 2 or more ticks. Xvfb is stopped on the way out whatever happens.
#
# Usage: bench/frame_pacing.sh PROBE [RUNS]
#   PROBE  the shieldfall_pacing_probe executable (built from bench/)
#   RUNS   number of runs, 3 by default
# Runs from the repository root, where the game finds data/.
set -euo pipefail
export LC_ALL=C

probe="$(realpath "${1:?usage: $0 PROBE [RUNS]}")"
runs="${2:-3}"
# The warm-up, the ten seconds and the start-up, with room to spare.
run_timeout=60
# shellcheck source-path=SCRIPTDIR source=../scripts/lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
cd "$repo_root"

trap stop_xvfb EXIT
start_xvfb 640x480

output="$(mktemp)"
for run in $(seq "$runs"); do
    status=0
    run_probe "$run_timeout" "$output" "$probe" || status=$?
    if [ "$status" -ne 0 ] || ! grep -q '^frames ' "$output"; then
        echo "run $run: no figures (exit status $status)" >&2
        rm -f "$output"
        exit 1
    fi
    echo "run $run: $(cat "$output")"
done
rm -f "$output"
