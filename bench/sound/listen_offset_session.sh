#!/bin/bash
# Picture against sound for our own music and for listening, one after the other in one
# session (one display, one sound server, one run of the program), as the end-to-end
# checks measure each: TAKES takes of our music (22 s, lag looked for within 250 ms),
# then L and TAKES takes of listening to a track of our own making (60 s each, the track
# started afresh before each, lag looked for within 500 ms). Prints every take's lead
# (positive: the picture is ahead) by whole shapes, with contrast and significance, and
# by rises (where the picture starts rising against where the sound's highs do), with
# its significance and whether it follows; then each mode's means and the differences
# of the two modes' means.
# Usage: bench/sound/listen_offset_session.sh <build dir> [program] [takes]
#   The measuring tools come from the build dir, the program measured may be another's.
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
        /^onset_lead_ms/ { rise = sprintf("%+.1f", $2) } /^onset_significance/ { rz = $2 } /^onset_follows/ { f = $2 }
        END { printf "%-7s take %d: lead %+4d ms  peak %s  contrast %s  significance %s  rises %s ms  significance %s  follows %s  (status %d)\n",
                     m, n, lead, r, c, z, rise == "" ? "none" : rise, rz, f == "" ? "none" : f, s }' \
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
# Means of the whole-shape leads, and of the rises of the takes whose rises follow.
awk '{ sum[$1] += $5; n[$1]++ }
     $(NF - 2) == "yes" { rises[$1] += $14; risen[$1]++ }
     END { m = sum["music"] / n["music"]; l = sum["listen"] / n["listen"]
           printf "means, whole shapes: music %+.1f ms, listening %+.1f ms, listening - music %+.1f ms\n", m, l, l - m
           if (risen["music"] && risen["listen"]) {
               m = rises["music"] / risen["music"]; l = rises["listen"] / risen["listen"]
               printf "means, rises (%d and %d takes that follow): music %+.1f ms, listening %+.1f ms, listening - music %+.1f ms\n",
                      risen["music"], risen["listen"], m, l, l - m
           } else
               print "means, rises: a mode has no take whose rises follow" }' \
    "$WORK/takes.txt"
