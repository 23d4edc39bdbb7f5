# The real-window tests of the Windows build, sourced by scripts/test-windows
# after scripts/build-windows (for its paths and helpers): shieldfall.exe and
# gl_lookup_test.exe under Wine on an Xvfb display of their own, and the
# game's picture compared with the Linux build's on the same display.
# shellcheck shell=bash

window_test_dir=$build/window-tests
linux_build=$build/linux-game
linux_game=$linux_build/shieldfall
lookup_test_exe=$game_build/tests/gl_lookup_test.exe
# What Wine needs to show a GL window: Debian only recommends these.
wine_display_packages=(libgl1 libgl1-mesa-dri libxrandr2 libxrender1 libxi6 libxcursor1
                       libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1)
# Each stage waits at most this long (seconds): Wine and llvmpipe are slow to
# start on a busy machine, but a hung program must not hang the script.
program_timeout=60
# The picture the comparison takes is this long after the first frame; the two
# Linux pictures bracket it, so that whatever moves between them (the enemy
# ships turning, their lights, the HUD) is known to move.
settle_seconds=2
linux_early_seconds=1
linux_late_seconds=3
# Boxes as ImageMagick draws rectangles (both corners inside): the HUD's four
# right-aligned lines of up to 20 characters of 8 x 8 pixels, and the 64 x 64
# pixels around the player's ship at the centre.
hud_box="480,0 639,31"
centre_box="288,208 351,271"
# Less than this and the comparison would say little: the still part of the
# Linux picture is about 97% of the screen with some 3,800 lit pixels (stars
# and labels), and the player's ship lights about 260.
min_still_percent=80
min_still_lit=1000
min_ship_pixels=150

window_failures=0
program_pid=

pass() {
  echo "  ok: $*"
}

failed() {
  echo "  FAILED: $*" >&2
  window_failures=$((window_failures + 1))
}

build_linux_game() {
  echo "Building the Linux game for the picture comparison"
  cmake -S "$repo_root" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DSHIELDFALL_WERROR=ON \
    -DSHIELDFALL_TESTS=OFF -DSHIELDFALL_BENCH=OFF -DSHIELDFALL_TOOLS=OFF >/dev/null
  cmake --build "$linux_build" -j "$windows_jobs" --target shieldfall >/dev/null
}

# A Wine session keeps the display its first program had (none, for the one
# that created the prefix): let it end so the next program starts one anew.
end_wine_session() {
  timeout "$program_timeout" wineserver -w || fail "the Wine session did not end"
}

# start_program NAME COMMAND...: runs it from the repository root with its
# output in NAME.out and NAME.err.
start_program() {
  local name=$1
  shift
  (cd "$repo_root" && exec "$@" >"$window_test_dir/$name.out" 2>"$window_test_dir/$name.err") &
  program_pid=$!
}

running() {
  kill -0 "$program_pid" 2>/dev/null
}

# Waits for the started program to end, at most program_timeout seconds, and
# sets program_status (killing it, status 124, when time runs out).
wait_for_program() {
  local tenths=$((program_timeout * 10))
  while running && [ "$tenths" -gt 0 ]; do
    sleep 0.1
    tenths=$((tenths - 1))
  done
  if running; then
    kill "$program_pid" 2>/dev/null || true
  fi
  program_status=0
  wait "$program_pid" || program_status=$?
  [ "$tenths" -gt 0 ] || program_status=124
  program_pid=
}

stop_program() {
  [ -n "$program_pid" ] || return 0
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}

screenshot() {
  import -window root "$window_test_dir/$1.png"
}

# white_pixels MASK...: the number of pixels white in every one of the masks.
white_pixels() {
  convert "$@" -compose multiply -flatten -format '%[fx:round(mean*w*h)]' info:
}

# box_mask BOX FILE: a screen-sized mask, white inside the box.
box_mask() {
  convert -size 640x480 xc:black -fill white -draw "rectangle $1" "$2"
}

# White where the picture is not black.
lit_mask() {
  convert "$1" -alpha off -separate -evaluate-sequence max -threshold 0 "$2"
}

# White where the two pictures differ at all.
difference_mask() {
  convert "$1" "$2" -alpha off -compose difference -composite \
    -separate -evaluate-sequence max -threshold 0 "$3"
}

# Screenshots (NAME.png) until one is not all black, while the program runs.
wait_for_first_frame() {
  local name=$1 tenths=$((program_timeout * 10)) mask=$window_test_dir/$1-lit.png
  while running && [ "$tenths" -gt 0 ]; do
    screenshot "$name"
    lit_mask "$window_test_dir/$name.png" "$mask"
    [ "$(white_pixels "$mask")" -gt 0 ] && return 0
    sleep 0.2
    tenths=$((tenths - 2))
  done
  return 1
}

# Holds Escape until the program ends, then lets it go.
end_with_escape() {
  xdotool keydown Escape
  wait_for_program
  xdotool keyup Escape
}

# The C runtime writes the standard error stream in text mode, so each "\n" of
# the program's messages arrives as "\r\n", as from every Windows program.
test_no_display() {
  local expected=$'Couldn\'t init GLFW.\r\nFailed to initialize window.\r\n'
  start_program no-display env -u DISPLAY wine "$game_build/shieldfall.exe"
  wait_for_program
  end_wine_session
  if [ "$program_status" -eq 1 ] && [ ! -s "$window_test_dir/no-display.out" ] &&
     cmp -s <(printf %s "$expected") "$window_test_dir/no-display.err"; then
    pass "without a display shieldfall.exe prints its two start-up lines and ends with status 1"
  else
    failed "without a display shieldfall.exe ended with status $program_status; it printed:" \
      "$(od -c "$window_test_dir/no-display.out" "$window_test_dir/no-display.err")"
  fi
}

