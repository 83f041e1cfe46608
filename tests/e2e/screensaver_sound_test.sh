# As a screen saver the program is silent unless given --sound: with a sound server
# running it opens no stream, yet the picture moves; with --sound it plays.
source "$(dirname "$0")/lib.sh"
start_display
start_pulse

hold_window 640 480

for sound in no yes; do
    args=(--window-id "$HELD")
    [ "$sound" = yes ] && args+=(--sound)
    launch_prismoth "${args[@]}"
    wait_picture || fail "nothing drawn (sound $sound)"
    if [ "$sound" = no ]; then
        # The music is made all the same: it keeps the swarm moving.
        wait_moving silent 1000 || fail "the silent picture stands still"
        # Watched as long as --sound is given to open its stream.
        expect_no_stream "a stream was opened without --sound"
    else
        wait_own_stream || fail "no stream with --sound within $STREAM_SECONDS s"
    fi
    [ "$(sound_lines)" -eq 0 ] || fail "the program complains about its sound (sound $sound)"
    kill -TERM "$APP_PID"
    expect_exit_zero "SIGTERM (sound $sound)"
done
echo "screen saver sound: ok"
