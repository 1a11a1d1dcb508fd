#!/usr/bin/env bash
# The .deb's control fields and its files: the install's list exactly (the
# binary under /usr/games), owned by root, stripped, the man page and the
# changelog gzipped as Debian policy asks, and nothing from the tests or the
# benchmarks.
# usage: deb_contents.sh DEB VERSION
source "$(dirname "$0")/lib.bash"
DEB=${1:?usage: deb_contents.sh DEB VERSION}
VERSION=${2:?usage: deb_contents.sh DEB VERSION}
[ -f "$DEB" ] || fail "no package $DEB"

field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = gronak ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version), not $VERSION"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
field Maintainer | grep -qE '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Homepage)" ] || fail "no Homepage"
dpkg-deb -I "$DEB" >"$WORK/info"
# A synopsis line, then an extended description of its own.
sed -n 's/^ Description: //p' "$WORK/info" | grep -q . || fail "no description synopsis"
[ "$(sed -n '/^ Description:/,/^ [A-Z][a-zA-Z-]*:/p' "$WORK/info" | grep -c '^  ')" -ge 2 ] ||
  fail "no extended description"
# What dpkg-shlibdeps finds, with the versions it gives: never a list kept by hand.
# SDL2 for the window module, which the program loads only for --window.
libs=(libc6 libncursesw6 'libstdc\+\+6' libgif7)
[ "${GRONAK_HAS_WINDOW:-ON}" = OFF ] || libs+=('libsdl2-2\.0-0')
for lib in "${libs[@]}"; do
  field Depends | grep -qE "(^|, )$lib \(>= [^)]+\)" || fail "Depends has no versioned $lib: $(field Depends)"
done

dpkg-deb -c "$DEB" >"$WORK/listing"
awk '$2 != "root/root" { print }' "$WORK/listing" >"$WORK/not_root"
[ -s "$WORK/not_root" ] && { cat "$WORK/not_root" >&2; fail "files not owned by root"; }
awk '$1 !~ /^-/ && $1 !~ /^d/ { print }' "$WORK/listing" | grep . >&2 && fail "links or special files in the package"
awk '$1 ~ /^-/ { print $6 }' "$WORK/listing" | sed 's|^\./usr/||' | LC_ALL=C sort >"$WORK/found"
expected_files | grep -v 'libretro' | sed 's|^bin/gronak$|games/gronak|; s|^lib/gronak/|lib/games/gronak/|' |
  LC_ALL=C sort >"$WORK/expected"
diff -u "$WORK/expected" "$WORK/found" >&2 || fail "the package's files are not the expected ones (- expected, + found)"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print }' "$WORK/listing" | grep . >&2 && fail "directories not 755"
awk '$1 ~ /^-/ && $6 != "./usr/games/gronak" && $1 != "-rw-r--r--" { print }' "$WORK/listing" | grep . >&2 &&
  fail "files not 644"
grep -q '^-rwxr-xr-x .* \./usr/games/gronak$' "$WORK/listing" || fail "/usr/games/gronak is not 755"

dpkg-deb -x "$DEB" "$WORK/root"
file "$WORK/root/usr/games/gronak" | grep -q ', stripped' || fail "the binary is not stripped"
if [ "${GRONAK_HAS_WINDOW:-ON}" != OFF ]; then
  file "$WORK/root/usr/lib/games/gronak/window.so" | grep -q ', stripped' || fail "the window module is not stripped"
fi
[ "$("$WORK/root/usr/games/gronak" --version </dev/null | head -n 1)" = "$VERSION" ] ||
  fail "the packaged binary's version is not $VERSION"
check_window_module "$WORK/root/usr/games/gronak"
for gz in share/man/man6/gronak.6.gz share/doc/gronak/changelog.gz; do
  # RFC 1952: bytes 4-7 the time (0: none, so builds are reproducible), byte 8
  # 2 for the best compression.
  header=$(od -An -tu1 -j4 -N5 "$WORK/root/usr/$gz" | tr -s ' ')
  [ "$header" = " 0 0 0 0 2" ] || fail "$gz is not gzip -9n (header bytes 4-8:$header)"
  gzip -t "$WORK/root/usr/$gz" || fail "$gz is not gzip"
done
zcat "$WORK/root/usr/share/doc/gronak/changelog.gz" | head -n 1 | grep -q "^gronak ($VERSION) " ||
  fail "the changelog's latest entry is not $VERSION"
cmp -s "$WORK/root/usr/share/doc/gronak/copyright" "$SOURCE_DIR/data/copyright" || fail "the copyright file is not data/copyright"
echo "package contents: ok"
