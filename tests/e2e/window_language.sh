#!/usr/bin/env bash
# The window in English, as the terminal is: at --lang en, and under
# LANG=en_US.UTF-8 (a locale made for the tests, in GRONAK_TEST_LOCALES),
# its title, its notices and the LCD are English; what it shows is pixel for
# pixel --screenshot of the same screen in English, which differs from the
# French one. Skipped (77) by a build without the window.
source "$(dirname "$0")/lib/window.bash"
LOCALES=${GRONAK_TEST_LOCALES:?the folder of make-test-locales.sh}
under_xvfb

title() { xdotool getwindowname "$WID"; }
# shot_of REC LANG FILE: the last screen of REC in LANG, as --screenshot draws it.
shot_of() {
  "$BIN" --replay "$1" --headless --lang "$2" --screenshot "$3" --force >"$WORK/trace" ||
    fail "$1 does not play back in $2: $(tail -3 "$WORK/trace")"
}

# At --lang en: the menu, the marker on Help, recorded.
start --lang en --record "$WORK/menu.rec" --speed 25
[ "$(title)" = "GRONAK - F1: keys" ] || fail "the title is '$(title)', not the English one"
sleep 2                  # the intro, 1.2 s at this speed, ends on a key
keys x Down
sleep 0.5
keys F2
timeout 5 xdotool search --sync --name '^GRONAK - Saved$' >/dev/null || fail "F2: the title never said Saved"
shot_of "$WORK/menu.rec" en "$WORK/en.png"
grep -qF '|* █ Help            ||' "$WORK/trace" || fail "the recorded game is not on the English menu"
for _ in $(seq 20); do
  lcd_shot "$WORK/window.png"
  [ "$(compare -metric AE "$WORK/window.png" "$WORK/en.png" null: 2>&1)" = 0 ] && break
  sleep 0.5
done
differ=$(compare -metric AE "$WORK/window.png" "$WORK/en.png" null: 2>&1)
[ "$differ" = 0 ] || fail "the English window differs from --screenshot --lang en in $differ pixels"
shot_of "$WORK/menu.rec" fr "$WORK/fr.png"
[ "$(compare -metric AE "$WORK/window.png" "$WORK/fr.png" null: 2>&1)" != 0 ] || fail "the English menu looks French"
close

# The environment's language, as the terminal takes it.
LC_ALL= LOCPATH="$LOCALES" LANG=en_US.UTF-8 start --speed 25
[ "$(title)" = "GRONAK - F1: keys" ] || fail "under LANG=en_US.UTF-8 the title is '$(title)'"
close
LC_ALL= LOCPATH="$LOCALES" LANG=fr_FR.UTF-8 start --speed 25
[ "$(title)" = "GRONAK - F1 : les touches" ] || fail "under LANG=fr_FR.UTF-8 the title is '$(title)'"
close
echo "ok: window_language"
