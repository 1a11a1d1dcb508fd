#!/usr/bin/env bash
# The game's language in a real terminal, as a user's settings choose it:
# English under LANG=en_US.UTF-8, French as always under C.UTF-8 and for a
# locale the machine lacks, LANGUAGE first, --lang above both; the notices in the same language; --help in
# English whatever the locale; a bad --lang named with the languages there
# are (status 2); a versus match's screens and legend in English; and a
# recording, a versus match's too, ends in the same state in either language.
# The locales come from make-test-locales.sh, in GRONAK_TEST_LOCALES.
source "$(dirname "$0")/lib/tmux.bash"
LOCALES=${GRONAK_TEST_LOCALES:?the folder of make-test-locales.sh}
[ -f "$LOCALES/en_US.UTF-8/LC_CTYPE" ] || fail "no en_US.UTF-8 in $LOCALES"

english_menu="////// GRONAK ///////
******* v1.0 ********
* █ Fight!          X
*   Help            |
*   Credits         |
*   Quit            X
*********************
                     "

# menu_in "ENV..." [OPTION...]: the game started with ENV (LC_ALL left to
# them) and OPTIONs, past the intro; the menu's rows.
menu_in() {
  local settings=$1
  shift
  new_server
  $T new-session -d -x 80 -y 24 \
    "env -u LC_ALL LOCPATH='$LOCALES' $settings TERM=tmux-256color '$BIN' --speed 0 $*; sleep 600"
  wait_for "c:CTRL" "$settings $*"
  $T send-keys x
  wait_for "////// GRONAK ///////" "$settings $*"
  sleep 0.2
  if $T capture-pane -p | grep -q '┌─'; then
    screen_rows
  else
    # Without UTF-8 (the C locale, where the machine lacks the one named),
    # the plain frame.
    $T capture-pane -p | sed -n 's/^ *|\(.*\)| *$/\1/p'
  fi
}

while IFS='|' read -r settings options expected; do
  # shellcheck disable=SC2086
  shown=$(menu_in "$settings" $options) || exit 1
  case $expected in
    en) [ "$shown" = "$english_menu" ] || fail "$settings: the menu is not the English one:
$shown" ;;
    fr) [ "$shown" = "$main_menu" ] || fail "$settings: the menu is not the French one, unchanged:
$shown" ;;
    fr-plain) echo "$shown" | grep -qx '\*   Quitter         X' && echo "$shown" | grep -q 'Fight !         X' ||
      fail "$settings: the menu is not the French one:
$shown" ;;
    *) fail "a case without a language: $settings|$options|$expected" ;;
  esac
done <<'CASES'
LANG=en_US.UTF-8||en
LANG=C.UTF-8||fr
LANG=fr_FR.UTF-8||fr
LANG=fr_FR.UTF-8 LANGUAGE=en_GB:en||en
LANG=en_US.UTF-8 LANGUAGE=fr||fr
LC_CTYPE=C.UTF-8 LANG=C LANGUAGE=en||fr
LANG=en_GB.UTF-8||fr-plain
LANG=en_US.UTF-8|--lang fr|fr
LANG=fr_FR.UTF-8|--lang en|en
CASES

# The notices in the game's language: F2 says so in the legend line.
menu_in LANG=fr_FR.UTF-8 >/dev/null || exit 1
$T send-keys F2
wait_for "Sauvegarde faite" "F2 in French"
menu_in LANG=en_US.UTF-8 >/dev/null || exit 1
$T send-keys F2
wait_for "Saved" "F2 in English"

# A versus match in English: the bout's screen, the fight screen's banner,
# and the session's keys after both players' lines of the legend.
new_server
$T new-session -d -x 80 -y 24 \
  "env -u LC_ALL LOCPATH='$LOCALES' LANG=en_US.UTF-8 TERM=tmux-256color '$BIN' --versus --speed 20; sleep 600"
wait_for "P1=O s/f:<-/-> r:CTRL" "a versus match"
$T send-keys x
wait_for "* █ Fight!          X" "a versus match"
$T send-keys Enter
wait_for "│      Round: 1       │" "the bout's screen in English"
pane_shows "│    Score: 0 - 0     │" || fail "the bout's screen has no score in English"
$T send-keys Enter
wait_for "│***** Round 1 ****** │" "the fight screen in English"
pane_shows "p:F6 Enter:EXE Esc:ESC F2:save F3:rewind F4:load" || fail "the versus legend's session keys are not in English"

# The command line stays English: --help is the same in any locale.
"$BIN" --help >"$WORK/help_c" </dev/null
env -u LC_ALL LOCPATH="$LOCALES" LANG=fr_FR.UTF-8 "$BIN" --help >"$WORK/help_fr" </dev/null
cmp -s "$WORK/help_c" "$WORK/help_fr" || fail "--help changes with the locale"
grep -q -- '--lang LANG' "$WORK/help_c" || fail "--help does not list --lang"
"$BIN" --lang de >"$WORK/out" 2>"$WORK/err" </dev/null
status=$?
[ $status -eq 2 ] || fail "--lang de: status $status, expected 2"
[ "$(head -n 1 "$WORK/err")" = "gronak: bad value for --lang: 'de' (fr or en)" ] ||
  fail "--lang de says: $(head -n 1 "$WORK/err")"

# One game in both languages: the same recording ends in the same state;
# only the screens on the way differ. A versus match's too: player 2 walks
# up to player 1 and lands 95 punches of a bout.
REPLAYS=$(cd "$(dirname "$0")/../replays" && pwd)
{
  printf 'gronak-replay 2\nversus\nkey 120\nkey 28\nkey 120\nseed 5\n'
  for _ in $(seq 16); do printf 'idle 1\nkey2 0\nkey2 75\n'; done
  for _ in $(seq 95); do printf 'idle 1\nkey2 58\nidle 10\n'; done
} > "$WORK/versus.rec"
for rec in "$REPLAYS"/*.rec "$WORK/versus.rec"; do
  "$BIN" --replay "$rec" --headless --lang fr >"$WORK/fr" || fail "$(basename "$rec") in French: status $?"
  env -u LC_ALL LOCPATH="$LOCALES" LANG=en_US.UTF-8 "$BIN" --replay "$rec" --headless >"$WORK/en" ||
    fail "$(basename "$rec") in English: status $?"
  [ "$(grep -A100 '^level ' "$WORK/fr")" = "$(grep -A100 '^level ' "$WORK/en")" ] ||
    fail "$(basename "$rec") ends elsewhere in English"
  cmp -s "$WORK/fr" "$WORK/en" && fail "$(basename "$rec") showed the same screens in English"
done
echo "ok: language"
