#!/usr/bin/env bash
# The second package, libretro-gronak: its control fields, its files (the
# core where Debian's RetroArch looks for cores, its info file, its
# documents), the core stripped and not executable, its info file saying
# what RetroArch's netplay asks; and the packaged core runs in RetroArch.
# usage: libretro_deb.sh DEB VERSION
source "$(dirname "$0")/lib.bash"
DEB=${1:?usage: libretro_deb.sh DEB VERSION}
VERSION=${2:?usage: libretro_deb.sh DEB VERSION}
[ -f "$DEB" ] || fail "no package $DEB"
field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = libretro-gronak ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Enhances)" = retroarch ] || fail "Enhances: $(field Enhances)"
for lib in libc6 'libstdc\+\+6'; do
  field Depends | grep -qE "(^|, )$lib \(>= [^)]+\)" || fail "Depends has no versioned $lib: $(field Depends)"
done
field Depends | grep -q ncurses && fail "the core depends on ncurses: $(field Depends)"
field Description | head -n 1 | grep -q 'libretro core' || fail "synopsis: $(field Description | head -n 1)"

dpkg-deb -c "$DEB" >"$WORK/listing"
awk '$1 ~ /^-/ { print $6 }' "$WORK/listing" | sed 's|^\./usr/||' | LC_ALL=C sort >"$WORK/found"
expected_files | grep 'libretro' >"$WORK/expected"
diff -u "$WORK/expected" "$WORK/found" >&2 || fail "the package's files are not the expected ones (- expected, + found)"
awk '$1 ~ /^-/ && $1 != "-rw-r--r--" { print }' "$WORK/listing" | grep . >&2 && fail "files not 644"
dpkg-deb -x "$DEB" "$WORK/root"
core=$(ls "$WORK/root"/usr/lib/*/libretro/gronak_libretro.so)
file "$core" | grep -q ', stripped' || fail "the core is not stripped"
# Only the libretro functions are exported.
exported=$(nm -D --defined-only "$core" | awk '{ print $3 }' | grep -v '^retro_' | grep .)
[ -z "$exported" ] || fail "the core exports more than the libretro functions: $exported"
info=$WORK/root/usr/share/libretro/info/gronak_libretro.info
for line in 'authors = "the GRONAK developers"' 'license = "MIT"' 'supported_extensions = "rec"' \
            'supports_no_game = "true"' 'savestate_features = "deterministic"' 'display_name = "GRONAK"'; do
  grep -qxF "$line" "$info" || fail "the info file lacks: $line"
done
if command -v retroarch >/dev/null; then
  mkdir -p "$WORK/ra"
  printf '%s\n' 'video_driver = "null"' 'audio_driver = "null"' 'input_driver = "null"' 'joypad_driver = "null"' \
    'menu_driver = "null"' 'config_save_on_exit = "false"' "screenshot_directory = \"$WORK/ra\"" >"$WORK/ra/cfg"
  HOME=$WORK retroarch --config="$WORK/ra/cfg" -L "$core" --max-frames=300 --max-frames-ss \
    --max-frames-ss-path="$WORK/ra/intro.png" >"$WORK/ra/log" 2>&1 </dev/null || fail "RetroArch on the packaged core: status $?"
  [ -s "$WORK/ra/intro.png" ] || fail "RetroArch showed nothing of the packaged core"
fi
echo "libretro-gronak: ok"
