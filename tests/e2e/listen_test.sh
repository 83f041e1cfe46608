# Listening: a track of our own making plays into the default output, and the picture
# follows what is heard; a second output made the default, with the track playing there,
# is followed within 5 s; and our own music never plays meanwhile. The picture trails
# the sound by 65-80 ms here: each picture stands for a whole block (46 ms), so it is
# half a block old on average, plus its drawing, the capture and the bands' filters.
# Meters that follow the sound with no delay at all measure about 55 ms this way. The
# analysis's own share is held by its unit tests; this bound, with room for a busy
# machine, catches a picture that falls clearly further behind. PipeWire hands the capture
# over in 25 ms fragments, the least that leaves the desktop's quantum alone, and a
# quantum later: about 30 ms more there. The flash guard holds back some of the track's
# hits, so the picture follows it more loosely than our own music: a minute of it, and the
# lag looked for within half a second, keep a chance peak a second away from passing for
# the lag or a weak run from failing.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_AV_OFFSET:?the av_offset tool}"
: "${PRISMOTH_MAKE_TRACK:?the make_track tool}"
start_display
start_pulse
"$PRISMOTH_MAKE_TRACK" --seconds 90 "$WORK/track.wav" || fail "no test track"
start_prismoth --listen
wait_output 'listening to' 50 || fail "no word of what is listened to"
[ "$(own_streams)" = 0 ] || fail "our own music plays while listening"

play_track "$WORK/track.wav"
sleep 2
status=0
av_offset --seconds 60 --search-ms 500 >"$WORK/offset.txt" 2>&1 || status=$?
cat "$WORK/offset.txt"
lead=$(awk '/^picture_lead_ms/ {print $2 + 0}' "$WORK/offset.txt")
[ -n "$lead" ] && [ "$status" -le 1 ] || fail "no measurement"
[ "$status" -eq 0 ] || fail "the picture does not follow the track"
# Negative: the picture trails what is heard.
[ "$lead" -ge $((-LISTEN_MAX_LAG_MS)) ] || fail "the picture trails the sound by $((-lead)) ms"
[ "$lead" -le "$LISTEN_MAX_LAG_MS" ] || fail "the picture is $lead ms ahead of the sound"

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
