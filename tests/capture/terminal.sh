#!/bin/sh
# The show in a terminal (tmux, no window): 24-bit colour half blocks on the
# alternate screen, Escape from the terminal ends it, and the terminal is
# restored (normal screen, cursor shown) with the farewell line on it.
build="$1"
data="$build/data"
. "$2/tests/lib/tmux_helper.inc"
[ -f "$data/zorbalux.rpk" ] && [ -f "$data/zorbalux.xm" ] || { echo "default content missing"; exit 1; }
tmux_require
server="zl_terminal_$$"
session="show"
work=$(mktemp -d)
tmux_cleanup_on_exit

tmux_start_show "$session" 120 40

# The picture: the alternate screen, half blocks in many 24-bit colours.
shown=""
for i in $(seq 1 50); do
  sleep 0.2
  [ "$(t display -p -t "$session" '#{alternate_on}')" = 1 ] || continue
  t capture-pane -t "$session" -e -p > "$work/pane"
  colours=$(grep -o '38;2;[0-9]*;[0-9]*;[0-9]*' "$work/pane" | sort -u | wc -l)
  blocks=$(grep -o '▀' "$work/pane" | wc -l)
  if [ "$colours" -gt 8 ] && [ "$blocks" -gt 1000 ]; then shown=yes; break; fi
done
[ -n "$shown" ] || { echo "no 24-bit colour half blocks on the alternate screen"; head -c 400 "$work/pane"; exit 1; }
[ "$(t display -p -t "$session" '#{cursor_flag}')" = 0 ] || { echo "the cursor shows over the picture"; exit 1; }
echo "picture: $blocks half blocks in $colours foreground colours"

t send-keys -t "$session" Escape
tmux_wait_status "$session" "$work/after"
grep -q '^STATUS=0$' "$work/after" || { echo "the show did not end with status 0 after Escape"; cat "$work/after"; exit 1; }
grep -q 'See ya at Vellmar 99!' "$work/after" || { echo "the farewell line is not on the terminal"; cat "$work/after"; exit 1; }
grep -q 'WaiTiNg foR thE liTTle lOaDer: ++++++++++++++++++++' "$work/after" ||
  { echo "the lines before the show are gone"; cat "$work/after"; exit 1; }
[ "$(t display -p -t "$session" '#{alternate_on}')" = 0 ] || { echo "still on the alternate screen"; exit 1; }
[ "$(t display -p -t "$session" '#{cursor_flag}')" = 1 ] || { echo "the cursor was not shown again"; exit 1; }
if grep -q '▀' "$work/after"; then echo "half blocks left on the normal screen"; exit 1; fi
echo "Escape ended the show; normal screen and cursor restored"

# Ctrl+C in the middle of the show: the terminal is restored all the same.
# The shell around it catches the interrupt itself (a handler, so the show
# keeps the default) and stays, so the pane is not a dead one.
tmux_start_show cut 100 30 "trap : INT;"
tmux_wait_alternate cut || { echo "the second show did not start"; exit 1; }
sleep 0.5
t send-keys -t cut C-c
tmux_wait_status cut "$work/cut"
grep -q '^STATUS=130$' "$work/cut" || { echo "Ctrl+C did not end the show by its signal"; cat "$work/cut"; exit 1; }
[ "$(t display -p -t cut '#{alternate_on}')" = 0 ] || { echo "Ctrl+C left the alternate screen on"; exit 1; }
[ "$(t display -p -t cut '#{cursor_flag}')" = 1 ] || { echo "Ctrl+C left the cursor hidden"; exit 1; }
echo "Ctrl+C: normal screen and cursor restored"
