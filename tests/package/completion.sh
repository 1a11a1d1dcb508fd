#!/usr/bin/env bash
# The bash completion loads in a plain bash and completes what --help lists:
# the options after a dash, file names after the options that take a FILE,
# the languages after --lang, nothing after those that take a number.
# usage: completion.sh path/to/gronak
source "$(dirname "$0")/lib.bash"
BIN=${1:?usage: completion.sh path/to/gronak}
COMPLETION=$SOURCE_DIR/data/gronak.bash-completion

mkdir -p "$WORK/files/bouts"
touch "$WORK/files/menus.rec" "$WORK/files/menu notes.txt" "$WORK/files/other"
# complete WORD...: the candidates for the last word of `gronak WORD...`, one a line.
complete_line() {
  (cd "$WORK/files" && bash --norc --noprofile -c '
    source "$1" || exit 1
    shift
    COMP_WORDS=(gronak "$@")
    COMP_CWORD=$#
    COMP_LINE="gronak $*"
    COMP_POINT=${#COMP_LINE}
    _gronak gronak "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' completion "$COMPLETION" "$@") | sed '/^$/d' | LC_ALL=C sort
}

registered=$(bash --norc --noprofile -c 'source "$1" && complete -p gronak' completion "$COMPLETION") ||
  fail "the completion does not load"
[ "$registered" = "complete -F _gronak gronak" ] || fail "complete -p gronak says '$registered'"

[ "$(complete_line --re | tr '\n' ' ')" = "--record --replay " ] ||
  fail "gronak --re completes to '$(complete_line --re | tr '\n' ' ')'"
help_option_words "$BIN" >"$WORK/help"
complete_line -- >"$WORK/offered"
diff -u "$WORK/help" "$WORK/offered" >&2 || fail "gronak -- does not offer the options of --help (- --help, + offered)"

for option in --record --replay --screenshot; do
  [ "$(complete_line "$option" me | tr '\n' '|')" = "menu notes.txt|menus.rec|" ] ||
    fail "gronak $option me completes to '$(complete_line "$option" me | tr '\n' '|')'"
  [ "$(complete_line --speed 50 "$option" b)" = bouts ] || fail "gronak ... $option b does not offer the folder"
done
for option in --speed --seed --screenshot-scale; do
  [ -z "$(complete_line "$option" '')" ] || fail "gronak $option offers '$(complete_line "$option" '')'"
done
# After --lang, the languages the program itself names.
languages=$(PATH="$(cd "$(dirname "$BIN")" && pwd):$PATH" complete_line --lang '' | tr '\n' ' ')
[ "$languages" = "en fr " ] || fail "gronak --lang offers '$languages', not 'en fr '"
[ "$(PATH="$(cd "$(dirname "$BIN")" && pwd):$PATH" complete_line --lang e)" = en ] || fail "gronak --lang e does not complete to en"
[ -z "$(complete_line '')" ] || fail "a bare word offers '$(complete_line '')', not nothing"
echo "completion: ok"
