#!/usr/bin/env bash
# The real program full screen (WindowMode=0) on X displays without a 640 by
# 480 mode: the whole frame shows on the screen, scaled to fit and centred,
# black beside it; without a window manager, with openbox, and with window
# managers that cannot make a window full screen (twm, wm2). On a 640 by 480
# display it shows at 1:1. Escape ends the program, which keeps its settings.
set -euo pipefail
exe=$1
run=$2
pixels=$3
work=$(mktemp -d)
xpid=""
wmpid=""
gpid=""
cleanup() {
  for p in $gpid $wmpid $xpid; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($case): $*"
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/support/picture.sh"
source "$(dirname "${BASH_SOURCE[0]}")/support/xserver.sh"

# One run: display size, window manager (or "none").
check() {
  local width=$1 height=$2 wm=$3
  case="${width}x${height}, window manager: $wm"
  rm -rf "$work/game"
  mkdir "$work/game"
  cp -r "$run"/. "$work/game"/
  printf '[Screen]\r\nWindowMode=0\r\n[Form]\r\nTop=100\r\nLeft=200\r\n' > "$work/game/vrnk.ini"

  start_xvfb "${width}x${height}x24" "$work/display" || fail "Xvfb did not start"
  case $wm in
  openbox)
    openbox >/dev/null 2>&1 &
    wmpid=$!
    # The window manager is up once it has made its own windows.
    for _ in $(seq 400); do [ -n "$(xdotool search --class "$wm" 2>/dev/null)" ] && break; sleep 0.05; done
    ;;
  twm | wm2)
    # Neither knows the desktop hints' full screen. Xvfb has only its
    # built-in fonts.
    printf 'TitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\nRandomPlacement\n' \
      > "$work/twmrc"
    if [ "$wm" = twm ]; then LC_ALL=C twm -f "$work/twmrc" >/dev/null 2>&1 & else wm2 >/dev/null 2>&1 & fi
    wmpid=$!
    wm_frames || fail "$wm did not start"
    ;;
  esac

  # Just after it starts, openbox can leave a map request unhandled until
  # some other event reaches it (seen: 75 s); a property change on the root
  # window is such an event, and harmless.
  wake_wm() {
    [ "$wm" = openbox ] || return 0
    xprop -root -f _MIROKANE_TEST_WAKE 8s -set _MIROKANE_TEST_WAKE 1 2>/dev/null || true
  }

  (cd "$work/game" && exec "$exe") &
  gpid=$!
  local win=""
  for _ in $(seq 100); do
    win=$(xdotool search --name '^Mirokane$' 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.1
    wake_wm
  done
  [ -n "$win" ] || fail "no window titled Mirokane"

  # The opening: its upper right panel fades in first while the lower left
  # quarter still shows the clear colour. Read where each frame pixel must
  # show on the screen, and the bars beside the picture.
  local panel clear corner
  panel=$(place "$width" "$height" 480 120)
  clear=$(place "$width" "$height" 100 400)
  corner=$(place "$width" "$height" 3 477)
  local bars=()
  if [ "$((width * 3))" -gt "$((height * 4))" ]; then
    bars=("2,$((height / 2))" "$((width - 3)),$((height / 2))")
  elif [ "$((width * 3))" -lt "$((height * 4))" ]; then
    bars=("$((width / 2)),2" "$((width / 2)),$((height - 3))")
  fi
  local seen=""
  for _ in $(seq 60); do
    xwd -root -silent > "$work/shot.xwd" 2>/dev/null || true
    seen=$("$pixels" "$work/shot.xwd" "$panel" "$clear" "$corner" "${bars[@]}" 2>/dev/null | tr '\n' ' ' || true)
    read -r p c k _ <<< "$seen" || true
    if shown "${p:-}" && [ "${c:-}" = 7b4b4b ]; then break; fi
    sleep 0.25
    wake_wm
  done
  read -r p c k b1 b2 <<< "$seen" || true
  echo "$case: panel at $panel $p, clear colour at $clear $c, corner at $corner $k, bars ${bars[*]:-none} ${b1:-} ${b2:-}"
  shown "${p:-}" || fail "the opening's panel is not at $panel"
  [ "${c:-}" = 7b4b4b ] || fail "the clear colour is not at $clear"
  [ "${k:-}" = 7b4b4b ] || fail "the frame's lower left corner is not at $corner"
  if [ "${#bars[@]}" -gt 0 ]; then
    [ "${b1:-}" = 000000 ] && [ "${b2:-}" = 000000 ] || fail "the bars beside the picture are not black"
  fi

  xdotool windowfocus --sync "$win" 2>/dev/null || true
  sleep 0.3
  xdotool key --window "$win" Escape
  xdotool keydown Escape
  sleep 0.2
  xdotool keyup Escape
  for _ in $(seq 50); do kill -0 "$gpid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$gpid" 2>/dev/null && fail "Escape did not end the program"
  wait "$gpid" || fail "exit code not 0"
  gpid=""
  local ini
  ini=$(tr -d '\r' < "$work/game/vrnk.ini")
  # Without a window manager the window is moved to cover the display and
  # back; with one, the frame goes around it again. Either way the place
  # written is where it was.
  local keep=(WindowMode=0 Top=100 Left=200)
  for kv in "${keep[@]}"; do
    echo "$ini" | grep -qx "$kv" || fail "vrnk.ini lacks $kv: $(echo "$ini" | tr '\n' ' ')"
  done
  for p in $wmpid $xpid; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  wmpid=""
  xpid=""
}

unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
check 1024 768 none
check 1280 720 none
check 640 480 none  # the mode asked for: shown at 1:1
check 1024 768 openbox
check 1280 720 openbox
# Window managers without the desktop hints' full screen.
for wm in twm wm2; do
  check 1024 768 $wm
  check 640 480 $wm
done
echo "full-screen window check passed"
