#!/bin/bash
# Records the default sink's monitor while a command plays, then checks the recording.
# Needs PULSE_SERVER (the null sink) and the analyse_recording tool.
# Usage: check_recording.sh ANALYSER SECONDS COMMAND...
set -u
analyser=$1; seconds=$2; shift 2
: "${PULSE_SERVER:?PULSE_SERVER is not set: start PulseAudio with a null sink first}"
out=$(mktemp /tmp/prismoth-recording-XXXXXX.raw)
monitor="$(pactl get-default-sink).monitor"
parec -d "$monitor" --format=s16le --rate=22050 --channels=2 --raw > "$out" &
recorder=$!
"$@" &
player=$!
sleep "$seconds"
kill "$recorder" 2>/dev/null; wait "$recorder" 2>/dev/null
kill "$player" 2>/dev/null; wait "$player" 2>/dev/null
"$analyser" "$out"; status=$?
rm -f "$out"
exit $status
