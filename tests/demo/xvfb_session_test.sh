#!/usr/bin/env bash
# The program on a virtual X display, driven as a user would drive it: its
# window "main" opens and shows the dog, F2 brings up "Direct3D Settings"
# (closed again with Escape), Alt+Enter switches to fullscreen and back, and
# Esc ends the program with exit code 0.
# Every wait is for a condition, bounded; the X server takes a free display
# of its own (-displayfd); everything the test writes goes into a temporary
# folder that is removed at the end (its logs are printed when it fails).
#   xvfb_session_test.sh PROGRAM MEDIA_FOLDER
set -euo pipefail
program=$1
media=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/rd_xvfb_session_XXXXXX")

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
app=
failed=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  if [ -n "$failed" ]; then
    for log in "$scratch"/*.log "$scratch"/*.out; do
      [ -f "$log" ] && { echo "--- $log"; cat "$log"; }
    done
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { failed=1; echo "FAIL: $*" >&2; exit 1; }
# wait_for SECONDS COMMAND...: until the command succeeds, at most that long.
wait_for() {
  local limit=$(($1 * 10)); shift
  for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
  return 1
}
has_display() { [ -s "$scratch/display" ]; }
wait_for 30 has_display || fail "Xvfb gave no display number"
export DISPLAY=":$(head -1 "$scratch/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
wait_for 30 xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not answer on $DISPLAY"

find_window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -1; }
# Keys go through XTEST to the focused window, as a keyboard's would (SDL
# ignores synthetic events sent to a window directly). There is no window
# manager, so focus is given explicitly.
press() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; xdotool key "$2"; }

(cd "$media" && exec "$program") >"$scratch/program.out" 2>&1 &
app=$!

main=$(find_window '^main$') || fail "no window titled main"
# The scene's background colour around a shaded model of many colours, once
# the first frames are drawn.
background=0
colours=0
shows_scene() {
  import -window "$main" "$scratch/window.png" 2>/dev/null || return 1
  background=$(convert "$scratch/window.png" -depth 8 txt:- | grep -ci '#202040')
  colours=$(convert "$scratch/window.png" -unique-colors txt:- | wc -l)
  [ "$background" -gt 50000 ] && [ "$colours" -gt 100 ]
}
wait_for 30 shows_scene ||
  fail "the window does not show the scene ($background background pixels, $colours colours)"

press "$main" F2
dialog=$(find_window '^Direct3D Settings$') || fail "F2 did not open Direct3D Settings"
press "$dialog" Escape
dialog_gone() { ! xdotool search --onlyvisible --name '^Direct3D Settings$' >/dev/null 2>&1; }
wait_for 10 dialog_gone || fail "Escape did not close the dialog"

size() { xdotool getwindowgeometry "$main" | awk '/Geometry/ {print $2}'; }
windowed=$(size)
# The switch drops the window's menu bar: the window loses that height.
not_windowed() { [ "$(size)" != "$windowed" ]; }
press "$main" alt+Return
wait_for 20 not_windowed || fail "Alt+Enter did not change the window ($(size))"
main=$(find_window '^main$') || fail "the window went away in fullscreen"
kill -0 "$app" 2>/dev/null || fail "the program ended at the switch: $(cat "$scratch/program.out")"
# Without a window manager nothing honours a fullscreen request, so the
# screen-sized window can only be checked where one runs.
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  [ "$(size)" = "1024x768" ] || fail "Alt+Enter did not fill the screen ($(size))"
else
  echo "no window manager: the fullscreen window's size is not checked"
fi
back_to_windowed() { [ "$(size)" = "$windowed" ]; }
press "$main" alt+Return
wait_for 20 back_to_windowed || fail "Alt+Enter back gave $(size), not $windowed"
main=$(find_window '^main$') || fail "the window went away switching back"
kill -0 "$app" 2>/dev/null || fail "the program ended switching back: $(cat "$scratch/program.out")"

press "$main" Escape
program_ended() { ! kill -0 "$app" 2>/dev/null; }
wait_for 10 program_ended || fail "Esc did not end the program"
rc=0
wait "$app" || rc=$?
app=
[ "$rc" -eq 0 ] || fail "exit code $rc: $(cat "$scratch/program.out")"
echo "ok"
