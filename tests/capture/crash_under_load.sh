#!/bin/sh
# A capture that crashes at any moment of writing its frames leaves nothing
# behind, however busy the machine: busy processes run beside it while the
# crash lands at a different point of the frame cycle each round (the frame
# being encoded, its temporary file, the rename). CRASH_ROUNDS sets how many
# rounds (default 12).
build="$1"
render="$build/bin/zorbalux-render"
data="$build/data"
[ -x "$render" ] && [ -f "$data/zorbalux.xm" ] || { echo "tool or content missing"; exit 1; }
rounds="${CRASH_ROUNDS:-12}"
work=$(mktemp -d)
busy=""
cleanup() {
  for p in $busy; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

for i in 1 2 3 4; do
  sh -c 'while :; do :; done' &
  busy="$busy $!"
done

round=1
while [ "$round" -le "$rounds" ]; do
  dir="$work/round$round"
  mkdir "$dir" && cd "$dir" || exit 1
  "$render" --data "$data" --seconds 600 --fps 20 --png frames --wav sound.wav >out 2>err &
  pid=$!
  for i in $(seq 1 600); do [ -f frames/frame_000001.png ] && break; sleep 0.02; done
  [ -f frames/frame_000001.png ] || { echo "round $round: no frames appeared"; cat err; exit 1; }
  # From a hundredth to about a frame's time later, a step further each round.
  sleep "0.$(printf '%02d' $(( (round * 7) % 60 + 1 )))"
  kill -SEGV $pid
  { wait $pid; } 2>/dev/null
  status=$?
  [ $status -ne 0 ] || { echo "round $round: the capture reported success"; exit 1; }
  left=$(ls -A "$dir" | grep -v -e '^err$' -e '^out$')
  [ -z "$left" ] || { echo "round $round: left behind: $left $(ls -A frames 2>/dev/null)"; exit 1; }
  round=$((round + 1))
done
echo "$rounds crashes beside 4 busy processes: nothing left behind"
