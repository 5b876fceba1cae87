#!/bin/sh
# Each program layer compiles with exactly the folders below it in view: a
# probe including a header of an allowed folder compiles, one from a layer
# above, from host/ or from SDL does not.
# Usage: include_boundary.sh BUILD_DIR SOURCE_DIR
build=$1
src=$2
compiler=$(cat "$build/layers/compiler.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Layer, then the program folders it may include.
allowed() {
    case $1 in
        framework) echo "framework" ;;
        raster) echo "framework raster" ;;
        formats) echo "framework raster formats" ;;
        video) echo "framework raster video" ;;
        scenes) echo "framework raster formats video scenes" ;;
        driver) echo "framework raster formats video scenes driver" ;;
    esac
}

# probe LAYER INCLUDE EXPECT(ok|missing)
probe() {
    layer=$1 header=$2 expect=$3
    flags=$(sed 's/^/-I/' "$build/layers/$layer.txt" | tr '\n' ' ')
    printf '#include %s\n' "$header" > "$work/probe.cpp"
    if (cd "$work" && $compiler -std=c++20 -fsyntax-only $flags probe.cpp) > "$work/out" 2>&1; then
        result=ok
    elif grep -q "No such file or directory" "$work/out"; then
        result=missing
    else
        result=broken
    fi
    if [ "$result" != "$expect" ]; then
        echo "FAIL: $layer including $header: expected $expect, got $result"
        sed 's/^/    /' "$work/out" | head -5
        failures=$((failures + 1))
    fi
}

for layer in framework raster formats video scenes driver; do
    [ -f "$build/layers/$layer.txt" ] || { echo "FAIL: no include list for $layer"; failures=$((failures + 1)); continue; }
    for folder in framework raster formats video scenes driver; do
        header=$(cd "$src" && ls $folder/*.h | head -1)
        case " $(allowed $layer) " in
            *" $folder "*) probe $layer "\"$header\"" ok ;;
            *) probe $layer "\"$header\"" missing ;;
        esac
    done
    probe $layer '"machine/cpu.h"' ok
    probe $layer '"sound/music_kit.h"' ok
    probe $layer '"host/host.h"' missing
    probe $layer '<SDL.h>' missing
done

[ $failures -eq 0 ] && echo "every layer sees only the layers below it, the machine's operations and the music kit"
exit $failures
