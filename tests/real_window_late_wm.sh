#!/usr/bin/env bash
# The real program with window managers that start or restart while it runs:
# openbox started just after the game (as a session starting both at once),
# where the window must show and a signal or Escape end the program at any
# moment; twm and wm2 restarted during a full-screen game, after which keys
# sent as a user's keys (to whatever has the focus) still reach the game; a
# window manager started after a windowed or full-screen game, which must
# leave neither the keys dead nor the picture framed. Also a full-screen game
# under a window manager that gives the window a border of its own, and a
# windowed one under a tiling manager that tells it a size it does not have.
# And a game started under a window manager that does not focus new windows
# and refuses a program's request to be activated (herbstluftwm before its
# configuration, or without one, asks it to): the game takes a focus that
# nobody holds, and leaves another program's window the focus it has.
set -euo pipefail
exe=$(realpath "$1")
run=$(realpath "$2")
pixels=$(realpath "$3")
work=$(mktemp -d)
xpid=""
wmpid=""
gpid=""
stop() {
  for p in "$@"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
}
cleanup() {
  for p in $gpid; do kill -9 "$p" 2>/dev/null || true; done
  stop $wmpid $xpid
  rm -rf "$work"
}
trap cleanup EXIT
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
case=""
fail() {
  echo "FAIL ($case): $*"
  [ -s "$work/game/stderr" ] && sed 's/^/  game: /' "$work/game/stderr" | head -n 20
  exit 1
}

# A display of the size given; sets $xpid and DISPLAY.
start_x() {
  start_xvfb "$1x24" "$work/display" || fail "Xvfb did not start"
}

# Starts a window manager without waiting for it; sets $wmpid. Xvfb has only
# its built-in fonts.
launch_wm() {
  case $1 in
  twm)
    printf 'TitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\nRandomPlacement\n' \
      > "$work/twmrc"
    LC_ALL=C twm -f "$work/twmrc" >/dev/null 2>&1 &
    ;;
  herbstluftwm)  # as it is with no configuration
    printf '#!/bin/sh\n' > "$work/autostart"
    chmod +x "$work/autostart"
    herbstluftwm --autostart "$work/autostart" >/dev/null 2>&1 &
    ;;
  *) "$1" >/dev/null 2>&1 & ;;
  esac
  wmpid=$!
}

# Starts a window manager and waits until it frames a new window.
start_wm() {
  launch_wm "$1"
  wm_frames || fail "$1 did not start"
}

# Starts a window manager and waits until it takes over the game's window
# (a window of its own to wait for would take the focus from the game).
start_wm_over_game() {
  launch_wm "$1"
  for _ in $(seq 100); do
    xprop -id "$win" WM_STATE 2>/dev/null | grep -q 'window state' && return 0
    sleep 0.05
  done
  fail "$1 did not take the game's window over"
}

# A copy of the game's files with the settings given; starts the game.
launch_game() {
  rm -rf "$work/game"
  mkdir "$work/game"
  cp -r "$run"/. "$work/game"/
  printf "$1" > "$work/game/vrnk.ini"
  (cd "$work/game" && exec "$exe" 2>"$work/game/stderr") &
  gpid=$!
}

# Waits up to $1 tenths of a second for the game's window to be viewable; sets $win.
find_window() {
  win=""
  for _ in $(seq "$1"); do
    win=$(xdotool search --name '^Mirokane$' 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && xwininfo -id "$win" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
    win=""
    kill -0 "$gpid" 2>/dev/null || fail "the game ended before its window showed"
    sleep 0.1
  done
  return 1
}

# Waits up to $1 tenths of a second for the game to end.
ended() {
  for _ in $(seq "$1"); do kill -0 "$gpid" 2>/dev/null || { wait "$gpid" 2>/dev/null || true; gpid=""; return 0; }; sleep 0.1; done
  return 1
}

# Escape as the user presses it: to whatever window has the focus, held over
# a few frames.
press_escape() {
  xdotool keydown Escape
  sleep 0.2
  xdotool keyup Escape
}

# Escape as the user presses it ends the game.
escape_ends() {
  local focus
  focus=$(xdotool getwindowfocus 2>/dev/null || echo none)
  press_escape
  ended 50 || fail "Escape did not end the program (the focus was on $focus, the game's window is $win)"
  echo "$case: Escape reached the game"
}

end_x() {
  stop $wmpid $xpid
  wmpid=""
  xpid=""
}

# openbox started just after the game, at several moments of its start-up:
# the window shows within a bound, and the program ends on a signal sent
# while it starts, or on one (or Escape) once it shows.
late_openbox() {
  local delay=$1 ending=$2
  case="openbox $delay s after the game, ended by $ending"
  start_x 1024x768
  launch_game '[Screen]\r\nWindowMode=1\r\n[Form]\r\nTop=100\r\nLeft=200\r\n'
  sleep "$delay"
  launch_wm openbox
  case $ending in
  SIGTERM-starting | SIGINT-starting)
    sleep 0.3
    kill "-${ending%-starting}" "$gpid"
    ended 50 || fail "the program did not end within 5 s of ${ending%-starting} sent while it started"
    ;;
  *)
    find_window 80 || fail "no window within 8 s"
    if [ "$ending" = Escape ]; then
      xdotool windowfocus --sync "$win" 2>/dev/null || true
      press_escape
    else
      kill "-$ending" "$gpid"
    fi
    ended 50 || fail "$ending did not end the program within 5 s"
    ;;
  esac
  echo "$case: ended"
  end_x
}

