#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test under Qt's offscreen platform.  The tests of the layers a
# run's worker shares with the user interface (the platform: threads, the long
# run, drawing from workers; the core's status lines; the chart settings; the
# long runs themselves, with the user interface reading the project's solver
# state while they work) run once more under ThreadSanitizer first, and the
# solvers' tests once more in the optimised build.  Last, the tests of what
# reads and shows numbers run once more under a Russian and a Turkish desktop
# locale (a decimal comma; a toupper that leaves "i" as it is).  Between
# them, the help tests run once more while every processor is busy.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBOAT_TSAN=ON -DBOAT_BENCHMARKS=OFF
cmake --build build/tsan --target platform_tests core_tests charts_tests optimisation_tests
TSAN_OPTIONS="suppressions=$PWD/tools/tsan.supp halt_on_error=1" \
  ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" \
    -R '^(platform(_help[a-z_]*)?|core|charts|optimisation)_tests(_[0-9])?$'

# The solvers once more optimised, as the program ships them: the identity
# test holds their results to the reference bits in tests/data, and an
# optimiser's folding must not change one.
cmake -S . -B build/release-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DBOAT_SANITIZE=OFF -DBOAT_BENCHMARKS=OFF
cmake --build build/release-tests --target solvers_tests
ctest --test-dir build/release-tests --output-on-failure -R '^solvers_tests$'

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBOAT_SANITIZE=ON -DBOAT_BENCHMARKS=ON
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j "$(nproc)"

# The help tests once more on a busy computer: a process spinning on every
# processor, so that a help viewer's start and its pages take several times
# what they take on an idle machine.  Help is judged by the viewer's own
# work, never by the clock, so none of these may fail for the load.
busy=()
stop_busy() { kill "${busy[@]}" 2>/dev/null || true; wait "${busy[@]}" 2>/dev/null || true; }
trap stop_busy EXIT
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done
echo "== the help tests beside $(nproc) busy processes"
# As ctest runs them (tests/CMakeLists.txt): the toolkit's own allocations
# that live to the exit are no leak of ours.
export ASAN_OPTIONS=detect_leaks=0
build/test/tests/platform_tests --gtest_brief=1 \
  --gtest_filter='HelpAddress*:HelpViewer*:HelpViewerProcess*:DamagedHelpFile*:HelpPageBounds*:CompiledHelpFiles*'
build/test/tests/core_tests --gtest_brief=1 --gtest_filter='HelpTopics*:HelpPages*'
unset ASAN_OPTIONS
stop_busy
trap - EXIT

# The desktops whose locale writes a decimal comma and whose toupper leaves
# "i" alone.  The locales are made privately from the sources of the Debian
# package "locales" (the system's list stays as it is); each test process
# checks that it took the locale's comma, so a locale that did not take
# fails the stage instead of passing it in the C locale.
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
for name in ru_RU tr_TR; do
  localedef -i "$name" -f UTF-8 "$locales/$name.UTF-8"
done
# Each desktop also in a time zone away from UTC, so that the stamps of the
# saves are written and shown with an offset (New York's has daylight saving).
declare -A zones=([ru_RU]=Europe/Moscow [tr_TR]=America/New_York)
# Both desktops at once, each into its own log, shown when both are done.
pids=()
for name in ru_RU tr_TR; do
  (LOCPATH="$locales" LC_ALL="$name.UTF-8" LANG="$name.UTF-8" BOAT_TEST_DECIMAL_POINT="," \
     TZ="${zones[$name]}" BOAT_TEST_AWAY_FROM_UTC=1 \
     ctest --test-dir build/test --output-on-failure -j "$(nproc)" \
       -R '^(platform(_help[a-z_]*)?|core|records|editors|dbcommands|seatrials|results|app|app_field_chain_others)_tests(_[0-9])?$' \
     > "$locales/$name.log" 2>&1) &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
for name in ru_RU tr_TR; do
  echo "== the tests under $name.UTF-8, TZ=${zones[$name]}"
  cat "$locales/$name.log"
done
exit "$failed"
