#!/usr/bin/env bash
# A long session: CYCLES rounds of what a user does with the window (F2 and
# Esc, Alt+Enter twice, a resize, minimise and restore), each step awaited.
# The program must live through all of them without an X error, and its
# resident memory after the last round stays within 32 MiB of what it was
# after the first tenth (the device's and driver's caches have settled then).
#   soak_test.sh PROGRAM MEDIA_FOLDER [CYCLES]
set -uo pipefail
program=$1
media=$2
cycles=${3:-500}
source "$(dirname "$0")/desktop_lib.sh"
start_session 1024x768

fills_screen() { alive && [ "$(geometry "$main")" = "0 0 1024 768" ]; }
# Back in the window it was, with its frame (the window manager is done).
windowed_again() {
  alive && [ "$(geometry "$main")" = "$before" ] && [ "$(frame_extents "$main")" != 0,0,0,0 ]
}
closed() { alive && window_gone "Direct3D Settings"; }
sized() { alive && read -r _ _ w h < <(geometry "$main") && [ "$w $h" = "$1 $2" ]; }
# Each condition fails at once (and the wait ends) when the program is gone.
minimized() { alive && xprop -id "$main" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }
restored() { alive && ! minimized && shows_scene "$main"; }
rss_kib() { awk '/^VmRSS/{print $2}' "/proc/$app_pid/status"; }
step() { alive || fail "cycle $cycle: the program died before $1"; }

baseline=
for ((cycle = 1; cycle <= cycles; cycle++)); do
  step F2
  focus "$main"
  xdotool key F2
  dialog=$(await_window 10 "Direct3D Settings") || fail "cycle $cycle: F2 gave no dialog"
  focus "$dialog"
  xdotool key Escape
  until_true 10 closed || fail "cycle $cycle: Esc left the dialog open"

  step Alt+Enter
  before=$(geometry "$main")
  focus "$main"
  xdotool key alt+Return
  until_true 10 fills_screen || fail "cycle $cycle: no fullscreen"
  focus "$main"
  xdotool key alt+Return
  until_true 10 windowed_again ||
    fail "cycle $cycle: not back in the window at $before: $(geometry "$main"), $(frame_extents "$main")"

  step resize
  if ((cycle % 2)); then size=(600 450); else size=(512 531); fi
  xdotool windowsize "$main" "${size[@]}"
  until_true 10 sized "${size[@]}" || fail "cycle $cycle: the resize to ${size[*]} did not happen ($(geometry "$main"))"

  step minimise
  xdotool windowminimize "$main"
  until_true 10 minimized || fail "cycle $cycle: not minimised"
  wmctrl -i -a "$main"
  until_true 10 restored || fail "cycle $cycle: not restored"

  if [ "$cycle" -eq $(((cycles + 9) / 10)) ]; then baseline=$(rss_kib); fi
  if ((cycle % 50 == 0)); then echo "cycle $cycle: RSS $(rss_kib) KiB"; fi
done
step the end
final=$(rss_kib)
echo "RSS after cycle $(((cycles + 9) / 10)): $baseline KiB, at the end: $final KiB"
grep -n "X Error\|BadWindow\|X_SendEvent" "$scratch/program.log" && fail "an X error"
[ $((final - baseline)) -lt 32768 ] || fail "memory grew by $((final - baseline)) KiB"
focus "$main"
xdotool key Escape
wait_exit 10 || fail "Esc did not end the program"
[ "$app_rc" -eq 0 ] || fail "exit code $app_rc"
echo "PASS"
