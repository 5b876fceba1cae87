#!/bin/sh
# Pause in a terminal (tmux, no window): Ctrl+S holds the show still (the
# static of the opening, which changes every frame, stands on the screen)
# and Ctrl+S again lets it go on; Escape then ends it as ever.
build="$1"
data="$build/data"
[ -f "$data/zorbalux.rpk" ] && [ -f "$data/zorbalux.xm" ] || { echo "default content missing"; exit 1; }
command -v tmux >/dev/null 2>&1 || { echo "missing tmux (run scripts/deps.sh)"; exit 1; }
server="zl_pause_$$"
work=$(mktemp -d)
t() { tmux -u -L "$server" "$@"; }
trap 't kill-server 2>/dev/null; rm -rf "$work"' EXIT

t new-session -d -s show -x 100 -y 30 \
  "cd '$data' && LANG=C.UTF-8 SDL_AUDIODRIVER=dummy ZL_HOST=terminal ./zorbalux 2>/dev/null; echo STATUS=\$?; sleep 60"
for i in $(seq 1 50); do
  sleep 0.2
  [ "$(t display -p -t show '#{alternate_on}')" = 1 ] && break
done
[ "$(t display -p -t show '#{alternate_on}')" = 1 ] || { echo "the show did not start"; exit 1; }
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
for i in $(seq 1 50); do
  sleep 0.2
  t capture-pane -t show -p > "$work/after"
  grep -q '^STATUS=' "$work/after" && break
done
grep -q '^STATUS=0$' "$work/after" || { echo "the show did not end with status 0 after Escape"; cat "$work/after"; exit 1; }
grep -q 'See ya at Vellmar 99!' "$work/after" || { echo "no farewell line"; cat "$work/after"; exit 1; }
echo ok
