#!/usr/bin/env bash
# Installs what the build and the tests need and a fresh machine may lack.
# Every check is for one Debian package (or the command it brings), so that a
# machine which has everything runs no apt-get at all.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
want() { for p in "$@"; do have_pkg "$p" || need+=("$p"); done; }

command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v locale >/dev/null || need+=(locales)
# The terminal game and its tests.
want tmux libncurses-dev libgtest-dev libbenchmark-dev
# The network match (ENet), found by pkg-config.
want libenet-dev pkg-config
# The spectators' stream: its Ed25519 signatures.
want libsodium-dev
# make bench's instruction counts.
want valgrind
# The window, its screenshots and its end-to-end tests under Xvfb.
want libsdl2-dev libpng-dev libx11-dev xvfb xauth xdotool imagemagick
# Animated GIFs (--gif, F9); gifsicle only for make bench's size comparison.
want libgif-dev gifsicle
# The web page and its browser tests.
want emscripten chromium nodejs
# The package: its build, its validators and the man page.
want dpkg-dev fakeroot file lintian desktop-file-utils appstream groff man-db
# The catalogues (xgettext, msgfmt, msgmerge) and the test locales (localedef).
want gettext locales
# Online matches by a code: the meeting point's client (libmosquitto), native
# WebRTC (GStreamer's webrtcbin and libnice); mosquitto (with its WebSockets
# listener) and coturn for make meet and the native and page's tests, which
# start their own; the tests through NATs (nftables, iproute2), vde2's
# wirefilter for their delay.
want libmosquitto-dev gstreamer1.0-plugins-bad gstreamer1.0-nice libgstreamer-plugins-bad1.0-dev
want mosquitto mosquitto-clients coturn nftables iproute2 vde2
# The coverage-guided fuzzers.
want clang libclang-rt-14-dev
# The libretro core: its API header, and RetroArch, which its tests run.
want retroarch-dev

if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi
# RetroArch without its recommendations: libgamemode0 makes it abort where
# there is no D-Bus (CI, a container).
if ! have_pkg retroarch; then
  echo "installing: retroarch (without recommendations)"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends retroarch >/dev/null
fi
