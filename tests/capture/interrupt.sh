#!/bin/sh
# A capture that is interrupted (Ctrl+C) or crashes partway leaves none of
# its outputs behind: no frames, no directory it made, no sound file, no
# temporary files, and no encoder running.
build="$1"
render="$build/bin/zorbalux-render"
data="$build/data"
[ -x "$render" ] && [ -f "$data/zorbalux.xm" ] || { echo "tool or content missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for signal in INT SEGV; do
  cd "$work" || exit 1
  "$render" --data "$data" --seconds 600 --fps 20 --png frames --wav sound.wav 2>err &
  pid=$!
  for i in $(seq 1 300); do [ -f frames/frame_000005.png ] && break; sleep 0.1; done
  [ -f frames/frame_000005.png ] || { echo "$signal: no frames appeared"; cat err; exit 1; }
  kill -$signal $pid
  wait $pid
  status=$?
  [ $status -ne 0 ] || { echo "$signal: the capture reported success"; exit 1; }
  left=$(ls -A "$work" | grep -v '^err$')
  [ -z "$left" ] || { echo "$signal: left behind: $left"; exit 1; }
  echo "$signal: status $status, nothing left behind"
done

# Interrupted while the sound waits for a pipe's reader, once every frame is
# written: the frames and their directory go again.
cd "$work" || exit 1
mkfifo sound.fifo
"$render" --data "$data" --seconds 0.5 --fps 10 --png frames --wav sound.fifo 2>err &
pid=$!
for i in $(seq 1 300); do [ -f frames/frame_000004.png ] && break; sleep 0.1; done
[ -f frames/frame_000004.png ] || { echo "pipe: the frames did not appear"; cat err; exit 1; }
sleep 1
kill -INT $pid
wait $pid
[ $? -ne 0 ] || { echo "pipe: the capture reported success"; exit 1; }
grep -q "interrupted; nothing was written" err || { echo "pipe: no message"; cat err; exit 1; }
left=$(ls -A "$work" | grep -v -e '^err$' -e '^sound.fifo$')
[ -z "$left" ] || { echo "pipe: left behind: $left"; exit 1; }
rm sound.fifo
echo "pipe: interrupted while waiting for the reader, nothing left behind"

# An interrupted video capture also stops ffmpeg and leaves no file.
if command -v ffmpeg >/dev/null 2>&1; then
  "$render" --data "$data" --seconds 600 --fps 20 --video show.mkv 2>err &
  pid=$!
  for i in $(seq 1 300); do ls show.mkv.partial-* >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 1
  kill -INT $pid
  wait $pid
  [ $? -ne 0 ] || { echo "video: the capture reported success"; exit 1; }
  left=$(ls -A "$work" | grep -v '^err$')
  [ -z "$left" ] || { echo "video: left behind: $left"; exit 1; }
  grep -q interrupted err || { echo "video: no message"; cat err; exit 1; }
  echo "video: interrupted cleanly"
fi
