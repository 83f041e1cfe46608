#!/usr/bin/env bash
# Flashes on the real program's screen, 30 s a mode: our music at 1 and 10 passes,
# listening to hard drum hits at 1 and 5 passes, the screen saver listening under the
# daemon. Prints the worst second of each run. The program may be another build's (to
# compare with an earlier version); the tools come from BUILD.
# Usage: bench/flash/run.sh [BUILD [PROGRAM]]   (BUILD defaults to build)
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
program=${2:-$build/prismoth}
export FLASH_SECONDS=${FLASH_SECONDS:-30}
export FLASH_RESULTS
FLASH_RESULTS=$(mktemp)
export PRISMOTH_FLASH_WATCH=$build/tests/e2e/flash_watch PRISMOTH_MAKE_TRACK=$build/tests/e2e/make_track
export PRISMOTH_PLAIN_WINDOW=$build/tests/e2e/plain_window
# These are measured here rather than in the tests: a screen grab's count of the worst
# second in 30 s swings with the machine's load, and the tests' runs share the machine.
# The guard's own tests hold a flashing screen to the limit (tests/scene/FlashGuardTest.cpp).
for check in bench/flash/music_check.sh bench/flash/listen_check.sh bench/flash/saver_check.sh; do
    name=$(basename "$check" .sh)
    bash "$check" "$program" >"$FLASH_RESULTS.$name.log" 2>&1 ||
        echo "($name: $(grep -m1 FAIL "$FLASH_RESULTS.$name.log"))"
done
echo "worst flashes in one second, $FLASH_SECONDS s a mode, $program:"
cat "$FLASH_RESULTS"
rm -f "$FLASH_RESULTS" "$FLASH_RESULTS".*.log
