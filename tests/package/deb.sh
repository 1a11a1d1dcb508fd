#!/usr/bin/env bash
# Builds the .deb as `make package` does, into OUT_DIR for the tests that
# read it: one gronak_VERSION_ARCH.deb.
# usage: deb.sh BUILD_DIR OUT_DIR VERSION
source "$(dirname "$0")/lib.bash"
BUILD=${1:?usage: deb.sh BUILD_DIR OUT_DIR VERSION}
OUT=${2:?usage: deb.sh BUILD_DIR OUT_DIR VERSION}
VERSION=${3:?usage: deb.sh BUILD_DIR OUT_DIR VERSION}
rm -rf "$OUT"
mkdir -p "$OUT"
cpack --config "$BUILD/CPackConfig.cmake" -B "$OUT" >"$WORK/log" 2>&1 || { cat "$WORK/log" >&2; fail "cpack failed"; }
expected=gronak_${VERSION}_$(dpkg --print-architecture).deb
found=$(cd "$OUT" && ls -- *.deb)
[ "$found" = "$expected" ] || fail "cpack made '$found', not $expected"
echo "package: $OUT/$expected"
