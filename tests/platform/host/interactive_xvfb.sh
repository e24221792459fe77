#!/usr/bin/env bash
# The interactive host on a real X server: starts its own Xvfb, runs
# window_demo on it, types Alt+Enter (twice: fullscreen and back), F2 and Esc
# into it, opens the File menu with the mouse, takes screenshots, and checks
# what reached the window procedure. Usage: interactive_xvfb.sh <window_demo> <work folder>
set -u
demo="$1"
work="$2"
mkdir -p "$work"
log="$work/window_demo.log"
: > "$log"

fail() {
  echo "FAIL: $*"
  echo "--- window_demo said:"
  cat "$log"
  exit 1
}

# A display nobody uses.
display=""
for n in $(seq 91 160); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || fail "no free display number"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
demo_pid=""
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2> /dev/null
  kill "$xvfb" 2> /dev/null
  wait 2> /dev/null
}
trap cleanup EXIT

export DISPLAY="$display"
export LIBGL_ALWAYS_SOFTWARE=1
unset SDL_VIDEODRIVER
for _ in $(seq 50); do
  xdpyinfo > /dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo > /dev/null 2>&1 || fail "Xvfb did not start on $display"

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
# colour (something was drawn there).
drawn() {
  import -window root "$work/$1.png" || fail "no screenshot"
  colours=$(convert "$work/$1.png" -crop "$2" +repage -format %k info:)
  [ "$colours" -gt 8 ] || fail "$1: the region $2 shows only $colours colours"
}

expect "^ready"
read -r _ x y w h < <(grep "^ready" "$log")
window=$(xdotool search --sync --name "^Window Demo$" | head -1)
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window"
sleep 0.5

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
sleep 0.3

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
sleep 0.5
read -r dx dy dw dh < <(xdotool getwindowgeometry --shell "$dialog" |
  awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
drawn dialog "${dw}x${dh}+${dx}+${dy}"
xdotool windowfocus --sync "$dialog"
xdotool key Escape
expect "^dialog result 2"

# The menu bar with the mouse: File opens the menu loop, Exit ends it with
# the command, and the program ends through WM_CLOSE.
xdotool windowfocus --sync "$window"
xdotool mousemove $((x + 16)) $((y + 9)) click 1
expect "^menu open"
drawn menu "200x80+${x}+${y}"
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
