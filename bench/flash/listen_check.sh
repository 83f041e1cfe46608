# Run by bench/flash/run.sh. Listening to hard, irregular drum hits, 2-8 a second, loud against silence: the hardest
# thing to watch. The picture follows them with at most three flashes in any second, at
# one pass and at five (LISTEN_PASSES, if set, names other pass counts).
source "$(dirname "$0")/../../tests/e2e/lib.sh"
source "$(dirname "$0")/../../tests/e2e/flash_lib.sh"
: "${PRISMOTH_MAKE_TRACK:?the make_track tool}"
start_pulse
"$PRISMOTH_MAKE_TRACK" --drums-only --seconds $((FLASH_SECONDS * 2 + 30)) "$WORK/drums.wav" ||
    fail "no test track"
play_track "$WORK/drums.wav"
for passes in ${LISTEN_PASSES:-1 5}; do
    start_display
    start_prismoth --listen --passes "$passes"
    wait_output 'listening to' 50 || fail "no word of what is listened to"
    sleep 2
    watch_flashes "listen-passes$passes"
    press Escape
    expect_exit_zero "Escape (passes $passes)"
    stop_display
done
flashes_ok
echo "no flashes while listening to drums: ok"
