#!/usr/bin/env bash
# The real program with window managers that start or restart while it runs:
# openbox started just after the game (as a session starting both at once),
# where the window must show and a signal or Escape end the program at any
# moment.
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
  local n=$((90 + RANDOM % 200))
  while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X$n" ] && return 0; sleep 0.05; done
  fail "Xvfb did not start"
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
  *) "$1" >/dev/null 2>&1 & ;;
  esac
  wmpid=$!
}

# Starts a window manager and waits until it frames a new window.
start_wm() {
  launch_wm "$1"
  xeyes -name probe -geometry 50x50+0+0 >/dev/null 2>&1 &
  local probe=$! id="" up=""
  for _ in $(seq 100); do
    id=$(xdotool search --classname '^probe$' 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state' && up=1 && break
    sleep 0.05
  done
  stop $probe
  [ -n "$up" ] || fail "$1 did not start"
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

only=${ONLY:-}
if [ -z "$only" ] || [ "$only" = late ]; then
  i=0
  endings=(SIGTERM Escape SIGTERM-starting SIGINT SIGINT-starting SIGTERM)
  for delay in 0.05 0.1 0.15 0.2 0.25 0.3; do
    late_openbox "$delay" "${endings[$i]}"
    i=$((i + 1))
  done
fi
echo "late window manager check passed"
