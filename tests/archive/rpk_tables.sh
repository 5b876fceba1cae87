#!/bin/sh
# rpk in tables: damaged archives (what l, t and x still give, what they
# report), the limits (refused before anything is written, named), names that
# look like temporary files, member times, and the command line.
set -u
BUILD=$1
RPK="$BUILD/bin/rpk"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$WORK" || exit 1
set -f   # patterns in the tables are rpk's to match

# Four stored members of 100, 200, 300 and 400 bytes: headers at 18, 176,
# 434 and 792, the end at 1250.
mkdir four
for i in 1 2 3 4; do head -c $((i * 100)) /dev/zero | tr '\0' "$i" > four/f$i.txt; done
(cd four && "$RPK" a ../four.rpk -m0 'f*' > /dev/null) || fail "four members"
[ "$(stat -c %s four.rpk)" -eq 1250 ] || fail "four.rpk is $(stat -c %s four.rpk) bytes"

# A member of method 2 whose 300000 packed bytes could give the 300 MB it declares: above the limit.
huge() {
    printf 'HEAD\006\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000'
    printf '\000\000\340\021\340\223\004\000\002'   # 300 MB declared, 300000 packed, LZW
    head -c 21 /dev/zero
    printf 'h.txt\000\000'
    head -c 300000 /dev/zero
}

