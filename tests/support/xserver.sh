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
