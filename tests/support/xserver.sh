# Sourced by the real-window checks: a fresh X server on a display number it
# picks itself, so that checks running at the same time never share one.

# Starts Xvfb with screen $1 (WxHxD), naming its display in file $2; sets
# $xpid and DISPLAY.
start_xvfb() {
  rm -f "$2"
  Xvfb -displayfd 9 -screen 0 "$1" -nolisten tcp 9>"$2" >/dev/null 2>&1 &
  xpid=$!
  for _ in $(seq 200); do [ -s "$2" ] && break; sleep 0.05; done
  [ -s "$2" ] || return 1
  export DISPLAY=":$(cat "$2")"
}

# Waits, for at most 20 s, until a window manager just started frames a new
# window (sets WM_STATE on it). A manager that is starting can drop a map
# request made in the moment it takes the root over, as the game's own start
# allows for, so the probe's map is asked for again every second.
wm_frames() {
  xeyes -name probe -geometry 50x50+0+0 >/dev/null 2>&1 &
  local probe=$! id="" up="" i
  for i in $(seq 400); do
    id=$(xdotool search --classname '^probe$' 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then
      xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state' && up=1 && break
      [ $((i % 20)) -ne 0 ] || xdotool windowmap "$id" 2>/dev/null || true
    fi
    sleep 0.05
  done
  kill "$probe" 2>/dev/null || true
  wait "$probe" 2>/dev/null || true
  [ -n "$up" ]
}
