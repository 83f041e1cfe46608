#!/bin/bash
# Processor use of two builds of the program, side by side: full screen at 1920x1080 (or
# SCREEN_W x SCREEN_H) at the default setting with the music, on PulseAudio, measured from /proc/PID/stat over SECONDS
# (20) after a 5 s start, ROUNDS (3) times each, alternating so that both meet the same
# load. Prints each run's share of one core (all threads, the renderer's included) and
# frames a second (from a swap log), then the medians and their ratio.
# Usage: bench/frame/cpu.sh <build dir> <other prismoth binary> [seconds] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?build dir}")
other=$(realpath "${2:?the other build: its prismoth}")
seconds=${3:-20}
rounds=${4:-3}
# Taken before the test library sets its own size.
width=${SCREEN_W:-1920} height=${SCREEN_H:-1080}
source "$here/../../tests/e2e/lib.sh" "$build/prismoth"
cc -O2 -shared -fPIC -o "$WORK/swap_shim.so" "$here/swap_shim.c" -ldl
SCREEN_W=$width SCREEN_H=$height
start_display
echo "display $(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9x]*\) pixels.*/\1/p'), load $(cut -d' ' -f1-3 /proc/loadavg)"
start_pulse

# measure BINARY: "cpu% fps" of one run.
measure() {
    local log=$WORK/swaps hz a b frames
    rm -f "$log"
    PRISMOTH=$1
    PRISMOTH_SWAP_LOG=$log LD_PRELOAD=$WORK/swap_shim.so start_prismoth
    sleep 5
    hz=$(getconf CLK_TCK)
    a=$(sed 's/^.*) //' "/proc/$APP_PID/stat" | awk '{print $12 + $13}')
    frames=$(wc -l <"$log")
    sleep "$seconds"
    b=$(sed 's/^.*) //' "/proc/$APP_PID/stat" | awk '{print $12 + $13}')
    frames=$(($(wc -l <"$log") - frames))
    kill -TERM "$APP_PID"
    wait_exit
    awk -v a="$a" -v b="$b" -v hz="$hz" -v s="$seconds" -v f="$frames" \
        'BEGIN { printf "%.0f %.1f\n", (b - a) * 100 / (hz * s), f / s }'
}

this=() that=()
for round in $(seq "$rounds"); do
    read -r cpu fps < <(measure "$build/prismoth")
    this+=("$cpu")
    printf 'round %d  this build:  %4d %% of a core, %5.1f frames/s\n' "$round" "$cpu" "$fps"
    read -r cpu fps < <(measure "$other")
    that+=("$cpu")
    printf 'round %d  other build: %4d %% of a core, %5.1f frames/s\n' "$round" "$cpu" "$fps"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
m1=$(median "${this[@]}") m2=$(median "${that[@]}")
awk -v a="$m1" -v b="$m2" 'BEGIN { printf "median: this build %d %%, other build %d %%, ratio %.2f\n", a, b, a / b }'
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
