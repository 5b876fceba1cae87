#!/bin/sh
# Each layer compiles with exactly the folders below it in view: a probe
# including a header of an allowed folder compiles, one from a layer above,
# from host/ or from SDL does not. The program layers see the machine's
# operations and the music kit (machine/*.h, sound/*.h); below them the
# dependencies run host -> sound -> machine, and neither the machine nor the
# sound sees host/.
# Usage: include_boundary.sh BUILD_DIR SOURCE_DIR
build=$1
src=$2
compiler=$(cat "$build/layers/compiler.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

program_layers="framework raster formats video scenes driver"
system_libraries="machine sound host"

# Layer, then the folders it may include.
allowed() {
    case $1 in
        framework) echo "framework machine sound" ;;
        raster) echo "framework raster machine sound" ;;
        formats) echo "framework raster formats machine sound" ;;
        video) echo "framework raster video machine sound" ;;
        scenes) echo "framework raster formats video scenes machine sound" ;;
        driver) echo "framework raster formats video scenes driver machine sound" ;;
        machine) echo "machine" ;;
        sound) echo "machine sound" ;;
        host) echo "machine sound host" ;;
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

# A header of each folder that includes nothing outside the folders its own
# layer may see (host/host.h stands for the host, whose headers include none).
sample() {
    case $1 in
        machine) echo "machine/cpu.h" ;;
        sound) echo "sound/music_kit.h" ;;
        host) echo "host/host.h" ;;
        framework) (cd "$src" && ls framework/*.h | grep -v cpu_features | head -1) ;;
        *) (cd "$src" && ls $1/*.h | head -1) ;;
    esac
}

for layer in $program_layers $system_libraries; do
    [ -f "$build/layers/$layer.txt" ] || { echo "FAIL: no include list for $layer"; failures=$((failures + 1)); continue; }
    for folder in $program_layers $system_libraries; do
        header=$(sample $folder)
        case " $(allowed $layer) " in
            *" $folder "*) probe $layer "\"$header\"" ok ;;
            *) probe $layer "\"$header\"" missing ;;
        esac
    done
    case $layer in
        sound|host) ;;   # built on SDL
        *) probe $layer '<SDL.h>' missing ;;
    esac
done

# The one framework header the machine's SIMD forms ask.
probe machine '"framework/cpu_features.h"' ok

# Which machine/ or sound/ source names a header of host/ (a view that lets
# it through would be caught above; this names the file).
named=$(cd "$src" && grep -ln '#include *"host/' machine/* sound/* 2>/dev/null)
if [ -n "$named" ]; then
    echo "FAIL: machine/ or sound/ includes host/: $named"
    failures=$((failures + 1))
fi

[ $failures -eq 0 ] && echo "every layer sees only the layers below it; the machine and the sound never see the host"
exit $failures
