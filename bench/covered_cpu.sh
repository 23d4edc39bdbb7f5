#!/usr/bin/env bash
# The CPU time of the game on a 1920 x 1080 Xvfb of its own (the full screen
# at the screen's own mode, the picture scaled by 2), in view and then fully
# covered by another window, as a share of one core over the same span.
#
# Usage: bench/covered_cpu.sh GAME [SECONDS]
#   GAME     the shieldfall executable
#   SECONDS  each span, 3 by default
# Runs from the repository root, where the game finds data/.
set -euo pipefail
export LC_ALL=C

game="$(realpath "${1:?usage: $0 GAME [SECONDS]}")"
span="${2:-3}"
# shellcheck source-path=SCRIPTDIR source=../scripts/lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
cd "$repo_root"

# User and system time of the process so far, in clock ticks.
cpu_ticks() {
    local stat
    stat=$(cat "/proc/$1/stat")
    stat=${stat##*) }
    awk '{ print $12 + $13 }' <<<"$stat"
}

# share_of_core PID SECONDS: the CPU it uses over that span, in per cent of a core.
share_of_core() {
    local before after
    before=$(cpu_ticks "$1")
    sleep "$2"
    after=$(cpu_ticks "$1")
    awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v s="$2" 'BEGIN { printf "%.1f", 100 * t / hz / s }'
}

main() {
    stop_on_signals
    start_xvfb 1920x1080
    start_job "$game"
    local game_pid=$job_pid tenths=100
    while ! xdotool search --onlyvisible --name '^shieldfall$' >/dev/null 2>&1 && ((tenths-- > 0)); do sleep 0.1; done
    sleep 1
    echo "in view: $(share_of_core "$game_pid" "$span") % of a core over $span s"
    # Mapped last, with no window manager, it lies over the game's whole window.
    start_job xmessage -geometry 1920x1080+0+0 covering
    sleep 1
    echo "covered: $(share_of_core "$game_pid" "$span") % of a core over $span s"
}

main "$@"
