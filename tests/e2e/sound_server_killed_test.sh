# The sound server dies while the program plays: the program says so once, goes on
# drawing at its usual cost (no thread left spinning on the dead stream), and Escape
# exits 0.
source "$(dirname "$0")/lib.sh"
start_display
start_pulse
start_prismoth

wait_playing || fail "the program does not play"
read -r cpu_before _ <<<"$(steady_cpu 2)"

kill_pulse
wait_output 'audio output failed' 100 || fail "no word about the lost sound server"
sleep 1
read -r cpu_after busiest total <<<"$(cpu_use 3)"
echo "CPU % of a core, the GL driver's left out: before the kill $cpu_before, after $cpu_after (busiest other thread $busiest; $total with the driver's)"
[ "$busiest" -lt 30 ] || fail "a thread keeps spinning after the server died ($busiest %)"
[ "$cpu_after" -lt $((cpu_before + 40)) ] || fail "CPU use did not settle ($cpu_before % -> $cpu_after %)"

wait_moving after || fail "the picture stopped after the server died"
lines=$(sound_lines)
[ "$lines" -ge 1 ] && [ "$lines" -le 2 ] || fail "$lines lines about the sound (one or two expected)"

press Escape
expect_exit_zero Escape
echo "sound server killed: ok"
