#!/usr/bin/env bash
# The man page: clean under groff's warnings and man's, and in step with the
# program: every option of --help, every exit status and every environment
# variable the code uses.
# usage: man.sh path/to/gronak
source "$(dirname "$0")/lib.bash"
BIN=${1:?usage: man.sh path/to/gronak}
PAGE=$SOURCE_DIR/data/gronak.6

groff -man -Tutf8 -ww -z "$PAGE" 2>"$WORK/groff"
[ $? -eq 0 ] && [ ! -s "$WORK/groff" ] || { cat "$WORK/groff" >&2; fail "groff -man -ww warns"; }
MANWIDTH=80 man --warnings -l "$PAGE" >"$WORK/page" 2>"$WORK/man"
[ $? -eq 0 ] && [ ! -s "$WORK/man" ] || { cat "$WORK/man" >&2; fail "man --warnings warns"; }
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS RECORDINGS 'EXIT STATUS' ENVIRONMENT FILES EXAMPLES; do
  grep -qx "$section" "$WORK/page" || fail "no $section section"
done

# section NAME: the source lines of one section (.SH NAME to the next .SH).
section() { sed -n "/^\.SH \"*$1\"*\$/,/^\.SH/p" "$PAGE" | sed '$d'; }
# The entries of a section: the line after each .TP, with \- as plain dashes.
entries() { section "$1" | sed -n '/^\.TP/{n;p}' | sed 's/\\-/-/g'; }

help_options "$BIN" >"$WORK/help_options"
# An entry names one option (".BR --help , -h" names --help only).
entries OPTIONS | sed 's/^\.[A-Z]* *"*\(--[a-z-]*\).*/\1/' | LC_ALL=C sort -u >"$WORK/man_options"
diff -u "$WORK/help_options" "$WORK/man_options" >&2 ||
  fail "the options of the man page are not those of --help (- --help, + man page)"
section OPTIONS | sed 's/\\-/-/g' >"$WORK/options_text"
for word in $(help_option_words "$BIN"); do
  grep -q -- "$word\\b" "$WORK/options_text" || fail "$word, in --help, is not in the man page's OPTIONS"
done

# Exit statuses: the constants of the entry, and 0.
statuses=$(cat "$SOURCE_DIR"/shell/entry*.cpp | sed -n 's/.*constexpr int status_[a-z_]* = \([0-9]*\);.*/\1/p' | sort -u)
[ -n "$statuses" ] || fail "no status_* constants found in shell/entry*.cpp"
for status in 0 $statuses; do
  entries 'EXIT STATUS' | grep -qx "\\.B $status" || fail "exit status $status is not in EXIT STATUS"
done

# Environment: every variable the program reads by name.
names=$(grep -rhoE 'getenv\("[A-Za-z_0-9]+"\)' "$SOURCE_DIR/console" "$SOURCE_DIR/shell" | sed 's/getenv("\(.*\)")/\1/' | sort -u)
[ -n "$names" ] || fail "no getenv() found in console/ or shell/"
for name in $names; do
  entries ENVIRONMENT | grep -qw -- "$name" || fail "$name, read by the program, is not in ENVIRONMENT"
done
# And the SDL hints the window sets only where the user has not: each is an
# environment variable of the same name.
SDL_HINTS=/usr/include/SDL2/SDL_hints.h
if [ -f "$SDL_HINTS" ]; then
  for hint in $(cat "$SOURCE_DIR"/console/window/*.cpp 2>/dev/null | grep -oE 'SDL_HINT_[A-Z_0-9]+' | sort -u); do
    name=$(sed -n "s/^#define $hint  *\"\([A-Z_0-9]*\)\".*/\1/p" "$SDL_HINTS")
    [ -n "$name" ] || fail "$hint is not in $SDL_HINTS"
    entries ENVIRONMENT | grep -qw -- "$name" || fail "$name, the hint $hint the window sets, is not in ENVIRONMENT"
  done
fi
echo "man page: ok"
