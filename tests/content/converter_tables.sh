#!/bin/sh
# difconv, dfnconv and palconv in one table: each option at the edges of its
# range and past them, the message of each refusal, and what is left of the
# output afterwards (made on success; on a failure an earlier file of that
# name stays as it was, and nothing else appears).
set -u
BUILD=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$WORK" || exit 1
FACE=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$FACE" ] || fail "no $FACE (scripts/deps.sh installs it)"

# Inputs: the built content's members, and files made from them.
(mkdir members && cd members && "$BUILD/bin/rpk" x "$BUILD/data/zorbalux.rpk" > /dev/null) || fail "the built content"
cp members/what3.dif pic.dif && cp members/tv.pal tv.pal && cp members/novela.dfn font.dfn
"$BUILD/bin/difconv" pic.dif pic.png 2> /dev/null || fail "pic.png"
printf 'GIMP Palette\nName: t\n#\n255 0 0 red\n' > p.gpl
printf 'entry 0 000000\nentry 255 FFFFFF\n' > p.recipe
printf 'not a picture' > junk.png && printf 'Kelta Image Fil' > junk.dif && head -c 700 /dev/zero > short.pal
printf 'not a font' > junk.dfn

# tool # arguments # status # what standard error holds # the output named
while IFS='#' read -r tool args status message out; do
    [ -n "$tool" ] || continue
    for f in old.dif old.png old.pal old.gpl old.dfn; do printf 'old' > "$f"; done
    : > out.txt && : > err.txt
    before=$(ls | sort)
    "$BUILD/bin/$tool" $args > out.txt 2> err.txt
    got=$?
    [ $got -eq "$status" ] || fail "$tool $args: status $got, expected $status ($(cat err.txt))"
    if [ -n "$message" ]; then
        grep -qF -- "$message" err.txt || fail "$tool $args: '$(cat err.txt)' lacks '$message'"
    else
        [ ! -s err.txt ] || fail "$tool $args: said '$(cat err.txt)'"
    fi
    if [ "$status" -eq 2 ]; then
        grep -qF "Try '$tool --help' for more information." err.txt || fail "$tool $args: no pointer to --help"
    fi
    case $status:$out in
    0:*) [ -s "$out" ] && [ "$(cat "$out")" != old ] || fail "$tool $args: $out not made" ;;
    *:old.*) [ "$(cat "$out")" = old ] || fail "$tool $args: the earlier $out was changed" ;;
    *) [ ! -e "$out" ] || fail "$tool $args: $out was left" ;;
    esac
    after=$(ls | sort)
    [ "$after" = "$before" ] || [ "$status" -eq 0 ] ||
        fail "$tool $args: the directory changed: $(echo "$after" | tr '\n' ' ')"
    [ "$status" -ne 0 ] || [ "$(echo "$after" | grep -v -x -F -e "$out" | tr '\n' ' ')" = "$(echo "$before" | grep -v -x -F -e "$out" | tr '\n' ' ')" ] ||
        fail "$tool $args: files beside $out appeared"
    rm -f new.dif new.png new.pal new.gpl new.dfn
