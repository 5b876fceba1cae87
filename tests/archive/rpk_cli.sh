#!/bin/sh
# rpk end to end on a temporary directory: add, list, test, extract, a refused
# member name, and a failed add that leaves the archive as it was.
set -u
BUILD=$1
RPK="$BUILD/bin/rpk"
WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$WORK" || exit 1

mkdir -p src/pics/sub
awk 'BEGIN { for (i = 0; i < 3000; i++) printf "%c", 65 + int(i / 300) }' > src/pics/runs.dif
awk 'BEGIN { for (i = 0; i < 2000; i++) printf "%c", 32 + (i * 7) % 90 }' > src/pics/sub/text.dif
printf 'tiny' > src/Tiny.PAL

(cd src && "$RPK" a ../t.rpk -s '*.*' > ../add.out) || fail "add"
grep -q "Creating file ../t.rpk" add.out || fail "add did not announce the new archive"
"$RPK" l t.rpk > list.out || fail "list"
[ "$(head -n 1 list.out)" = "------------File--------------------------Size-PSize-Mtd-Ratio-" ] || fail "heading"
[ "$(wc -l < list.out)" -eq 4 ] || fail "three members expected"
grep -q '^pics\\sub\\text.dif ' list.out || fail "stored path with backslashes"
grep -q '^tiny.pal .* No  100.0%$' list.out || fail "short file stored plainly, lower-cased"

"$RPK" t t.rpk > test.out || fail "test"
[ -z "$(ls -A . | grep -v -e '^src$' -e '\.rpk$' -e '\.out$')" ] || fail "test wrote files"

mkdir out && (cd out && "$RPK" x ../t.rpk > ../extract.out) || fail "extract"
cmp out/runs.dif src/pics/runs.dif && cmp out/text.dif src/pics/sub/text.dif && cmp out/tiny.pal src/Tiny.PAL || fail "extracted bytes differ"

# Method choice and a pattern with a directory part.
"$RPK" a m.rpk -m1 'src/pics/*.dif' > /dev/null || fail "add -m1"
"$RPK" l m.rpk | grep -q '^runs.dif .* RLE ' || fail "-m1 gives run-length"

# A failed add: an empty file cannot be stored; the archive stays byte for byte.
cp t.rpk before.rpk
: > empty.dif
"$RPK" a t.rpk empty.dif > /dev/null 2> err.out && fail "adding an empty file succeeded"
grep -q "Error writing file!" err.out || fail "message for the empty file"
cmp t.rpk before.rpk || fail "failed add changed the archive"
"$RPK" a t.rpk no_such_file.dif > /dev/null 2>&1 && fail "a pattern matching nothing succeeded"
cmp t.rpk before.rpk || fail "unmatched pattern changed the archive"

# A member named to escape the current directory is refused and not written.
cp t.rpk evil.rpk
{ printf 'HEAD\014\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\004\000\000\000\004\000\000\000'
  head -c 22 /dev/zero; printf '../evil.txt\000\000evil'; } >> evil.rpk
mkdir box && (cd box && "$RPK" x ../evil.rpk > /dev/null 2> ../evil.err) && fail "unsafe name extracted"
grep -q "Unsafe member name" evil.err || fail "message for the unsafe name"
[ ! -e evil.txt ] || fail "a file was written outside the directory"
[ -e box/runs.dif ] || fail "members before the refused one stay extracted"

# Damaged archives and bad command lines.
printf 'RondelPacker2.0' > bad.rpk
"$RPK" l bad.rpk > /dev/null 2> bad.err && fail "damaged archive listed"
grep -q "Invalid RPK file" bad.err || fail "message for a damaged archive"
"$RPK" l missing.rpk > /dev/null 2>&1 && fail "missing archive listed"
"$RPK" > /dev/null 2>&1 && fail "no arguments succeeded"
"$RPK" q t.rpk > /dev/null 2>&1 && fail "unknown command succeeded"
"$RPK" a t.rpk -m9 x > /dev/null 2>&1 && fail "method 9 accepted"
"$RPK" --help | grep -q "rpk x ARCHIVE" || fail "help text"

# A list file: a first word, then method and pattern pairs.
printf 'files\n3 src/pics/runs.dif\n0 src/Tiny.PAL\n' > files.lst
"$RPK" @files.lst l.rpk > /dev/null || fail "add from list"
"$RPK" l l.rpk | grep -q '^runs.dif .* Huf ' || fail "list file method 3"
echo "rpk end to end: ok"
