# Run by bench/flash/run.sh. The screen saver with --listen under the real daemon, while hard drum hits play: at most
# three flashes in any second on the whole screen.
source "$(dirname "$0")/../../tests/e2e/lib.sh"
source "$(dirname "$0")/../../tests/e2e/flash_lib.sh"
: "${PRISMOTH_MAKE_TRACK:?the make_track tool}"
start_pulse
"$PRISMOTH_MAKE_TRACK" --drums-only --seconds $((FLASH_SECONDS + 30)) "$WORK/drums.wav" || fail "no test track"
open_saver_sound_door
SAVER_ARGS=--listen
source "$(dirname "$0")/../../tests/e2e/saver_lib.sh"
wait_picture || fail "nothing drawn on the screen"
for _ in $(seq 50); do
    pactl list short source-outputs | grep -q . && break
    sleep 0.1
done
pactl list short source-outputs | grep -q . || fail "the screen saver does not listen"
play_track "$WORK/drums.wav"
sleep 2
watch_flashes saver-listen
stop_saver
flashes_ok
echo "no flashes from the screen saver listening: ok"
