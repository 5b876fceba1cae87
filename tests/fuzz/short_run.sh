#!/bin/sh
# Builds every fuzz target with clang (ASan, UBSan, libFuzzer) in a build
# directory of its own beside this one, and runs each for a few seconds from
# its seed corpus of real content (fuzz/corpus/TARGET, made by
# scripts/fuzz_seeds.sh): the fuzz build cannot rot, and a fault near the
# real inputs shows.
build="$1"
source="$2"
# Without clang the fuzz build would rot unseen: that is a failure, not a skip.
if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "FAIL: clang is not installed (scripts/deps.sh installs it); the fuzz targets cannot be built"
  exit 1
fi
fuzz_build="$(cd "$build/.." && pwd)/$(basename "$build")-fuzz"
seconds="${FUZZ_SECONDS:-3}"
log="$fuzz_build/short_run.log"
mkdir -p "$fuzz_build" || exit 1
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

CXX=clang++ CC=clang cmake -S "$source" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZL_FUZZ=ON >"$log" 2>&1 ||
  { cat "$log"; echo "the fuzz build did not configure"; exit 1; }
cmake --build "$fuzz_build" -j "$jobs" --target fuzz_targets >"$log" 2>&1 ||
  { cat "$log"; echo "the fuzz targets did not build"; exit 1; }

count=0
for src in "$source"/fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  target="$fuzz_build/fuzz/fuzz_$name"
  [ -x "$target" ] || { echo "fuzz_$name was not built"; exit 1; }
  seeds="$source/fuzz/corpus/$name"
  [ -d "$seeds" ] && [ -n "$(ls -A "$seeds")" ] || { echo "fuzz_$name has no seed corpus in $seeds"; exit 1; }
  work=$(mktemp -d)
  mkdir "$work/corpus"
  # Every seed runs first, then the fuzzer mutates them; new inputs go to the work corpus.
  if ! (cd "$work" && "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
          "$work/corpus" "$seeds" >"$work/log" 2>&1); then
    tail -n 60 "$work/log"
    echo "fuzz_$name found a fault (the input is in $work)"
    exit 1
  fi
  echo "fuzz_$name: $(grep -o '#[0-9]*[[:space:]]*DONE.*' "$work/log" | head -n 1)"
  rm -rf "$work"
  count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "no fuzz targets in $source/fuzz"; exit 1; }
echo "ok: $count fuzz targets built and run for $seconds s each"
