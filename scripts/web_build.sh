#!/bin/sh
# Builds the web version into OUT (default build-web): the intro's own sources
# compiled with emscripten, the page, libopenmpt for the AudioWorklet (npm
# chiptune3) and the default content from the native build (NATIVE, default
# build). OPT is the optimisation level (-O2, as the tests build it too: the
# site folder's size is theirs to check).
# What a visitor loads, and nothing else, goes to OUT/site; the build's own
# tools (node_modules, obj, the npm files, stage) stay beside it.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
out=${OUT:-$root/build-web}
native=${NATIVE:-$root/build}
opt=${OPT:--O2}
jobs=${JOBS:-$(nproc)}
case "$out" in /*) ;; *) out=$(pwd)/$out ;; esac
case "$native" in /*) ;; *) native=$(pwd)/$native ;; esac

command -v emcc >/dev/null || { echo "web build: emcc (Debian's emscripten) is missing; make deps installs it" >&2; exit 1; }
# Debian's emscripten runs its optimiser under Node with Debian's Node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
for f in zorbalux.xm zorbalux.rpk; do
  [ -f "$native/data/$f" ] || { echo "web build: $native/data/$f is missing; run make build first" >&2; exit 1; }
done

mkdir -p "$out/obj"
# npm packages go into the build folder, never into the source tree.
if [ ! -f "$out/node_modules/chiptune3/libopenmpt.worklet.js" ] || ! cmp -s "$root/web/package.json" "$out/package.json"; then
  cp "$root/web/package.json" "$out/package.json"
  (cd "$out" && npm install --no-audit --no-fund --loglevel=error)
fi
emcmake cmake -S "$root/web" -B "$out/obj" -DZL_WEB_OPT="$opt" >"$out/obj/configure.log" \
  || { cat "$out/obj/configure.log" >&2; exit 1; }
cmake --build "$out/obj" -j "$jobs"

# Everything the page loads, under its plain name, in stage/; then the site
# folder (site/): only those files, with content hashes in their names
# (scripts/web_site.mjs). libopenmpt's licence travels inside its file.
stage=$out/stage
rm -rf "$stage"
mkdir -p "$stage"
cp "$out/obj/zorbalux.js" "$out/obj/zorbalux.wasm" "$stage/"
cp "$root/web/page/index.html" "$root/web/page/page.css" "$root/web/page/page.js" \
   "$root/web/page/music.js" "$root/web/page/music_worklet.js" "$root/web/page/sw.js" "$stage/"
{ printf '/* chiptune3 (libopenmpt for the web):\n'; cat "$out/node_modules/chiptune3/LICENSE"; printf '*/\n'
  cat "$out/node_modules/chiptune3/libopenmpt.worklet.js"; } > "$stage/libopenmpt.worklet.js"
cp "$native/data/zorbalux.xm" "$native/data/zorbalux.rpk" "$stage/"
node "$root/scripts/web_site.mjs" "$stage" "$out/site"
echo "web build: $out/site (index.html); copy that folder to any static host"
