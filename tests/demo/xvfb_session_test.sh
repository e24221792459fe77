#!/usr/bin/env bash
# The program on a virtual X display, driven as a user would drive it: its
# window "main" opens and shows the dog, F2 brings up "Direct3D Settings"
# (closed again with Escape), Alt+Enter switches to fullscreen and back, and
# Esc ends the program with exit code 0.
#   xvfb_session_test.sh PROGRAM MEDIA_FOLDER SCRATCH_FOLDER
set -euo pipefail
program=$1
media=$2
scratch=$3
mkdir -p "$scratch"

display=":$((70 + $$ % 200))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

fail() { echo "FAIL: $*" >&2; exit 1; }
find_window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -1; }
# Keys go through XTEST to the focused window, as a keyboard's would (SDL
# ignores synthetic events sent to a window directly). There is no window
# manager, so focus is given explicitly.
press() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; xdotool key "$2"; }

(cd "$media" && exec "$program") >"$scratch/program.out" 2>&1 &
app=$!

main=$(find_window '^main$') || fail "no window titled main"
sleep 2 # a few frames
import -window "$main" "$scratch/window.png" || fail "cannot read the window"
# The scene's background colour around a shaded model of many colours.
background=$(convert "$scratch/window.png" -depth 8 txt:- | grep -ci '#202040')
colours=$(convert "$scratch/window.png" -unique-colors txt:- | wc -l)
[ "$background" -gt 50000 ] || fail "the window does not show the scene ($background background pixels)"
[ "$colours" -gt 100 ] || fail "the window shows no shaded model ($colours colours)"

press "$main" F2
dialog=$(find_window '^Direct3D Settings$') || fail "F2 did not open Direct3D Settings"
press "$dialog" Escape
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Direct3D Settings$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Direct3D Settings$' >/dev/null 2>&1 &&
  fail "Escape did not close the dialog"

size() { xdotool getwindowgeometry "$main" | awk '/Geometry/ {print $2}'; }
windowed=$(size)
press "$main" alt+Return
sleep 2
main=$(find_window '^main$') || fail "the window went away in fullscreen"
kill -0 "$app" 2>/dev/null || fail "the program ended at the switch: $(cat "$scratch/program.out")"
# Without a window manager nothing honours a fullscreen request, so the
# screen-sized window can only be checked where one runs.
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  [ "$(size)" = "1024x768" ] || fail "Alt+Enter did not fill the screen ($(size))"
else
  echo "no window manager: the fullscreen window's size is not checked"
fi
press "$main" alt+Return
sleep 2
main=$(find_window '^main$') || fail "the window went away switching back"
kill -0 "$app" 2>/dev/null || fail "the program ended switching back: $(cat "$scratch/program.out")"
[ "$(size)" = "$windowed" ] || fail "Alt+Enter back gave $(size), not $windowed"

press "$main" Escape
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Esc did not end the program"
rc=0
wait "$app" || rc=$?
app=
[ "$rc" -eq 0 ] || fail "exit code $rc"
echo "ok"