# Damage | what makes it | members listed | status of l | files extracted | status of t and x | what is reported
while IFS='#' read -r what how listed lwant extracted tstatus report; do
    cp four.rpk d.rpk
    eval "$how"
    "$RPK" l d.rpk > l.out 2> l.err
    lstatus=$?
    got=$(sed -n 's/^\(f[0-9].txt\|h.txt\) .*/\1/p' l.out | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$listed" ] || fail "$what: listed '$got', expected '$listed'"
    [ "$lstatus" -eq "$lwant" ] || fail "$what: l ended with $lstatus, expected $lwant"
    "$RPK" t d.rpk > t.out 2> t.err
    [ $? -eq "$tstatus" ] || fail "$what: t ended with $?, expected $tstatus"
    rm -rf out && mkdir out
    (cd out && "$RPK" x ../d.rpk > ../x.out 2> ../x.err)
    xstatus=$?
    [ "$xstatus" -eq "$tstatus" ] || fail "$what: x ended with $xstatus, expected $tstatus"
    got=$(ls out | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$extracted" ] || fail "$what: extracted '$got', expected '$extracted'"
    for f in $got; do cmp -s "out/$f" "four/$f" || fail "$what: $f extracted wrong"; done
    if [ -n "$report" ]; then
        [ "$lwant" -eq 0 ] || grep -qF -- "$report" l.err || fail "$what: l reported '$(cat l.err)', lacking '$report'"
        grep -qF -- "$report" t.err || fail "$what: t reported '$(cat t.err)', lacking '$report'"
        grep -qF -- "$report" x.err || fail "$what: x reported '$(cat x.err)', lacking '$report'"
    else
        [ "$lstatus" -eq 0 ] && [ ! -s t.err ] || fail "$what: reported $(cat l.err t.err)"
    fi
done << 'TABLE'
cut after a member#truncate -s 792 d.rpk#f1.txt f2.txt f3.txt#0#f1.txt f2.txt f3.txt#0#
cut in a header#truncate -s 800 d.rpk#f1.txt f2.txt f3.txt#1#f1.txt f2.txt f3.txt#1#d.rpk: bytes 792 to 799 hold no whole member
cut in the data#truncate -s 1000 d.rpk#f1.txt f2.txt f3.txt#1#f1.txt f2.txt f3.txt#1#d.rpk: bytes 792 to 999 hold no whole member
cut in the first header#truncate -s 40 d.rpk##1##1#d.rpk: bytes 18 to 39 hold no whole member
a tag overwritten#printf XXXX | dd of=d.rpk bs=1 seek=176 conv=notrunc 2> /dev/null#f1.txt f3.txt f4.txt#1#f1.txt f3.txt f4.txt#1#d.rpk: bytes 176 to 433 hold no whole member
a name length past the end#printf '\377\377' | dd of=d.rpk bs=1 seek=180 conv=notrunc 2> /dev/null#f1.txt f3.txt f4.txt#1#f1.txt f3.txt f4.txt#1#d.rpk: bytes 176 to 433 hold no whole member
a packed size past the end#printf '\377\377' | dd of=d.rpk bs=1 seek=202 conv=notrunc 2> /dev/null#f1.txt f3.txt f4.txt#1#f1.txt f3.txt f4.txt#1#d.rpk: bytes 176 to 433 hold no whole member
two headers overwritten#printf XXXX | dd of=d.rpk bs=1 seek=176 conv=notrunc 2> /dev/null; printf XXXX | dd of=d.rpk bs=1 seek=792 conv=notrunc 2> /dev/null#f1.txt f3.txt#1#f1.txt f3.txt#1#d.rpk: bytes 792 to 1249 hold no whole member
junk after the last member#printf 'junk' >> d.rpk#f1.txt f2.txt f3.txt f4.txt#1#f1.txt f2.txt f3.txt f4.txt#1#d.rpk: bytes 1250 to 1253 hold no whole member
a byte of data changed#printf 9 | dd of=d.rpk bs=1 seek=500 conv=notrunc 2> /dev/null#f1.txt f2.txt f3.txt f4.txt#0#f1.txt f2.txt f4.txt#1#f3.txt: Packed file is corrupt! (CRC)
a member declaring 300 MB#huge >> d.rpk#f1.txt f2.txt f3.txt f4.txt h.txt#0#f1.txt f2.txt f3.txt f4.txt#1#h.txt: Member too large! (a member holds at most 256 MiB)
TABLE

# Adding to a damaged archive is refused; the archive stays as it was.
cp four.rpk d.rpk && truncate -s 1000 d.rpk && cp d.rpk d_before.rpk
"$RPK" a d.rpk four/f1.txt > /dev/null 2> a.err && fail "an add to a damaged archive succeeded"
grep -qF "d.rpk: Packed file is corrupt!" a.err || fail "add to a damaged archive: $(cat a.err)"
cmp -s d.rpk d_before.rpk || fail "a refused add changed a damaged archive"

# Limits, refused before anything is written, naming the limit.
mkdir many && (cd many && seq -f 'n%g' 1 4001 | xargs touch) || fail "4001 files"
mkdir half && (cd half && seq -f 'h%g' 1 2500 | xargs touch) || fail "2500 files"
mkdir other && (cd other && seq -f 'o%g' 1 2000 | xargs touch) || fail "2000 files"
truncate -s 268435457 big.bin
cp four.rpk lim.rpk
while IFS='|' read -r what args report; do
    "$RPK" a lim.rpk $args > /dev/null 2> lim.err && fail "$what: the add succeeded"
    grep -qF -- "$report" lim.err || fail "$what: '$(cat lim.err)' lacks '$report'"
    cmp -s lim.rpk four.rpk || fail "$what: the archive changed"
    [ -z "$(ls lim.rpk.* 2> /dev/null)" ] || fail "$what: left $(ls lim.rpk.*)"
done << 'TABLE'
4001 files|many/*|collect(): More files than the 4000 members an archive holds
4004 members in all|half/* other/*|collect(): More files than the 4000 members an archive holds
a file above 256 MiB|big.bin|big.bin: 268435457 bytes or more; a member holds at most 256 MiB; nothing was added
TABLE
"$RPK" a lim.rpk 'half/*' > /dev/null 2> lim.err || fail "2500 files: $(cat lim.err)"
cp lim.rpk lim_before.rpk
"$RPK" a lim.rpk 'other/*' > /dev/null 2> lim.err && fail "2504 + 2000 members accepted"
grep -qF "2504 members and 2000 files to add pass the limit of 4000 members an archive holds; nothing was added" lim.err ||
    fail "members in all: $(cat lim.err)"
cmp -s lim.rpk lim_before.rpk || fail "a refused add past the member limit changed the archive"
"$RPK" t lim.rpk > /dev/null || fail "2504 members do not test"
# An archive past the limit (two joined, as no add makes it): the first 4000
# members are read, the rest reported, status 1.
"$RPK" a other.rpk 'other/*' > /dev/null || fail "2000 files"
{ cat lim.rpk; tail -c +19 other.rpk; } > joined.rpk
# The 4001st member: after the first 1496 of other.rpk (each a header, its name, an empty path, one byte).
first_past=$(( $(stat -c %s lim.rpk) + $("$RPK" l other.rpk | awk 'NR > 1 && NR <= 1497 { s += 53 + length($1) } END { print s }') ))
"$RPK" l joined.rpk > joined.out 2> joined.err && fail "an archive past the limit listed with status 0"
[ "$(grep -c '^[fho][0-9]' joined.out)" -eq 4000 ] || fail "past the limit: $(grep -c '^[fho][0-9]' joined.out) listed"
grep -qF "joined.rpk: the members from byte $first_past on are past the limit of 4000 and not read" joined.err ||
    fail "past the limit: $(cat joined.err)"
mkdir joined_out && (cd joined_out && "$RPK" x ../joined.rpk > /dev/null 2> ../joined.err) && fail "x past the limit: status 0"
[ "$(ls joined_out | wc -l)" -eq 4000 ] || fail "past the limit: $(ls joined_out | wc -l) extracted"
mkdir lim_out && (cd lim_out && "$RPK" x ../lim.rpk > /dev/null) || fail "2504 members do not extract"
[ "$(ls lim_out | wc -l)" -eq 2504 ] || fail "2504 members extracted as $(ls lim_out | wc -l) files"
rm -f big.bin

# Names like temporary files: members and the user's files are never removed.
# Each row: the files of the archive | files already in the directory.
mkdir tmpnames
for name in x x.rpk-part x.rpk-aaaaaa y y.rpk-part; do printf '%s\n' "$name" > "tmpnames/$name"; done
while IFS='|' read -r members present; do
    rm -f tn.rpk && (cd tmpnames && "$RPK" a ../tn.rpk $members > /dev/null) || fail "add $members"
    rm -rf tn_out && mkdir tn_out
    for f in $present; do printf 'user %s\n' "$f" > "tn_out/$f"; done
    (cd tn_out && "$RPK" x ../tn.rpk > /dev/null 2> ../tn.err) || fail "x of $members: $(cat tn.err)"
    for f in $members; do cmp -s "tn_out/$f" "tmpnames/$f" || fail "member $f lost or wrong (present: $present)"; done
    for f in $present; do
        case " $members " in *" $f "*) continue ;; esac
        [ "$(cat "tn_out/$f")" = "user $f" ] || fail "the user's $f was touched"
    done
    want=$(printf '%s\n' $members $present | sort -u | tr '\n' ' ')
    [ "$(ls tn_out | tr '\n' ' ')" = "$want" ] || fail "left $(ls tn_out | tr '\n' ' '), expected $want"
done << 'TABLE'
x.rpk-part x|
x x.rpk-part|
x x.rpk-aaaaaa|
y|y.rpk-part
y|y.rpk-part x.rpk-part
x|x.rpk-aaaaaa
TABLE
# The archive's own temporary name: a file there already is neither used nor removed.
printf 'mine\n' > tn2.rpk.rpk-AAAAAA
cp four.rpk tn2.rpk && "$RPK" a tn2.rpk tmpnames/y > /dev/null || fail "add beside a file of a temporary's name"
[ "$(cat tn2.rpk.rpk-AAAAAA)" = mine ] || fail "a file named like the archive's temporary was touched"

# A directory that may take no new entry is seen before anything is written.
as_user() {
    if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
mkdir -p rosrc/sub ro && printf 'a\n' > rosrc/a.txt && printf 'b\n' > rosrc/sub/b.txt
(cd rosrc && "$RPK" a ../ro/ro.rpk -s '*' > /dev/null) || fail "add of a tree"
chmod 777 ro && chmod 644 ro/ro.rpk && mkdir ro/sub && chmod 555 ro/sub
(cd ro && as_user "$RPK" x ro.rpk > /dev/null 2> ../ro.err) && fail "x into a directory that takes nothing succeeded"
grep -qF "sub\b.txt: Unable to create file (Permission denied)" ro.err || fail "read-only directory: $(cat ro.err)"
[ ! -e ro/a.txt ] || fail "a member was written before the refusal"
chmod 755 ro/sub

# Member times: stored from the file, restored on extraction.
mkdir times && printf 'then\n' > times/old.txt && touch -d '2001-07-09 13:14:58' times/old.txt
"$RPK" a times.rpk times/old.txt > /dev/null || fail "add of a dated file"
mkdir times_out && (cd times_out && "$RPK" x ../times.rpk > /dev/null) || fail "x of a dated file"
[ "$(date -r times_out/old.txt '+%Y-%m-%d %H:%M:%S')" = "2001-07-09 13:14:58" ] ||
    fail "the member's time came back as $(date -r times_out/old.txt '+%Y-%m-%d %H:%M:%S')"

# The command line: arguments | status | what standard error holds.
while IFS='|' read -r args status report; do
    "$RPK" $args > cli.out 2> cli.err
    got=$?
    [ $got -eq "$status" ] || fail "rpk $args: status $got, expected $status"
    grep -qF -- "$report" cli.err || fail "rpk $args: '$(cat cli.err)' lacks '$report'"
    [ "$status" -ne 2 ] || grep -qF -- "--help" cli.err || fail "rpk $args: no pointer to --help"
done << 'TABLE'
|2|no command given
q four.rpk|2|unknown command 'q'
-x|2|unknown option '-x'
a|2|a needs an archive
a four.rpk|2|a needs at least one pattern
a four.rpk -m|2|the method of '-m' must be -m0 to -m4
a four.rpk -m5 four/f1.txt|2|the method of '-m5' must be -m0 to -m4
a four.rpk -m01 four/f1.txt|2|the method of '-m01' must be -m0 to -m4
a four.rpk -q four/f1.txt|2|unknown option '-q'
a four.rpk -s|2|a needs at least one pattern
l|2|l needs an archive
l four.rpk extra|2|unexpected argument 'extra'
t four.rpk -v|2|unknown option '-v'
@list.txt|2|@LISTFILE takes one archive
@list.txt a.rpk b.rpk|2|@LISTFILE takes one archive
@missing.txt new.rpk|1|TXT file not found!
l missing.rpk|1|missing.rpk: RPK file not found!
x missing.rpk|1|missing.rpk: RPK file not found!
a new.rpk nothing*|1|nothing*: No files found!
TABLE
[ ! -e new.rpk ] || fail "a failed command made new.rpk"
# -m and -s in every spelling the usage gives; -- ends the options.
printf 'dash\n' > ./-m9
for args in '-m0 four/f1.txt' '/m1 four/f2.txt' '-M2 four/f3.txt' '-s -m3 four/f4.txt' '-- -m9'; do
    rm -f o.rpk && "$RPK" a o.rpk $args > /dev/null 2> o.err || fail "rpk a o.rpk $args: $(cat o.err)"
done
"$RPK" l o.rpk | grep -q '^-m9 ' || fail "-- did not make -m9 a pattern"
# Progress lines without a terminal: each member's line ends in its final listing line.
"$RPK" a p.rpk -m4 four/f4.txt > p.out || fail "add for the progress lines"
tr '\r' '\n' < p.out | grep -c '^f4.txt ' | grep -qx 5 || fail "four trials and the kept line expected: $(tr '\r' '\n' < p.out)"
tail -c 1 p.out | od -An -c | grep -q '\\n' || fail "the output does not end with a line end"
echo "rpk tables: ok"
