#!/usr/bin/env bash
# Installs the .deb for real where the machine allows it (root, dpkg): the
# game is then on a user's PATH, `man` finds its page and bash its
# completion; removing it leaves none of its files. Skipped (status 77)
# elsewhere, or where a gronak is installed already, which it leaves alone.
# usage: dpkg_install.sh DEB VERSION
source "$(dirname "$0")/lib.bash"
DEB=${1:?usage: dpkg_install.sh DEB VERSION}
VERSION=${2:?usage: dpkg_install.sh DEB VERSION}
[ -f "$DEB" ] || fail "no package $DEB"
skip() {
  echo "SKIPPED: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v dpkg >/dev/null || skip "no dpkg on this machine"
# One install at a time on this machine, whatever the build tree.
exec 9>/tmp/gronak-dpkg-install-test.lock
flock -w 600 9 || fail "another install test holds the lock for too long"
installed() { dpkg-query -W -f='${db:Status-Status}' gronak 2>/dev/null | grep -qx installed; }
installed && skip "a gronak package is installed already; this test leaves it alone"
[ -e /usr/games/gronak ] && skip "/usr/games/gronak exists already; this test leaves it alone"

# dpkg takes its lock or fails at once: wait while apt or another dpkg works.
dpkg_retry() {
  local try
  for try in $(seq 60); do
    dpkg "$@" >"$WORK/dpkg" 2>&1 && return 0
    grep -q 'lock' "$WORK/dpkg" || break
    sleep 2
  done
  cat "$WORK/dpkg" >&2
  return 1
}
cleanup() {
  installed && dpkg_retry -r gronak
  rm -rf "$WORK"
}
trap cleanup EXIT

dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ { print substr($6, 2) }' >"$WORK/files"
dpkg_retry -i "$DEB" || fail "dpkg -i failed"
installed || fail "dpkg does not list gronak as installed"
while read -r path; do
  [ -f "$path" ] || fail "$path is not there after dpkg -i"
done <"$WORK/files"
# The PATH Debian gives a user's login (/etc/login.defs), games included.
USER_PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
[ "$(env PATH=$USER_PATH sh -c 'command -v gronak')" = /usr/games/gronak ] ||
  fail "gronak on the PATH is '$(env PATH=$USER_PATH sh -c 'command -v gronak')'"
[ "$(env PATH=$USER_PATH gronak --version </dev/null | head -n 1)" = "$VERSION" ] ||
  fail "gronak --version from the PATH does not print $VERSION"
[ "$(man -w gronak)" = /usr/share/man/man6/gronak.6.gz ] || fail "man -w gronak says '$(man -w gronak)'"
MANWIDTH=80 man gronak 2>&1 | grep -q 'one-on-one fighting game' || fail "man gronak does not show the page"
bash --norc --noprofile -c 'source /usr/share/bash-completion/completions/gronak && complete -p gronak' >/dev/null ||
  fail "the installed completion does not load"

dpkg_retry -r gronak || fail "dpkg -r failed"
installed && fail "gronak is still installed after dpkg -r"
while read -r path; do
  [ -e "$path" ] && fail "$path is left after dpkg -r"
done <"$WORK/files"
[ -e /usr/share/doc/gronak ] && fail "/usr/share/doc/gronak is left after dpkg -r"
dpkg-query -W -f='${db:Status-Status}' gronak 2>/dev/null | grep -qx config-files &&
  fail "dpkg keeps configuration files of gronak"
echo "dpkg install and removal: ok"
