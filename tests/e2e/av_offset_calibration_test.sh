# Calibrates the measurement of picture against sound: stand-in visualisers paint the
# sound's envelope with a known added delay, and av_offset must find how late their
# pictures were. The stand-ins say how late they were: the added delay plus the time the
# sound takes to reach them (some 10-20 ms). Five stand-ins share the screen and are
# measured at the same time while our test track plays into the default sink: one with
# no delay, one 50 ms late, one 200 ms late, one 5 s late, beyond the lags looked at,
# which must count as a picture that does not follow the sound, and one 60 ms late whose
# picture rises at once and falls slowly, as our meters do.
# - Whole shapes (picture_lead_ms) must read the plain stand-ins within 20 ms of their
#   own picture_lag_ms (the slow fall reads late this way, so it is not judged by them).
# - Rises (onset_lead_ms) must read the 50 ms one and the slow fall within 8 ms of their
#   own rise_lag_ms, and count the 200 ms and 5 s ones as not following. The one with
#   no delay shows the sound as it arrives, in pieces of 10-25 ms of which its 10 ms
#   peak shows the last, so how late its hits' rises are depends on their shape.
#   The stand-ins and the tool each date the sound by their own recording of it, and
#   on a loaded machine a run can read up to some 6 ms ahead, by whole shapes as by
#   rises, alike for every stand-in in it; most read within 3 ms.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_AV_OFFSET:?the av_offset tool}"
: "${PRISMOTH_AV_STANDIN:?the av_standin tool}"
: "${PRISMOTH_MAKE_TRACK:?the make_track tool}"
rise_bound_ms=8
start_display
start_pulse
"$PRISMOTH_MAKE_TRACK" --seconds 30 "$WORK/track.wav" || fail "no test track"

monitor_options
delays=(0 50 200 5000 60)
shapes=("" "" "" "" "--fall-ms 140")
count=${#delays[@]}
part=$((SCREEN_W / count))
for i in $(seq 0 $((count - 1))); do
    # shellcheck disable=SC2086 # the shape is options or nothing
    "$PRISMOTH_AV_STANDIN" "${MONITOR_OPTIONS[@]}" --delay-ms "${delays[$i]}" ${shapes[$i]} \
        --rect "$((i * part)),0,$part,$SCREEN_H" >"$WORK/standin-$i.log" 2>&1 &
    HELPER_PIDS+=($!)
done
for i in $(seq 0 $((count - 1))); do
    wait_file "$WORK/standin-$i.log" || fail "the stand-ins did not start"
done
play_track "$WORK/track.wav"
# A fresh null sink reads nothing for its first second or so.
sleep 2

measure_pids=()
for i in $(seq 0 $((count - 1))); do
    av_offset --seconds 20 \
        --rect "$((i * part + part / 4)),$((SCREEN_H / 4)),$((part / 2)),$((SCREEN_H / 2))" \
        >"$WORK/offset-$i.txt" 2>&1 &
    measure_pids+=($!)
done
statuses=()
for i in $(seq 0 $((count - 1))); do
    status=0
    wait "${measure_pids[$i]}" || status=$?
    statuses+=("$status")
done
# The stand-ins say how late their pictures really were when they end.
for pid in "${HELPER_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
for pid in "${HELPER_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
HELPER_PIDS=()

# figure NAME FILE: the first number after NAME in FILE, nothing when absent.
figure() {
    awk -v name="$1" '$1 == name { print $2 + 0; exit }' "$2"
}

failed=
for i in $(seq 0 $((count - 1))); do
    delay=${delays[$i]} shape=${shapes[$i]}
    what="delay $delay ms${shape:+ ($shape)}"
    echo "--- stand-in $what (exit status ${statuses[$i]}):"
    cat "$WORK/offset-$i.txt"
    lag=$(figure picture_lag_ms "$WORK/standin-$i.log")
    rise_lag=$(figure rise_lag_ms "$WORK/standin-$i.log")
    lead=$(figure picture_lead_ms "$WORK/offset-$i.txt")
    onset=$(figure onset_lead_ms "$WORK/offset-$i.txt")
    onset_z=$(figure onset_significance "$WORK/offset-$i.txt")
    follows=$(awk '$1 == "onset_follows" { print $2 }' "$WORK/offset-$i.txt")
    echo "stand-in's own picture_lag_ms ${lag:-none} rise_lag_ms ${rise_lag:-none}"
    if [ "$delay" -gt 1000 ]; then
        [ "${statuses[$i]}" = 1 ] || failed+=" a picture 5 s late counted as following the sound;"
        [ "$follows" = no ] || failed+=" a picture 5 s late counted as rising with the sound;"
        continue
    fi
    if [ -z "$lead" ] || [ -z "$lag" ] || [ -z "$onset" ] || [ -z "$onset_z" ] || [ -z "$rise_lag" ]; then
        failed+=" $what: no figure;"
        continue
    fi
    [ "${statuses[$i]}" = 0 ] || failed+=" $what: exit status ${statuses[$i]};"
    awk -v lag="$lag" -v d="$delay" 'BEGIN { exit !(lag >= d && lag <= d + 30) }' ||
        failed+=" $what: the stand-in was $lag ms late;"
    if [ -z "$shape" ]; then
        awk -v lead="$lead" -v lag="$lag" 'BEGIN { e = lead + lag; exit !(e >= -20 && e <= 20) }' ||
            failed+=" $what (really $lag ms) measured as lead $lead ms;"
    fi
    if [ "$delay" -gt 100 ]; then
        [ "$follows" = no ] || failed+=" $what: rises beyond the lags looked at counted as following;"
        continue
    fi
    [ "$delay" -gt 0 ] || continue
    [ "$follows" = yes ] || failed+=" $what: the rises do not follow;"
    awk -v onset="$onset" -v lag="$rise_lag" -v b="$rise_bound_ms" 'BEGIN { e = onset + lag; exit !(e >= -b && e <= b) }' ||
        failed+=" $what (rises really $rise_lag ms late) measured by rises as lead $onset ms;"
done
[ -z "$failed" ] || fail "$failed"
echo "calibration: ok"
