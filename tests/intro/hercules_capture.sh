#!/bin/sh
# The scenes at the Hercules mode's 360 x 174 geometry stay inside their frame
# blocks: a capture of the eyes, the dolphins and the lyric in mode 7 ends
# normally (it once wrote past the frame and the heap check aborted it).
build="$1"
data="$build/data"
[ -f "$data/zorbalux.rpk" ] && [ -f "$data/zorbalux.xm" ] || { echo "default content missing"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for order in 9 10 12; do
  "$build/bin/zorbalux-render" -m7 --fps 10 --start-order $order --seconds 8 --data "$data" --png "$out/o$order" >/dev/null 2>"$out/err" ||
    { echo "mode 7 capture from order $order failed"; cat "$out/err"; exit 1; }
  frames=$(ls "$out/o$order" | wc -l)
  [ "$frames" -ge 80 ] || { echo "only $frames frames from order $order"; exit 1; }
done
echo ok
