#!/usr/bin/env bash
# Builds the .deb as `make package` does, into OUT_DIR for the tests that
# read it: gronak_VERSION_ARCH.deb and libretro-gronak_VERSION_ARCH.deb.
# usage: deb.sh BUILD_DIR OUT_DIR VERSION
source "$(dirname "$0")/lib.bash"
BUILD=${1:?usage: deb.sh BUILD_DIR OUT_DIR VERSION}
OUT=${2:?usage: deb.sh BUILD_DIR OUT_DIR VERSION}
VERSION=${3:?usage: deb.sh BUILD_DIR OUT_DIR VERSION}
rm -rf "$OUT"
mkdir -p "$OUT"
cpack --config "$BUILD/CPackConfig.cmake" -B "$OUT" >"$WORK/log" 2>&1 || { cat "$WORK/log" >&2; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
# The game's, and its libretro core's.
expected="gronak_${VERSION}_$arch.deb libretro-gronak_${VERSION}_$arch.deb"
found=$(cd "$OUT" && ls -- *.deb | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
[ "$found" = "$expected" ] || fail "cpack made '$found', not $expected"
echo "packages: $found"
