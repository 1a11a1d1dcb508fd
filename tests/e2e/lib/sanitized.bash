# Runs one end-to-end script against the game built under AddressSanitizer
# and UndefinedBehaviorSanitizer. The scripts read what the game prints, and
# the game runs in tmux panes, under Xvfb and in the background, where a
# report on standard error would go unseen: every process writes its report
# to a file of its own in REPORTS instead, and any such file fails the test,
# whatever the script said.
#   bash sanitized.bash REPORTS SCRIPT ARGS...
set -u
reports=${1:?usage: sanitized.bash REPORTS SCRIPT ARGS...}
script=${2:?usage: sanitized.bash REPORTS SCRIPT ARGS...}
shift 2
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$reports/asan"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0:suppressions=$(dirname "${BASH_SOURCE[0]}")/leaks.supp"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:log_path=$reports/ubsan"
bash "$script" "$@"
status=$?
found=$(find "$reports" -type f -size +0 | sort)
if [ -n "$found" ]; then
  for f in $found; do
    echo "--- sanitizer report $f:" >&2
    cat "$f" >&2
  done
  echo "FAIL: the sanitizers reported (status of the script: $status)" >&2
  exit 1
fi
exit $status
