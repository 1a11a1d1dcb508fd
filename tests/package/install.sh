#!/usr/bin/env bash
# `cmake --install` into a temporary DESTDIR, as `make install` does: every
# file in its place with its permissions and nothing else (no test, no
# benchmark), and the installed binary answers and plays back a recording.
# usage: install.sh BUILD_DIR VERSION
source "$(dirname "$0")/lib.bash"
BUILD=${1:?usage: install.sh BUILD_DIR VERSION}
VERSION=${2:?usage: install.sh BUILD_DIR VERSION}
PREFIX=/usr/local
ROOT=$WORK/root

DESTDIR=$ROOT cmake --install "$BUILD" --prefix "$PREFIX" --strip >"$WORK/log" 2>&1 ||
  { cat "$WORK/log" >&2; fail "cmake --install failed"; }
[ -d "$ROOT$PREFIX" ] || fail "nothing was installed under $PREFIX"
[ -z "$(find "$ROOT" -mindepth 1 -maxdepth 1 ! -name usr)" ] || fail "files outside the prefix: $(ls "$ROOT")"

(cd "$ROOT$PREFIX" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$WORK/found"
expected_files >"$WORK/expected"
diff -u "$WORK/expected" "$WORK/found" >&2 || fail "the installed files are not the expected ones (- expected, + found)"

wrong=$(cd "$ROOT$PREFIX" && find . \( -type d ! -perm 755 \) -o \( -type f ! -path ./bin/gronak ! -perm 644 \))
[ -z "$wrong" ] || fail "wrong permissions: $wrong"
BIN=$ROOT$PREFIX/bin/gronak
[ "$(stat -c %a "$BIN")" = 755 ] || fail "bin/gronak has mode $(stat -c %a "$BIN")"
file "$BIN" | grep -q ', stripped' || fail "bin/gronak is not stripped: $(file "$BIN")"

"$BIN" --version >"$WORK/version" </dev/null || fail "--version: status $?"
[ "$(head -n 1 "$WORK/version")" = "$VERSION" ] || fail "--version's first line is '$(head -n 1 "$WORK/version")', not '$VERSION'"

check_window_module "$BIN"

"$BIN" --help >"$WORK/help" </dev/null || fail "--help: status $?"
head -n 1 "$WORK/help" | grep -q '^Usage: gronak' || fail "--help begins with '$(head -n 1 "$WORK/help")'"
tail -n 1 "$WORK/help" | grep -q 'man gronak' || fail "--help does not end with the man page: '$(tail -n 1 "$WORK/help")'"

# The icons: square, at their size, in the LCD's two colours and both used.
magick() { if command -v "$1-im6.q16" >/dev/null; then "$1-im6.q16" "${@:2}"; else "$@"; fi; }
lcd_colour() { sed -n "s/.*$1 = 0x\([0-9a-f]*\);.*/\1/p" "$SOURCE_DIR/console/lcd_image.h"; }
palette=$(printf '#%s\n#%s\n' "$(lcd_colour lcd_dark_rgb)" "$(lcd_colour lcd_light_rgb)" | LC_ALL=C sort)
[ "$(echo "$palette" | wc -w)" = 2 ] || fail "the LCD colours are not found in console/lcd_image.h"
for size in 16 32 48 64 128 256; do
  icon=$ROOT$PREFIX/share/icons/hicolor/${size}x$size/apps/gronak.png
  [ "$(magick identify -format '%wx%h' "$icon")" = "${size}x$size" ] ||
    fail "the ${size}x$size icon is $(magick identify -format '%wx%h' "$icon")"
  used=$(magick convert "$icon" -unique-colors -depth 8 txt:- | grep -io '#[0-9a-f]\{6\}' | tr A-F a-f | LC_ALL=C sort)
  [ "$used" = "$palette" ] || fail "the ${size}x$size icon's colours are $(echo $used), not $(echo $palette)"
done
# The scalable one: well-formed SVG in the same two colours.
svg=$ROOT$PREFIX/share/icons/hicolor/scalable/apps/gronak.svg
python3 -c "import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])" "$svg" || fail "the scalable icon is not well-formed XML"
used=$(grep -o 'fill="#[0-9a-f]*"' "$svg" | cut -d'"' -f2 | LC_ALL=C sort -u)
[ "$used" = "$palette" ] || fail "the scalable icon's colours are $(echo $used), not $(echo $palette)"

REPLAYS=$SOURCE_DIR/tests/replays
"$BIN" --replay "$REPLAYS/menus.rec" --headless --lang fr >"$WORK/trace" </dev/null || fail "playback: status $?"
diff -u "$REPLAYS/menus.trace" "$WORK/trace" | head -40 >&2
cmp -s "$REPLAYS/menus.trace" "$WORK/trace" || fail "the installed binary plays menus.rec back differently"
# It finds its catalogues where they are installed: English on --lang en.
"$BIN" --replay "$REPLAYS/menus.rec" --headless --lang en >"$WORK/trace_en" </dev/null || fail "--lang en: status $?"
grep -qF '|* █ Fight!          X|' "$WORK/trace_en" || fail "the installed binary shows no English menu at --lang en"
echo "install: ok"
