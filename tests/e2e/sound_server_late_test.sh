# The program starts before the sound server, as at a login: it runs silently, and once
# a server starts the music plays through it within 10 s.
source "$(dirname "$0")/lib.sh"
start_display
use_private_pulse_paths
start_prismoth
wait_output 'no audio output' 50 || fail "no word that there is no sound server"

start_pulse
start_recording late
wait_chord 20 "$WORK/late.raw" || { echo "$RECORDING_RESULT"; fail "no music through the late server"; }
stop_recording
echo "$RECORDING_RESULT"
onset=$(sed -n 's/^onset at \([0-9.]*\) s.*/\1/p' <<<"$RECORDING_RESULT")
awk -v t="$onset" 'BEGIN { exit !(t < 10) }' || fail "the music began only after $onset s"
[ "$(sound_lines)" -eq 2 ] || fail "$(sound_lines) lines about the sound (two expected)"

press Escape
expect_exit_zero Escape
echo "late sound server: ok (music after $onset s)"