# Twm or wm2 killed and started again during a full-screen game: the window
# covers the display, taken from the window manager; the new one puts the
# focus elsewhere, and the game must take it back.
restarted_wm() {
  local wm=$1
  case="$wm restarted during a full-screen game"
  start_x 1024x768
  start_wm "$wm"
  launch_game '[Screen]\r\nWindowMode=0\r\n[Form]\r\nTop=100\r\nLeft=200\r\n'
  find_window 100 || fail "no window"
  sleep 1
  stop $wmpid
  sleep 0.3
  start_wm "$wm"
  sleep 1
  escape_ends
  end_x
}

source "$(dirname "${BASH_SOURCE[0]}")/support/picture.sh"
source "$(dirname "${BASH_SOURCE[0]}")/support/xserver.sh"

# The opening's upper right panel, the clear colour in its lower left
# quarter and at the display's left corners (a frame would push the picture
# off them); waits up to $1 quarter seconds for them on a 1024 by 768
# display, where the picture fills it.
covers() {
  local panel clear seen=""
  panel=$(place 1024 768 480 120)
  clear=$(place 1024 768 100 400)
  for _ in $(seq "$1"); do
    xwd -root -silent > "$work/shot.xwd" 2>/dev/null || true
    seen=$("$pixels" "$work/shot.xwd" "$panel" "$clear" 0,0 0,767 2>/dev/null | tr '\n' ' ' || true)
    read -r p c k1 k2 _ <<< "$seen" || true
    shown "${p:-}" && [ "${c:-}" = 7b4b4b ] && [ "${k1:-}" = 7b4b4b ] && [ "${k2:-}" = 7b4b4b ] && return 0
    sleep 0.25
  done
  echo "$case: panel at $panel ${p:-}, clear colour at $clear ${c:-}, corners 0,0 ${k1:-} 0,767 ${k2:-}"
  return 1
}

# A window manager started after the game shows, which takes the window over
# without focusing it: keys as the user sends them still reach the game. A
# full-screen picture still covers the display, unframed.
wm_after_game() {
  local wm=$1 mode=$2
  case="$wm started after a game in mode $mode"
  start_x 1024x768
  launch_game "[Screen]\r\nWindowMode=$mode\r\n[Form]\r\nTop=100\r\nLeft=200\r\n"
  find_window 100 || fail "no window"
  if [ "$mode" = 0 ]; then covers 40 || fail "the picture does not cover the display before $wm starts"; else sleep 1; fi
  start_wm_over_game "$wm"
  sleep 1.5
  if [ "$mode" = 0 ]; then
    covers 8 || fail "the picture does not cover the display once $wm runs"
    echo "$case: the picture covers the display"
  fi
  escape_ends
  end_x
}

# A window manager that neither frames windows nor makes them full screen,
# and gives the window a border of its own: the picture covers the display,
# no border around it.
fullscreen_under() {
  local wm=$1
  case="a full-screen game under $wm"
  start_x 1024x768
  start_wm "$wm"
  launch_game '[Screen]\r\nWindowMode=0\r\n[Form]\r\nTop=100\r\nLeft=200\r\n'
  find_window 100 || fail "no window"
  covers 40 || fail "the picture does not cover the display"
  echo "$case: the picture covers the display"
  escape_ends
  end_x
}

