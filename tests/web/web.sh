#!/bin/sh
# The web build: its SIMD forms against their plain references under Node
# (the kernel, raster, scene and video tests compiled to WebAssembly), then in
# headless Chromium the page as a person uses it, the site folder (exactly the
# files a visit loads; offline visits), and the deterministic mode's
# frames against zorbalux-render's. Builds its own copy of the web build (as
# make web does, so the site folder is the one published) into BUILD/web-test.
# Skipped (status 77) only where emscripten or Chromium is missing.
build="$1"
src="$2"
for tool in emcc node npm; do
  command -v $tool >/dev/null || { echo "SKIPPED: the web test needs $tool (scripts/deps.sh installs it)"; exit 77; }
done
[ -n "$CHROMIUM" ] || command -v chromium >/dev/null || command -v chromium-browser >/dev/null || \
  { echo "SKIPPED: the web test needs Chromium (scripts/deps.sh installs it)"; exit 77; }
out="$build/web-test"
OUT="$out" NATIVE="$build" JOBS="${JOBS:-$(nproc)}" sh "$src/scripts/web_build.sh" >"$build/web-test.log" 2>&1 || \
  { tail -30 "$build/web-test.log"; echo "the web build failed"; exit 1; }
# Debian's emscripten runs its optimiser under Node with Debian's Node modules.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} cmake --build "$out/obj" -j "${JOBS:-$(nproc)}" --target zorbalux_forms_test >>"$build/web-test.log" 2>&1 || \
  { tail -30 "$build/web-test.log"; echo "the web build of the forms' tests failed"; exit 1; }
status=0
node "$out/obj/zorbalux_forms_test.js" --gtest_brief=1 || status=1
node "$src/tests/web/page_test.mjs" "$out" "$build/web_page.png" || status=1
node "$src/tests/web/site_test.mjs" "$out" || status=1
node "$src/tests/web/frames_test.mjs" "$out" "$build" || status=1
exit $status
