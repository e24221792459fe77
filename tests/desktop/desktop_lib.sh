# Shared by the desktop tests: a virtual X display of their own under a real
# window manager (openbox), the program started on it, and the waits, looks
# and inputs a user's session is checked with. Sourced, not run.
#
# Every wait polls a condition until a deadline; nothing sleeps for a fixed
# time where a condition can be awaited.

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ] && [ -n "${scratch:-}" ]; then
    import -window root "$scratch/failure.png" 2>/dev/null &&
      echo "the screen at the failure: $scratch/failure.png" >&2
  fi
  if [ -n "${app_log:-}" ] && [ -s "$app_log" ]; then
    echo "--- the program said:" >&2
    tail -n 40 "$app_log" >&2
  fi
  exit 1
}

now_ms() { date +%s%3N; }

# until_true SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds;
# false when SECONDS pass first.
until_true() {
  local limit=$1
  shift
  local deadline
  deadline=$(($(now_ms) + $(awk -v s="$limit" 'BEGIN{printf "%d", s * 1000}')))
  while :; do
    "$@" && return 0
    [ "$(now_ms)" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

# Every test works in a folder of its own under the temporary folder: removed
# when the test passes, kept (and named) when it fails.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/rd-desktop.XXXXXX") || {
  echo "FAIL: cannot make a temporary folder" >&2
  exit 1
}

desktop_pids=()
app_pid=
desktop_cleanup() {
  local status=$?
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  local i
  for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
    kill "${desktop_pids[$i]}" 2>/dev/null
  done
  wait 2>/dev/null
  if [ "$status" -eq 0 ]; then
    rm -rf "$scratch"
  else
    echo "the test's files are kept in $scratch" >&2
  fi
  return 0
}
trap desktop_cleanup EXIT

# start_display SCRATCH [WxH]: Xvfb on a display number the server picks
# itself (-displayfd: no collision with other servers running at the time).
start_display() {
  local scratch=$1 size=${2:-1024x768}
  mkdir -p "$scratch"
  local fifo="$scratch/displayfd"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >"$scratch/xvfb.log" 2>&1 &
  desktop_pids+=($!)
  local number
  read -r -t 20 number <"$fifo" || fail "Xvfb gave no display number: $(cat "$scratch/xvfb.log")"
  rm -f "$fifo"
  export DISPLAY=":$number"
  # The number comes when the server listens; a client is what the test needs.
  until_true 20 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 ||
    fail "Xvfb on $DISPLAY takes no client: $(cat "$scratch/xvfb.log")"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
  export LIBGL_ALWAYS_SOFTWARE=1
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# start_wm SCRATCH: openbox with its default configuration, awaited until it
# has taken the screen (it sets _NET_SUPPORTING_WM_CHECK on the root window).
start_wm() {
  local scratch=$1
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
  desktop_pids+=($!)
  until_true 20 wm_running || fail "openbox did not start: $(cat "$scratch/openbox.log")"
}

# start_program PROGRAM MEDIA LOG [ARGS...]: the program in its media folder.
start_program() {
  local program=$1 media=$2
  app_log=$3
  shift 3
  (cd "$media" && exec "$program" "$@") >"$app_log" 2>&1 &
  app_pid=$!
}

# start_session [WxH]: a display, the window manager and the program
# ($program in $media), awaited until its main window shows the scene; the
# window's id in $main.
start_session() {
  start_display "$scratch" "${1:-1024x768}"
  start_wm "$scratch"
  start_program "$program" "$media" "$scratch/program.log"
  main=$(await_window 30 main) || fail "no window titled main"
  until_true 20 shows_scene "$main" || fail "the window does not show the scene"
}

alive() { kill -0 "$app_pid" 2>/dev/null; }
gone() { ! alive; }

# wait_exit SECONDS: the program ends within SECONDS; its exit code in $app_rc.
wait_exit() {
  until_true "$1" gone || return 1
  app_rc=0
  wait "$app_pid" || app_rc=$?
  app_pid=
  return 0
}

# find_window TITLE: the id of the visible window with that exact title.
find_window() {
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
  [ -n "$id" ] && echo "$id"
}
await_window() {
  local limit=$1 title=$2 id=
  local deadline=$(($(now_ms) + limit * 1000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    id=$(find_window "$title") && { echo "$id"; return 0; }
    alive || return 1
    sleep 0.05
  done
  return 1
}
window_gone() { ! find_window "$1" >/dev/null; }

# geometry WINDOW: "X Y W H" of the window's content on the screen (as the X
# server has it: xdotool's answer is off by the frame under some managers).
geometry() {
  xwininfo -id "$1" 2>/dev/null |
    awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
         /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{if (w == "") exit 1; print x, y, w, h}'
}

# frame_extents WINDOW: the four numbers of _NET_FRAME_EXTENTS ("" when unset).
frame_extents() {
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' '
}

# The client area (below the menu bar) of the main window drawn as a frame of
# the scene: at least half its pixels are the clear colour 0x202040.
MENU_BAR=19
# shows_scene WINDOW [SHOT]: screenshot of the window's client area.
shows_scene() {
  local window=$1 shot=${2:-$scratch/scene.png}
  local x y w h
  read -r x y w h < <(geometry "$window") || return 1
  [ "$w" -gt 0 ] && [ "$h" -gt "$MENU_BAR" ] || return 1
  import -window root -crop "${w}x$((h - MENU_BAR))+${x}+$((y + MENU_BAR))" +repage "$shot" 2>/dev/null ||
    return 1
  local clear
  clear=$(convert "$shot" -depth 8 -fill black +opaque '#202040' -fill white -opaque '#202040' \
    -format '%[fx:int(mean*w*h)]' info: 2>/dev/null) || return 1
  [ "$clear" -gt $((w * (h - MENU_BAR) / 2)) ]
}

# focus WINDOW: the window manager gives it the focus (awaited).
is_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
focus() {
  xdotool windowactivate "$1" 2>/dev/null || true
  until_true 5 is_focused "$1" || xdotool windowfocus "$1"
}

# client_shot WINDOW SHOT [CROP]: the client area (or a crop of it, WxH+X+Y
# relative to the client area) as a picture.
client_shot() {
  local window=$1 shot=$2 crop=${3:-}
  local x y w h
  read -r x y w h < <(geometry "$window") || return 1
  if [ -z "$crop" ]; then
    crop="${w}x$((h - MENU_BAR))+0+0"
  fi
  local cw ch cx cy
  IFS='x+' read -r cw ch cx cy <<<"$crop"
  import -window root -crop "${cw}x${ch}+$((x + cx))+$((y + MENU_BAR + cy))" +repage "$shot" \
    2>/dev/null
}
# differs A B: the two pictures are not the same.
differs() {
  local ae
  ae=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "${ae%% *}" != 0 ]
}

# The overlay's lines, counted from the bottom of the client area: each is
# 20 pixels high; the device line is the third from the bottom.
overlay_line() { # WINDOW LINE(1 = bottom) SHOT
  local x y w h
  read -r x y w h < <(geometry "$1") || return 1
  local client=$((h - MENU_BAR))
  client_shot "$1" "$3" "360x20+0+$((client - 20 * $2 - 2))"
}

# keeps_drawing WINDOW: two looks 0.2 s apart show the scene and differ (a
# turn key is held, so every frame is new).
keeps_drawing() {
  shows_scene "$1" "$scratch/look1.png" || return 1
  local until=$(($(now_ms) + 200))
  while [ "$(now_ms)" -lt "$until" ]; do sleep 0.05; done
  shows_scene "$1" "$scratch/look2.png" && differs "$scratch/look1.png" "$scratch/look2.png"
}
