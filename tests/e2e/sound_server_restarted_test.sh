# The sound server is killed and a new one starts on the same socket: within 10 s the
# music goes on through it, as a recording of the new server's sink shows.
source "$(dirname "$0")/lib.sh"
start_display
start_pulse
start_prismoth
wait_output 'audio output' 1 && fail "a complaint about the sound before the kill"

kill_pulse
wait_output 'audio output failed' 50 || fail "no word about the lost sound server"
start_pulse
start_recording after-restart
wait_chord 20 "$WORK/after-restart.raw" || { echo "$RECORDING_RESULT"; fail "no music through the new server"; }
stop_recording
echo "$RECORDING_RESULT"
onset=$(sed -n 's/^onset at \([0-9.]*\) s.*/\1/p' <<<"$RECORDING_RESULT")
awk -v t="$onset" 'BEGIN { exit !(t < 10) }' || fail "the music came back only after $onset s"
wait_output 'audio output is back' 10 || fail "no word that the sound is back"
[ "$(sound_lines)" -eq 2 ] || fail "$(sound_lines) lines about the sound (two expected)"

press Escape
expect_exit_zero Escape
echo "sound server restarted: ok (music after $onset s)"
