#!/usr/bin/env bash
# Where the real program's window goes and what it writes back as Top and
# Left: under metacity, whose frame window is larger than the frame it
# shows, three runs keep the place; a full-screen run under jwm writes back
# the place it read; on a display too small for the stored place the window
# lies on the display. And under twm with a desktop-hints check window left
# behind by a window manager that is gone, full screen covers the display
# at once.
set -euo pipefail
exe=$(realpath "$1")
run=$(realpath "$2")
work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/support/xserver.sh"
pids=()
stop_all() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy

fail() {
  echo "[$case] $*"
  exit 1
}

abort() {
  kill "$gpid" 2>/dev/null || true
  fail "$@"
}

# Runs a command every 0.05 s until it succeeds, for at most $1 seconds.
within() {
  local n=$(($1 * 20))
  shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.05; done
  return 1
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
managed() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state'; }

# A window's inside: x y width height, and whether the root is its parent.
inside() {
  xwininfo -stats -tree -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} /Parent window id:/ {p = /the root window/ ? "root" : "framed"}
    END {print x, y, w, h, p}'
}

# The top-left corner of the frame the user sees around a window: where the
# window manager says the frame reaches (_NET_FRAME_EXTENTS), else the
# window's ancestor just below the root.
frame_origin() {
  local w=$1 tree extents x y
  extents=$(xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  if [ -n "$extents" ]; then
    local left right top
    IFS=, read -r left right top _ <<<"$extents"
    read -r x y _ <<<"$(inside "$w")"
    echo "$((x - left)),$((y - top))"
    return
  fi
  while tree=$(xwininfo -tree -id "$w") && ! grep -q 'Parent window id: .*(the root window)' <<<"$tree"; do
    w=$(sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$tree")
  done
  xwininfo -id "$w" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x "," y}'
}

# A fresh X server of the size given ($1) and game folder; sets DISPLAY and $game.
start_x() {
  game="$work/$case_dir"
  mkdir -p "$game"
  cp -r "$run"/. "$game"/
  start_xvfb "$1" "$game/display" || fail "Xvfb did not start"
  pids+=($xpid)
}

# Starts a window manager and waits until it frames a window.
start_wm() {
  case $1 in
  twm)
    # Xvfb has only its built-in fonts.
    printf 'TitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\nRandomPlacement\n' \
      > "$work/twmrc"
    LC_ALL=C twm -f "$work/twmrc" >/dev/null 2>&1 &
    ;;
  *) HOME="$work/home" "$1" >/dev/null 2>&1 & ;;
  esac
  pids+=($!)
  wm_frames || fail "$1 did not start"
}

# Starts the game, with the settings file given or with the one it left, and
# waits for its window to show; sets $gpid and $win.
start_game() {
  [ $# -eq 0 ] || printf "$1" >"$game/vrnk.ini"
  (cd "$game" && exec "$exe" 2>"$game/stderr") &
  gpid=$!
  win=""
  for _ in $(seq 200); do
    win=$(xdotool search --name '^Mirokane$' 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && viewable "$win" && return 0
    sleep 0.05
  done
  abort "no window titled Mirokane"
}

quit_game() {
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  sleep 0.1
  xdotool key --window "$win" Escape
  xdotool keydown Escape
  sleep 0.2
  xdotool keyup Escape
  for _ in $(seq 100); do kill -0 "$gpid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$gpid" 2>/dev/null; then abort "Escape did not end the program"; fi
  wait "$gpid" || fail "exit code not 0"
}

place_written() {
  local ini
  ini=$(tr -d '\r' <"$game/vrnk.ini")
  echo "$(sed -n 's/^Left=//p' <<<"$ini"),$(sed -n 's/^Top=//p' <<<"$ini")"
}

# metacity's frame window reaches past the frame it shows by invisible
# borders to resize by: three runs from Top=100 Left=200 show the frame
# there and write that place back.
case=metacity case_dir=metacity
start_x 1024x768x24
start_wm metacity
for run_no in 1 2 3; do
  if [ "$run_no" = 1 ]; then start_game '[Form]\r\nTop=100\r\nLeft=200\r\n'; else start_game; fi
  sleep 0.3
  origin=$(frame_origin "$win")
  quit_game
  [ "$origin" = 200,100 ] || fail "run $run_no: the frame showed at $origin, not at Left=200, Top=100"
  [ "$(place_written)" = 200,100 ] || fail "run $run_no wrote Left,Top=$(place_written), not 200,100"
done
echo "[$case] three runs kept Top=100 Left=200"
stop_all

# A full-screen run writes back the place it read, wherever the window
# manager puts the window as it leaves full screen.
case=jwm case_dir=jwm
start_x 640x480x24
start_wm jwm
start_game '[Screen]\r\nWindowMode=0\r\n[Form]\r\nTop=100\r\nLeft=200\r\n'
within 5 eval '[ "$(inside "$win" | cut -d" " -f1-4)" = "0 0 640 480" ]' || abort "the window did not cover the display"
quit_game
[ "$(place_written)" = 200,100 ] || fail "the full-screen run wrote Left,Top=$(place_written), not 200,100"
echo "[$case] a full-screen run kept Top=100 Left=200"
stop_all

# A display too small for the stored place: the window lies on it as far as
# it can, and is saved where it was.
small() {
  local size=$1 wm=$2 ini=$3 want=$4
  case="$size, window manager: $wm" case_dir="small-$size-$wm"
  start_x "${size}x24"
  [ "$wm" = none ] || start_wm "$wm"
  start_game "[Form]\r\n$ini"
  sleep 0.3
  local origin
  origin=$(frame_origin "$win")
  quit_game
  [ "$origin" = "$want" ] || fail "the frame's corner is at $origin, not at $want"
  [ "$(place_written)" = "$want" ] || fail "wrote Left,Top=$(place_written), not $want"
  echo "[$case] from $(printf "$ini" | tr -d '\r' | tr '\n' ' ')the window went to $origin"
  stop_all
}
small 640x400 none 'Top=100\r\nLeft=200\r\n' 0,0
small 800x600 none 'Top=200\r\nLeft=300\r\n' 160,120  # fits: moved just enough
small 320x240 metacity 'Top=100\r\nLeft=200\r\n' 0,0

# A desktop-hints check window left on the root by a window manager that is
# gone, under one without full screen of its own: the window is taken from
# twm and covers the display at once, not after waiting out its checks.
case="twm, stale check window" case_dir=twm
start_x 1024x768x24
jwm >/dev/null 2>&1 &
jwm=$!
check=""
within 20 eval 'check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n "s/.*window id # //p") && [ -n "$check" ]' ||
  fail "jwm did not start"
kill -KILL "$jwm"
wait "$jwm" 2>/dev/null || true
# A client in the departed one's place, so that no new window takes its
# check window's id.
xprop -root -spy _MIROKANE_TEST_NONE >/dev/null 2>&1 &
pids+=($!)
sleep 0.2
start_wm twm
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id # $check\$" || fail "the check window's id went from the root"
! xwininfo -id "$check" >/dev/null 2>&1 || fail "window $check still exists"
start_game '[Screen]\r\nWindowMode=0\r\n'
shown=$(date +%s%N)
covering() { [ "$(inside "$win")" = "0 0 1024 768 root" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$win" ]; }
within 5 covering || abort "the window did not cover the display with the focus"
ms=$((($(date +%s%N) - shown) / 1000000))
[ "$ms" -lt 700 ] || abort "covering the display took $ms ms after the window showed"
quit_game
echo "[$case] the window covered the display and had the focus $ms ms after it showed"
stop_all
echo "window places check passed"
