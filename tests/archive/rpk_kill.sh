#!/bin/sh
# rpk a killed at many moments: the archive is each time byte for byte the
# one before the add or the complete new one, never anything between. The
# moments are a table of fractions of the time a whole add takes here (so the
# table holds on a loaded machine) and a table of sizes the new archive being
# written had reached; SIGTERM and SIGINT leave no temporary file behind.
set -u
BUILD=$1
RPK="$BUILD/bin/rpk"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$WORK" || exit 1

# An archive of a few members, and a tree of some 15 MB to add to it.
mkdir old new
seq 1 20000 > old/numbers.txt
printf 'first\n' > old/first.txt
"$RPK" a before.rpk 'old/*' > /dev/null || fail "first add"
i=0
while [ $i -lt 30 ]; do
    seq $((i * 7919)) 3 $((i * 7919 + 240000)) > "new/part$i.txt"
    i=$((i + 1))
done
cp before.rpk complete.rpk
start=$(date +%s%N)
"$RPK" a complete.rpk -s 'new/*' > /dev/null || fail "the whole add"
took=$(( ($(date +%s%N) - start) / 1000 ))   # microseconds
cmp -s before.rpk complete.rpk && fail "the add changed nothing"
[ "$(ls)" = "$(printf 'before.rpk\ncomplete.rpk\nnew\nold')" ] || fail "the whole add left files: $(ls)"

# Runs the add on a fresh copy of the old archive and stops it with signal
# $1 once $2 holds; then judges the archive and what is left beside it.
olds=0 news=0
run_killed() {
    rm -f t.rpk t.rpk.rpk-*
    cp before.rpk t.rpk
    "$RPK" a t.rpk -s 'new/*' > /dev/null 2>&1 &
    pid=$!
    eval "$2"
    kill -"$1" $pid 2> /dev/null
    wait $pid 2> /dev/null
    if cmp -s t.rpk before.rpk; then olds=$((olds + 1))
    elif cmp -s t.rpk complete.rpk; then news=$((news + 1))
    else fail "SIG$1 at '$2': the archive is neither the old nor the new one ($(stat -c %s t.rpk) bytes)"
    fi
    "$RPK" t t.rpk > /dev/null 2>&1 || fail "SIG$1 at '$2': the archive does not test whole"
    left=$(ls -d t.rpk.rpk-* 2> /dev/null)
    if [ "$1" != KILL ] && [ -n "$left" ]; then fail "SIG$1 at '$2' left $left"; fi
    # Only the temporary archive under its own unique name can be left (after SIGKILL).
    for f in $left; do
        case $f in t.rpk.rpk-??????) ;; *) fail "left an unexpected file $f" ;; esac
    done
}

# Waits until the temporary archive holds at least $1 bytes (or the add ended).
wait_size() {
    n=0
    while kill -0 $pid 2> /dev/null && [ $n -lt 20000 ]; do
        size=$(stat -c %s t.rpk.rpk-* 2> /dev/null | head -n 1)
        [ -n "$size" ] && [ "$size" -ge "$1" ] && return
        n=$((n + 1))
    done
}

for percent in 0 2 5 10 15 20 30 40 50 60 70 80 90 95 100 110 130 160; do
    us=$((took * percent / 100))
    run_killed KILL "sleep $((us / 1000000)).$(printf '%06d' $((us % 1000000)))"
done
old_size=$(stat -c %s before.rpk)
for bytes in 1 18 $old_size $((old_size + 1)) $((old_size + 50)) $((old_size + 4096)) 100000 \
             $((old_size + 1000000)) 2000000 3000000; do
    run_killed KILL "wait_size $bytes"
done
for sig in TERM INT; do
    for percent in 10 50 90; do
        us=$((took * percent / 100))
        run_killed $sig "sleep $((us / 1000000)).$(printf '%06d' $((us % 1000000)))"
    done
done
[ $olds -gt 0 ] || fail "no kill came before the rename (the add took $took us)"
echo "rpk killed: $olds times the old archive, $news times the new one; a whole add took $took us"
