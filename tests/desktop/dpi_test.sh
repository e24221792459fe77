#!/usr/bin/env bash
# The menu bar and the dialog follow the display's DPI: with the Xft.dpi
# resource a desktop sets (xrdb) at 192, the menu band is twice its 19
# pixels at 96 DPI and the settings dialog about twice as wide, its title bar
# still on the screen.
#   dpi_test.sh PROGRAM MEDIA_FOLDER
set -uo pipefail
program=$1
media=$2
source "$(dirname "$0")/desktop_lib.sh"
start_display "$scratch" 1280x1024
start_wm "$scratch"

# menu_band WINDOW: the rows at the top of the content that are no scene (no
# clear colour in the middle of the row).
menu_band() {
  local x y w h
  read -r x y w h < <(geometry "$1")
  import -window root -crop "1x60+$((x + w / 2))+$y" +repage "$scratch/band.png" 2>/dev/null || return 1
  convert "$scratch/band.png" -depth 8 txt:- | awk -F'[,:]' '/#202040/ {print $2; exit}'
}

# run_at DPI: starts the program, prints "BAND DIALOG_WIDTH", ends it.
run_at() {
  if [ "$1" = none ]; then xrdb -remove; else echo "Xft.dpi: $1" | xrdb -merge; fi
  start_program "$program" "$media" "$scratch/program-$1.log"
  main=$(await_window 30 main) || fail "$1: no window titled main"
  until_true 20 shows_scene "$main" || fail "$1: the window does not show the scene"
  local band
  band=$(menu_band "$main")
  focus "$main"
  xdotool key F2
  local dialog
  dialog=$(await_window 10 "Direct3D Settings") || fail "$1: F2 did not open the dialog"
  local width dx dy
  read -r dx dy width _ < <(geometry "$dialog")
  # The dialog's frame (its title bar) is on the screen, however large it is.
  local left top
  IFS=, read -r left _ top _ <<<"$(frame_extents "$dialog")"
  [ $((dx - ${left:-0})) -ge 0 ] && [ $((dy - ${top:-0})) -ge 0 ] ||
    echo "off-screen dialog frame at $dx,$dy (frame $(frame_extents "$dialog"))" >&2
  focus "$dialog"
  xdotool key Escape
  until_true 10 window_gone "Direct3D Settings" || fail "$1: Esc did not close the dialog"
  focus "$main"
  xdotool key Escape
  wait_exit 10 || fail "$1: Esc did not end the program"
  echo "$band $width"
}

read -r band96 width96 < <(run_at none)
[ "$band96" = 19 ] || fail "at 96 DPI the menu band is $band96 pixels, not 19"
read -r band192 width192 < <(run_at 192 2>"$scratch/run192.err")
! grep -q off-screen "$scratch/run192.err" || fail "$(cat "$scratch/run192.err")"
[ "$band192" = 38 ] || fail "at 192 DPI the menu band is $band192 pixels, not 38"
ratio=$(awk -v a="$width192" -v b="$width96" 'BEGIN{printf "%.2f", a / b}')
awk -v r="$ratio" 'BEGIN{exit !(r >= 1.8 && r <= 2.2)}' ||
  fail "the dialog is $width192 pixels wide at 192 DPI, $width96 at 96 (ratio $ratio)"
echo "ok: menu band 19 → 38, dialog $width96 → $width192 pixels"
echo "PASS"
