#!/bin/bash
# What the sound side costs a silent screen saver: the program draws into the root window
# (--root, no --sound) with a sound server running, and the voluntary context switches of
# its sound thread (prismoth-sound) are counted over SECONDS (10) after a 3 s start;
# prints the wakes per second, and the same for the whole process.
# Usage: bench/sound/idle_wakes.sh <build dir> [seconds] [pulseaudio|pipewire]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
seconds=${2:-10}
export PRISMOTH_SOUND_SERVER=${3:-pulseaudio}
source "$here/../../tests/e2e/lib.sh" "$build/prismoth"
start_display
start_pulse
launch_prismoth --root
sleep 3
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended"

# Voluntary switches of the thread named $1 ("" for all threads together).
switches() {
    local task total=0 found=
    for task in /proc/"$APP_PID"/task/*; do
        [ -z "$1" ] || [ "$(cat "$task/comm" 2>/dev/null)" = "$1" ] || continue
        found=1
        total=$((total + $(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status")))
    done
    [ -n "$found" ] || fail "no thread named $1"
    echo "$total"
}
sound_before=$(switches prismoth-sound)
all_before=$(switches "")
sleep "$seconds"
sound_after=$(switches prismoth-sound)
all_after=$(switches "")
echo "$PRISMOTH_SOUND_SERVER, --root without --sound, over $seconds s:"
awk -v s="$((sound_after - sound_before))" -v a="$((all_after - all_before))" -v t="$seconds" \
    'BEGIN { printf "sound thread: %.1f wakes/s (%d)\nwhole process: %.1f wakes/s (%d)\n", s / t, s, a / t, a }'
