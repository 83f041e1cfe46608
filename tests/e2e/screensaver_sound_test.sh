# As a screen saver the program is silent unless given --sound: with a sound server
# running it opens no stream, yet the picture moves; with --sound it plays.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_PLAIN_WINDOW:?the plain_window tool}"
start_display
start_pulse

"$PRISMOTH_PLAIN_WINDOW" 640 480 >"$WORK/held" &
HOLDER_PID=$!
trap 'kill "$HOLDER_PID" 2>/dev/null; cleanup' EXIT
for _ in $(seq 50); do [ -s "$WORK/held" ] && break; sleep 0.1; done
HELD=$(head -1 "$WORK/held")
[ -n "$HELD" ] || fail "no plain window"

# Streams on the server that belong to the running program.
own_streams() {
    pactl list sink-inputs 2>/dev/null | grep -c "application.process.id = \"$APP_PID\"" || true
}

for sound in no yes; do
    args=(--window-id "$HELD")
    [ "$sound" = yes ] && args+=(--sound)
    (cd "$WORK" && exec "$PRISMOTH" "${args[@]}") >"$WORK/prismoth.log" 2>&1 &
    APP_PID=$!
    wait_picture || fail "nothing drawn (sound $sound)"
    if [ "$sound" = no ]; then
        # The music is made all the same: it keeps the swarm moving.
        first=$(screenshot still-1)
        sleep 1
        [ "$(pixels_changed "$first" "$(screenshot still-2)")" -gt 1000 ] || fail "the silent picture stands still"
        [ "$(own_streams)" = 0 ] || fail "a stream was opened without --sound"
    else
        for _ in $(seq 100); do
            [ "$(own_streams)" != 0 ] && break
            sleep 0.1
        done
        [ "$(own_streams)" != 0 ] || fail "no stream with --sound"
    fi
    [ "$(sound_lines)" -eq 0 ] || fail "the program complains about its sound (sound $sound)"
    kill -TERM "$APP_PID"
    expect_exit_zero "SIGTERM (sound $sound)"
done
echo "screen saver sound: ok"
