#!/usr/bin/env bash
# The "Direct3D Settings" dialog as a keyboard user and the window manager
# meet it. To the window manager it is a modal dialog of the main window
# (WM_TRANSIENT_FOR, _NET_WM_WINDOW_TYPE_DIALOG, _NET_WM_STATE_MODAL; openbox
# offers neither minimise nor maximise for it). From the keyboard: the
# mnemonic Alt+F picks "Fullscreen" and Enter applies it; Alt+W, Space and
# Enter go back; Alt+V moves to "Vertex Processing", Down chooses the next
# kind, Tab twice reaches OK, Space presses it, and the device line of the
# overlay shows the new kind; Shift+Tab from OK walks back to the combo.
#   dialog_keyboard_test.sh PROGRAM MEDIA_FOLDER
set -uo pipefail
program=$1
media=$2
source "$(dirname "$0")/desktop_lib.sh"
start_session 1024x768

open_dialog() {
  focus "$main"
  xdotool key F2
  dialog=$(await_window 10 "Direct3D Settings") || fail "F2 did not open the dialog"
  focus "$dialog"
}
closed() { window_gone "Direct3D Settings"; }
fills_screen() { [ "$(geometry "$main")" = "0 0 1024 768" ]; }
not_fullscreen() { ! fills_screen && shows_scene "$main"; }

# The window manager's view of the dialog.
open_dialog
transient=$(xprop -id "$dialog" WM_TRANSIENT_FOR | awk '{print $NF}')
[ "$((transient))" = "$((main))" ] || fail "the dialog is not transient for main ($transient)"
xprop -id "$dialog" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG ||
  fail "the dialog's type is $(xprop -id "$dialog" _NET_WM_WINDOW_TYPE)"
xprop -id "$dialog" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL ||
  fail "the dialog is not modal: $(xprop -id "$dialog" _NET_WM_STATE)"
actions=$(xprop -id "$dialog" _NET_WM_ALLOWED_ACTIONS)
case $actions in
*MAXIMIZE*) fail "the window manager offers $actions" ;;
esac
# Openbox keeps minimising for every window it manages (it leaves the Motif
# functions for minimise and maximise aside on purpose) but shows no button
# for what the Motif decorations leave out (bits 5 and 6, minimise and
# maximise).
motif=$(xprop -id "$dialog" _MOTIF_WM_HINTS | sed -n 's/.*= *//p' | tr -d ' ')
IFS=, read -r _ _ decorations _ <<<"$motif"
[ -n "$decorations" ] && [ $((decorations & 1)) -eq 0 ] && [ $((decorations & 0x60)) -eq 0 ] ||
  fail "the dialog's decorations include minimise or maximise ($motif)"
# Above its owner, and the owner gives the focus to its modal dialog.
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# *//p' | tr -d ' ')
main_at=$(tr , '\n' <<<"$stacking" | grep -nx "$(printf '0x%x' "$main")" | cut -d: -f1)
dialog_at=$(tr , '\n' <<<"$stacking" | grep -nx "$(printf '0x%x' "$dialog")" | cut -d: -f1)
[ -n "$main_at" ] && [ -n "$dialog_at" ] && [ "$dialog_at" -gt "$main_at" ] ||
  fail "the dialog is not above main ($stacking)"
xdotool windowactivate "$main" 2>/dev/null
until_true 3 is_focused "$dialog" || fail "main took the focus from its modal dialog"
# Minimised all the same (openbox offers it for every window), the dialog
# comes back at once, with its owner.
dialog_shown() { ! xprop -id "$dialog" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN &&
  ! xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
xdotool windowminimize "$dialog"
until_true 5 dialog_shown || fail "the minimised dialog stayed out of reach"
focus "$dialog"
echo "ok: a modal dialog of main to the window manager"

# Mnemonic and Enter: fullscreen.
xdotool key alt+f
xdotool key Return
until_true 10 closed || fail "Enter did not close the dialog"
until_true 10 fills_screen || fail "Alt+F, Enter did not switch to fullscreen ($(geometry "$main"))"
echo "ok: Alt+F, Enter"

# Mnemonic, Space on the radio button, Enter: windowed again.
open_dialog
xdotool key alt+w space Return
until_true 10 closed || fail "Enter did not close the dialog"
until_true 10 not_fullscreen || fail "Alt+W, Space, Enter did not go back to a window"
echo "ok: Alt+W, Space, Enter"

# Combo by arrows, Tab to OK, Space.
until_true 10 shows_scene "$main"
overlay_line "$main" 3 "$scratch/device0.png"
open_dialog
xdotool key alt+v Down
xdotool key Tab Tab shift+Tab Tab space
until_true 10 closed || fail "Space on OK did not close the dialog"
device_changed() { overlay_line "$main" 3 "$scratch/device1.png" &&
  differs "$scratch/device0.png" "$scratch/device1.png"; }
until_true 10 device_changed || fail "the device line did not change (see $scratch/device1.png)"
echo "ok: Alt+V, Down, Tab, Tab, Shift+Tab, Tab, Space"

focus "$main"
xdotool key Escape
wait_exit 10 || fail "Esc did not end the program"
[ "$app_rc" -eq 0 ] || fail "exit code $app_rc"
echo "PASS"
