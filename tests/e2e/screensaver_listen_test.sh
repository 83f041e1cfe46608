# The screen saver with --listen under the real daemon, run by an ordinary user: it
# follows a track that plays into the default output, as measured from outside.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_AV_OFFSET:?the av_offset tool}"
: "${PRISMOTH_MAKE_TRACK:?the make_track tool}"
start_pulse
"$PRISMOTH_MAKE_TRACK" --seconds 60 "$WORK/track.wav" || fail "no test track"
open_saver_sound_door
SAVER_ARGS=--listen
source "$(dirname "$0")/saver_lib.sh"
tr '\0' ' ' <"/proc/$SAVER_PID/cmdline" | grep -q -- ' --listen' || fail "Prismoth was not started with --listen"
wait_picture || fail "nothing drawn on the screen"
for _ in $(seq 50); do
    pactl list short source-outputs | grep -q . && break
    sleep 0.1
done
pactl list short source-outputs | grep -q . || fail "the screen saver does not listen: $(tail -5 "$WORK/daemon.log")"

play_track "$WORK/track.wav"
sleep 2
status=0
# 40 s of the track: a clear verdict through the saver's picture takes more than the 15 s
# a framed window needs.
# The daemon runs its programs at nice 10, and the measuring grabs the screen with most
# of a core: at nice 0 it starved the saver's frames on two cores. It runs as nice here.
nice -n 10 "$PRISMOTH_AV_OFFSET" --seconds 40 >"$WORK/offset.txt" 2>&1 || status=$?
cat "$WORK/offset.txt"
[ "$status" -eq 0 ] || fail "the screen saver's picture does not follow the track"

stop_saver
echo "screen saver listening under the daemon: ok"
