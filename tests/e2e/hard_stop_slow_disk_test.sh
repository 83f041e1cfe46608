# A second quit signal while a slow disk holds up the last step of saving a file (its
# fsync, stretched here to seconds from outside): the program ends at once with that
# signal, the file being made is removed, one line says so, and what was there before is
# as it was. First a video being finished, then the settings being saved at the end of
# a run.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"
strace -qq -o /dev/null true || fail "strace cannot trace here (ptrace refused), and this check watches through it"

# Runs a program with every fsync held up 4 s on entry. The two signals below are of two
# kinds: two of a kind sent while the threads that could take them are held up merge
# into one.
SLOW_DISK=(strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=4000000)

# The program traced by $1 (strace's pid), once it is there.
traced_pid() {
    local pid
    for _ in $(seq 100); do
        pid=$(pgrep -P "$1" -x prismoth || true)
        [ -n "$pid" ] && { echo "$pid"; return 0; }
        sleep 0.1
    done
    return 1
}

# Waits up to 20 s for a file matching the pattern $2 in the folder $1; fails with $3.
wait_for() {
    for _ in $(seq 200); do
        [ -n "$(find "$1" -maxdepth 1 -name "$2")" ] && return 0
        sleep 0.1
    done
    fail "$3"
}

# Waits for $1 to end and fails unless it ends with the signal $2.
expect_ended_by() {
    local status=0
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2>/dev/null && fail "$3: still running 10 s after the second signal"
    wait "$1" || status=$?
    [ "$status" = $((128 + $(kill -l "$2"))) ] || fail "$3: exit status $status"
}

mkdir "$WORK/videos"
cd "$WORK/videos"
# A video: the first signal stops it; the second comes while its data is being synced.
env --default-signal=INT "${SLOW_DISK[@]}" "$PRISMOTH" --render clip.mp4 --seconds 30 --size 320x180 \
    2>"$WORK/stderr.log" &
tracer=$!
pid=$(traced_pid "$tracer") || fail "the video: the program did not start"
wait_for . '.clip.mp4.*.part' "the video: nothing being made"
sleep 0.5
kill -TERM "$pid"
sleep 1
kill -INT "$pid" 2>/dev/null || fail "the video: ended before the second signal: $(cat "$WORK/stderr.log")"
expect_ended_by "$tracer" INT "the video"
[ -z "$(ls -A)" ] || fail "the video: left $(ls -A)"
# The program's own lines past the progress (the tracer may add its own).
[ "$(grep -v '^prismoth: [0-9.]* s of' "$WORK/stderr.log" | grep -c '^prismoth')" = 1 ] ||
    fail "the video: said $(cat "$WORK/stderr.log")"
grep -qx "prismoth: stopped again before clip.mp4 was finished; no video made" "$WORK/stderr.log" ||
    fail "the video: said $(cat "$WORK/stderr.log")"

# The settings: M changes one, Escape saves it; two signals while the save is held up.
printf 'passes = 4\n' >"$SETTINGS"
start_display
# SIGINT at its default, as a terminal gives it.
env --default-signal=INT "${SLOW_DISK[@]}" "$PRISMOTH" >"$WORK/prismoth.log" 2>&1 &
tracer=$!
APP_PID=$tracer
wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window appeared"
wait_picture || fail "nothing drawn in the full-screen window"
pid=$(traced_pid "$tracer") || fail "the settings: the program did not start"
press m
press Escape
wait_for "$(dirname "$SETTINGS")" 'settings.conf.*' "the settings: no save begun"
kill -TERM "$pid"
sleep 0.3
kill -INT "$pid" 2>/dev/null || fail "the settings: ended before the second signal"
expect_ended_by "$tracer" INT "the settings"
APP_PID=
[ "$(ls -A "$(dirname "$SETTINGS")")" = settings.conf ] || fail "the settings: left $(ls -A "$(dirname "$SETTINGS")")"
[ "$(cat "$SETTINGS")" = "passes = 4" ] || fail "the settings: the file became $(cat "$SETTINGS")"
grep -qx "Prismoth: stopped again; the settings are not saved" "$WORK/prismoth.log" ||
    fail "the settings: said $(cat "$WORK/prismoth.log")"
echo "hard stop on a slow disk: ok"
