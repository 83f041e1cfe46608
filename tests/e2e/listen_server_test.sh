# Listening with no sound server: one line, the buttons rest, and Escape exits 0. A server
# that goes away and a new one: one line each way, and listening again within 5 s.
source "$(dirname "$0")/lib.sh"
start_display
use_private_pulse_paths
start_prismoth --listen
wait_output 'nothing to listen to' 50 || fail "no word that there is nothing to listen to"
[ "$(sound_lines)" -eq 1 ] || fail "$(sound_lines) lines about the sound (one expected)"
press Escape
expect_exit_zero "Escape with no sound server"

start_pulse
start_prismoth --listen
wait_output 'listening to' 50 || fail "no word of what is listened to"
kill_pulse
wait_output 'nothing to listen to' 50 || fail "no word that the server went away"
start_pulse
start=$(date +%s%N)
for _ in $(seq 100); do
    [ "$(grep -c 'listening to' "$WORK/prismoth.log")" -ge 2 ] && break
    sleep 0.05
done
back=$((($(date +%s%N) - start) / 1000000))
[ "$(grep -c 'listening to' "$WORK/prismoth.log")" -ge 2 ] || fail "not listening again"
echo "listening again $back ms after the new server started"
[ "$back" -le 5000 ] || fail "listening again took $back ms"
[ "$(grep -c 'nothing to listen to' "$WORK/prismoth.log")" -eq 1 ] || fail "more than one line about the loss"
press Escape
expect_exit_zero Escape
echo "listening through a lost server: ok"
