# A snapshot whose disk does not answer (every fsync held up 15 s from outside) holds the
# end of the run only within its bound: some 10 s after Escape one line says the snapshot
# is not saved, and nothing of it is left behind. A second quit signal while the end waits
# for it ends the program at once, removing what was written. Either way the process is
# gone only once the kernel lets go of the thread held in fsync, as on a real stuck disk.
source "$(dirname "$0")/lib.sh"
strace -qq -o /dev/null true || fail "strace cannot trace here (ptrace refused), and this check holds the disk through it"
start_display

# SIGINT at its default, as a terminal gives it, for the second signal below.
STUCK_DISK=(env --default-signal=INT strace -f -qq --seccomp-bpf -o /dev/null -e trace=fsync
    -e inject=fsync:delay_enter=15000000)
SNAPSHOT=snap_${SCREEN_W}_x_${SCREEN_H}_1.png

# Starts the program on the stuck disk, presses P and waits for the snapshot's passing
# file; the tracer's pid goes to APP_PID, the program's to PID.
snapshot_on_stuck_disk() {
    (cd "$WORK" && exec "${STUCK_DISK[@]}" "$PRISMOTH") >"$WORK/prismoth.log" 2>&1 &
    APP_PID=$!
    wait_window "$SCREEN_W" "$SCREEN_H" || fail "$1: no full-screen window appeared"
    wait_picture || fail "$1: nothing drawn in the full-screen window"
    PID=$(pgrep -P "$APP_PID" -x prismoth) || fail "$1: the program is not traced"
    press p
    for _ in $(seq 100); do
        [ -n "$(find "$WORK" -maxdepth 1 -name ".$SNAPSHOT.*.part")" ] && return 0
        sleep 0.1
    done
    fail "$1: no snapshot being written"
}

# Fails unless the work folder holds nothing of the snapshot.
expect_nothing_left() {
    local left
    left=$(find "$WORK" -maxdepth 1 -name "*snap_*")
    [ -z "$left" ] || fail "$1: left $left"
}

# Milliseconds from $1 (date +%s%N) until the program's line $2, within $3 s; -1 without it.
ms_until_line() {
    for _ in $(seq $(($3 * 10))); do
        if grep -qxF "$2" "$WORK/prismoth.log"; then
            echo $((($(date +%s%N) - $1) / 1000000))
            return
        fi
        sleep 0.1
    done
    echo -1
}

snapshot_on_stuck_disk "Escape"
press Escape
sent=$(date +%s%N)
ms=$(ms_until_line "$sent" "Snapshot: $SNAPSHOT was not finished in time; not saved" 20)
echo "Escape: the snapshot given up $ms ms later"
# The bound is 10 s; the stuck fsyncs would hold it 30.
[ "$ms" -ge 0 ] || fail "Escape: the snapshot was not given up within 20 s: $(cat "$WORK/prismoth.log")"
[ "$ms" -ge 9000 ] || fail "Escape: the snapshot was given up after $ms ms, without waiting for it"
[ "$ms" -lt 12000 ] || fail "Escape: the snapshot was given up after $ms ms, past the bound"
expect_nothing_left "Escape"
expect_exit_zero "Escape"
expect_nothing_left "Escape"
[ "$(grep -c '^Snapshot' "$WORK/prismoth.log")" = 1 ] || fail "Escape: said $(cat "$WORK/prismoth.log")"

# Two signals of two kinds: two of a kind sent while the threads that could take them are
# held up merge into one.
snapshot_on_stuck_disk "two signals"
kill -TERM "$PID"
sleep 1
kill -INT "$PID" 2>/dev/null || fail "two signals: ended before the second: $(cat "$WORK/prismoth.log")"
sent=$(date +%s%N)
ms=$(ms_until_line "$sent" "Snapshot: stopped again before $SNAPSHOT was finished; not saved" 20)
echo "two signals: the snapshot removed $ms ms after the second"
[ "$ms" -ge 0 ] || fail "two signals: no line within 20 s: $(cat "$WORK/prismoth.log")"
[ "$ms" -lt 3000 ] || fail "two signals: the snapshot removed $ms ms after the second"
expect_nothing_left "two signals"
wait_exit
[ "$EXIT_STATUS" = $((128 + $(kill -l INT))) ] || fail "two signals: exit status $EXIT_STATUS"
expect_nothing_left "two signals"
[ "$(grep -c '^Snapshot' "$WORK/prismoth.log")" = 1 ] || fail "two signals: said $(cat "$WORK/prismoth.log")"
echo "snapshot on a stuck disk: ok"
