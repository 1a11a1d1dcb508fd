# What the package tests share, sourced first thing. Each test works in its
# own temporary folder, never in the source tree, so they run side by side.
set -u
export LC_ALL=C.UTF-8
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PACKAGE_TESTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SOURCE_DIR=$(cd "$PACKAGE_TESTS/../.." && pwd)
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The files an install holds, relative to its prefix, sorted: files.txt and
# a catalogue for each language of po/LINGUAS.
# GRONAK_HAS_WINDOW (from CMake) is OFF in a build without the window module.
expected_files() {
  {
    grep -v '^#' "$PACKAGE_TESTS/files.txt"
    grep -v '^#' "$SOURCE_DIR/po/LINGUAS" | sed -n 's|^ *\([^ ]\{1,\}\) *$|share/locale/\1/LC_MESSAGES/gronak.mo|p'
  } | if [ "${GRONAK_HAS_WINDOW:-ON}" = OFF ]; then grep -v '^lib/gronak/window\.so$'; else cat; fi |
    sed "s|@MULTIARCH@|$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)|" | LC_ALL=C sort
}
# The options --help lists: the first word of each line that starts with
# two spaces and a dash, in the options part only.
help_options() {
  "$1" --help | sed -n '/^Options:/,/^$/p' | sed -n 's/^  \(--[a-z-]*\).*/\1/p' | LC_ALL=C sort -u
}
# Every option --help names anywhere, --force inside --record's line too.
help_option_words() {
  "$1" --help | sed -n '/^Options:/,/^$/p' | grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u
}
# The installed program finds its window module: with no display to open a
# window on, it is the module that says so.
check_window_module() {
  [ "${GRONAK_HAS_WINDOW:-ON}" = OFF ] && return 0
  local said
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$1" --window 2>&1 </dev/null)
  [ "$said" = "gronak: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" ] ||
    fail "$1 --window does not reach its module: $said"
}
