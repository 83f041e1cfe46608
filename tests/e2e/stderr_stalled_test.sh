# A standard error that nobody reads holds up nothing: with stderr on a pipe that is never
# read and a flood of PlayPause from the media controls, each of them a line, the frames
# keep coming, our player still answers, and SIGTERM ends the program at once.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/bus_lib.sh"
source "$(dirname "$0")/frames_lib.sh"
: "${PRISMOTH_MOTION_SHIM:?the motion shim}"
start_display
start_pulse
start_session_bus
frames=$WORK/frames.log
# A pipe the check holds open and never reads: it fills after some 64 kB.
mkfifo "$WORK/stall"
exec {stall}<>"$WORK/stall"
(cd "$WORK" && PRISMOTH_MOTION_LOG=$frames LD_PRELOAD=$PRISMOTH_MOTION_SHIM exec "$PRISMOTH") \
    >"$WORK/prismoth.log" 2>"$WORK/stall" &
APP_PID=$!
wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window appeared"
wait_player || fail "no player on the bus"

# 30,000 PlayPause calls over 6 s, sent without waiting for their answers: each one the
# program takes toggles the sound and says so on stderr, far more than the pipe holds.
"$PYTHON" -c '
import time
import dbus, dbus.lowlevel
bus = dbus.SessionBus()
for _ in range(600):
    for _ in range(50):
        m = dbus.lowlevel.MethodCallMessage("org.mpris.MediaPlayer2.prismoth", "/org/mpris/MediaPlayer2",
                                            "org.mpris.MediaPlayer2.Player", "PlayPause")
        m.set_no_reply(True)
        bus.send_message(m)
    bus.flush()
    time.sleep(0.01)' >"$WORK/flood.log" 2>&1 &
HELPER_PIDS+=($!)
sleep 2
from=$(frames_now)
sleep 5
read -r count gap <<<"$(frame_pace "$frames" "$from" "$(frames_now)")"
echo "during and after the flood: $count frames in the last 5 s, the longest gap $gap ms"
[ "$count" -ge 30 ] || fail "only $count frames in 5 s with stderr stalled"
[ "$gap" -lt 1500 ] || fail "the picture stood still for $gap ms with stderr stalled"
status=$(timeout 5 busctl --user --timeout=5 get-property org.mpris.MediaPlayer2.prismoth \
    /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player PlaybackStatus) ||
    fail "our player does not answer with stderr stalled"
echo "PlaybackStatus: $status"

# SIGTERM ends it within a few seconds, the stalled lines given up.
kill -TERM "$APP_PID"
sent=$(date +%s%N)
for _ in $(seq 50); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$APP_PID" 2>/dev/null && fail "SIGTERM did not end the program within 5 s"
ms=$((($(date +%s%N) - sent) / 1000000))
wait_exit
echo "ended ${ms} ms after SIGTERM, status $EXIT_STATUS"
# What reached the pipe is whole lines of the program's.
timeout 2 cat <&"$stall" >"$WORK/stderr.txt" || true
exec {stall}>&-
lines=$(grep -c '^Prismoth: sound o' "$WORK/stderr.txt" || true)
echo "$lines lines of the flood reached the pipe"
[ "$lines" -gt 100 ] || fail "the pipe holds $lines lines of the flood: $(head -c 300 "$WORK/stderr.txt")"
echo "stderr stalled: ok"
