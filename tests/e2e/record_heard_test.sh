# A recording holds what was heard between the two presses of R, at start-up and at
# steady state: its first three seconds are what the sink's monitor played right after the first
# press (or the first sound, when none was playing yet), its last three what it played
# up to the second press, both found there by cross-correlation, and between them it
# holds what was played, no more and no less. At start-up R comes 0.5 s after the window
# appears, while the pre-roll and the lead are still queued; at steady state 10 s after.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_HEARD_MATCH:?the heard_match tool}"
start_display
start_pulse

run=0
for wait_first in 0.5 10; do
    run=$((run + 1))
    rm -f "$WORK"/prismoth_*.flac
    mkfifo "$WORK/marks$run"
    "$PRISMOTH_HEARD_MATCH" "$WORK/marks$run" >"$WORK/heard$run.txt" 2>&1 &
    HELPER_PIDS+=($!)
    matcher=$!
    exec 5>"$WORK/marks$run"
    launch_prismoth --windowed
    wait_framed_window || fail "no window"
    xdotool mousemove 100 100
    sleep "$wait_first"
    echo mark >&5
    xdotool key r
    echo mark >&5
    wait_output 'recording the music to' 30 || fail "R did not start a recording"
    sleep 8.1
    echo mark >&5
    xdotool key r
    echo mark >&5
    wait_output 'recording stopped' 30 || fail "R did not stop the recording"
    expect_whole_recording
    # The monitor has played the first three seconds long since.
    echo "match $RECORDING" >&5
    exec 5>&-
    wait "$matcher" || fail "the recording could not be matched: $(cat "$WORK/heard$run.txt")"
    sed "s/^/R after $wait_first s: /" "$WORK/heard$run.txt"
    press Escape
    expect_exit_zero Escape
    read -r seconds apart span < <(sed -n 's/^recording \([0-9.]*\) s, presses \([0-9.]*\) s apart, played over \([0-9.]*\) s$/\1 \2 \3/p' "$WORK/heard$run.txt")
    read -r onset < <(sed -n 's/^music first played \([-+0-9.]*\) ms after.*/\1/p' "$WORK/heard$run.txt")
    read -r first r1 < <(sed -n 's/^first frame played \([-+0-9.]*\) ms after the first press, correlation \([-0-9.]*\)$/\1 \2/p' "$WORK/heard$run.txt")
    read -r last r2 < <(sed -n 's/^last frame played \([-+0-9.]*\) ms after the second press, correlation \([-0-9.]*\)$/\1 \2/p' "$WORK/heard$run.txt")
    [ -n "$seconds" ] && [ -n "$onset" ] && [ -n "$first" ] && [ -n "$last" ] || fail "no figures from the match"
    # The envelopes of drones alone correlate less than those with a stroke in them (an
    # end found 8 ms from its place matched at 0.49); the ends' places and the length
    # below carry the rest.
    # Where the recording should start: at the press, or at the first sound when nothing
    # was playing yet. The marks date the key's sending; the program sees it a frame or a
    # few later on a busy machine, so the file may begin up to 150 ms after them, never
    # before. Music made after R alone would begin half a second late (the output's lead).
    awk -v r1="$r1" -v r2="$r2" 'BEGIN { exit !(r1 > 0.45 && r2 > 0.45) }' ||
        fail "after $wait_first s: the recording's ends are not in what was played (r = $r1, $r2)"
    awk -v f="$first" -v o="$onset" 'BEGIN { e = o > 0 ? o : 0; exit !(f - e > -30 && f - e < 150) }' ||
        fail "after $wait_first s: the recording starts with what was played $first ms after the press (music from $onset ms)"
    awk -v l="$last" 'BEGIN { exit !(l > -30 && l < 150) }' ||
        fail "after $wait_first s: the recording ends with what was played $last ms after the second press"
    # What the file holds is what was played between its ends, without a gap or a repeat.
    awk -v s="$seconds" -v p="$span" 'BEGIN { d = s - p; exit !(d < 0.1 && d > -0.1) }' ||
        fail "after $wait_first s: the recording lasts $seconds s, the music it holds was played over $span s"
done
echo "record heard: ok"
