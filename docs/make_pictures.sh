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

# picture NAME FRAME ARGS...: frame FRAME of a capture at 35 frames a second,
# the screen at FRAME / 35 seconds (the timing sheet gives the moments).
picture() {
  name="$1"; frame="$2"; shift 2
  rm -rf "$work/f"
  "$render" --data "$data" --fps 35 "$@" --png "$work/f" >/dev/null 2>"$work/log" || { cat "$work/log"; exit 1; }
  file=$(printf '%s/f/frame_%06d.png' "$work" "$frame")
  [ -f "$file" ] || { echo "$name: the capture has no frame $frame"; exit 1; }
  convert "$file" -filter Box -resize '800x600!' -strip "$work/$name.png"
  mv "$work/$name.png" "$docs/$name.png"
  echo "docs/$name.png"
}

# Each capture starts where an order begins in the whole show; frame numbers
# are seconds from there x 35 (see the timing sheet).
picture scene1 21 --start-order 3 --seconds 1
picture scene2 693 --start-order 3 --seconds 20
picture scene3 238 --start-order 10 --seconds 7
picture scene4 252 --start-order 13 --seconds 7.3
picture closing 262 --start-order 13 --seconds 7.3
for mode in $("$render" --list-modes | cut -d' ' -f1); do
  picture "mode$mode" 141 "-m$mode" --start-order 3 --seconds 4.1
done

# The contact sheet and the timing sheet that the build made beside the data.
for sheet in contact_sheet.png timing_sheet.txt; do
  cp "$data/$sheet" "$docs/$sheet"
  echo "docs/$sheet"
done
