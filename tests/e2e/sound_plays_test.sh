# The program plays into the default output: a recording of the sink's first seconds is
# not silent, does not clip and rings with the drone chord. Escape still exits 0.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_ANALYSE_RECORDING:?the analyse_recording tool}"
start_display
start_pulse
start_recording music
start_prismoth

# The drones ring loudest just after the start; the analysis takes 4 s from the onset,
# so it is final once the recording holds that much.
result=
for _ in $(seq 40); do
    result=$("$PRISMOTH_ANALYSE_RECORDING" --from-onset 4 "$WORK/music.raw" || true)
    grep -q 'frames 88200 ' <<<"$result" && break
    sleep 0.5
done
stop_recording
echo "$result"
grep -q '^recording ok$' <<<"$result" || fail "the recording does not sound right"
[ "$(sound_lines)" -eq 0 ] || fail "the program complains about its sound"

press Escape
expect_exit_zero Escape
echo "sound plays: ok"
