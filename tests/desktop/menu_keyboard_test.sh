#!/usr/bin/env bash
# The menu bar from the keyboard, on the running program under a window
# manager. F10 highlights the File title (the bar's picture changes) and Esc
# takes the highlight away again; Alt alone does the same, and the Esc that
# leaves the bar is not the program's Esc (F2 still opens the dialog after
# it); F10, Down drops File's popup and Enter chooses "Config display...",
# which opens the "Direct3D Settings" dialog; in fullscreen, where the
# program has no menu bar, F10, Down, Enter open nothing (Alt+Enter after
# them still comes back to the window); Alt+F, x chooses Exit and the
# program ends with 0.
#   menu_keyboard_test.sh PROGRAM MEDIA_FOLDER
set -uo pipefail
program=$1
media=$2
source "$(dirname "$0")/desktop_lib.sh"
start_session 1024x768
# The pointer stays away from the menu bar: its hover is not the keyboard's.
xdotool mousemove 1000 740

# bar_shot SHOT: the menu bar's left part.
bar_shot() {
  local x y
  read -r x y _ _ < <(geometry "$main") || return 1
  import -window root -crop "120x${MENU_BAR}+${x}+${y}" +repage "$1" 2>/dev/null
}
bar_lit() { bar_shot "$scratch/bar1.png" && differs "$scratch/bar0.png" "$scratch/bar1.png"; }
bar_plain() { bar_shot "$scratch/bar1.png" && ! differs "$scratch/bar0.png" "$scratch/bar1.png"; }
popup_drawn() { client_shot "$main" "$scratch/popup1.png" "160x60+0+0" &&
  differs "$scratch/popup0.png" "$scratch/popup1.png"; }
dialog_closed() { window_gone "Direct3D Settings"; }
fills_screen() { [ "$(geometry "$main")" = "0 0 1024 768" ]; }
not_fullscreen() { ! fills_screen && shows_scene "$main"; }
close_dialog() {
  local dialog
  dialog=$(await_window 10 "Direct3D Settings") || fail "$1 did not open the dialog"
  focus "$dialog"
  xdotool key Escape
  until_true 10 dialog_closed || fail "Esc did not close the dialog"
  focus "$main"
}

focus "$main"
until_true 5 bar_shot "$scratch/bar0.png" || fail "no picture of the menu bar"

# F10: the title highlighted; Esc: the bar as it was.
xdotool key F10
until_true 5 bar_lit || fail "F10 did not highlight the File title (see $scratch/bar1.png)"
xdotool key Escape
until_true 5 bar_plain || fail "Esc did not leave the menu bar (see $scratch/bar1.png)"
echo "ok: F10, Esc"

# Alt alone, then Esc: the menu's, not the program's (which would end it).
xdotool key alt
until_true 5 bar_lit || fail "Alt did not highlight the File title (see $scratch/bar1.png)"
xdotool key Escape
until_true 5 bar_plain || fail "Esc did not leave the menu bar (see $scratch/bar1.png)"
alive || fail "the Esc that left the menu bar ended the program"
xdotool key F2
close_dialog "F2 after the menu bar"
echo "ok: Alt, Esc"

# F10, Down: File's popup; Enter: its first item, the settings dialog.
client_shot "$main" "$scratch/popup0.png" "160x60+0+0" || fail "no picture of the client area"
xdotool key F10
until_true 5 bar_lit || fail "F10 did not highlight the File title"
xdotool key Down
until_true 5 popup_drawn || fail "Down did not drop File's popup (see $scratch/popup1.png)"
xdotool key Return
close_dialog "F10, Down, Enter"
echo "ok: F10, Down, Enter"

# Fullscreen: no menu bar, so the keys open nothing; Alt+Enter after them
# reaches the program and brings the window back.
xdotool key alt+Return
until_true 10 fills_screen || fail "Alt+Enter did not switch to fullscreen ($(geometry "$main"))"
xdotool key F10 Down Return
xdotool key alt+Return
until_true 10 not_fullscreen || fail "after F10, Down, Enter in fullscreen Alt+Enter did not come back"
dialog_closed || fail "F10, Down, Enter opened the dialog in fullscreen"
echo "ok: fullscreen, F10, Down, Enter"

# Alt+F drops File's popup, x is Exit's mnemonic.
focus "$main"
xdotool key alt+f
until_true 5 popup_drawn || fail "Alt+F did not drop File's popup (see $scratch/popup1.png)"
xdotool key x
wait_exit 10 || fail "Alt+F, x did not end the program"
[ "$app_rc" -eq 0 ] || fail "exit code $app_rc"
echo "PASS"
