#!/bin/bash
# Frame pacing of the real program as the screen gets it: full screen, with an LD_PRELOAD
# shim that logs every buffer swap, for SECONDS (15) after a 5 s start, on PulseAudio and
# on PipeWire (pipewire-pulse): the default setting at 1920x1080 and at 1280x720 with the
# music, ten passes at 1920x1080 (with 10 and with 36 reflections, the pointer at the
# right edge), --fps 30, and --mute at both sizes. Prints p5, the median, p95 and the
# longest frame interval in ms, the median in refreshes of 60 Hz, and the share of frames
# whose centre changed by less than a fifth of the median change (motion drawn between
# steps changes every frame); for the runs with music, the gaps in a recording of the
# sink's monitor taken meanwhile.
# Usage: bench/frame/pace.sh <build dir> [seconds] [servers...]
#   servers: pulseaudio and/or pipewire (both unless given)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
seconds=${2:-15}
shift $(($# > 2 ? 2 : $#))
servers=("$@")
[ ${#servers[@]} -gt 0 ] || servers=(pulseaudio pipewire)
analyser="$build/tests/sound/analyse_recording"
[ -x "$analyser" ] || { echo "pace.sh: $analyser is missing (build with PRISMOTH_TESTS=ON)" >&2; exit 2; }
motion="$build/tests/e2e/libmotion_shim.so"
[ -f "$motion" ] || { echo "pace.sh: $motion is missing (build with PRISMOTH_TESTS=ON)" >&2; exit 2; }
# The test library starts and stops the displays and the sound servers.
source "$here/../../tests/e2e/lib.sh" "$build/prismoth"
cc -O2 -shared -fPIC -o "$WORK/swap_shim.so" "$here/swap_shim.c" -ldl

# p5, median, p95 and max of the intervals between the swaps of the last $1 seconds.
interval_figures() {
    awk -v span="$1" '{ t[NR] = $1 } END {
        for (i = 2; i <= NR; i++)
            if (t[i - 1] >= t[NR] - span * 1e9) printf "%.3f\n", (t[i] - t[i - 1]) / 1e6
    }' "$2" | sort -n | awk '{ d[NR] = $1 } END {
        n = NR
        if (n < 2) { print "too few frames"; exit }
        m = d[int(0.5 * (n - 1)) + 1]
        printf "frames %d  p5 %.1f ms  median %.1f (%.2f refreshes)  p95 %.1f (x%.2f)  max %.1f\n", n,
            d[int(0.05 * (n - 1)) + 1], m, m / (1000 / 60), d[int(0.95 * (n - 1)) + 1],
            d[int(0.95 * (n - 1)) + 1] / m, d[n]
    }'
}

# The share of the last $1 seconds' frames that changed by less than a fifth of the median.
still_figures() {
    awk -v span="$1" '{ t[NR] = $1; d[NR] = $2 } END {
        n = 0
        for (i = 1; i <= NR; i++) if (t[i] >= t[NR] - span * 1e9) c[++n] = d[i]
        if (n < 2) { print "too few frames"; exit }
        asort(c, s)
        m = s[int((n + 1) / 2)]
        k = 0
        for (i = 1; i <= n; i++) if (c[i] < m / 5) k++
        printf "median change %.3f, %.1f %% of frames nearly still\n", m, 100 * k / n
    }' "$2"
}

# run LABEL WIDTH HEIGHT [--edge] PROGRAM-ARGUMENTS...: one run on a display of that
# size; --edge holds the pointer at the right edge (36 reflections).
run() {
    local label=$1 log=$WORK/swaps-$1 moved=$WORK/motion-$1 music=1 edge=0
    SCREEN_W=$2 SCREEN_H=$3
    shift 3
    [ "${1:-}" = --edge ] && { edge=1; shift; }
    [[ " $* " == *" --mute "* ]] && music=0
    start_display
    rm -f "$log" "$moved"
    [ "$music" = 1 ] && start_recording "sink-$label"
    PRISMOTH_SWAP_LOG=$log PRISMOTH_MOTION_LOG=$moved LD_PRELOAD="$motion:$WORK/swap_shim.so" \
        start_prismoth "$@"
    [ "$edge" = 1 ] && xdotool mousemove $((SCREEN_W - 1)) 0
    sleep $((5 + seconds))
    kill -TERM "$APP_PID"
    wait_exit
    stop_recording
    stop_display
    printf '%-34s %s\n' "$label:" "$(interval_figures "$seconds" "$log")"
    printf '%-34s %s\n' "" "$(still_figures "$seconds" "$moved")"
    if [ "$music" = 1 ]; then
        printf '%-34s %s\n' "" "sink: $("$analyser" --dropouts "$WORK/sink-$label.raw" || true)"
    fi
}

for server in "${servers[@]}"; do
    SOUND_SERVER=$server
    start_pulse
    echo "== $server ($(pactl info | sed -n 's/^Server Name: //p'))"
    run "$server music 1920x1080" 1920 1080
    run "$server music 1280x720" 1280 720
    run "$server music 10 passes 1920x1080" 1920 1080 --passes 10
    run "$server 10 passes 36 refl 1920x1080" 1920 1080 --edge --passes 10
    run "$server --fps 30 1920x1080" 1920 1080 --fps 30
    run "$server --mute 1920x1080" 1920 1080 --mute
    run "$server --mute 1280x720" 1280 720 --mute
    stop_sound_helpers
done
