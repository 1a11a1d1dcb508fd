#!/usr/bin/env bash
# Makes the locales the language tests need (en_US.UTF-8, fr_FR.UTF-8) in a
# folder of their own, which the tests name in LOCPATH, as a machine with
# them installed would have them; once per folder (about 1.5 s each).
# usage: make-test-locales.sh DIR
set -eu
DIR=${1:?usage: make-test-locales.sh DIR}
mkdir -p "$DIR"
for locale in en_US fr_FR; do
  [ -f "$DIR/$locale.UTF-8/LC_CTYPE" ] && continue
  # localedef warns about the C library's own sources on some systems; a
  # locale that is not written fails the next test, which says which.
  localedef -i "$locale" -f UTF-8 "$DIR/$locale.UTF-8" 2>"$DIR/$locale.log" || true
  [ -f "$DIR/$locale.UTF-8/LC_CTYPE" ] || { cat "$DIR/$locale.log" >&2; echo "cannot make $locale.UTF-8 in $DIR" >&2; exit 1; }
done
