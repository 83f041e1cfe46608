# Listening: a track of our own making plays into the default output, and the picture
# follows what is heard; a second output made the default, with the track playing there,
# is followed within 5 s; and our own music never plays meanwhile. The flash guard holds
# back some of the track's hits, so the picture follows it more loosely than our own
# music: a minute of it, and the lag looked for within half a second, keep a chance peak
# a second away from passing for the lag. Even so, on a loaded machine a take now and then
# peaks by chance within that half second (once 197 ms out, standing 5.2 times over the
# median, where reruns read -56 ms), or stands out too little: such a take is followed by
# a second on the track started afresh, and the picture must follow within bounds in one
# of the two. A chance peak does not come back in the next minute, where a picture that
# ignores the track or lags too far does; a mean of the two would let the chance peak drag
# a good take out of bounds.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_AV_OFFSET:?the av_offset tool}"
: "${PRISMOTH_MAKE_TRACK:?the make_track tool}"
start_display
start_pulse
"$PRISMOTH_MAKE_TRACK" --seconds 90 "$WORK/track.wav" || fail "no test track"
start_prismoth --listen
wait_output 'listening to' 50 || fail "no word of what is listened to"
[ "$(own_streams)" = 0 ] || fail "our own music plays while listening"

# take N: the track from its start, one measurement of it, printed; true when the picture
# follows the track within bounds. Negative leads: the picture trails what is heard.
TRACK_PID=
LAG_FAULTS=
take() {
    local status=0 lead words verdict=
    stop_pid "$TRACK_PID"
    play_track "$WORK/track.wav"
    TRACK_PID=$!
    sleep 2
    av_offset --seconds 60 --search-ms 500 >"$WORK/offset-$1.txt" 2>&1 || status=$?
    echo "--- take $1:"
    cat "$WORK/offset-$1.txt"
    lead=$(awk '/^picture_lead_ms/ {print $2 + 0}' "$WORK/offset-$1.txt")
    [ -n "$lead" ] && [ "$status" -le 1 ] || fail "no measurement"
    words="trails the sound by $((-lead)) ms"
    [ "$lead" -le 0 ] || words="is $lead ms ahead of the sound"
    if [ "$status" -ne 0 ]; then
        verdict="does not follow the track"
    elif [ "$lead" -lt $((-LISTEN_MAX_LAG_MS)) ] || [ "$lead" -gt "$LISTEN_MAX_LAG_MS" ]; then
        verdict="out of bounds, at most $LISTEN_MAX_LAG_MS ms"
    fi
    echo "take $1: the picture $words (${verdict:-following the track})"
    [ -z "$verdict" ] && return 0
    LAG_FAULTS+="take $1: the picture $words, $verdict; "
    return 1
}
take 1 || take 2 || fail "$LAG_FAULTS"

# A headset joins and becomes the default output; the track goes on there.
pactl load-module module-null-sink sink_name=prismoth_headset sink_properties=device.description=Headset >/dev/null
pactl set-default-sink prismoth_headset
start=$(date +%s%N)
play_track "$WORK/track.wav"
# Said so, and every capture of ours is on the headset's monitor.
on_headset() {
    [ "$(grep -c 'listening to Headset' "$WORK/prismoth.log")" -ge 1 ] &&
        pactl list source-outputs | grep -q 'Source: .*' &&
        [ "$(pactl list short source-outputs | awk '{print $2}' | sort -u)" = \
          "$(pactl list short sources | awk '$2 == "prismoth_headset.monitor" {print $1}')" ]
}
ms_until "$start" 100 0.05 on_headset || fail "listening stayed on the old output"
followed=$ELAPSED_MS
echo "listening followed the new default output in $followed ms"
[ "$followed" -le 5000 ] || fail "listening took $followed ms to follow"
wait_moving headset-picture 1000 || fail "the picture does not move with the track on the new output"
[ "$(own_streams)" = 0 ] || fail "our own music plays while listening"

press l
wait_own_stream || fail "L does not bring our own music back"
press Escape
expect_exit_zero Escape
echo "listening: ok"
