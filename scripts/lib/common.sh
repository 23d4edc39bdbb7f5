# Shared by the scripts: packages, the two builds, an Xvfb display, and the
# clean-up that runs however a script ends, Ctrl-C and SIGTERM included.
# shellcheck shell=bash

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
readonly repo_root
# What the game's build needs, and no more, and what its sound plays through:
# the packages of README's "From the sources" (a test holds the two lists
# equal). libx11-dev, libxrandr-dev and libxfixes-dev: Xlib, and the headers
# GLFW's native X11 access includes; RandR, which puts the screen back;
# XFixes, which tells who owns a selection (the desktop's record, the window
# manager's). Mesa's drivers come with libglfw3-dev's libgl1. libopenal-dev:
# OpenAL Soft, the sound, which reaches PulseAudio or ALSA through libpulse0
# or libasound2: libopenal1 only recommends them, and these installs take no
# recommendations.
# shellcheck disable=SC2034 # the package lists serve the scripts that source this file
readonly build_packages=(g++ cmake make pkg-config libglfw3-dev libx11-dev libxrandr-dev libxfixes-dev libstb-dev
                         zlib1g-dev libxxhash-dev libopenal-dev libpulse0 libasound2)
# The test builds', the benchmarks' and the trigonometry sweep's: GoogleTest,
# Google Benchmark, and MPFR for the reference trigonometry.
# shellcheck disable=SC2034
readonly test_build_packages=(libgtest-dev libbenchmark-dev libmpfr-dev)
# The real-window tests: the X server, keys, screenshots, the screen's modes
# (xrandr: x11-xserver-utils) and the window's place and properties (xwininfo,
# xprop: x11-utils); and the window managers players run (xfwm4
# in a D-Bus session of its own), stacking and tiling, acted on as their users do with wmctrl.
# The sound tests: a PulseAudio server of their own with a null sink, whose
# monitor parec records (pulseaudio-utils); OpenAL Soft reaches it through
# libpulse0 (libasound2 for ALSA), which libopenal1 only recommends.
# shellcheck disable=SC2034
readonly window_test_packages=(xvfb xauth xdotool imagemagick x11-xserver-utils x11-utils
                               openbox xfwm4 icewm fluxbox i3-wm xmonad bspwm herbstluftwm awesome
                               kwin-x11 mutter wmctrl dbus-daemon pulseaudio pulseaudio-utils libpulse0 libasound2)
# The package tests unpack the .deb (dpkg-deb) and read the changelog's time
# (dpkg-parsechangelog), check the desktop entry, the AppStream metadata and
# the manual page, and unpack the Windows zip; the tarball's dependencies
# are the executable's (readelf, objdump: binutils, with file for
# dpkg-shlibdeps). The Debian packages' own tools are lib/debian.sh's.
# shellcheck disable=SC2034
readonly package_test_packages=(dpkg-dev file binutils desktop-file-utils appstream man-db unzip)
# Taken by every apt call of these scripts, so that two of them never meet in apt.
readonly apt_lock_file=/run/lock/shieldfall-apt.lock

# Jobs still running (see start_job), the last one started, and the
# clean-up commands, newest first.
running_jobs=()
job_pid=""
exit_commands=()

fail() {
    echo "${0##*/}: $*" >&2
    exit 1
}

# The project's version, as CMakeLists.txt gives it.
project_version() {
    sed -n 's/^project(shieldfall VERSION \([0-9.]*\).*/\1/p' "$repo_root/CMakeLists.txt"
}

# The time every package's files carry: the date of the changelog's newest
# entry, as Debian's packages take it (dpkg-buildpackage's SOURCE_DATE_EPOCH).
release_time() {
    dpkg-parsechangelog -l "$repo_root/packaging/changelog" -S Timestamp
}

# Parallel build and test jobs: SHIELDFALL_JOBS, or one a core.
build_jobs() {
    echo "${SHIELDFALL_JOBS:-$(nproc)}"
}

run_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt_get ARGS...: apt-get as root, one of our scripts at a time, waiting (up
# to ten minutes) for dpkg's lock while something else, such as an unattended
# upgrade, holds it.
apt_get() {
    run_as_root env DEBIAN_FRONTEND=noninteractive flock --wait 1200 "$apt_lock_file" \
        apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# missing_packages PACKAGE...: those not installed, one a line.
missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || echo "$package"
    done
}

# apt_step WHAT ARGS...: one line on standard error that says what, then
# apt-get ARGS with its output in build/apt.log, shown when it fails.
apt_step() {
    local what=$1 log=$repo_root/build/apt.log
    shift
    echo "$what (apt's log: build/apt.log)" >&2
    mkdir -p "${log%/*}"
    if ! apt_get "$@" >>"$log" 2>&1; then
        tail -n 20 "$log" >&2
        fail "apt-get $1 failed: see $log"
    fi
}

# Installs whichever of the named Debian packages is missing, as root or
# through sudo. Without either, says in one line what is missing and the
# command that installs it, and ends the script with status 1.
ensure_packages() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        fail "missing ${missing[*]}; as root, install them with:" \
            "apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
    fi
    apt_step "Updating the package lists" update
    apt_step "Installing ${missing[*]}" install -y --no-install-recommends "${missing[@]}"
}

# at_exit COMMAND [ARGS...]: run on the way out, however the script ends.
at_exit() {
    exit_commands=("$(printf '%q ' "$@")" "${exit_commands[@]}")
}

# start_job COMMAND [ARGS...]: starts it in the background in a session of
# its own, so that stop_job ends it with everything it started; job_pid
# holds its process id. A job runs until it ends or the script does.
start_job() {
    setsid "$@" &
    job_pid=$!
    running_jobs+=("$job_pid")
}

