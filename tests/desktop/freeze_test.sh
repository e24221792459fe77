#!/usr/bin/env bash
# The program keeps drawing after what ends a window manager's size-move or
# a menu loop, and a paused window shows its last frame when uncovered: each
# trigger of the table is followed within a second by new frames of the scene (the clear colour 0x202040 over the client area, and
# the picture changes while the turn key is held). Key auto-repeat is off, so
# no key event wakes a stalled loop.
#   freeze_test.sh PROGRAM MEDIA_FOLDER [TRIGGER...]
set -uo pipefail
program=$1
media=$2
shift 2
triggers=("$@")
[ "${#triggers[@]}" -gt 0 ] ||
  triggers=(resize_still resize_back maximize unmaximize menu_click_twice covered_while_paused)
source "$(dirname "$0")/desktop_lib.sh"
start_session
xset r off
focus "$main"

resize_still() { xdotool windowsize "$main" 640 480; }
resize_back() { xdotool windowsize "$main" 512 531; }
maximize() { wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz; }
unmaximize() { wmctrl -i -r "$main" -b remove,maximized_vert,maximized_horz; }
# A click on the File menu's title, waited for until the menu is drawn.
open_file_menu() {
  local x y
  read -r x y _ _ < <(geometry "$main")
  client_shot "$main" "$scratch/menu0.png" "160x60+0+0"
  xdotool mousemove $((x + 16)) $((y + 9)) click 1
  menu_drawn() { client_shot "$main" "$scratch/menu1.png" "160x60+0+0" &&
    differs "$scratch/menu0.png" "$scratch/menu1.png"; }
  until_true 5 menu_drawn || fail "the File menu did not open"
}
menu_click_twice() {
  open_file_menu
  xdotool click 1
}
# A window over the paused program's (its File menu open) and gone again:
# the uncovered client area shows the last frame, not white.
covered_while_paused() {
  local x y w h
  read -r x y w h < <(geometry "$main")
  open_file_menu
  xmessage -geometry "${w}x${h}+${x}+${y}" -title cover "cover" 2>/dev/null &
  local cover=$!
  until_true 5 find_window cover >/dev/null || fail "the covering window did not show"
  kill "$cover"
  until_true 5 window_gone cover || fail "the covering window stayed"
  until_true 1 shows_scene "$main" || fail "uncovered while paused: no frame (see $scratch/scene.png)"
  # The focus went with the cover, and the menu closed with it: back to the
  # program, the turn key held again (a window that loses the focus lets its
  # keys go).
  focus "$main"
  xdotool keyup Left keydown Left
}
is_maximized() { xprop -id "$main" _NET_WM_STATE | grep -q MAXIMIZED_HORZ; }

xdotool keydown Left
until_true 10 keeps_drawing "$main" || fail "no new frames with Left held before any trigger"
for trigger in "${triggers[@]}"; do
  $trigger
  case $trigger in
  maximize) until_true 5 is_maximized || fail "the window manager did not maximise" ;;
  unmaximize) until_true 5 bash -c "! xprop -id $main _NET_WM_STATE | grep -q MAXIMIZED_HORZ" ||
    fail "the window manager did not restore" ;;
  esac
  until_true 1 keeps_drawing "$main" ||
    fail "$trigger: no new frame of the scene within 1 s (see $scratch/look1.png)"
  echo "ok: $trigger"
done
xdotool keyup Left
focus "$main"
xdotool key Escape
wait_exit 10 || fail "Esc did not end the program"
[ "$app_rc" -eq 0 ] || fail "exit code $app_rc"
echo "PASS"
