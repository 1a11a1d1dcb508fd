#!/usr/bin/env bash
# lintian finds neither error nor warning in the .deb.
# usage: lintian.sh DEB
source "$(dirname "$0")/lib.bash"
DEB=${1:?usage: lintian.sh DEB}
[ -f "$DEB" ] || fail "no package $DEB"
# As root lintian says it would rather not be; that line is not a finding.
lintian --fail-on error,warning --info "$DEB" >"$WORK/out" 2>"$WORK/err"
status=$?
grep -v 'running with root privileges is not recommended' "$WORK/err" >&2
cat "$WORK/out"
[ $status -eq 0 ] || fail "lintian: status $status"
grep -E '^[EW]: ' "$WORK/out" && fail "lintian has errors or warnings"
echo "lintian: ok"
