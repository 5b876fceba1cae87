#!/bin/sh
# The intro in a real window under Xvfb: a screenshot shows the show at 4:3,
# a real Escape key press ends it with the farewell and status 0. The audio
# back end has no sound card (an empty configuration): the show plays on the
# silent device, says so in one line, and the back end's own lines stay off
# standard error.
build="$1"
data="$build/data"
. "$2/tests/lib/xvfb_helper.inc"
xvfb_require
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; kill $intro 2>/dev/null; rm -rf "$work"' EXIT

xvfb_start

cd "$data" || exit 1
: >"$work/no_cards.conf"
DISPLAY="$display" SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$work/no_cards.conf" ZL_HOST=window ./zorbalux \
  >"$work/out" 2>"$work/err" &
intro=$!

# Wait for the window and for the show to light it.
xvfb_wait_window "$work/err" "$work/out"
xvfb_wait_picture "$work/shot.png" 0.02

# Make the window wider than 4:3: the picture must sit in a centred 4:3 area
# (800 x 600 of 1000 x 600) with black bands at the sides. Poll until the
# window has its new size and the show has drawn into it.
DISPLAY="$display" xdotool windowsize --sync "$window" 1000 600 2>/dev/null || DISPLAY="$display" xdotool windowsize "$window" 1000 600
level() { convert "$work/shot.png" -crop "$1" +repage -colorspace Gray -format "%[fx:maxima]" info:; }
mean() { convert "$work/shot.png" -crop "$1" +repage -colorspace Gray -format "%[fx:mean]" info:; }
# Measures the last screenshot; true when it is letterboxed at 4:3 around a picture.
letterboxed() {
  size=$(convert "$work/shot.png" -format "%w %h" info:)
  w=${size% *}; h=${size#* }
  [ "$w" -gt $((h * 3 / 2)) ] || return 1
  # The 4:3 picture is h * 4 / 3 wide, centred; the bands beside it are black.
  band=$(( (w - h * 4 / 3) / 2 ))
  left=$(level "$((band - 4))x${h}+0+0"); right=$(level "$((band - 4))x${h}+$((w - band + 4))+0")
  inside=$(mean "$((w - 2 * band - 40))x$((h - 40))+$((band + 20))+20")
  awk "BEGIN { exit !($left < 0.02 && $right < 0.02 && $inside > 0.02) }"
}
for i in $(seq 1 50); do
  DISPLAY="$display" timeout 10 import -window "$window" "$work/shot.png" || { echo "no screenshot"; exit 1; }
  letterboxed && break
  sleep 0.2
done
cp "$work/shot.png" "$build/e2e_window.png" 2>/dev/null
echo "window picture $size"
[ "$w" -gt $((h * 3 / 2)) ] || { echo "the window did not become wider than 4:3 ($size)"; exit 1; }
echo "left band $left, right band $right, picture mean $inside"
awk "BEGIN { exit !($left < 0.02 && $right < 0.02) }" || { echo "the picture is not letterboxed at 4:3"; exit 1; }
awk "BEGIN { exit !($inside > 0.02) }" || { echo "the picture is black"; exit 1; }

xvfb_escape_ends_intro
wait $intro
status=$?
echo "status $status"
[ $status -eq 0 ] || { cat "$work/out" "$work/err"; exit 1; }
marks=$(tr -cd '+' <"$work/out" | wc -c)
[ "$marks" -eq 20 ] || { echo "expected 20 progress marks, got $marks"; exit 1; }
grep -q "^.See ya at Vellmar 99!$" "$work/out" || { echo "no farewell line"; cat "$work/out"; exit 1; }
if grep -q "ALSA lib" "$work/err"; then echo "the audio back end's lines reached standard error"; cat "$work/err"; exit 1; fi
[ "$(grep -c "playing on the silent device" "$work/err")" -eq 1 ] ||
  { echo "no single line about the silent device"; cat "$work/err"; exit 1; }
echo "ok"
