#!/bin/sh
# The manual pages: each is free of groff warnings, and its options are the
# program's: every option of the --help text is in the page, and every option
# the page describes is in the --help text.
BUILD=$1
SOURCE=$2
fail() { echo "FAIL: $*"; exit 1; }
command -v groff >/dev/null 2>&1 || fail "missing groff (run scripts/deps.sh)"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Options in a text: long ones whole, short ones as the dash and the letter.
options() {
  grep -oE -- '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z-]*' | sed -E 's/^[^-]*//; s/^(-[A-Za-z]).*/\1/; s/^(--[A-Za-z-]*[A-Za-z]).*/\1/' | sort -u
}

# Every page's header names the version the programs report.
version=$("$BUILD/bin/rpk" --version | sed 's/.* //')
[ -n "$version" ] || fail "rpk --version names no version"

for tool in zorbalux zorbalux-render zorbalux-preview rpk difconv dfnconv palconv forge; do
  page="$SOURCE/docs/man/$tool.1"
  [ -f "$page" ] || fail "$tool: no manual page"
  grep -q "^\.TH .*\"zorbalux $version\"" "$page" || fail "$tool: the page is not of version $version"
  groff -ww -man -z "$page" 2> "$WORK/warnings"
  [ -s "$WORK/warnings" ] && { cat "$WORK/warnings"; fail "$tool: groff warnings"; }
  groff -man -Tascii -rHY=0 -rLL=250n -P-cbou "$page" 2>/dev/null > "$WORK/page.txt"
  grep -q "^NAME" "$WORK/page.txt" && grep -q "^ *$tool - " "$WORK/page.txt" || fail "$tool: no NAME line"
  if [ "$tool" = zorbalux ]; then
    # The intro's help block is what a bad switch prints.
    (cd "$WORK" && ZL_HOST=headless "$BUILD/data/zorbalux" '/?' > help.txt)
    [ $? -eq 1 ] || fail "zorbalux /?: status not 1"
  else
    "$BUILD/bin/$tool" --help > "$WORK/help.txt" || fail "$tool --help: status not 0"
  fi
  options < "$WORK/help.txt" > "$WORK/help.opts"
  [ -s "$WORK/help.opts" ] || fail "$tool: no options found in --help"
  options < "$WORK/page.txt" > "$WORK/page.opts"
  missing=$(comm -23 "$WORK/help.opts" "$WORK/page.opts" | tr '\n' ' ')
  [ -z "$missing" ] || fail "$tool: options of --help missing from the page: $missing"
  # The options the page describes: the heads of its tagged paragraphs.
  awk '/^\.TP/ { getline; if ($0 ~ /^\.B[IR]? +\\-/) print }' "$page" | sed 's/\\-/-/g; s/"//g' |
    awk '{ print $2 }' | options > "$WORK/described.opts"
  extra=$(comm -13 "$WORK/help.opts" "$WORK/described.opts" | tr '\n' ' ')
  [ -z "$extra" ] || fail "$tool: the page describes options --help does not name: $extra"
done
echo "manual pages: ok"
