#!/bin/sh
# Installs the Debian packages the build, the tests and the tools need.
# As root it runs apt-get; otherwise it prints the one command to run.
PKGS="cmake g++ make pkg-config libsdl2-dev libopenmpt-dev libpng-dev libfreetype-dev fonts-dejavu-core \
libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev zlib1g-dev clang libclang-rt-14-dev \
xvfb xdotool imagemagick ffmpeg libxmp-dev tmux groff-base dpkg-dev openbox x11-utils \
libpulse-dev pulseaudio libasound2-dev libasound2-plugins emscripten chromium lintian"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq $missing
else
  echo "zorbalux needs these packages; run:"
  echo "  sudo apt-get install -y$missing"
  exit 1
fi
