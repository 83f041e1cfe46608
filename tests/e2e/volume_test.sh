# The music's volume as heard: the program starts at -12 dB (--volume), then + four
# times brings it to 0 dB and - four times back, in turns, while the sink's monitor is
# recorded. The music wanders in level from run to run, and over a few seconds within
# one, so both volumes are heard in the same run, in short alternating stretches: each
# -12 dB stretch is held against the 0 dB ones on either side, and the median of those
# differences is 12 +- 2 dB.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_ANALYSE_RECORDING:?the analyse_recording tool}"
start_display
start_pulse
start_prismoth --volume -12
wait_playing || fail "the program plays no sound"
grep -q 'music volume' "$WORK/prismoth.log" && fail "--volume said a key's line"
start_recording volume
recording_start=$(date +%s%N)
sleep 1

# Each stretch: its volume, and when the keys for it were sent (seconds into the recording).
stretches=()
press_times() {
    local key=$1 volume=$2
    stretches+=("$volume $((($(date +%s%N) - recording_start) / 1000000))")
    for _ in 1 2 3 4; do xdotool key "$key"; done
}
stretches+=("-12 0")
sleep 2
for _ in 1 2 3 4 5 6 7 8; do
    press_times plus 0
    sleep 2.5
    press_times minus -12
    sleep 2.5
done
stop_recording

# The change is heard about the music's lead later (half a second): each stretch is
# judged from 1.3 s after its keys to its end.
levels=()
for ((i = 0; i < ${#stretches[@]} - 1; i++)); do
    read -r volume from_ms <<<"${stretches[i]}"
    read -r _ to_ms <<<"${stretches[i + 1]}"
    level=$("$PRISMOTH_ANALYSE_RECORDING" --level "$(awk -v t="$from_ms" 'BEGIN { print t / 1000 + 1.3 }')" \
        "$(awk -v t="$to_ms" 'BEGIN { print t / 1000 }')" "$WORK/volume.raw") || fail "no level: $level"
    echo "stretch at $volume dB from $from_ms ms: $level dBFS"
    levels+=("$level")
done
# Stretches alternate -12, 0, -12, ... ; the first is the music's start, and left out.
difference=$(for ((i = 2; i + 1 < ${#levels[@]}; i += 2)); do
    awk -v a="${levels[i - 1]}" -v b="${levels[i + 1]}" -v c="${levels[i]}" 'BEGIN { print (a + b) / 2 - c }'
done | sort -n | awk '{ d[NR] = $1 } END { printf "%.2f", NR % 2 ? d[(NR + 1) / 2] : (d[NR / 2] + d[NR / 2 + 1]) / 2 }')
echo "0 dB stands $difference dB above -12 dB (median of neighbouring stretches)"
awk -v d="$difference" 'BEGIN { exit !(d >= 10 && d <= 14) }' || fail "the volume changed the level by $difference dB, not 12"
[ "$(grep -c 'music volume' "$WORK/prismoth.log")" -eq 64 ] || fail "not one line per volume key"
press Escape
expect_exit_zero Escape
echo "music volume: ok"