# The picture fits the game window's real size, whatever SDL was told:
# the opening's panel and clear colour where the scaled frame puts them, the
# bars beside it black; waits up to $1 quarter seconds.
fits() {
  local x y w h
  read -r x y w h < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
  at() { local p; p=$(place "$w" "$h" "$1" "$2"); echo "$((x + ${p%,*})),$((y + ${p#*,}))"; }
  local points=("$(at 480 120)" "$(at 100 400)")
  if [ "$((w * 3))" -gt "$((h * 4))" ]; then
    points+=("$((x + 2)),$((y + h / 2))" "$((x + w - 3)),$((y + h / 2))")
  elif [ "$((w * 3))" -lt "$((h * 4))" ]; then
    points+=("$((x + w / 2)),$((y + 2))" "$((x + w / 2)),$((y + h - 3))")
  fi
  local seen=""
  for _ in $(seq "$1"); do
    xwd -root -silent > "$work/shot.xwd" 2>/dev/null || true
    seen=$("$pixels" "$work/shot.xwd" "${points[@]}" 2>/dev/null | tr '\n' ' ' || true)
    read -r p c b1 b2 <<< "$seen" || true
    if shown "${p:-}" && [ "${c:-}" = 7b4b4b ] && { [ "${#points[@]}" = 2 ] || [ "${b1:-}${b2:-}" = 000000000000 ]; }; then
      echo "$case: the picture fits the window's ${w}x$h"
      return 0
    fi
    sleep 0.25
  done
  echo "$case: a ${w}x$h window at $x,$y shows ${points[*]}: $seen"
  return 1
}

# A tiling window manager answers the game's raise with a synthetic configure
# event of a size the window does not have (spectrwm, in the second run of
# two beside another window).
tiled() {
  local wm=$1
  start_x 1024x768
  HOME=$work start_wm "$wm"
  xeyes -geometry 100x100+10+10 >/dev/null 2>&1 &
  local other=$!
  sleep 0.5
  launch_game '[Screen]\r\nWindowMode=1\r\n[Form]\r\nTop=100\r\nLeft=200\r\n'
  for n in 1 2; do
    case="run $n under $wm"
    [ "$n" = 1 ] || { (cd "$work/game" && exec "$exe" 2>"$work/game/stderr") & gpid=$!; }
    find_window 100 || fail "no window"
    fits 40 || fail "the picture does not fit the window"
    kill "$gpid"
    ended 50 || fail "SIGTERM did not end the program"
  done
  stop $other
  end_x
}

# Under a window manager that focuses no new window, the game started with
# nothing else on the display takes the focus, and Escape as a user presses
# it ends a full-screen game; a windowed game started while another
# program's window has the focus leaves it there.
unfocused_by() {
  local wm=$1 other
  start_x 1024x768
  start_wm "$wm"
  case="a full-screen game under $wm"
  launch_game '[Screen]\r\nWindowMode=0\r\n[Form]\r\nTop=100\r\nLeft=200\r\n'
  find_window 100 || fail "no window"
  sleep 1
  escape_ends
  case="a windowed game under $wm beside a focused window"
  xlogo -name focused -geometry 100x100+10+10 >/dev/null 2>&1 &
  other=$!
  focus=""
  for _ in $(seq 100); do
    focus=$(xdotool search --classname '^focused$' 2>/dev/null | head -n1 || true)
    [ -n "$focus" ] && xwininfo -id "$focus" 2>/dev/null | grep -q 'Map State: IsViewable' && break
    focus=""
    sleep 0.05
  done
  [ -n "$focus" ] && xdotool windowfocus --sync "$focus" 2>/dev/null || true
  [ -n "$focus" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$focus" ] || fail "the other window did not take the focus"
  launch_game '[Screen]\r\nWindowMode=1\r\n[Form]\r\nTop=100\r\nLeft=200\r\n'
  find_window 100 || fail "no window"
  sleep 3.5  # past the moment the game would take the focus
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$focus" ] || fail "the game took the focus from another program's window"
  echo "$case: the other window kept the focus"
  kill "$gpid"
  ended 50 || fail "SIGTERM did not end the program"
  stop $other
  end_x
}

only=${ONLY:-}
if [ -z "$only" ] || [ "$only" = late ]; then
  i=0
  endings=(SIGTERM Escape SIGTERM-starting SIGINT SIGINT-starting SIGTERM)
  for delay in 0.05 0.1 0.15 0.2 0.25 0.3; do
    late_openbox "$delay" "${endings[$i]}"
    i=$((i + 1))
  done
fi
if [ -z "$only" ] || [ "$only" = restart ]; then
  for wm in twm wm2; do restarted_wm $wm; done
fi
if [ -z "$only" ] || [ "$only" = after ]; then
  wm_after_game openbox 1
  wm_after_game openbox 0
  wm_after_game twm 0
  wm_after_game xmonad 0  # one that neither frames nor knows full screen
fi
if [ -z "$only" ] || [ "$only" = under ]; then
  fullscreen_under ratpoison
fi
if [ -z "$only" ] || [ "$only" = tiled ]; then
  tiled spectrwm
fi
if [ -z "$only" ] || [ "$only" = unfocused ]; then
  unfocused_by herbstluftwm
fi
echo "late window manager check passed"
