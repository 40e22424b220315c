#!/usr/bin/env bash
# Runs the built tests as the user who runs this script, for a user who is
# not root.  The tables of what members of a group meet in a shared folder
# take two users' identities in turn, and a few tests give a file another
# user or a group this user is no member of, mount a file system (FUSE, a
# tmpfs, an ext2 image) or watch files with fanotify, which only root (or a
# capability this user lacks) may: run by another user they skip, each
# saying why.  The summary names every test that skipped, with its reason;
# the skipped tests are run once more through sudo where this user may use
# it without a password prompt (sudo -n), and otherwise the summary says
# plainly that they were not run.
#
#   bash tools/test-as-user.sh [build folder [ctest options...]]
#
# The build folder is build/test when none is given; ctest options (such as
# -R '^records_tests$') choose the tests to run.
# The build folder is one this user may write (ctest keeps its logs in it),
# such as the one tools/test.sh builds; the tests work in /tmp.
# The exit status is not 0 when a test failed, here or through sudo.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
shift || true
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "No tests are built in $build." >&2
  exit 2
fi
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

if [ "$(id -u)" -eq 0 ]; then
  echo "== run as root: every test runs, the two-user tables too"
  exec ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
fi

log=$(mktemp /tmp/test-as-user.XXXXXX.log)
echo "== the tests as $(id -un), all output in $log"
ctest --test-dir "$build" -V -j "$jobs" "$@" >"$log" 2>&1
status=$?
# ctest's summary: the share passed and the tests that failed.
sed -n '/tests passed, /,$p' "$log"

# The tests that skipped, by executable, with gtest's reason.  With -V every
# line of a test's output starts with its ctest number; a skip is gtest's
# "Skipped" line, its reason, then "[  SKIPPED ] Suite.Name (N ms)".
skipped=$(awk '
  /^[0-9]+: Test command: / {
    n = $1; sub(/:$/, "", n)
    command = $0; sub(/^[0-9]+: Test command: /, "", command)
    split(command, words, " "); program[n] = words[1]
    next
  }
  /^[0-9]+: / {
    n = $1; sub(/:$/, "", n)
    text = $0; sub(/^[0-9]+: /, "", text)
    if (text ~ /: Skipped$/) { reason[n] = ""; skipping[n] = 1; next }
    if (text ~ /^\[  SKIPPED \] [^ ]+ \(/) {
      split(text, words, " ")
      print program[n] "\t" words[4] "\t" (skipping[n] && reason[n] != "" ? reason[n] : "no reason given")
      skipping[n] = 0
      next
    }
    if (skipping[n]) reason[n] = reason[n] (reason[n] == "" ? "" : " ") text
  }' "$log" | sort -u)

if [ -z "$skipped" ]; then
  echo "== no test skipped"
  exit "$status"
fi

count=$(printf '%s\n' "$skipped" | wc -l)
echo "== $count tests skipped:"
printf '%s\n' "$skipped" | awk -F'\t' '{ printf "   %s (%s)\n", $2, $3 }'
if sudo -n true 2>/dev/null; then
  echo "== the $count skipped tests once more through sudo"
  for program in $(printf '%s\n' "$skipped" | cut -f1 | sort -u); do
    filter=$(printf '%s\n' "$skipped" | awk -F'\t' -v p="$program" '$1 == p { print $2 }' | paste -sd:)
    sudo -n env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$program" --gtest_brief=1 \
      --gtest_filter="$filter" || status=1
  done
else
  echo "== NOT RUN: the $count tests above, and sudo may not be used here."
  echo "   Run them as root (bash tools/test.sh), or run this script where sudo -n works."
fi
exit "$status"
