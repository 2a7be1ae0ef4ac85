# Sourced by the real-window checks: where the game's picture shows on a
# screen, and whether the opening has faded in.

# Where frame pixel X,Y shows on a W by H screen: scaled by the smaller of
# W/640 and H/480, centred, sampled at pixel centres.
place() {
  awk -v W="$1" -v H="$2" -v x="$3" -v y="$4" 'BEGIN {
    s = W / 640 < H / 480 ? W / 640 : H / 480
    w = int(640 * s); h = int(480 * s)
    printf "%d,%d\n", int((W - w) / 2) + int((x + 0.5) * s), int((H - h) / 2) + int((y + 0.5) * s)
  }'
}

# Whether colour $1 (RRGGBB) lies well away from the clear colour 7b4b4b
# and from black: the opening's panel has faded in.
shown() {
  [ -n "$1" ] || return 1
  local v=$((16#$1)) d
  local r=$((v >> 16 & 255)) g=$((v >> 8 & 255)) b=$((v & 255))
  d=$(( (r > 0x7b ? r - 0x7b : 0x7b - r) + (g > 0x4b ? g - 0x4b : 0x4b - g) + (b > 0x4b ? b - 0x4b : 0x4b - b) ))
  [ "$d" -gt 96 ] && [ "$v" -ne 0 ]
}
