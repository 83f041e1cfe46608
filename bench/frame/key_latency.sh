#!/bin/bash
# How long a key takes to show on screen, as a person meets it, for one build or two side
# by side: full screen under Xvfb with the music on PulseAudio, H pressed PRESSES times
# (showing and hiding the table of keys) through the X server's test extension, a patch
# of the table's bare margin watched until it changes. With two programs the runs
# alternate, ROUNDS each. Prints each run's median, mean and 90th percentile in ms, then
# each program's over all its runs.
# Usage: bench/frame/key_latency.sh <build dir> [other program] [presses] [rounds]
#   SCREEN=WxH (1280x800 unless given)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
other=${2:-}
presses=${3:-60}
rounds=${4:-2}
source "$here/../../tests/e2e/lib.sh" "$build/prismoth"
latency=$build/tests/e2e/key_latency
[ -x "$latency" ] || { echo "key_latency.sh: $latency is not built" >&2; exit 2; }
screen=${SCREEN:-1280x800}
SCREEN_W=${screen%x*}
SCREEN_H=${screen#*x}

# The table's left margin, clear of its text, in the middle third of its height.
patch_x=$((SCREEN_W * 151 / 640))
patch_w=$((SCREEN_W * 18 / 640))
patch_y=$((SCREEN_H * 200 / 480))
patch_h=$((SCREEN_H * 80 / 480))

figures() {
    local lost
    lost=$(cat "$@" | grep -c '^none' || true)
    cat "$@" | awk '$1 != "none" { print $1 }' | sort -n | awk -v lost="$lost" '
        { v[NR] = $1; s += $1 } END {
        if (NR < 2) { print "too few presses seen"; exit }
        printf "presses %d (%d unseen)  median %.1f ms  mean %.1f  p90 %.1f\n", NR, lost,
            v[int(0.5 * (NR - 1)) + 1], s / NR, v[int(0.9 * (NR - 1)) + 1]
    }'
}

# run LABEL PROGRAM: one run, its presses in $WORK/keys-LABEL.
run() {
    local label=$1
    PRISMOTH=$2
    start_display
    start_prismoth
    sleep 3
    "$latency" "$patch_x" "$patch_y" "$patch_w" "$patch_h" "$presses" >"$WORK/keys-$label"
    kill -TERM "$APP_PID"
    wait_exit
    stop_display
    printf '%-28s %s\n' "$label:" "$(figures "$WORK/keys-$label")"
}

start_pulse
programs=("$build/prismoth")
[ -n "$other" ] && programs+=("$(realpath "$other")")
for round in $(seq "$rounds"); do
    for p in "${!programs[@]}"; do
        run "program $((p + 1)) round $round" "${programs[$p]}"
    done
done
for p in "${!programs[@]}"; do
    printf '%-28s %s\n' "program $((p + 1)) (${programs[$p]}):" "$(figures "$WORK"/keys-"program $((p + 1))"*)"
done
stop_sound_helpers
