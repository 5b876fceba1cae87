#!/bin/sh
# The installation as a user gets it: a staged install (DESTDIR) holds the
# programs, content, manual pages and desktop entry, and the installed intro
# plays the show started from another directory; the Debian package builds
# from the build's own outputs, lintian finds nothing to report in it, and as
# root it is installed with dpkg, played and removed again.
BUILD=$1
fail() { echo "FAIL: $*"; exit 1; }
WORK=$(mktemp -d)
installed_here=0
cleanup() {
  [ $installed_here = 1 ] && dpkg -r zorbalux > /dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
PREFIX=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD/CMakeCache.txt")

DESTDIR="$WORK/stage" cmake --install "$BUILD" > "$WORK/install.log" || { cat "$WORK/install.log"; fail "install"; }
root="$WORK/stage$PREFIX"
for f in bin/zorbalux bin/zorbalux-render bin/zorbalux-preview bin/rpk bin/difconv bin/dfnconv bin/palconv bin/forge \
         share/zorbalux/zorbalux.xm share/zorbalux/zorbalux.rpk share/zorbalux/content/palettes/tv.recipe \
         share/man/man1/zorbalux.1.gz share/man/man1/forge.1.gz \
         share/doc/zorbalux/copyright share/doc/zorbalux/changelog.Debian.gz share/applications/zorbalux.desktop \
         share/icons/hicolor/scalable/apps/zorbalux.svg; do
  [ -e "$root/$f" ] || fail "not installed: $f"
done
grep -q '^Exec=zorbalux$' "$root/share/applications/zorbalux.desktop" || fail "desktop entry"

# The show, started from a directory without its data.
play() {
  mkdir -p "$WORK/elsewhere" && cd "$WORK/elsewhere" &&
    ZL_HOST=headless ZL_KEYS=1:01 SDL_AUDIODRIVER=dummy "$1" > out 2> err
  status=$?
  cd /
  [ $status -eq 0 ] || { cat "$WORK/elsewhere/out" "$WORK/elsewhere/err"; fail "$1: status $status"; }
  grep -q "See ya at Vellmar 99!" "$WORK/elsewhere/out" || fail "$1: no farewell"
}
play "$root/bin/zorbalux"
"$root/bin/rpk" t "$root/share/zorbalux/zorbalux.rpk" > /dev/null || fail "the installed archive does not test"

(cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" > cpack.log 2>&1) ||
  { cat "$WORK/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$WORK"/pkg/zorbalux_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb made"
dpkg-deb -c "$deb" | grep ' ./usr/share/zorbalux/zorbalux.rpk$' > /dev/null || fail "the package lacks the archive"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "the package does not depend on SDL"
# The packaged intro looks in the data directory the build was configured
# for (/usr/share/zorbalux when make deb builds it, as its manual page says).
dpkg-deb -x "$deb" "$WORK/unpacked"
grep -aq "$PREFIX/share/zorbalux" "$WORK/unpacked/usr/bin/zorbalux" || fail "the packaged intro does not look in $PREFIX/share/zorbalux"
# Debian's own checks: no error, no warning (the package's overrides say why
# for what they quiet).
if command -v lintian > /dev/null; then
  lintian --fail-on error,warning "$deb" > "$WORK/lintian.log" 2>&1 || { cat "$WORK/lintian.log"; fail "lintian"; }
  grep -E '^[EW]: ' "$WORK/lintian.log" && fail "lintian reports errors or warnings"
  echo "lintian: no errors, no warnings"
else
  echo "skipped: lintian is not installed (scripts/deps.sh installs it)"
fi

if [ "$(id -u)" != 0 ]; then
  echo "skipped: installing the package with dpkg -i needs root"
elif dpkg-query -W -f='${Status}' zorbalux 2>/dev/null | grep -q "install ok installed"; then
  echo "skipped: a zorbalux package is installed already; not replacing it"
else
  tries=0
  until dpkg -i "$deb" > "$WORK/dpkg.log" 2>&1; do
    # Another package operation may hold the lock for a while.
    tries=$((tries + 1))
    grep -q "lock" "$WORK/dpkg.log" && [ $tries -lt 20 ] || { cat "$WORK/dpkg.log"; fail "dpkg -i"; }
    sleep 3
  done
  installed_here=1
  play /usr/bin/zorbalux
  [ -f /usr/share/man/man1/zorbalux.1.gz ] || [ -f /usr/share/man/man1/zorbalux.1 ] || fail "no manual page installed"
fi
echo "install: ok"
