#!/bin/bash
# Runs the frame benchmark in its own 1920x1080 virtual display: the frame times of every
# setting, then the heaviest setting and the default one through the real sound output
# into a private PulseAudio null sink. The sink's monitor is recorded meanwhile, and the
# gaps in the recording are counted beside the output's own underrun counter.
# Usage: bench/frame/run.sh <build dir> [frames per setting] [seconds heaviest] [seconds default]
# With BEFORE=<another frame_bench>, the frame times of both programs are printed in turns,
# from the same seed, for a side-by-side comparison.
set -euo pipefail
build=$(realpath "${1:-build}")
analyser="$build/tests/sound/analyse_recording"
[ -x "$analyser" ] || { echo "run.sh: $analyser is missing (build with PRISMOTH_TESTS=ON)" >&2; exit 2; }
work=$(mktemp -d)
xvfb= pulse= recorder=
cleanup() {
    [ -n "$recorder" ] && kill "$recorder" 2>/dev/null || true
    [ -n "$pulse" ] && kill "$pulse" 2>/dev/null && wait "$pulse" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
if [ -n "${BEFORE:-}" ]; then
    for turn in 1 2; do
        echo "== before ($BEFORE), turn $turn"; "$BEFORE" "${2:-100}"
        echo "== after ($build/frame_bench), turn $turn"; "$build/frame_bench" "${2:-100}"
    done
else
    "$build/frame_bench" "${2:-100}"
fi

export XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse"
mkdir -p "$PULSE_RUNTIME_PATH" && chmod 700 "$XDG_RUNTIME_DIR" "$PULSE_RUNTIME_PATH"
export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    -L module-native-protocol-unix -L "module-null-sink sink_name=prismoth_null" \
    >"$work/pulse.log" 2>&1 &
pulse=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink prismoth_null

# One setting through the real output while the sink is recorded.
sound_run() {
    local name=$1 seconds=$2 passes=$3 reflections=$4
    parec -d prismoth_null.monitor --format=s16le --rate=22050 --channels=2 --raw >"$work/$name.raw" &
    recorder=$!
    echo
    "$build/frame_bench" --underruns "$seconds" "$passes" "$reflections" || true
    sleep 1
    kill "$recorder" 2>/dev/null || true
    wait "$recorder" 2>/dev/null || true
    recorder=
    echo -n "recording of the sink: "
    "$analyser" --dropouts "$work/$name.raw" || true
}
sound_run heaviest "${3:-60}" 10 36
sound_run default "${4:-30}" 1 10
