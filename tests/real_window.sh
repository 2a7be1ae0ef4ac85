#!/usr/bin/env bash
# The real program in a real X window, on a desktop with a window manager
# (openbox; twm, which keeps no client list) and on one without: title,
# client size, what the window shows, the frame's boxes, Escape, settings
# written, the window's position kept from run to run and saved where the
# user left it, and the other desktop windows put back as they were. Then a
# window manager that starts just after the game (fluxbox), and one that
# places new windows itself (wm2).
set -euo pipefail
exe=$(realpath "$1")
run=$(realpath "$2")
pixels=$(realpath "$3")
work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/support/xserver.sh"
pids=()
stop_all() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy

fail() {
  echo "[$wm] $*"
  exit 1
}

# Fails while the game runs.
abort() {
  kill $gpid 2>/dev/null || true
  fail "$@"
}

# Runs a command every 0.1 s until it succeeds, for at most $1 seconds.
within() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# A window's inside (x,y width x height), its map state and its EWMH state.
snapshot() {
  local state
  state=$(xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/.*= //p')
  xwininfo -id "$1" | awk -v s="$state" '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} /Map State/ {m = $3} END {print x "," y " " w "x" h " " m " " s}'
}

# The outer top-left corner of the frame around a window (the window itself
# when nothing frames it): its ancestor just below the root.
frame_origin() {
  local w=$1 tree
  while tree=$(xwininfo -tree -id "$w") && ! grep -q 'Parent window id: .*(the root window)' <<<"$tree"; do
    w=$(sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$tree")
  done
  xwininfo -id "$w" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x "," y}'
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
managed() { [ "$wm" = none ] || xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state'; }
is_at() { [ "$(frame_origin "$1")" = "$2" ]; }
same_snapshot() { [ "$(snapshot "$1")" = "$2" ]; }
is_maximized() { xprop -id "$1" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_HORZ'; }

# Just after it starts, openbox can leave a map request unhandled until some
# other event reaches it (seen: 75 s); a property change on the root window
# is such an event, and harmless.
wake_wm() {
  [ "$wm" = openbox ] || return 0
  xprop -root -f _MIROKANE_TEST_WAKE 8s -set _MIROKANE_TEST_WAKE 1 2>/dev/null || true
}

# A desktop window: xeyes, named so that it can be found again; sets $eyes_id.
eyes() {
  xeyes -name "$1" -geometry "$2" >/dev/null 2>&1 &
  pids+=($!)
  eyes_id=""
  for _ in $(seq 100); do
    eyes_id=$(xdotool search --classname "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$eyes_id" ] && viewable "$eyes_id" && managed "$eyes_id" && return 0
    sleep 0.1
    wake_wm
  done
  fail "$1 did not open"
}

# Starts the game, with the settings file given or with the one it left;
# sets $gpid and $win.
start_game() {
  launch_game "$@"
  find_window
}

# Starts the game without waiting for its window; sets $gpid.
launch_game() {
  [ $# -eq 0 ] || printf "$1" > "$game/vrnk.ini"
  (cd "$game" && exec "$exe" 2>"$game/stderr") &
  gpid=$!
}

# Waits for the game's window to show; sets $win.
find_window() {
  win=""
  for _ in $(seq 100); do
    win=$(xdotool search --name '^Mirokane$' 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && viewable "$win" && break
    sleep 0.1
    wake_wm
  done
  [ -n "$win" ] || abort "no window titled Mirokane"
}

quit_game() {
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  sleep 0.2
  xdotool key --window "$win" Escape
  xdotool keydown Escape
  sleep 0.2
  xdotool keyup Escape
  for _ in $(seq 100); do kill -0 $gpid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $gpid 2>/dev/null; then abort "Escape did not end the program"; fi
  wait $gpid || fail "exit code not 0"
}

ini_has() {
  local ini
  ini=$(tr -d '\r' < "$game/vrnk.ini")
  for kv in "$@"; do
    grep -qx "$kv" <<<"$ini" || { echo "$ini"; fail "vrnk.ini lacks $kv"; }
  done
}

# A fresh X server and game folder for $wm; sets $game and DISPLAY.
start_x() {
  game="$work/$wm${1:-}"
  mkdir -p "$game"
  cp -r "$run"/. "$game"/
  # The server picks a free display and names it once it is up.
  start_xvfb 1024x768x24 "$game/display" || fail "Xvfb did not start"
  pids+=($xpid)
}

has_manager() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

desktop() {
  wm=$1
  start_x
  case $wm in
  openbox)
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    within 20 has_manager || fail "openbox did not start"
    ;;
  twm)
    # Xvfb has only its built-in fonts.
    printf 'TitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\nRandomPlacement\n' \
      > "$work/twmrc"
    LC_ALL=C twm -f "$work/twmrc" >/dev/null 2>&1 &
    pids+=($!)
    ;;
  esac

  # Desktop windows: one moved and resized during the run, one minimised
  # during it, one minimised at start and shown during it, and (where the
  # window manager keeps that state) one maximised at start and restored
  # during it, one maximised during it. The game's window will cover
  # 30..672 by 40..561; the title bars clicked lie outside it.
  local moved minimised shown maxed="" unmaxed=""
  eyes eyesMoved 150x100+300+200
  moved=$eyes_id
  eyes eyesMinimised 150x100+500+200
  minimised=$eyes_id
  eyes eyesShown 150x100+700+200
  shown=$eyes_id
  if [ "$wm" != none ]; then
    xdotool windowminimize "$shown"
    within 5 eval '! viewable "$shown"' || fail "eyesShown did not minimise"
  fi
  if [ "$wm" = openbox ]; then
    eyes eyesMaxed 150x100+850+450
    maxed=$eyes_id
    eyes eyesUnmaxed 150x100+700+620
    unmaxed=$eyes_id
    xdotool mousemove 900 460 click --repeat 2 --delay 80 1  # a double click on its title bar
    within 5 is_maximized "$maxed" || fail "eyesMaxed did not maximise"
  fi
  local all="$moved $minimised $shown $maxed $unmaxed" changed="$moved"
  [ "$wm" = none ] || changed=$all
  declare -A before
  for w in $all; do before[$w]=$(snapshot "$w"); done

  # First run, from Top=40 and Left=30.
  start_game '[Form]\r\nTop=40\r\nLeft=30\r\n'
  sleep 0.5
  geom=$(xdotool getwindowgeometry "$win")
  grep -q 'Geometry: 640x480' <<<"$geom" || { echo "$geom"; abort "client area is not 640x480"; }
  origin=$(frame_origin "$win")
  [ "$origin" = 30,40 ] || abort "the window's outer corner is at $origin, not at Left=30, Top=40"
  # The frame has a caption and a close box, and neither a minimise nor a
  # maximise box, nor a resizable border.
  hints=$(xprop -id "$win" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ' ')
  IFS=, read -r flags functions decorations _ <<<"$hints"
  if [ -z "$hints" ] || ((!(flags & 1) || !(flags & 2) || (functions & 0x1b) || (functions & 0x24) != 0x24 ||
    (decorations & 0x61) || !(decorations & 0x08))); then
    abort "window manager hints $hints do not say: move and close only, a title, no minimise or maximise box"
  fi
  if [ "$wm" = openbox ]; then
    # Openbox offers minimising whatever a window's hints say.
    actions=$(xprop -id "$win" _NET_WM_ALLOWED_ACTIONS)
    for a in MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
      ! grep -q "_NET_WM_ACTION_$a\b" <<<"$actions" || { echo "$actions"; abort "the window offers $a"; }
    done
    for a in CLOSE MOVE; do
      grep -q "_NET_WM_ACTION_$a\b" <<<"$actions" || { echo "$actions"; abort "the window lacks $a"; }
    done
  fi
  # The opening: the upper right panel fades in first while the lower left
  # quarter still shows the opening's clear colour.
  local shown_pixel="" upper="" lower=""
  for _ in $(seq 60); do
    xwd -id "$win" -silent > "$game/shot.xwd" 2>/dev/null || true
    read -r upper lower < <("$pixels" "$game/shot.xwd" 480,120 100,400 2>/dev/null | tr '\n' ' ') || true
    if [ -n "${upper:-}" ] && [ "$upper" != 7b4b4b ] && [ "$upper" != 000000 ]; then shown_pixel=$upper; break; fi
    sleep 0.25
  done
  [ -n "$shown_pixel" ] || abort "the opening's first panel never showed"
  [ "$lower" = 7b4b4b ] || abort "lower left is $lower, not the opening's clear colour"
  echo "[$wm] window shows the opening: panel pixel $shown_pixel, clear colour $lower"
  # The user rearranges the desktop while the game runs.
  xdotool windowmove "$moved" 600 400 windowsize "$moved" 200 160
  if [ "$wm" != none ]; then
    xdotool windowminimize "$minimised"
    xdotool windowmap "$shown"
  fi
  if [ "$wm" = openbox ]; then
    xdotool mousemove 900 8 click --repeat 2 --delay 80 1  # the maximised one's title bar
    within 5 eval '! is_maximized "$maxed"' || abort "eyesMaxed did not leave its maximised state"
    xdotool mousemove 760 630 click --repeat 2 --delay 80 1
    within 5 is_maximized "$unmaxed" || abort "eyesUnmaxed did not maximise"
  fi
  sleep 0.3
  for w in $changed; do
    [ "$(snapshot "$w")" != "${before[$w]}" ] || abort "window $w did not change during the run"
  done
  quit_game
  ini_has WindowMode=1 RefleshRate=60 Int=1 BGM=1 DebugLog=0 Top=40 Left=30
  for w in $all; do
    within 5 same_snapshot "$w" "${before[$w]}" ||
      fail "window $w is at $(snapshot "$w") after the run, not back at ${before[$w]}"
  done
  echo "[$wm] desktop windows back as they were after the run"

  # Two more runs that do not move the window keep Top and Left.
  for _ in 2 3; do
    start_game
    quit_game
    ini_has Top=40 Left=30
  done
  # A window the user moved is saved where it was left (twm puts the frame
  # off by its border from where it is asked to).
  start_game
  xdotool windowmove "$win" 250 150
  within 5 eval '! is_at "$win" 30,40' || abort "the window did not move"
  sleep 0.2
  local left top
  IFS=, read -r left top <<<"$(frame_origin "$win")"
  quit_game
  ini_has "Top=$top" "Left=$left"
  echo "[$wm] three runs kept Top=40 Left=30; a window moved to $left,$top was saved there"
  stop_all
}

# A window manager that starts just after the game, while the game shows its
# window (and SDL, which saw none, sets the input focus itself), three times
# on a fresh desktop each: the game runs on, ends with Escape and writes its
# settings.
late_manager() {
  wm=$1
  local i ignored=0
  for i in 1 2 3; do
    start_x "$i"
    launch_game
    sleep 0.1
    HOME="$work/home" "$wm" >/dev/null 2>&1 &
    pids+=($!)
    within 20 has_manager || abort "$wm did not start"
    find_window
    within 5 managed "$win" || abort "$wm did not take the window over"
    sleep 0.5
    if ! kill -0 $gpid 2>/dev/null; then
      wait $gpid && status=0 || status=$?
      fail "run $i: the game ended (status $status) as $wm started: $(head -c 300 "$game/stderr")"
    fi
    quit_game
    ini_has WindowMode=1 RefleshRate=60 Int=1 BGM=1 DebugLog=0
    grep -q '^Top=' "$game/vrnk.ini" && grep -q '^Left=' "$game/vrnk.ini" || fail "vrnk.ini lacks the window's place"
    ! grep -q "X error ignored" "$game/stderr" || ignored=$((ignored + 1))
    stop_all
  done
  echo "[$wm] started 0.1 s after the game, three times: the game ran on and ended normally" \
    "(X errors ignored in $ignored of the runs)"
}

# A window manager that places a new window itself, whatever it asked for:
# three runs in a row keep Top and Left.
own_placement() {
  wm=$1
  start_x
  "$wm" >/dev/null 2>&1 &
  pids+=($!)
  eyes probe 60x60+900+650  # up once it frames a window
  local run_no origin
  for run_no in 1 2 3; do
    if [ "$run_no" = 1 ]; then start_game '[Form]\r\nTop=100\r\nLeft=200\r\n'; else start_game; fi
    origin=$(frame_origin "$win")
    quit_game
    [ "$origin" = 200,100 ] || fail "run $run_no: the frame's outer corner was at $origin, not at Left=200, Top=100"
    ini_has Top=100 Left=200
  done
  echo "[$wm] three runs kept Top=100 Left=200"
  stop_all
}

for wm in openbox none twm; do desktop $wm; done
late_manager fluxbox
own_placement wm2
echo "real window check passed"
