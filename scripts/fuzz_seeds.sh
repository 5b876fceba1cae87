#!/bin/sh
# Makes the fuzz targets' seed corpora (fuzz/corpus/TARGET/) from the built
# content: small pictures, a font, the palette, the words file, an archive of them, and each
# codec's packing of them in the unpack targets' input form (two bytes of
# the size in units of four, the run-length escape, the packed data).
# Inputs kept because they once found a fault are named found-*.
# Usage: scripts/fuzz_seeds.sh BUILD_DIR   (after make build)
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
rpk="$build/bin/rpk"
corpus="$source/fuzz/corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/members"
(cd "$work/members" && "$rpk" x "$build/data/zorbalux.rpk" > /dev/null)
members="$work/members"

# Inputs that once found a fault (found-*) stay; the rest is made afresh.
find "$corpus" -type f ! -name 'found-*' -delete 2> /dev/null || true
mkdir -p "$corpus/font_bind" "$corpus/image_bind" "$corpus/archive_directory" \
    "$corpus/unpack_rle" "$corpus/unpack_lzw" "$corpus/unpack_huffman" "$corpus/words_parse"
cp "$members/novela.dfn" "$corpus/font_bind/"
cp "$source/content/words.txt" "$corpus/words_parse/"
for picture in what3.dif delfin2.dif iwant3.dif; do cp "$members/$picture" "$corpus/image_bind/"; done

# One archive of every method, and one with a stored path.
(cd "$members" && "$rpk" a "$corpus/archive_directory/methods.rpk" -m0 what3.dif > /dev/null &&
    "$rpk" a "$corpus/archive_directory/methods.rpk" -m1 delfin2.dif > /dev/null &&
    "$rpk" a "$corpus/archive_directory/methods.rpk" -m2 tv.pal > /dev/null &&
    "$rpk" a "$corpus/archive_directory/methods.rpk" -m3 iwant3.dif > /dev/null)
mkdir -p "$work/tree/pics" && cp "$members/what3.dif" "$work/tree/pics/" && cp "$members/tv.pal" "$work/tree/"
(cd "$work/tree" && "$rpk" a "$corpus/archive_directory/paths.rpk" -s '*' > /dev/null)

# A little-endian field of the archive's first member header.
field() { od -An -tu"$3" -j "$2" -N "$3" "$1" | tr -d ' '; }
for member in tv.pal delfin2.dif what3.dif; do
    size=$(stat -c %s "$members/$member")
    size=$((size / 4 * 4))
    head -c "$size" "$members/$member" > "$work/$member"
    for method in 1:rle 2:lzw 3:huffman; do
        number=${method%%:*}
        name=${method#*:}
        rm -f "$work/one.rpk"
        (cd "$work" && "$rpk" a one.rpk -m"$number" "$member" > /dev/null)
        data=$((18 + 50 + $(field "$work/one.rpk" 22 4) + $(field "$work/one.rpk" 30 4)))
        escape=$(field "$work/one.rpk" 47 1)
        quarter=$((size / 4))
        printf "$(printf '\\%03o\\%03o\\%03o' $((quarter % 256)) $((quarter / 256)) "$escape")" \
            > "$corpus/unpack_$name/${member%.*}"
        tail -c +"$((data + 1))" "$work/one.rpk" >> "$corpus/unpack_$name/${member%.*}"
    done
done
du -sh "$corpus"
