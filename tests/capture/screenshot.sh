#!/bin/sh
# Ctrl+F5 in the real window under Xvfb: a numbered 4:3 PNG of the scan-out
# appears in the current directory (the first free number), the show goes on,
# and Escape still ends it normally.
build="$1"
data="$build/data"
. "$2/tests/lib/xvfb_helper.inc"
xvfb_require
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; kill $intro 2>/dev/null; rm -rf "$work"' EXIT
ln -s "$data/zorbalux.xm" "$data/zorbalux.rpk" "$work/"
echo taken > "$work/zorbalux_000.png"

xvfb_start
cd "$work" || exit 1
DISPLAY="$display" SDL_AUDIODRIVER=dummy ZL_HOST=window "$data/zorbalux" >out 2>err &
intro=$!
xvfb_wait_window err out
xvfb_wait_picture shown.png 0.01
xvfb_key ctrl+F5
for i in $(seq 1 25); do [ -f zorbalux_001.png ] && break; sleep 0.2; done
[ -f zorbalux_001.png ] || { echo "Ctrl+F5 wrote no zorbalux_001.png"; ls; cat err; exit 1; }
[ "$(cat zorbalux_000.png)" = taken ] || { echo "an existing screenshot was replaced"; exit 1; }
size=$(convert zorbalux_001.png -format "%w %h" info:)
[ "$size" = "1600 1200" ] || { echo "screenshot is $size, not 1600 1200"; exit 1; }
lit=$(convert zorbalux_001.png -colorspace Gray -format "%[fx:mean]" info:)
awk "BEGIN { exit !($lit > 0.01) }" || { echo "the screenshot is black"; exit 1; }
grep -q "screenshot zorbalux_001.png" err || { echo "no note of the screenshot"; cat err; exit 1; }
kill -0 $intro 2>/dev/null || { echo "the show ended on Ctrl+F5"; exit 1; }

xvfb_escape_ends_intro
wait $intro
status=$?
[ $status -eq 0 ] || { echo "exit status $status"; exit 1; }
grep -q "See ya at Vellmar 99!" out || { echo "no farewell"; exit 1; }
echo "screenshot $size, the show went on and ended with status 0"