# wait_job PID: waits for the job and returns its status. A signal to the
# script ends the wait at once (see stop_on_signals).
wait_job() {
    local status=0
    wait "$1" || status=$?
    forget_job "$1"
    return "$status"
}

# run_job COMMAND [ARGS...]: runs it as a job and waits for it. Long steps run
# this way: a foreground command would hold back a signal to the script until
# it ended.
run_job() {
    start_job "$@"
    wait_job "$job_pid"
}

forget_job() {
    local pid kept=()
    for pid in "${running_jobs[@]}"; do
        [ "$pid" = "$1" ] || kept+=("$pid")
    done
    running_jobs=("${kept[@]}")
}

# A zombie has ended: it only waits to be reaped. The state is the field
# after the command's name, which may itself hold spaces and parentheses.
job_running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ $stat != Z* ]]
}

# stop_job PID: ends the job's whole process group (SIGTERM, then SIGKILL
# for whatever is left after at most five seconds) and reaps it. Until it is
# reaped, the job's process id and so its group id cannot be taken anew.
stop_job() {
    local tenths=50
    kill -TERM -- "-$1" 2>/dev/null || true
    while job_running "$1" && ((tenths-- > 0)); do sleep 0.1; done
    kill -KILL -- "-$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    forget_job "$1"
}

clean_up() {
    local pid command
    for pid in "${running_jobs[@]}"; do stop_job "$pid"; done
    for command in "${exit_commands[@]}"; do eval "$command" || true; done
    exit_commands=()
}

# Stops the script at once: ends the jobs, cleans up, and dies of the same
# signal, so that whatever started the script sees why and stops too.
abort_on_signal() {
    trap - INT TERM EXIT
    echo "${0##*/}: stopped by SIG$1" >&2
    clean_up
    kill -s "$1" "$$"
}

# Every script calls this first.
stop_on_signals() {
    trap clean_up EXIT
    trap 'abort_on_signal INT' INT
    trap 'abort_on_signal TERM' TERM
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
    local dir="$1"
    shift
    run_job cmake -S "$repo_root" -B "$dir" "$@" >/dev/null &&
        run_job cmake --build "$dir" -j "$(build_jobs)"
}

# The native build with the tests, in Release, and the same for every script
# that uses it: scripts/test and scripts/check run its tests, the Windows
# suite takes its real-window harness and Linux game, the web suite its
# desktop game and make_recording.
readonly test_build_dir=$repo_root/build/test
readonly test_build_options=(-DCMAKE_BUILD_TYPE=Release -DSHIELDFALL_WERROR=ON -DSHIELDFALL_BENCH=ON)

# build_test_tree TARGET...: builds those targets of build/test ("all" for all).
build_test_tree() {
    run_job cmake -S "$repo_root" -B "$test_build_dir" "${test_build_options[@]}" >/dev/null &&
        run_job cmake --build "$test_build_dir" -j "$(build_jobs)" --target "$@"
}

# ctest's parallel tests: twice the build jobs, as the real-window tests
# spend much of their time waiting for a window, a frame or a process.
test_jobs() {
    echo $(($(build_jobs) * 2))
}

xvfb_pid=""

# start_xvfb WIDTHxHEIGHT: an Xvfb display of that size, 24-bit, in DISPLAY,
# until stop_xvfb or the end of the script.
# -noreset: by default the server resets whenever its last client leaves and
# drops the connections that arrive meanwhile, such as the next test's game.
start_xvfb() {
    local display_file tenths=100
    display_file="$(mktemp)"
    start_job Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$display_file" 2>/dev/null
    xvfb_pid=$job_pid
    while ! [ -s "$display_file" ] && kill -0 "$xvfb_pid" 2>/dev/null && ((tenths-- > 0)); do
        sleep 0.1
    done
    DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
    [ "$DISPLAY" != ":" ] || fail "Xvfb did not start"
    export DISPLAY
}

stop_xvfb() {
    [ -n "$xvfb_pid" ] || return 0
    stop_job "$xvfb_pid"
    xvfb_pid=""
}

# start_sound_server: a PulseAudio server with a null sink, in a folder of
# its own, for every game the tests start (a game without a device says so on
# its standard error), until the end of the script; PULSE_SERVER and
# PULSE_CLIENTCONFIG name it. It looks for no display or session bus (it would
# spend seconds on starting one), and a client that does not find it starts
# no server of its own. The sound tests start servers of their own.
start_sound_server() {
    local dir tenths=100
    dir="$(mktemp -d)"
    at_exit rm -rf "$dir"
    printf '%s\n' 'load-module module-null-sink sink_name=capture rate=48000 channels=2 format=s16le' \
        "load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
        'set-default-sink capture' >"$dir/server.pa"
    printf 'autospawn = no\nenable-shm = no\n' >"$dir/client.conf"
    start_job env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" HOME="$dir" XDG_RUNTIME_DIR="$dir" \
        PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" \
        pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no 2>/dev/null
    export PULSE_SERVER="unix:$dir/native" PULSE_CLIENTCONFIG="$dir/client.conf"
    while ! pactl info >/dev/null 2>&1 && ((tenths-- > 0)); do sleep 0.1; done
    pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"
}

# run_probe SECONDS OUTPUT PROBE: runs the probe (a benchmark's program) with
# its standard output in OUTPUT, ended if it is still running after SECONDS;
# returns its status.
run_probe() {
    local deadline=$((SECONDS + $1)) pid status=0
    "$3" >"$2" &
    pid=$!
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" || status=$?
    return "$status"
}
