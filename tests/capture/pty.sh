#!/bin/sh
# zorbalux-render started from a terminal still captures on the headless host
# with its virtual time: the same frames, byte for byte, as without one (a
# terminal once made it run on the terminal host in real time).
build="$1"
data="$build/data"
command -v script >/dev/null 2>&1 || { echo "missing script (util-linux)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$data" || exit 1
"$build/bin/zorbalux-render" --seconds 0.2 --fps 10 --png "$work/plain" </dev/null >/dev/null 2>&1 || { echo "capture failed"; exit 1; }
timeout 120 script -qec "'$build/bin/zorbalux-render' --seconds 0.2 --fps 10 --png '$work/tty'" "$work/typescript" </dev/null >/dev/null 2>&1 \
  || { echo "capture from a terminal failed"; exit 1; }
plain=$(ls "$work/plain" | wc -l)
tty=$(ls "$work/tty" | wc -l)
echo "frames: $plain without a terminal, $tty from one"
[ "$plain" -gt 0 ] && [ "$plain" -eq "$tty" ] || { echo "a different capture from a terminal"; exit 1; }
for f in "$work/plain"/*.png; do
  cmp -s "$f" "$work/tty/$(basename "$f")" || { echo "$(basename "$f") differs"; exit 1; }
done
echo "the same frames"
