#!/usr/bin/env bash
# The real program in a real X window: title, client size, what the window
# shows, Escape, settings written.
set -euo pipefail
exe=$1
run=$2
pixels=$3
work=$(mktemp -d)
trap 'kill $xpid 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$run"/. "$work"/
rm -f "$work/vrnk.ini"
printf '[Form]\r\nTop=40\r\nLeft=30\r\n' > "$work/vrnk.ini"

n=$((90 + RANDOM % 100))
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
export DISPLAY=":$n"
# The server is up once its socket exists.
for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy

cd "$work"
"$exe" &
gpid=$!
win=""
for _ in $(seq 100); do
  win=$(xdotool search --name '^Mirokane$' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "no window titled Mirokane"; kill $gpid; exit 1; }
sleep 0.5
geom=$(xdotool getwindowgeometry "$win")
echo "$geom"
echo "$geom" | grep -q 'Geometry: 640x480' || { echo "client area is not 640x480"; kill $gpid; exit 1; }
# The opening: the upper right panel fades in first while the lower left
# quarter still shows the opening's clear colour.
shown=""
for _ in $(seq 60); do
  xwd -id "$win" -silent > shot.xwd 2>/dev/null || true
  read -r upper lower < <("$pixels" shot.xwd 480,120 100,400 2>/dev/null | tr '\n' ' ') || true
  if [ -n "${upper:-}" ] && [ "$upper" != 7b4b4b ] && [ "$upper" != 000000 ]; then shown=$upper; break; fi
  sleep 0.25
done
[ -n "$shown" ] || { echo "the opening's first panel never showed"; kill $gpid; exit 1; }
[ "$lower" = 7b4b4b ] || { echo "lower left is $lower, not the opening's clear colour"; kill $gpid; exit 1; }
echo "window shows the opening: panel pixel $shown, clear colour $lower"
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 0.3
xdotool key --window "$win" Escape
xdotool keydown Escape; sleep 0.2; xdotool keyup Escape
for _ in $(seq 50); do kill -0 $gpid 2>/dev/null || break; sleep 0.1; done
if kill -0 $gpid 2>/dev/null; then echo "Escape did not end the program"; kill $gpid; exit 1; fi
wait $gpid || { echo "exit code not 0"; exit 1; }
ini=$(tr -d '\r' < vrnk.ini)
echo "$ini"
for kv in WindowMode=1 RefleshRate=60 Int=1 BGM=1 DebugLog=0 Top=40 Left=30; do
  echo "$ini" | grep -qx "$kv" || { echo "vrnk.ini lacks $kv"; exit 1; }
done
echo "real window check passed"
