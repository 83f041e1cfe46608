# SIGTERM and SIGINT end the program as Escape does: status 0, nothing on stderr, within
# 2 s once it runs, with the music playing and while minimised. During start-up and the
# rebuild after F1 the scene being made (the music's one-second pre-roll among it) is
# finished and torn down first, so those ends are allowed 5 s.
source "$(dirname "$0")/lib.sh"
start_display
start_pulse

# Starts the program with SIGINT at its default, as a terminal gives it (a script's
# background jobs start with it ignored), stderr kept apart.
start_with_stderr() {
    (cd "$WORK" && exec env --default-signal=INT "$PRISMOTH") \
        >"$WORK/prismoth.log" 2>"$WORK/stderr.log" &
    APP_PID=$!
}

# Sends signal $1 and checks the end: within $3 s, status 0, an empty stderr.
expect_clean_end() {
    local signal=$1 when=$2 seconds=$3 tenths
    kill -s "$signal" "$APP_PID"
    for tenths in $(seq $((seconds * 10 + 1))); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$APP_PID" 2>/dev/null && fail "still running $seconds s after $signal $when"
    EXIT_STATUS=0
    wait "$APP_PID" || EXIT_STATUS=$?
    APP_PID=
    [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS after $signal $when"
    [ ! -s "$WORK/stderr.log" ] || fail "$signal $when printed: $(head -5 "$WORK/stderr.log")"
    echo "$signal $when: ended in $((tenths - 1))/10 s"
}

# Waits for the full-screen window, and with "drawn" for a picture in it.
wait_started() {
    wait_window "$SCREEN_W" "$SCREEN_H" ||
        fail "no full-screen window appeared; stderr: $(head -5 "$WORK/stderr.log")"
    if [ "${1:-}" = drawn ]; then
        wait_picture || fail "nothing drawn; stderr: $(head -5 "$WORK/stderr.log")"
    fi
}

set_hidden() {
    xprop -id "$WINDOW" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN
}

for signal in TERM INT; do
    start_with_stderr
    wait_started drawn
    wait_own_stream || fail "no sound stream before $signal"
    expect_clean_end "$signal" "with the music playing" 2

    start_with_stderr
    wait_started drawn
    set_hidden
    wait_still hidden || fail "still drawing while minimised"
    expect_clean_end "$signal" "while minimised" 2

    start_with_stderr
    wait_started
    expect_clean_end "$signal" "at start-up" 5

    start_with_stderr
    wait_started drawn
    press F1
    wait_framed_window || fail "no framed window after F1"
    expect_clean_end "$signal" "while the framed window is being built" 5
done
echo "quit signals: ok"
