#!/usr/bin/env bash
# How the program ends from outside, and how it refuses without a display:
# SIGINT and SIGTERM end it within 2 s with exit code 0 through the normal
# close (a second signal while it closes does not hang it); a display that
# does not exist, or none at all, ends it at once with a non-zero code and
# a message that names the display and the headless way to run.
#   signals_display_test.sh PROGRAM MEDIA_FOLDER
set -uo pipefail
program=$1
media=$2
source "$(dirname "$0")/desktop_lib.sh"

# A display no server has. Not the number of a server this test stopped:
# the servers of the tests running beside it (Xvfb -displayfd) take the
# lowest free number, so a freed one is soon served again and the program
# would open its window on another test's screen. Far above those numbers,
# a display with neither a lock file nor a socket stays unserved.
number=900
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do
  number=$((number + 1))
done
dead_display=":$number"
# The desktop program's refusal: not the offscreen driver a test run may ask.
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
! xdpyinfo -display "$dead_display" >/dev/null 2>&1 || fail "$dead_display is served"

no_display() { # NAME DISPLAY-OR-EMPTY EXPECTED-NAME
  local name=$1 value=$2 expect=$3
  local saved=${DISPLAY-}
  if [ -n "$value" ]; then export DISPLAY=$value; else unset DISPLAY; fi
  start_program "$program" "$media" "$scratch/$name.log"
  if [ -n "$saved" ]; then export DISPLAY=$saved; else unset DISPLAY; fi
  # It ends at once on a quiet machine; the bound is for a loaded one. A
  # program still running by then is a hang: its threads' stacks are kept.
  if ! wait_exit 30; then
    if command -v gdb >/dev/null; then
      gdb -p "$app_pid" -batch -ex "thread apply all bt" >"$scratch/$name.stacks" 2>&1
    fi
    fail "$name: still running after 30 s (stacks: $scratch/$name.stacks)"
  fi
  [ "$app_rc" -ne 0 ] || fail "$name: exit code 0"
  grep -qF -- "$expect" "$scratch/$name.log" || fail "$name: no message naming $expect"
  grep -q "roughdiffuse-capture" "$scratch/$name.log" || fail "$name: no word of the capture tool"
  echo "ok: $name: $(grep -m1 -i display "$scratch/$name.log")"
}
no_display display-gone "$dead_display" "$dead_display"
no_display display-unset "" "DISPLAY"

start_display "$scratch"
start_wm "$scratch"
for signal in INT TERM; do
  for count in 1 2; do
    start_program "$program" "$media" "$scratch/$signal$count.log"
    main=$(await_window 30 main) || fail "no window titled main"
    until_true 20 shows_scene "$main" || fail "the window does not show the scene"
    kill -s "$signal" "$app_pid"
    [ "$count" -eq 2 ] && kill -s "$signal" "$app_pid"
    wait_exit 2 || fail "SIG$signal ×$count: still running after 2 s"
    [ "$app_rc" -eq 0 ] || fail "SIG$signal ×$count: exit code $app_rc"
    echo "ok: SIG$signal ×$count"
  done
done
echo "PASS"
