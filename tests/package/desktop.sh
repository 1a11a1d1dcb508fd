#!/usr/bin/env bash
# The desktop entry and the AppStream file: valid for their validators, and
# in step with each other and with the program (the id, the version, the
# command the menu runs).
# usage: desktop.sh path/to/gronak VERSION
source "$(dirname "$0")/lib.bash"
BIN=${1:?usage: desktop.sh path/to/gronak VERSION}
VERSION=${2:?usage: desktop.sh path/to/gronak VERSION}
ID=org.example.gronak
DESKTOP=$SOURCE_DIR/data/$ID.desktop
METAINFO=$SOURCE_DIR/data/$ID.metainfo.xml

desktop-file-validate "$DESKTOP" >"$WORK/out" 2>&1
[ $? -eq 0 ] && [ ! -s "$WORK/out" ] || { cat "$WORK/out" >&2; fail "desktop-file-validate finds fault"; }
grep -qx 'Exec=gronak --window --continue' "$DESKTOP" || fail "the entry does not run gronak --window --continue"
grep -qx 'Categories=Game;ActionGame;' "$DESKTOP" || fail "the entry's categories are not Game;ActionGame;"
grep -qx 'Actions=two-players;' "$DESKTOP" && sed -n '/^\[Desktop Action two-players\]$/,$p' "$DESKTOP" |
  grep -qx 'Exec=gronak --window --versus' || fail "the entry has no action Two players running gronak --window --versus"
for option in --window --continue --versus; do
  help_options "$BIN" | grep -qx -- $option || fail "the entry runs $option, which --help does not list"
done
grep -qx 'Icon=gronak' "$DESKTOP" || fail "the entry's icon is not gronak"

# Pedantic notes are shown but do not fail; errors and warnings do.
appstreamcli validate --no-net --pedantic "$METAINFO" >"$WORK/out" 2>&1 ||
  { cat "$WORK/out" >&2; fail "appstreamcli validate finds fault"; }
grep -q "<id>$ID</id>" "$METAINFO" || fail "the AppStream id is not $ID"
grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$METAINFO" ||
  fail "the AppStream file does not launch $ID.desktop"
latest=$(grep -o '<release version="[^"]*"' "$METAINFO" | head -n 1 | cut -d'"' -f2)
[ "$latest" = "$VERSION" ] || fail "the latest release in the AppStream file is '$latest', not $VERSION"
grep -q '<binary>gronak</binary>' "$METAINFO" || fail "the AppStream file does not provide the binary"
echo "desktop entry and AppStream file: ok"
