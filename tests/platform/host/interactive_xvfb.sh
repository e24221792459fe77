#!/usr/bin/env bash
# The interactive host on a real X server: starts its own Xvfb, runs
# window_demo on it, types Alt+Enter (twice: fullscreen and back), F2 and Esc
# into it, opens the File menu with the mouse, takes screenshots, and checks
# what reached the window procedure. Usage: interactive_xvfb.sh <window_demo>
# The X server takes a free display of its own (-displayfd); the screenshots
# and logs go into a temporary folder that is removed at the end.
set -u
demo="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/rd_interactive_xvfb_XXXXXX")
log="$work/window_demo.log"
: > "$log"

fail() {
  echo "FAIL: $*"
  echo "--- window_demo said:"
  cat "$log"
  exit 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb=$!
demo_pid=""
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2> /dev/null
  kill "$xvfb" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(head -1 "$work/display")"
export LIBGL_ALWAYS_SOFTWARE=1
unset SDL_VIDEODRIVER
for _ in $(seq 300); do
  xdpyinfo > /dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo > /dev/null 2>&1 || fail "Xvfb did not start on $DISPLAY"

timeout 60 "$demo" >> "$log" 2>&1 &
demo_pid=$!

# Waits until the log has a line matching $1 (at most about 10 s).
expect() {
  for _ in $(seq 100); do
    grep -q -- "$1" "$log" && return 0
    kill -0 "$demo_pid" 2> /dev/null || break
    sleep 0.1
  done
  fail "expected \"$1\""
}

# Screenshot of the root window; its part at geometry $2 must not be one
# colour (something was drawn there). Waits up to about 10 s for it.
drawn() {
  colours=0
  for _ in $(seq 50); do
    if import -window root "$work/$1.png" 2> /dev/null; then
      colours=$(convert "$work/$1.png" -crop "$2" +repage -format %k info:)
      [ "$colours" -gt 8 ] && return 0
    fi
    sleep 0.2
  done
  fail "$1: the region $2 shows only $colours colours"
}

expect "^ready"
read -r _ x y w h < <(grep "^ready" "$log")
window=$(xdotool search --sync --name "^Window Demo$" | head -1)
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window"

drawn window "${w}x${h}+${x}+${y}"
drawn menubar "${w}x19+${x}+${y}"

# Alt+Enter: fullscreen without the menu bar (the client fills the screen),
# and back to the window with its menu.
xdotool key alt+Return
expect "^command 40003"
expect "^fullscreen 1 lost 0"
expect "^size 0 1024 768"
xdotool windowfocus --sync "$window"
xdotool key alt+Return
expect "^fullscreen 0 lost 0"
[ "$(grep -c '^command 40003' "$log")" -eq 2 ] || fail "Alt+Enter twice gave other commands"
xdotool windowfocus --sync "$window"

# A resize from outside (as a window manager's border drag ends up): one
# size-move loop around the new size, with the menu bar's height taken off.
xdotool windowsize "$window" 600 450
expect "^size 0 600 431"
expect "^sizemove exit"
[ "$(grep -c '^sizemove enter' "$log")" -eq 1 ] || fail "not one size-move loop"
xdotool windowfocus --sync "$window"

xdotool key F2
expect "^dialog open 15"
dialog=$(xdotool search --sync --name "^Direct3D Settings$" | head -1)
[ -n "$dialog" ] || fail "no dialog window"
# Still a fixed wait: Escape into a dialog that has only just been mapped
# can end the program with an X BadWindow error (the host's fault, not this
# test's); until that is fixed the dialog is given time to settle.
sleep 0.5
read -r dx dy dw dh < <(xdotool getwindowgeometry --shell "$dialog" |
  awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
drawn dialog "${dw}x${dh}+${dx}+${dy}"
xdotool windowfocus --sync "$dialog"
xdotool key Escape
expect "^dialog result 2"

# The menu bar with the mouse: File opens the menu loop. Escape closes the
# popup and leaves its title highlighted on the bar; a second Escape ends
# the loop.
xdotool windowfocus --sync "$window"
xdotool mousemove $((x + 16)) $((y + 9)) click 1
expect "^menu open"
drawn menu "200x80+${x}+${y}"
xdotool key Escape
xdotool key Escape
expect "^menu closed"

xdotool windowfocus --sync "$window"
xdotool key Escape
expect "^command 40006"
expect "^exit 0"
wait "$demo_pid"
status=$?
demo_pid=""
[ "$status" -eq 0 ] || fail "window_demo ended with $status"
echo "PASS"
