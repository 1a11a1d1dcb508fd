#!/usr/bin/env bash
# The packaged binary is built with Debian's hardening flags: a position-
# independent executable, relocations read-only (relro) and bound at start-up
# (bindnow), the stack protector, and the C library's fortified functions.
# usage: hardening.sh DEB
source "$(dirname "$0")/lib.bash"
DEB=${1:?usage: hardening.sh DEB}
[ -f "$DEB" ] || fail "no package $DEB"
dpkg-deb -x "$DEB" "$WORK/root"
BIN="$WORK/root/usr/games/gronak"
[ -f "$BIN" ] || fail "no usr/games/gronak in the package"

readelf -h "$BIN" | grep -qE 'Type: +DYN' || fail "not a position-independent executable"
readelf -lW "$BIN" | grep -q 'GNU_RELRO' || fail "no read-only relocations (relro)"
readelf -dW "$BIN" | grep -qE 'BIND_NOW|FLAGS_1.*NOW' || fail "relocations not bound at start-up (bindnow)"
nm -D "$BIN" >"$WORK/symbols"
grep -q ' U __stack_chk_fail' "$WORK/symbols" || fail "no stack protector"
grep -qE ' U __[a-z]+_chk@' "$WORK/symbols" || fail "no fortified functions"
echo "hardening: ok"
