# S switches our music's sound off and on: off, the program's stream leaves the server
# and the picture keeps moving with the music; on again, the stream is back.
source "$(dirname "$0")/lib.sh"
start_display
start_pulse
start_prismoth
wait_own_stream || fail "the program plays no sound"

press s
for _ in $(seq 30); do
    [ "$(own_streams)" = 0 ] && break
    sleep 0.1
done
[ "$(own_streams)" = 0 ] || fail "the stream stayed after S"
wait_output 'sound off' 20 || fail "no word that the sound is off"
wait_moving silent || fail "the picture stood still with the sound off"

press s
wait_own_stream || fail "no stream after S again"
wait_output 'sound on' 20 || fail "no word that the sound is on"
grep -qiE 'audio output failed|could not be opened' "$WORK/prismoth.log" && fail "S was taken for a lost server"
press Escape
expect_exit_zero Escape
echo "sound off and on: ok"
