# The Windows package and the start-up message box under Wine, sourced by
# scripts/test-windows after scripts/build-windows (for build, game_build and
# the helpers of lib/common.sh). They run in the caller's WINEPREFIX, on an
# Xvfb display of their own, with their files in build-windows/package-tests:
# - the zip, made from the Windows build, unpacked into a folder whose name
#   has a space and a letter outside ASCII, and started from another working
#   directory: its first frame comes on the screen, and Escape ends it with
#   status 0, printing nothing;
# - shieldfall.exe alone in a folder without data/: with its standard error
#   redirected, it writes there the line that names where it looked, shows no
#   window and ends with status 1; with its standard error closed (a game
#   started from Explorer has none) it shows the same text in a message box
#   titled "shieldfall", and ends with status 1 once the box is closed.
# shellcheck shell=bash

package_test_dir=$build/package-tests
# Wine and llvmpipe are slow to start on a busy machine; a hung program must
# not hang the script.
package_test_timeout=60
package_failures=0
package_test_pid=
package_test_status=

package_pass() {
    echo "  ok: $*"
}

package_fail() {
    echo "  FAILED: $*" >&2
    package_failures=$((package_failures + 1))
}

package_program_running() {
    kill -0 "$package_test_pid" 2>/dev/null
}

# Waits for the started program to end, at most the timeout, and sets
# package_test_status (124 when it had to be killed).
wait_for_package_program() {
    local tenths=$((package_test_timeout * 10))
    while package_program_running && [ "$tenths" -gt 0 ]; do
        sleep 0.1
        tenths=$((tenths - 1))
    done
    if package_program_running; then kill "$package_test_pid" 2>/dev/null || true; fi
    package_test_status=0
    wait "$package_test_pid" || package_test_status=$?
    [ "$tenths" -gt 0 ] || package_test_status=124
    package_test_pid=
}

# Screenshots (into the file) until the screen is not all black, while the
# program runs.
wait_for_lit_screen() {
    local shot=$1 tenths=$((package_test_timeout * 10))
    while package_program_running && [ "$tenths" -gt 0 ]; do
        import -window root "$shot"
        [ "$(convert "$shot" -alpha off -format '%[max]' info:)" != 0 ] && return 0
        sleep 0.2
        tenths=$((tenths - 2))
    done
    return 1
}

# The visible window named exactly "shieldfall" that is smaller than the
# screen: the message box, not the game's own full-screen window, which is
# open for a moment before the start-up fails.
find_message_box() {
    local tenths=$((package_test_timeout * 10)) window
    while package_program_running && [ "$tenths" -gt 0 ]; do
        for window in $(xdotool search --onlyvisible --name '^shieldfall$' 2>/dev/null); do
            if (eval "$(xdotool getwindowgeometry --shell "$window")" && [ "$WIDTH" -lt 640 ]); then
                echo "$window"
                return 0
            fi
        done
        sleep 0.2
        tenths=$((tenths - 2))
    done
    return 1
}

test_unpacked_zip() {
    local zip=$1 folder="$package_test_dir/Spiel für alle" elsewhere=$package_test_dir/elsewhere exe
    mkdir -p "$folder" "$elsewhere"
    unzip -q "$zip" -d "$folder"
    exe=$(find "$folder" -name shieldfall.exe)
    [ -n "$exe" ] || { package_fail "$(basename "$zip") holds no shieldfall.exe"; return 0; }
    (cd "$elsewhere" && exec wine "$exe" >"$package_test_dir/zip.out" 2>"$package_test_dir/zip.err") &
    package_test_pid=$!
    if ! wait_for_lit_screen "$package_test_dir/zip-first.png"; then
        wait_for_package_program
        package_fail "the unpacked zip showed no picture (status $package_test_status):" \
            "$(cat "$package_test_dir/zip.err")"
        return 0
    fi
    xdotool keydown Escape
    wait_for_package_program
    xdotool keyup Escape
    if [ "$package_test_status" -eq 0 ] && [ ! -s "$package_test_dir/zip.out" ] &&
        [ ! -s "$package_test_dir/zip.err" ]; then
        package_pass "the zip unpacked into '${folder##*/}' runs from another folder, ends with status 0 on Escape"
    else
        package_fail "the unpacked zip ended with status $package_test_status; it printed:" \
            "$(cat "$package_test_dir/zip.out" "$package_test_dir/zip.err")"
    fi
}

test_start_up_message() {
    local folder="$package_test_dir/Ohne Daten ü" expected windows_folder window title
    mkdir -p "$folder"
    cp "$game_build/shieldfall.exe" "$folder/"
    windows_folder=$(winepath -w "$folder" 2>/dev/null | sed 's|\\|/|g')
    expected="Couldn't find the data folder; looked in data/ and $windows_folder/data/."$'\r\n'

    (cd "$folder" && exec wine ./shieldfall.exe >"$package_test_dir/message.out" \
        2>"$package_test_dir/message.err") &
    package_test_pid=$!
    wait_for_package_program
    if [ "$package_test_status" -eq 1 ] && [ ! -s "$package_test_dir/message.out" ] &&
        cmp -s <(printf %s "$expected") "$package_test_dir/message.err"; then
        package_pass "with its standard error redirected, the failed start writes where it looked there"
    else
        package_fail "with its standard error redirected, the failed start ended with status" \
            "$package_test_status; it printed: $(od -c "$package_test_dir/message.err" | head -n 8)"
    fi

    (cd "$folder" && exec wine ./shieldfall.exe >"$package_test_dir/box.out" 2>&-) &
    package_test_pid=$!
    if ! window=$(find_message_box); then
        wait_for_package_program
        package_fail "with its standard error closed, the failed start showed no message box" \
            "(status $package_test_status)"
        return 0
    fi
    title=$(xdotool getwindowname "$window")
    import -window root "$package_test_dir/message-box.png"
    # The box has the keyboard: Return presses its one button.
    xdotool key Return
    wait_for_package_program
    if [ "$title" = shieldfall ] && [ "$package_test_status" -eq 1 ] &&
        [ -z "$(xdotool search --onlyvisible --name '^shieldfall$' 2>/dev/null)" ]; then
        package_pass "with its standard error closed, the failed start shows a message box titled" \
            "'$title' and ends with status 1 once it is closed"
    else
        package_fail "the message box was titled '$title'; closed, the game ended with status" \
            "$package_test_status"
    fi
}

# Runs both tests; package_failures counts the failed ones.
package_tests() {
    local started=$SECONDS zip
    rm -rf "$package_test_dir"
    mkdir -p "$package_test_dir"
    cpack --config "$game_build/CPackConfig.cmake" -B "$package_test_dir/packages" >/dev/null
    zip=$(find "$package_test_dir/packages" -maxdepth 1 -name 'shieldfall-*-windows-x86_64.zip')
    # The session keeps the display its first program had: let it end first.
    timeout "$package_test_timeout" wineserver -w || fail "the Wine session did not end"
    start_xvfb 640x480
    echo "Package tests under Wine on $DISPLAY (files in $package_test_dir)"
    if [ -n "$zip" ]; then
        test_unpacked_zip "$zip"
    else
        package_fail "cpack made no Windows zip"
    fi
    test_start_up_message
    timeout "$package_test_timeout" wineserver -w || fail "the Wine session did not end"
    stop_xvfb
    echo "Package tests: $package_failures failed, $((SECONDS - started))s"
}
