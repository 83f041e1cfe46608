# The sound server freezes (SIGSTOP) under a playing stream: the picture keeps moving at
# a low cost, the program says so once, and Escape while the server is still frozen
# exits 0 within a few seconds.
source "$(dirname "$0")/lib.sh"
start_display
start_pulse
start_prismoth

wait_playing || fail "the program does not play"
read -r cpu_before _ <<<"$(steady_cpu 2)"

freeze_pulse
wait_moving frozen || fail "the picture stood still while the server froze"
wait_moving still-frozen || fail "the picture stood still while the server stayed frozen"
wait_output 'audio output failed' 50 || fail "no word about the stuck sound server"
read -r cpu_after busiest total <<<"$(cpu_use 2)"
echo "CPU % of a core, the GL driver's left out: playing $cpu_before, server frozen $cpu_after (busiest other thread $busiest; $total with the driver's)"
[ "$busiest" -lt 30 ] || fail "a thread spins while the server is frozen ($busiest %)"
[ "$cpu_after" -lt $((cpu_before + 40)) ] || fail "CPU use rose while the server is frozen"
[ "$(sound_lines)" -eq 1 ] || fail "$(sound_lines) lines about the sound (one expected)"

# Timed from the key's delivery: xdotool's own start-up is no part of the exit.
xdotool mousemove 100 100
xdotool key Escape
start=$(date +%s%N)
expect_exit_zero "Escape with the server frozen"
took=$((($(date +%s%N) - start) / 1000000))
echo "exit took $took ms with the server frozen"
[ "$took" -lt 4000 ] || fail "exit took $took ms"
echo "sound server frozen: ok"
