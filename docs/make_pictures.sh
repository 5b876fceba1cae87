#!/bin/sh
# The README's pictures: one of every scene and one of every display mode,
# each a frame captured by zorbalux-render and reduced to 800 x 600.
#   sh docs/make_pictures.sh RENDER_TOOL DATA_DIR DOCS_DIR
set -e
render="$1"
data="$2"
docs="$3"
[ -x "$render" ] || { echo "no capture tool at $render"; exit 1; }
[ -f "$data/zorbalux.xm" ] && [ -f "$data/zorbalux.rpk" ] || { echo "no show data in $data"; exit 1; }
command -v convert >/dev/null 2>&1 || { echo "missing convert (imagemagick; run scripts/deps.sh)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# picture NAME FRAME ARGS...: frame FRAME of a capture at 10 frames a second.
picture() {
  name="$1"; frame="$2"; shift 2
  rm -rf "$work/f"
  "$render" --data "$data" --fps 10 "$@" --png "$work/f" >/dev/null 2>"$work/log" || { cat "$work/log"; exit 1; }
  file=$(printf '%s/f/frame_%06d.png' "$work" "$frame")
  [ -f "$file" ] || { echo "$name: the capture has no frame $frame"; exit 1; }
  convert "$file" -filter Box -resize '800x600!' -strip "$work/$name.png"
  mv "$work/$name.png" "$docs/$name.png"
  echo "docs/$name.png"
}

picture scene1 40 --start-order 3 --seconds 4.5
picture scene2 25 --start-order 6 --seconds 3
picture scene3 30 --start-order 9 --seconds 3.5
picture scene4 40 --start-order 13 --seconds 4.5
picture closing 26 --start-order 9 --seconds 2.5
for mode in 0 1 2 3 4 5 6 7 8; do
  picture "mode$mode" 40 "-m$mode" --start-order 3 --seconds 4.5
done
