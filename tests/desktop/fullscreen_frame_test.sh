#!/usr/bin/env bash
# Back from fullscreen the window has its frame again, as the window manager
# reports it (_NET_FRAME_EXTENTS non-zero), and its place: after Alt+Enter
# twice, and after F2 in fullscreen closed with Cancel. A device change with
# the same settings does not move the window; in fullscreen the lookup view
# sits in the screen's lower right corner.
#   fullscreen_frame_test.sh PROGRAM MEDIA_FOLDER
set -uo pipefail
program=$1
media=$2
source "$(dirname "$0")/desktop_lib.sh"
start_session 1024x768

framed() { local e; e=$(frame_extents "$main"); [ -n "$e" ] && [ "$e" != 0,0,0,0 ]; }
unframed() { [ "$(frame_extents "$main")" = 0,0,0,0 ]; }
fills_screen() { [ "$(geometry "$main")" = "0 0 1024 768" ]; }
windowed() { ! fills_screen && framed && shows_scene "$main"; }
framed || fail "the first window has no frame ($(frame_extents "$main"))"
windowed_geometry=$(geometry "$main")

# A device change with the same settings (F2, OK) leaves the window where
# it is (a move would come within the 3 s watched).
focus "$main"
xdotool key F2
dialog=$(await_window 10 "Direct3D Settings") || fail "F2 did not open the dialog"
focus "$dialog"
xdotool key Return
until_true 10 window_gone "Direct3D Settings" || fail "Enter did not close the dialog"
moved() { [ "$(geometry "$main")" != "$windowed_geometry" ]; }
until_true 3 moved && fail "the device change moved the window from $windowed_geometry to $(geometry "$main")"
echo "ok: a device change leaves the window at $windowed_geometry"

to_fullscreen() {
  focus "$main"
  xdotool key alt+Return
  until_true 10 fills_screen || fail "Alt+Enter did not fill the screen ($(geometry "$main"))"
  until_true 10 shows_scene "$main" || fail "nothing drawn in fullscreen"
}

# Alt+Enter twice; in fullscreen the lookup view sits in the screen's lower
# right corner (no clear colour there).
to_fullscreen
lookup_in_corner() {
  import -window root -crop 96x96+928+672 +repage "$scratch/corner.png" 2>/dev/null &&
    [ "$(convert "$scratch/corner.png" -fill black +opaque '#202040' -fill white -opaque '#202040' \
      -format '%[fx:int(mean*w*h)]' info:)" -eq 0 ]
}
until_true 5 lookup_in_corner || fail "no lookup view in the screen's corner (see $scratch/corner.png)"
focus "$main"
xdotool key alt+Return
until_true 10 windowed || fail "Alt+Enter back: frame extents $(frame_extents "$main"), $(geometry "$main")"
back_where_it_was() { [ "$(geometry "$main")" = "$windowed_geometry" ]; }
until_true 3 back_where_it_was ||
  fail "Alt+Enter back put the window at $(geometry "$main"), not $windowed_geometry"
echo "ok: Alt+Enter twice (frame $(frame_extents "$main"))"

# F2 in fullscreen, then Cancel
to_fullscreen
focus "$main"
xdotool key F2
dialog=$(await_window 10 "Direct3D Settings") || fail "F2 did not open the dialog"
focus "$dialog"
xdotool key Escape
until_true 10 window_gone "Direct3D Settings" || fail "Esc did not close the dialog"
# The dialog is shown in a window; Cancel goes back to fullscreen or stays
# windowed, as the shell decides; windowed, the frame is back either way.
until_true 10 shows_scene "$main" || fail "nothing drawn after Cancel"
if fills_screen; then
  focus "$main"
  xdotool key alt+Return
fi
until_true 10 windowed || fail "after the dialog: frame $(frame_extents "$main"), $(geometry "$main")"
[ "$(geometry "$main")" = "$windowed_geometry" ] ||
  fail "back in a window at $(geometry "$main"), first at $windowed_geometry"
echo "ok: F2 in fullscreen, Cancel, back (frame $(frame_extents "$main"))"

focus "$main"
xdotool key Escape
wait_exit 10 || fail "Esc did not end the program"
[ "$app_rc" -eq 0 ] || fail "exit code $app_rc"
echo "PASS"