done << 'TABLE'
difconv#pic.png new.dif#0##new.dif
difconv#--alpha 0 pic.png new.dif#0##new.dif
difconv#--alpha 256 pic.png new.dif#0##new.dif
difconv#--alpha 257 pic.png new.dif#2#--alpha takes a number from 0 to 256#new.dif
difconv#--alpha -1 pic.png new.dif#2#--alpha takes a number from 0 to 256#new.dif
difconv#--alpha x pic.png new.dif#2#--alpha takes a number from 0 to 256#new.dif
difconv#--alpha#2#--alpha#new.dif
difconv#--dither ordered pic.png old.dif#0##old.dif
difconv#--dither none pic.png new.dif#0##new.dif
difconv#--dither sparkle pic.png old.dif#2#--dither takes diffusion, ordered or none#old.dif
difconv#--transparent 00ff00 pic.png new.dif#0##new.dif
difconv#--transparent FF00F pic.png new.dif#2#--transparent takes a colour RRGGBB#new.dif
difconv#--transparent GG0000 pic.png new.dif#2#--transparent takes a colour RRGGBB#new.dif
difconv#--keep-black pic.dif new.png#0##new.png
difconv#--keep-black pic.png new.dif#2#--keep-black applies only to DIF to PNG#new.dif
difconv#--dither none pic.dif new.png#2#applies only to PNG to DIF#new.png
difconv#pic.png#2#give one input and one output file#new.dif
difconv#pic.png new.dif extra#2#give one input and one output file#new.dif
difconv#pic.png new.png#2#convert IN.png to OUT.dif, or IN.dif to OUT.png#new.png
difconv#--frob pic.png new.dif#2#unknown option '--frob'#new.dif
difconv#junk.png old.dif#1#junk.png#old.dif
difconv#junk.dif old.png#1#junk.dif#old.png
difconv#missing.png old.dif#1#missing.png#old.dif
difconv#pic.png nodir/new.dif#1#nodir/new.dif#nodir/new.dif
palconv#tv.pal new.png#0##new.png
palconv#--cell 1 tv.pal new.png#0##new.png
palconv#--cell 64 tv.pal old.png#0##old.png
palconv#--cell 0 tv.pal new.png#2#--cell takes a number from 1 to 64#new.png
palconv#--cell 65 tv.pal old.png#2#--cell takes a number from 1 to 64#old.png
palconv#--cell 4 tv.pal new.gpl#2#--cell applies only to a .pal to .png swatch#new.gpl
palconv#tv.pal new.gpl#0##new.gpl
palconv#p.gpl new.pal#0##new.pal
palconv#p.recipe new.pal#0##new.pal
palconv#tv.pal new.pal#2#convert .png, .gpl or .recipe to .pal, or .pal to .png or .gpl#new.pal
palconv#tv.pal#2#give one input and one output file#new.png
palconv#--frob tv.pal new.png#2#unknown option '--frob'#new.png
palconv#short.pal old.png#1#short.pal#old.png
palconv#junk.png old.pal#1#junk.png#old.pal
palconv#missing.gpl old.pal#1#missing.gpl#old.pal
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --size 1 --range 65-66#0##new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --size 255 --range 65-65 --height 255#0##new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --size 0#2#--size takes 1 to 255#new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf old.dfn --size 256#2#--size takes 1 to 255#old.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --height 256#2#--height takes 0 to 255#new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --spacing 0 --range 48-57#0##new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --spacing 256#2#--spacing takes 0 to 255#new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --top 12345#2#--top takes RRGGBB#new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --bottom red#2#--bottom takes RRGGBB#new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --range 66-65#2#--range takes A-B with 0 <= A <= B <= 255#new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --range 0-256#2#--range takes A-B#new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --range 65#2#--range takes A-B#new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --author 123456789012345678901#2#--author takes at most 20 bytes#new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --author 12345678901234567890 --range 65-65#0##new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --size#2#--size needs a value#new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf new.dfn --frob 1#2#unknown option '--frob'#new.dfn
dfnconv#build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf old.dfn --range 0-31#1#no character for#old.dfn
dfnconv#build missing.ttf old.dfn#1#missing.ttf#old.dfn
dfnconv#build new.dfn#2#build needs a face and an output file#new.dfn
dfnconv#recipe p.recipe#2#recipe needs a recipe file and an output file#new.dfn
dfnconv#sheet font.dfn new.png#0##new.png
dfnconv#sheet font.dfn new.png --columns 1#0##new.png
dfnconv#sheet font.dfn new.png --columns 256#0##new.png
dfnconv#sheet font.dfn old.png --columns 0#2#--columns takes 1 to 256#old.png
dfnconv#sheet font.dfn new.png --columns 257#2#--columns takes 1 to 256#new.png
dfnconv#sheet font.dfn new.png --rows 3#2#unknown option '--rows'#new.png
dfnconv#sheet junk.dfn old.png#1#junk.dfn: not a .dfn font#old.png
dfnconv#sheet font.dfn#2#sheet needs a font and an output file#new.png
dfnconv#frob#2#unknown command 'frob'#new.dfn
dfnconv##2#no command given#new.dfn
TABLE
echo "converter tables: ok"
