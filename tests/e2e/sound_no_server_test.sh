# With no sound server to reach, the program says so in one line and runs on silently,
# still drawing; Escape exits 0.
source "$(dirname "$0")/lib.sh"
start_display
use_private_pulse_paths
start_prismoth

wait_moving silent || fail "the picture does not move without sound"
[ "$(sound_lines)" -eq 1 ] || fail "expected one line about the sound, got $(sound_lines)"
grep -qi 'no audio output' "$WORK/prismoth.log" || fail "the line does not say there is no audio output"

press Escape
expect_exit_zero Escape
echo "sound without a server: ok"
