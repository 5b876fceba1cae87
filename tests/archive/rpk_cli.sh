#!/bin/sh
# rpk end to end on a temporary directory: a round trip of a real tree with
# every method, listing and testing, failures that leave the archive as it
# was, damage found, refused member names and names shown escaped.
set -u
BUILD=$1
RPK="$BUILD/bin/rpk"
WORK=$(mktemp -d)
FULL=""
cleanup() {
    [ -n "$FULL" ] && umount "$FULL" 2>/dev/null
    chmod -R u+rwx "$WORK"
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$WORK" || exit 1
ESC=$(printf '\033')

# Runs a command as a user the file modes apply to (root reads every file).
as_user() {
    if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
# Expects a failure with status 1 whose message holds $1; the command follows.
expect_failure() {
    want=$1
    shift
    "$@" > "$WORK/out.txt" 2> "$WORK/err.txt"
    status=$?
    [ "$status" -eq 1 ] || fail "$*: status $status, expected 1"
    grep -qF -- "$want" "$WORK/err.txt" || fail "$*: message '$(cat "$WORK/err.txt")' lacks '$want'"
}

# The tree: nested directories, the same name in several of them, an empty
# file, a file of one byte, a name with spaces, a non-ASCII name, and files
# long enough for every codec to work (more than one LZW block and Huffman chunk).
mkdir -p src/doc/a src/doc/b src/doc/c/d src/deep/er/est
awk 'BEGIN { for (i = 0; i < 4000; i++) printf "line %d of the changes, version %d.%d\n", i, i % 7, i % 13 }' > src/doc/a/changelog
printf 'copyright of a\n' > src/doc/a/copyright
awk 'BEGIN { for (i = 0; i < 300; i++) print "copyright of b, clause", i }' > src/doc/b/copyright
printf 'copyright of c/d, the last one\n' > src/doc/c/d/copyright
awk 'BEGIN { srand(12); for (i = 0; i < 40000; i++) printf "%c", 1 + int(rand() * 250) }' > src/deep/er/est/noise.bin
awk 'BEGIN { for (i = 0; i < 3000; i++) printf "%c", 65 + int(i / 300) }' > src/deep/runs.dif
: > src/empty.txt
printf 'x' > src/one.txt
printf 'spaces in the name\n' > 'src/read me.txt'
printf 'non-ASCII name\n' > "src/gr$(printf '\303\274\303\237')e.txt"

for m in 0 1 2 3 4; do
    (cd src && "$RPK" a "../m$m.rpk" -m$m -s '*' > "../add$m.out" 2> "../add$m.err") || fail "add -m$m: $(cat add$m.err)"
    [ ! -s "add$m.err" ] || fail "add -m$m warned: $(cat add$m.err)"
    "$RPK" t "m$m.rpk" > /dev/null || fail "test -m$m"
    mkdir "x$m"
    (cd "x$m" && "$RPK" x "../m$m.rpk" > /dev/null) || fail "extract -m$m"
    diff -r src "x$m" > /dev/null || fail "round trip with -m$m differs: $(diff -rq src x$m)"
done
grep -q "Creating file ../m4.rpk" add4.out || fail "add did not announce the new archive"
"$RPK" l m4.rpk > list.out || fail "list"
[ "$(head -n 1 list.out)" = "------------File--------------------------Size-PSize-Mtd-Ratio-" ] || fail "heading"
[ "$(wc -l < list.out)" -eq 11 ] || fail "ten members expected"
grep -q '^doc\\c\\d\\copyright ' list.out || fail "stored path with backslashes"
grep -q '^one.txt .* No  100.0%$' list.out || fail "short file stored plainly"
grep -q '^empty.txt  *0  *1 Huf   0.0%$' list.out || fail "empty file stored as an empty member"
"$RPK" l m1.rpk | grep -q '^deep\\runs.dif .* RLE ' || fail "-m1 gives run-length"
mkdir test_only && (cd test_only && "$RPK" t ../m4.rpk > /dev/null) && [ -z "$(ls -A test_only)" ] || fail "test wrote files"

# Names that meet once stored (case folded): refused at add time naming both,
# the archive unchanged. The table: the files added | the message.
mkdir case && printf 'upper\n' > case/README && printf 'lower\n' > case/readme && printf 'x\n' > case/other
(cd case && "$RPK" a ../case.rpk other > /dev/null) || fail "add of one file"
cp case.rpk case_before.rpk
set -f   # the patterns are rpk's to match
while IFS='|' read -r added want; do
    (cd case && expect_failure "$want" "$RPK" a ../case.rpk $added)
    cmp -s case.rpk case_before.rpk || fail "a refused clash ($added) changed the archive"
done << 'TABLE'
README readme|README and readme would both be stored as readme, which extracts only one; nothing was added
r*|README and readme would both be stored as readme
other|the member other and other would both be stored as other
-s *|the member other and other would both be stored as other
TABLE
set +f
# Patterns match without case, so the two files come from two directories.
mkdir case_low case_up && mv case/readme case_low/ && mv case/README case_up/
(cd case_low && "$RPK" a ../case.rpk readme > /dev/null) || fail "add of readme alone"
(cd case_up && expect_failure "the member readme and README would both be stored as readme" "$RPK" a ../case.rpk README)
mkdir case_out && (cd case_out && "$RPK" x ../case.rpk > /dev/null) || fail "extract of the case archive"
[ "$(cat case_out/readme)" = lower ] && [ "$(cat case_out/other)" = x ] || fail "case archive contents"

# Adding to an archive in the directory it collects from leaves the archive
# itself out, with a word, instead of failing on it.
mkdir self && printf 'one\n' > self/a.txt
(cd self && "$RPK" a t.rpk '*' > /dev/null && printf 'two\n' > two.txt && "$RPK" a t.rpk -m0 't*' > /dev/null 2> ../self.err) ||
    fail "a second add in the archive's own directory: $(cat self.err)"
grep -qx 'Warning: t.rpk is the archive itself; not added' self.err || fail "no word about the archive itself: $(cat self.err)"
"$RPK" t self/t.rpk > /dev/null || fail "test after adding in the archive's own directory"
! "$RPK" l self/t.rpk | grep -q '^t.rpk ' || fail "the archive was stored in itself"

# Failures: status 1, a message naming the cause, the archive byte for byte as before.
printf 'plain\n' > plain.txt
(cd src && "$RPK" a ../t.rpk -s '*' > /dev/null) || fail "add"
cp t.rpk before.rpk
unchanged() { cmp -s t.rpk before.rpk || fail "$1 changed the archive"; }

: > empty.rpk
expect_failure "empty.rpk: Invalid RPK file" "$RPK" a empty.rpk plain.txt
[ ! -s empty.rpk ] || fail "an empty file named as archive was written"

mkdir perm && chmod 777 perm && cp t.rpk perm/t.rpk && chmod 666 perm/t.rpk
printf 'secret\n' > perm/secret.txt && chmod 000 perm/secret.txt
cp plain.txt perm/plain.txt && chmod 644 perm/plain.txt
(cd perm && expect_failure "secret.txt: Error opening file! (Permission denied)" as_user "$RPK" a t.rpk plain.txt secret.txt)
cmp -s perm/t.rpk t.rpk || fail "an unreadable file changed the archive"
chmod 200 perm/t.rpk
(cd perm && expect_failure "t.rpk: Unable to open file (Permission denied)" as_user "$RPK" a t.rpk plain.txt)
(cd perm && expect_failure "t.rpk: Unable to open file (Permission denied)" as_user "$RPK" l t.rpk)
chmod 644 perm/t.rpk
cmp -s perm/t.rpk t.rpk || fail "an unreadable archive was changed"

ln -s nowhere.rpk link.rpk
expect_failure "link.rpk: Unable to open file (No such file or directory)" "$RPK" a link.rpk plain.txt
[ -L link.rpk ] && [ ! -e nowhere.rpk ] || fail "a dangling link as archive was followed or replaced"

printf 'title\n0 plain.txt\n4 nothing*.txt\n' > nomatch.lst
expect_failure "nothing*.txt: No files found!" "$RPK" @nomatch.lst t.rpk
unchanged "a list file pattern without a match"

mkdir full
if mount -t tmpfs -o size=64k zl-rpk-full full 2> /dev/null; then
    FULL=$WORK/full
    cp t.rpk full/t.rpk
    awk 'BEGIN { srand(3); for (i = 0; i < 100000; i++) printf "%c", int(rand() * 256) }' > big.bin
    expect_failure "full/t.rpk: Error writing file! (No space left on device)" "$RPK" a full/t.rpk -m0 plain.txt big.bin
    cmp -s full/t.rpk t.rpk || fail "a full file system changed the archive"
    umount full && FULL=""
else
    echo "SKIP: full file system case (mounting a small tmpfs is not permitted here)"
fi
unchanged "the failures"

# Damage: a byte flipped in a stored member is found by its check value.
awk 'BEGIN { for (i = 0; i < 100; i++) printf "%c", 97 + i % 26 }' > s.txt
"$RPK" a stored.rpk -m0 s.txt > /dev/null || fail "add stored"
printf 'Z' | dd of=stored.rpk bs=1 seek=125 conv=notrunc 2> /dev/null   # data begins at 18 + 50 + 7
expect_failure "s.txt: Packed file is corrupt! (CRC)" "$RPK" t stored.rpk
mkdir damaged && (cd damaged && expect_failure "s.txt: Packed file is corrupt! (CRC)" "$RPK" x ../stored.rpk)
[ -z "$(ls -A damaged)" ] || fail "a damaged member was written"

# Member names: one that escapes the current directory is refused; control
# characters are listed escaped.
member() {   # name, its length + 1 as an octal escape, four data bytes
    printf 'HEAD'"$2"'\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\004\000\000\000\004\000\000\000'
    head -c 22 /dev/zero
    printf '%s\000\000%s' "$1" "$3"
}
cp t.rpk evil.rpk && member ../evil.txt '\014' evil >> evil.rpk
mkdir box && (cd box && expect_failure "Unsafe member name" "$RPK" x ../evil.rpk)
[ ! -e evil.txt ] || fail "a file was written outside the directory"
cp t.rpk names.rpk && member "${ESC}[2J${ESC}]0;x$(printf '\007').txt" '\017' name >> names.rpk
"$RPK" l names.rpk > names.out || fail "list of odd names"
grep -qF '^[[2J^[]0;x^G.txt' names.out || fail "control characters not shown escaped: $(tail -n 1 names.out)"
! grep -q "$ESC" names.out || fail "an escape character reached the listing"

# Damaged archives and bad command lines.
printf 'RondelPacker2.0' > bad.rpk
expect_failure "bad.rpk: Invalid RPK file" "$RPK" l bad.rpk
expect_failure "missing.rpk: RPK file not found!" "$RPK" l missing.rpk
"$RPK" > /dev/null 2>&1 && fail "no arguments succeeded"
"$RPK" q t.rpk > /dev/null 2>&1 && fail "unknown command succeeded"
"$RPK" a t.rpk -m9 x > /dev/null 2>&1 && fail "method 9 accepted"
"$RPK" --help > help.out || fail "help"
grep -q "rpk x ARCHIVE" help.out && grep -q "pairs of a METHOD and a PATTERN" help.out || fail "help text"

# A list file: a title, then method and pattern pairs; the last pair needs no line end.
printf 'files\n3 src/deep/runs.dif\n0 src/one.txt' > files.lst
"$RPK" @files.lst l.rpk > /dev/null || fail "add from list"
"$RPK" l l.rpk > l.out
grep -q '^runs.dif .* Huf ' l.out && grep -q '^one.txt ' l.out || fail "list file pairs"
echo "rpk end to end: ok"