# What the started program NAME wrote, both streams.
output_of() {
  cat "$window_test_dir/$1.out" "$window_test_dir/$1.err"
}

# run_game NAME "SHOT:SECONDS..." COMMAND...: the game in its window, a
# screenshot NAME-SHOT.png that many seconds after its first frame (in rising
# order), then Escape. It must run all along, end with status 0 on Escape
# and print nothing.
run_game() {
  local name=$1 shots=$2 shot previous=0
  shift 2
  start_program "$name" "$@"
  if ! wait_for_first_frame "$name-first"; then
    stop_program
    failed "the $name build showed no picture within ${program_timeout}s; it printed:" \
      "$(output_of "$name")"
    return 0
  fi
  for shot in $shots; do
    sleep "$((${shot#*:} - previous))"
    previous=${shot#*:}
    if ! running; then
      wait_for_program
      failed "the $name build ended by itself (status $program_status) within ${previous}s;" \
        "it printed: $(output_of "$name")"
      return 0
    fi
    screenshot "$name-${shot%:*}"
  done
  end_with_escape
  if [ "$program_status" -eq 0 ] && [ ! -s "$window_test_dir/$name.out" ] &&
     [ ! -s "$window_test_dir/$name.err" ]; then
    pass "the $name build ran for ${previous}s, then ended with status 0 on Escape, printing nothing"
  else
    failed "the $name build ended with status $program_status on Escape; it printed:" \
      "$(output_of "$name")"
  fi
}

test_lookups() {
  echo "  gl_lookup_test.exe:"
  if (cd "$repo_root" && wine "$lookup_test_exe" | tr -d '\r' | sed 's/^/    /'); then
    pass "the Windows GL lookups found every entry point"
  else
    failed "gl_lookup_test.exe"
  fi
}

# test_same_picture NAME: the Windows picture NAME.png must equal the Linux
# one wherever the Linux game's own picture stands still between its two
# screenshots: the star field (the camera rests on the player, so no layer
# scrolls), the player's ship at the centre and the ship labels. Where it
# moves (the enemy ships turning and blinking, widened by a margin for the
# turn in between) and the HUD, whose numbers and width vary, are left out.
# The same Mesa renders both pictures, so what is compared must match pixel
# for pixel; a picture shifted, scaled or drawn from other stars differs in
# most of its star pixels.
test_same_picture() {
  local d=$window_test_dir picture
  for picture in "$1" linux-early linux-late; do
    [ -f "$d/$picture.png" ] || { failed "no $picture picture to compare"; return 0; }
  done
  local still=$d/still.png lit=$d/linux-lit.png centre=$d/centre.png differs=$d/$1-differs.png
  difference_mask "$d/linux-early.png" "$d/linux-late.png" "$d/moving.png"
  convert "$d/moving.png" -morphology Dilate Square:8 \
    -fill white -draw "rectangle $hud_box" -negate "$still"
  lit_mask "$d/linux-early.png" "$lit"
  box_mask "$centre_box" "$centre"
  difference_mask "$d/linux-early.png" "$d/$1.png" "$differs"

  local still_pixels still_lit wrong centre_lit centre_wrong
  still_pixels=$(white_pixels "$still")
  still_lit=$(white_pixels "$still" "$lit")
  wrong=$(white_pixels "$still" "$differs")
  centre_lit=$(white_pixels "$centre" "$lit")
  centre_wrong=$(white_pixels "$centre" "$differs")
  echo "  $1 against the Linux pictures: $still_pixels pixels stand still, $still_lit of them" \
    "lit, $wrong differ; centre 64 x 64: $centre_lit lit, $centre_wrong differ"
  if [ "$still_pixels" -lt $((640 * 480 * min_still_percent / 100)) ] ||
     [ "$still_lit" -lt "$min_still_lit" ] || [ "$centre_lit" -lt "$min_ship_pixels" ]; then
    failed "the Linux pictures give too little to compare (see $d)"
  elif [ "$wrong" -ne 0 ] || [ "$centre_wrong" -ne 0 ]; then
    failed "shieldfall.exe's picture differs from the Linux game's (see $differs)"
  else
    pass "shieldfall.exe shows the Linux game's picture: the same stars, the same ship at the centre"
  fi
}

# A display that cannot switch to 640 x 480: the game must still show the
# whole picture, in the screen's top-left corner.
test_large_display() {
  local corner=$window_test_dir/windows-large-corner.png
  end_wine_session
  start_xvfb 1024x768
  echo "  Xvfb on $DISPLAY, 1024 x 768"
  run_game windows-large "settled:$settle_seconds" wine "$game_build/shieldfall.exe"
  stop_xvfb
  if [ -f "$window_test_dir/windows-large-settled.png" ]; then
    convert "$window_test_dir/windows-large-settled.png" -crop 640x480+0+0 +repage "$corner"
  fi
  test_same_picture windows-large-corner
}

# Runs every real-window test; window_failures counts the failed ones.
window_tests() {
  local started=$SECONDS
  rm -rf "$window_test_dir"
  mkdir -p "$window_test_dir"
  build_linux_game
  echo "Real-window tests under Wine (pictures in $window_test_dir)"
  end_wine_session
  test_no_display
  start_xvfb 640x480
  echo "  Xvfb on $DISPLAY"
  run_game windows "settled:$settle_seconds" wine "$game_build/shieldfall.exe"
  test_lookups
  run_game linux "early:$linux_early_seconds late:$linux_late_seconds" "$linux_game"
  test_same_picture windows-settled
  stop_xvfb
  test_large_display
  echo "Real-window tests: $window_failures failed, $((SECONDS - started))s"
}
