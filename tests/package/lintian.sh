#!/usr/bin/env bash
# lintian, pedantic and with its informational tags, finds nothing at all in
# the .deb.
# usage: lintian.sh DEB
source "$(dirname "$0")/lib.bash"
DEB=${1:?usage: lintian.sh DEB}
[ -f "$DEB" ] || fail "no package $DEB"
# As root lintian says it would rather not be; that line is not a finding.
lintian --pedantic -I --fail-on error,warning,info,pedantic "$DEB" >"$WORK/out" 2>"$WORK/err"
status=$?
grep -v 'running with root privileges is not recommended' "$WORK/err" >&2
cat "$WORK/out"
[ $status -eq 0 ] || fail "lintian: status $status"
grep -E '^[A-Z]: ' "$WORK/out" && fail "lintian has findings"
echo "lintian: ok"
