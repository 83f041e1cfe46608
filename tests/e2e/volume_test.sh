# The music's volume as heard: the program starts at -12 dB (--volume), then + four
# times brings it to 0 dB and - four times back, in turns, while the sink's monitor is
# recorded. The music wanders in level from run to run, and over a few seconds within
# one, so both volumes are heard in the same run, in short alternating stretches. A
# stretch's level is its floor, the quietest fifth of its 50 ms levels (a stroke more or
# less moves its RMS by several dB), and the mean over 60 changes of the floor either
# side must be 12 +- 2 dB. Runs measured 11.05 to 11.74 dB, and once 13.35, where the
# RMS judge read 11.55 to 12.60 and 13.40; over 40 changes it read up to 14.3. A judge
# that trusted the recording's start to the tenth of a second read a loud stroke across
# a change into a quiet stretch.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_ANALYSE_RECORDING:?the analyse_recording tool}"
start_display
start_pulse
start_prismoth --volume -12
wait_playing || fail "the program plays no sound"
grep -q 'music volume' "$WORK/prismoth.log" && fail "--volume said a key's line"
# Dated from the recorder's start, a recording started in the program's first second may
# begin a second late (1.08 s was measured); one started at steady state begins within a
# few tens of milliseconds of it.
wait_heard 3 || fail "the music was not heard for 3 s within 30 s"
start_recording volume
recording_start=$(date +%s%N)
sleep 1

# When the keys for each change were sent, in seconds into the recording.
times=()
press_four() {
    times+=("$(awk -v t="$(($(date +%s%N) - recording_start))" 'BEGIN { print t / 1e9 }')")
    for _ in 1 2 3 4; do xdotool key "$1"; done
}
sleep 2
for _ in $(seq 30); do
    press_four plus
    sleep 1.5
    press_four minus
    sleep 1.5
done
# The last stretch runs to the recording's end: a second more keeps it whole for a change
# heard as late as the bound below allows.
sleep 1
stop_recording

# The recording's first sample is dated only roughly (the recorder's start, and the data
# lost when it is stopped), so the tool finds the changes in the sound itself.
status=0
"$PRISMOTH_ANALYSE_RECORDING" --steps "$WORK/volume.raw" "${times[@]}" >"$WORK/steps.txt" || status=$?
cat "$WORK/steps.txt"
delay=$(awk '/^heard/ { print $2 }' "$WORK/steps.txt")
# A change goes into the music made ahead of the ear, so it is heard a lead later (the
# output's 0.46 s and the server's 0.1 s). Leaving out the cells near each change gives
# the tool's search a flat top some 0.35 s wide around that, and its best delay wanders
# over it: runs on a loaded machine and pinned to two cores read 0.30 to 0.65 s (from a
# recording started in the program's first second, -0.80 to -0.05). 0 to 1 s leaves 0.3 s
# either side; a change made a second late reads 1.3 s or more. Judged before the levels,
# which such a change leaves without a last stretch whole in the recording.
[ -z "$delay" ] || awk -v d="$delay" 'BEGIN { exit !(d > 0 && d < 1) }' ||
    fail "a change was heard $delay s after its keys"
[ "$status" = 0 ] || fail "no levels: $(tail -1 "$WORK/steps.txt")"
difference=$(awk '/^difference/ { print $2 }' "$WORK/steps.txt")
echo "0 dB stands $difference dB above -12 dB (mean over the changes)"
awk -v d="$difference" 'BEGIN { exit !(d >= 10 && d <= 14) }' || fail "the volume changed the level by $difference dB, not 12"
[ "$(grep -c 'music volume' "$WORK/prismoth.log")" -eq 240 ] || fail "not one line per volume key"
press Escape
expect_exit_zero Escape
echo "music volume: ok"
