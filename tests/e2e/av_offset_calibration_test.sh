# Calibrates the measurement of picture against sound: a stand-in visualiser paints the
# sound's envelope with a known added delay, and av_offset must find how late its
# pictures were, within 20 ms. The stand-in says how late they were: the added delay plus
# the time the sound takes to reach it (some 10-20 ms). Three stand-ins share the screen
# and are measured at the same time while our test track plays into the default sink:
# one with no delay, one 200 ms late, and one 5 s late, beyond the lags looked at, which
# must count as a picture that does not follow the sound.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_AV_OFFSET:?the av_offset tool}"
: "${PRISMOTH_AV_STANDIN:?the av_standin tool}"
: "${PRISMOTH_MAKE_TRACK:?the make_track tool}"
start_display
start_pulse
"$PRISMOTH_MAKE_TRACK" --seconds 30 "$WORK/track.wav" || fail "no test track"

monitor_options
third=$((SCREEN_W / 3))
delays=(0 200 5000)
for i in 0 1 2; do
    "$PRISMOTH_AV_STANDIN" "${MONITOR_OPTIONS[@]}" --delay-ms "${delays[$i]}" --rect "$((i * third)),0,$third,$SCREEN_H" \
        >"$WORK/standin-$i.log" 2>&1 &
    HELPER_PIDS+=($!)
done
for i in 0 1 2; do
    wait_file "$WORK/standin-$i.log" || fail "the stand-ins did not start"
done
play_track "$WORK/track.wav"
# A fresh null sink reads nothing for its first second or so.
sleep 2

measure_pids=()
for i in 0 1 2; do
    av_offset --seconds 20 \
        --rect "$((i * third + third / 4)),$((SCREEN_H / 4)),$((third / 2)),$((SCREEN_H / 2))" \
        >"$WORK/offset-$i.txt" 2>&1 &
    measure_pids+=($!)
done
statuses=()
for i in 0 1 2; do
    status=0
    wait "${measure_pids[$i]}" || status=$?
    statuses+=("$status")
done
# The stand-ins say how late their pictures really were when they end.
for pid in "${HELPER_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
for pid in "${HELPER_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
HELPER_PIDS=()

failed=
echo "--- stand-in 5000 ms late (exit status ${statuses[2]}):"
cat "$WORK/offset-2.txt"
[ "${statuses[2]}" = 1 ] || failed+=" a picture 5 s late counted as following the sound;"
for i in 0 1; do
    delay=${delays[$i]}
    echo "--- stand-in $delay ms late:"
    cat "$WORK/offset-$i.txt"
    [ "${statuses[$i]}" = 0 ] || failed+=" delay $delay ms: exit status ${statuses[$i]};"
    lag=$(awk '/^picture_lag_ms/ {printf "%d", $2 + 0.5}' "$WORK/standin-$i.log")
    lead=$(awk '/^picture_lead_ms/ {print $2 + 0}' "$WORK/offset-$i.txt")
    echo "stand-in's own picture_lag_ms ${lag:-none}"
    if [ -z "$lead" ] || [ -z "$lag" ]; then
        failed+=" delay $delay ms: no figure;"
        continue
    fi
    [ "$lag" -ge "$delay" ] && [ "$lag" -le $((delay + 30)) ] ||
        failed+=" delay $delay ms: the stand-in was $lag ms late;"
    error=$((lead + lag))
    [ "${error#-}" -le 20 ] || failed+=" delay $delay ms (really $lag ms) measured as lead $lead ms;"
done
[ -z "$failed" ] || fail "$failed"
echo "calibration: ok"
