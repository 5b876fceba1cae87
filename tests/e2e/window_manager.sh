#!/bin/sh
# The intro's window on a small screen with a window manager: on 800 x 600 it
# opens whole, title bar and borders inside the screen, at 640 x 480; when
# another program destroys the window, the show ends as on Escape: the closing
# scene, the farewell, status 0.
build="$1"
data="$build/data"
. "$2/tests/lib/xvfb_helper.inc"
xvfb_require
for tool in openbox xwininfo xprop; do
  command -v $tool >/dev/null 2>&1 || { echo "missing $tool (run scripts/deps.sh)"; exit 1; }
done
work=$(mktemp -d)
trap 'kill $intro $wm 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT

xvfb_start 800x600
DISPLAY="$display" openbox >"$work/wm" 2>&1 &
wm=$!
# openbox is up once it has claimed the screen; a loaded machine starts it slowly.
wm_up=""
for i in $(seq 1 150); do
  DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && { wm_up=1; break; }
  kill -0 $wm 2>/dev/null || break
  sleep 0.2
done
[ -n "$wm_up" ] || { echo "openbox did not take the screen"; cat "$work/wm"; exit 1; }

cd "$data" || exit 1
DISPLAY="$display" SDL_AUDIODRIVER=dummy ZL_HOST=window ./zorbalux >"$work/out" 2>"$work/err" &
intro=$!
xvfb_wait_window "$work/err" "$work/out"
# The window manager frames the window a moment after it maps: wait for it.
extents=""
for i in $(seq 1 150); do
  extents=$(DISPLAY="$display" xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$extents" ] && break
  sleep 0.2
done
sleep 0.5   # and lets it settle where it placed it

geometry=$(DISPLAY="$display" xwininfo -id "$window")
x=$(echo "$geometry" | sed -n 's/.*Absolute upper-left X: *//p')
y=$(echo "$geometry" | sed -n 's/.*Absolute upper-left Y: *//p')
w=$(echo "$geometry" | sed -n 's/.*Width: *//p')
h=$(echo "$geometry" | sed -n 's/.*Height: *//p')
# _NET_FRAME_EXTENTS: left, right, top, bottom
if [ -z "$extents" ]; then
  echo "the window manager set no frame extents on window $window"
  kill -0 $wm 2>/dev/null && echo "(openbox is running)" || echo "(openbox has ended)"
  cat "$work/wm"
  DISPLAY="$display" xprop -id "$window" WM_NAME WM_STATE _NET_WM_STATE 2>&1
  exit 1
fi
left=${extents%%,*}; rest=${extents#*,}; right=${rest%%,*}; rest=${rest#*,}; top=${rest%%,*}; bottom=${rest#*,}
echo "window ${w}x${h} at $x,$y, frame $left,$right,$top,$bottom"
[ "$w" -eq 640 ] && [ "$h" -eq 480 ] || { echo "expected 640 x 480, the largest whole 4:3 that fits"; exit 1; }
[ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] &&
  [ $((x + w + right)) -le 800 ] && [ $((y + h + bottom)) -le 600 ] || { echo "the window is not inside the screen"; exit 1; }

DISPLAY="$display" xdotool windowclose "$window"
for i in $(seq 1 50); do
  kill -0 $intro 2>/dev/null || break
  sleep 0.2
done
if kill -0 $intro 2>/dev/null; then echo "the destroyed window did not end the intro"; exit 1; fi
wait $intro
status=$?
echo "status $status"
[ $status -eq 0 ] || { cat "$work/out" "$work/err"; exit 1; }
grep -q "^.See ya at Vellmar 99!$" "$work/out" || { echo "no farewell line"; cat "$work/out" "$work/err"; exit 1; }
[ ! -s "$work/err" ] || { echo "unexpected messages:"; cat "$work/err"; exit 1; }
echo "ok"
