#!/bin/bash
# Picture against sound for our own music and for listening, one after the other in one
# session (one display, one sound server, one run of the program), as the end-to-end
# checks measure each: TAKES takes of our music (22 s, lag looked for within 250 ms),
# then L and TAKES takes of listening to a track of our own making (60 s each, the track
# started afresh before each, lag looked for within 500 ms). Prints every take's lead
# (positive: the picture is ahead), contrast and significance, then each mode's mean and
# the difference of the two means.
# Usage: bench/sound/listen_offset_session.sh <build dir> [program] [takes]
#   PRISMOTH_SOUND_SERVER=pipewire for PipeWire; SCREEN=WxH (1280x800 unless given)
set -euo pipefail
build=$(realpath "${1:-build}")
program=$(realpath "${2:-$build/prismoth}")
takes=${3:-3}
export PRISMOTH_AV_OFFSET=$build/tests/e2e/av_offset
export PRISMOTH_MAKE_TRACK=$build/tests/e2e/make_track
set -- "$program"
source "$(dirname "$0")/../../tests/e2e/lib.sh"
screen=${SCREEN:-1280x800}
SCREEN_W=${screen%x*}
SCREEN_H=${screen#*x}

# take MODE N AV_OFFSET-ARGUMENTS...: one measurement, its figures on one line.
take() {
    local mode=$1 n=$2 status=0
    shift 2
    av_offset "$@" >"$WORK/$mode-$n.txt" 2>&1 || status=$?
    awk -v m="$mode" -v n="$n" -v s="$status" '
        /^picture_lead_ms/ { lead = $2 + 0 } /^contrast/ { c = $2 } /^significance/ { z = $2 } /^peak/ { r = $2 }
        END { printf "%-7s take %d: lead %+4s ms  peak %s  contrast %s  significance %s  (status %d)\n", m, n, lead, r, c, z, s }' \
        "$WORK/$mode-$n.txt" | tee -a "$WORK/takes.txt"
}

"$PRISMOTH_MAKE_TRACK" --seconds 90 "$WORK/track.wav" || fail "no test track"
start_display
start_pulse
echo "$SOUND_SERVER, ${SCREEN_W}x$SCREEN_H, $program"
start_prismoth
wait_playing || fail "the program plays no sound"
sleep 4
for n in $(seq "$takes"); do
    take music "$n" --seconds 22 --frames 450 --search-ms 250
done
press l
wait_output 'listening to' 50 || fail "no word of what is listened to"
track=
for n in $(seq "$takes"); do
    [ -z "$track" ] || stop_pid "$track"
    play_track "$WORK/track.wav"
    track=$!
    sleep 2
    take listen "$n" --seconds 60 --search-ms 500
done
press Escape
expect_exit_zero Escape
awk '{ sum[$1] += $5; n[$1]++ }
     END { m = sum["music"] / n["music"]; l = sum["listen"] / n["listen"]
           printf "means: music %+.1f ms, listening %+.1f ms, listening - music %+.1f ms\n", m, l, l - m }' \
    "$WORK/takes.txt"
