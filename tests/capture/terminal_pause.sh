#!/bin/sh
# Pause in a terminal (tmux, no window): Ctrl+S holds the show still (the
# static of the opening, which changes every frame, stands on the screen)
# and Ctrl+S again lets it go on; Escape then ends it as ever.
build="$1"
data="$build/data"
. "$2/tests/lib/tmux_helper.inc"
[ -f "$data/zorbalux.rpk" ] && [ -f "$data/zorbalux.xm" ] || { echo "default content missing"; exit 1; }
tmux_require
server="zl_pause_$$"
work=$(mktemp -d)
tmux_cleanup_on_exit

tmux_start_show show 100 30
tmux_wait_alternate show || { echo "the show did not start"; exit 1; }
sleep 0.5
t capture-pane -t show -e -p > "$work/running1"
sleep 0.3
t capture-pane -t show -e -p > "$work/running2"
cmp -s "$work/running1" "$work/running2" && { echo "the static does not move"; exit 1; }

t send-keys -t show C-s
sleep 0.5   # the frame under way reaches the screen
t capture-pane -t show -e -p > "$work/held1"
sleep 1
t capture-pane -t show -e -p > "$work/held2"
cmp -s "$work/held1" "$work/held2" || { echo "the picture moved while paused"; exit 1; }
echo "paused: the picture stands"

t send-keys -t show C-s
sleep 0.5
t capture-pane -t show -e -p > "$work/again"
cmp -s "$work/held2" "$work/again" && { echo "the show did not go on"; exit 1; }
echo "going on: the picture moves again"

t send-keys -t show Escape
tmux_wait_status show "$work/after"
grep -q '^STATUS=0$' "$work/after" || { echo "the show did not end with status 0 after Escape"; cat "$work/after"; exit 1; }
grep -q 'See ya at Vellmar 99!' "$work/after" || { echo "no farewell line"; cat "$work/after"; exit 1; }
echo ok
