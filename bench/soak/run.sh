#!/usr/bin/env bash
# Memory, threads and open files over many window switches (F1) and sound-server
# restarts, on the real program with a private X display and PulseAudio server.
# Prints figures; judges nothing. Usage: bench/soak/run.sh PRISMOTH [TOGGLES] [RESTARTS]
# With HEAPTRACK=1 the program runs under heaptrack and its leaks are printed at the end.
# With LISTEN=1 it listens to the desktop from the start, switches listening off and on
# (L twice) with every F1, and counts the restarts it listens again after.
set -euo pipefail
source "$(dirname "$0")/../../tests/e2e/lib.sh"
toggles=${2:-300}
restarts=${3:-25}

figures() {
    local pid=$APP_PID
    [ "${HEAPTRACK:-0}" = 1 ] && pid=$(pgrep -n -x prismoth || echo "$APP_PID")
    printf '%-28s rss %6d KB  threads %3d  files %3d  maps %4d\n' "$1" \
        "$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")" \
        "$(ls "/proc/$pid/task" | wc -l)" "$(ls "/proc/$pid/fd" | wc -l)" "$(wc -l <"/proc/$pid/maps")"
}

listen= back='audio output is back'
if [ "${LISTEN:-0}" = 1 ]; then listen=--listen back='listening to'; fi

start_display
start_pulse
if [ "${HEAPTRACK:-0}" = 1 ]; then
    (cd "$WORK" && exec heaptrack -o "$WORK/heap" "$PRISMOTH" --windowed $listen) >"$WORK/prismoth.log" 2>&1 &
    APP_PID=$!
else
    launch_prismoth --windowed $listen
fi
wait_framed_window || fail "no window"
full=0
for i in $(seq "$toggles"); do
    press F1
    [ -n "$listen" ] && { press l; press l; }
    if [ $full = 0 ]; then wait_window "$SCREEN_W" "$SCREEN_H" || fail "toggle $i"; full=1
    else wait_framed_window || fail "toggle $i"; full=0; fi
    [ "$i" = 50 ] && figures "after 50 toggles"
done
figures "after $toggles toggles"

came_back=0
for i in $(seq "$restarts"); do
    kill_pulse
    start_pulse
    before=$(grep -c "$back" "$WORK/prismoth.log" || true)
    for _ in $(seq 100); do
        [ "$(grep -c "$back" "$WORK/prismoth.log" || true)" -gt "$before" ] && { came_back=$((came_back + 1)); break; }
        sleep 0.1
    done
    { [ "$i" = 5 ] || [ $((i % 10)) = 0 ]; } && figures "after $i server restarts"
done
[ $((restarts % 10)) = 0 ] || figures "after $restarts server restarts"
echo "${listen:+listening: }the sound came back after $came_back of $restarts restarts"
press Escape
wait_exit
if [ "${HEAPTRACK:-0}" = 1 ]; then
    # Each site's total and its number of calls: a site whose calls grow with the
    # toggles or the restarts is a leak of ours to mend.
    heaptrack_print --print-leaks 1 --print-peaks 0 --print-allocators 0 --print-temporary 0 \
        "$WORK"/heap*.zst 2>/dev/null | grep -E '^(total memory leaked|[0-9.]+[KMG]?B? leaked over)' | head -20
fi
