#!/bin/sh
# dfnconv as a user runs it: help, usage errors, failures that leave no file,
# a recipe build and a glyph sheet.
BUILD=$1
SOURCE=$2
TOOL=$BUILD/bin/dfnconv
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$TOOL" --help > "$WORK/help" || fail "--help exits non-zero"
grep -q "Usage: dfnconv build" "$WORK/help" || fail "--help prints no usage"

"$TOOL" 2> "$WORK/err"; [ $? -eq 2 ] || fail "no command: status not 2"
"$TOOL" build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$WORK/x.dfn" --size 0 2> /dev/null
[ $? -eq 2 ] || fail "bad --size: status not 2"
"$TOOL" frobnicate 2> /dev/null; [ $? -eq 2 ] || fail "unknown command: status not 2"

"$TOOL" build "$WORK/missing.ttf" "$WORK/x.dfn" 2> "$WORK/err" && fail "missing face succeeds"
grep -q "missing.ttf" "$WORK/err" || fail "missing face: message does not name it"
[ -e "$WORK/x.dfn" ] && fail "missing face left an output file"

printf 'not a font' > "$WORK/bad.dfn"
"$TOOL" sheet "$WORK/bad.dfn" "$WORK/bad.png" 2> /dev/null && fail "sheet of a non-font succeeds"
[ -e "$WORK/bad.png" ] && fail "sheet of a non-font left a PNG"

"$TOOL" recipe "$SOURCE/content/fonts/font22.recipe" "$WORK/font22.dfn" || fail "recipe build"
head -c 26 "$WORK/font22.dfn" | grep -q "Kelta Glyphoria!! Font by" || fail "no DFN signature"
"$TOOL" build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$WORK/small.dfn" \
    --size 12 --range 48-57 --top 00FF00 --bottom 0000FF --author test || fail "face build"
"$TOOL" sheet "$WORK/small.dfn" "$WORK/small.png" --columns 5 || fail "sheet"
identify -format '%m' "$WORK/small.png" | grep -q PNG || fail "sheet is not a PNG"
echo ok
