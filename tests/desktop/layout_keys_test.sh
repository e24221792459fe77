#!/usr/bin/env bash
# Letter keys on keyboard layouts: with a Cyrillic layout (ru) the physical
# Q key (keycode 24) raises the roughness, as it does on a US layout; with
# AZERTY (fr) the key labelled Q (keycode 38, US A's place) raises it and the
# key in US Q's place (labelled A) does not. Keys are typed as physical
# keycodes, as a keyboard sends them.
#   layout_keys_test.sh PROGRAM MEDIA_FOLDER
set -uo pipefail
program=$1
media=$2
source "$(dirname "$0")/desktop_lib.sh"
start_display "$scratch"
start_wm "$scratch"
xset r off

# roughness_changes LAYOUT KEYCODE: whether holding the key changes the
# roughness line of the overlay (within 3 s).
roughness_changes() {
  local layout=$1 keycode=$2
  setxkbmap "$layout" || fail "setxkbmap $layout"
  focus "$main"
  overlay_line "$main" 2 "$scratch/before.png" || fail "no screenshot"
  xdotool keydown "$keycode"
  changed() { overlay_line "$main" 2 "$scratch/after.png" && differs "$scratch/before.png" "$scratch/after.png"; }
  local rc=0
  until_true 3 changed || rc=1
  xdotool keyup "$keycode"
  return $rc
}

start_program "$program" "$media" "$scratch/program.log"
main=$(await_window 30 main) || fail "no window titled main"
until_true 20 shows_scene "$main" || fail "the window does not show the scene"

roughness_changes us 24 || fail "us: Q did not change the roughness"
echo "ok: us Q"
roughness_changes ru 24 || fail "ru: the physical Q key did not change the roughness"
echo "ok: ru physical Q"
roughness_changes fr 38 || fail "fr: the key labelled Q did not change the roughness"
echo "ok: fr labelled Q"
roughness_changes fr 24 && fail "fr: the key labelled A changed the roughness"
echo "ok: fr labelled A is no Q"
setxkbmap us
focus "$main"
xdotool key Escape
wait_exit 10 || fail "Esc did not end the program"
[ "$app_rc" -eq 0 ] || fail "exit code $app_rc"
echo "PASS"
