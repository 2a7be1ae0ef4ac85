#!/usr/bin/env bash
# Without a display the program does not run unseen on one of SDL's headless
# video drivers: it says why on standard error and fails at once, before it
# makes a window or writes a file. Asked for by name, such a driver is the
# user's choice (the tests' own), and the program runs on it.
set -euo pipefail
exe=$(realpath "$1")
run=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$run"/. "$work"/
fail() {
  echo "FAIL: $*"
  exit 1
}

start=$(date +%s%N)
status=0
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
  timeout 10 "$exe") 2>"$work/stderr" || status=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
told=$(grep '^no display: ' "$work/stderr" || true)
[ "$status" -ne 124 ] || fail "still running after 10 s without a display"
[ "$status" -ne 0 ] || fail "exit status 0 without a display"
[ -n "$told" ] || fail "standard error does not say why: $(cat "$work/stderr")"
[ "$elapsed" -lt 5000 ] || fail "took $elapsed ms to give up"
[ ! -e "$work/vrnk.ini" ] && [ ! -e "$work/score.dat" ] || fail "the program started: it wrote its files"
echo "without a display: exit status $status after $elapsed ms, saying: $told"

status=0
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  timeout 3 "$exe") 2>"$work/stderr" || status=$?
[ "$status" -eq 124 ] || fail "with the offscreen driver asked for, the program ended (status $status): $(cat "$work/stderr")"
echo "with SDL_VIDEODRIVER=offscreen it runs"
echo "no display check passed"
