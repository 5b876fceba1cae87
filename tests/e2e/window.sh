#!/bin/sh
# The intro in a real window under Xvfb: a screenshot shows the show at 4:3,
# a real Escape key press ends it with the farewell and status 0.
build="$1"
data="$build/data"
. "$2/tests/lib/xvfb_helper.inc"
xvfb_require
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; kill $intro 2>/dev/null; rm -rf "$work"' EXIT

xvfb_start 90 100

cd "$data" || exit 1
DISPLAY="$display" SDL_AUDIODRIVER=dummy ZL_HOST=window ./zorbalux >"$work/out" 2>"$work/err" &
intro=$!

# Wait for the window, then a few seconds of the show.
xvfb_wait_window "$work/err"
sleep 4

# Make the window wider than 4:3: the picture must sit in a centred 4:3 area
# (800 x 600 of 1000 x 600) with black bands at the sides.
DISPLAY="$display" xdotool windowsize --sync "$window" 1000 600 2>/dev/null || DISPLAY="$display" xdotool windowsize "$window" 1000 600
sleep 1.5
DISPLAY="$display" import -window "$window" "$work/shot.png" || { echo "no screenshot"; exit 1; }
cp "$work/shot.png" "$build/e2e_window.png" 2>/dev/null
size=$(convert "$work/shot.png" -format "%w %h" info:)
echo "window picture $size"
w=${size% *}; h=${size#* }
[ "$w" -gt $((h * 3 / 2)) ] || { echo "the window did not become wider than 4:3 ($size)"; exit 1; }
# The 4:3 picture is h * 4 / 3 wide, centred; the bands beside it are black.
band=$(( (w - h * 4 / 3) / 2 ))
level() { convert "$work/shot.png" -crop "$1" +repage -colorspace Gray -format "%[fx:maxima]" info:; }
mean() { convert "$work/shot.png" -crop "$1" +repage -colorspace Gray -format "%[fx:mean]" info:; }
left=$(level "$((band - 4))x${h}+0+0"); right=$(level "$((band - 4))x${h}+$((w - band + 4))+0")
inside=$(mean "$((w - 2 * band - 40))x$((h - 40))+$((band + 20))+20")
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
echo "ok"
