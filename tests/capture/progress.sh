#!/bin/sh
# The progress line on a real terminal (tmux): it stays within the width of
# the terminal, also once the closing scene shows, and it is ended before
# the intro's console lines follow it, each on a line of its own.
build="$1"
render="$build/bin/zorbalux-render"
data="$build/data"
. "$2/tests/lib/tmux_helper.inc"
[ -x "$render" ] && [ -f "$data/zorbalux.xm" ] || { echo "tool or content missing"; exit 1; }
tmux_require
server="zl_progress_$$"
work=$(mktemp -d)
tmux_cleanup_on_exit

for width in 64 100; do
  t new-session -d -s "w$width" -x "$width" -y 30 \
    "cd '$work' && LANG=C.UTF-8 '$render' --data '$data' --seconds 2 --fps 10 --png f$width; echo STATUS=\$?; sleep 60"
  tmux_wait_status "w$width" "$work/pane" 150 -J
  grep -q '^STATUS=0$' "$work/pane" || { echo "$width columns: the capture did not end well"; cat "$work/pane"; exit 1; }
  # Joined lines: a progress line wider than the pane was wrapped.
  grep -q ' frames  .*closing' "$work/pane" || { echo "$width columns: no progress line"; cat "$work/pane"; exit 1; }
  long=$(grep ' frames  ' "$work/pane" | awk -v w="$width" 'length($0) >= w')
  [ -z "$long" ] || { echo "$width columns: progress wider than the terminal:"; echo "$long"; exit 1; }
  if grep ' frames  ' "$work/pane" | grep -q -e 'Try /?' -e 'WaiTiNg' -e 'See ya'; then
    echo "$width columns: the console lines are glued onto the progress line"; cat "$work/pane"; exit 1
  fi
  grep -q '^.See ya at Vellmar 99!$' "$work/pane" || { echo "$width columns: no farewell line"; cat "$work/pane"; exit 1; }
  echo "$width columns: progress within the width, console lines after it"
done
