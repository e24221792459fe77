#!/usr/bin/env bash
# How the program ends from outside, and how it refuses without a display:
# SIGINT and SIGTERM end it within 2 s with exit code 0 through the normal
# close (a second signal while it closes does not hang it); a display that
# does not exist, or none at all, ends it within 5 s with a non-zero code and
# a message that names the display and the headless way to run.
#   signals_display_test.sh PROGRAM MEDIA_FOLDER
set -uo pipefail
program=$1
media=$2
source "$(dirname "$0")/desktop_lib.sh"

# A display that existed a moment ago and is gone: nobody else has it.
start_display "$scratch/gone"
dead_display=$DISPLAY
kill "${desktop_pids[0]}"
until_true 10 bash -c "! xdpyinfo -display $dead_display >/dev/null 2>&1" || fail "Xvfb stayed"

no_display() { # NAME DISPLAY-OR-EMPTY EXPECTED-NAME
  local name=$1 value=$2 expect=$3
  local saved=${DISPLAY-}
  if [ -n "$value" ]; then export DISPLAY=$value; else unset DISPLAY; fi
  start_program "$program" "$media" "$scratch/$name.log"
  if [ -n "$saved" ]; then export DISPLAY=$saved; else unset DISPLAY; fi
  wait_exit 5 || fail "$name: still running after 5 s"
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
