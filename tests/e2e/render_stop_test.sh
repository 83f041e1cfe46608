# SIGINT or SIGTERM while a video is being made: what is done so far becomes a complete
# file that ffprobe reads, both streams as long as the last line says, and nothing hidden
# is left behind. Away from a terminal the progress comes as a line every few seconds.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"

for signal in INT TERM; do
    file="$WORK/stopped-$signal.mp4"
    # SIGINT at its default, as a terminal gives it (a script's background jobs ignore it).
    env --default-signal=INT "$PRISMOTH" --render "$file" --seconds 3600 --size 320x180 --fps 30 \
        2>"$WORK/stderr.log" &
    pid=$!
    for _ in $(seq 300); do
        grep -q "^prismoth: [0-9.]* s of 3600.0 s, " "$WORK/stderr.log" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q "^prismoth: [0-9.]* s of 3600.0 s, [0-9.e+]*x real time$" "$WORK/stderr.log" ||
        fail "$signal: no progress line in 30 s: $(cat "$WORK/stderr.log")"
    kill -"$signal" "$pid"
    status=0
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$signal: still running 30 s after the signal"
    wait "$pid" || status=$?
    [ "$status" = 0 ] || fail "$signal: exit status $status: $(cat "$WORK/stderr.log")"
    last=$(tail -1 "$WORK/stderr.log")
    seconds=$(sed -nE "s|^prismoth: stopped; wrote $file: ([0-9.]+) s, [0-9.]+ [kMG]B$|\1|p" <<<"$last")
    [ -n "$seconds" ] || fail "$signal: last line: $last"
    awk -v s="$seconds" 'BEGIN { exit !(s > 1) }' || fail "$signal: only $seconds s made"
    expect_near "$(stream_seconds "$file" v)" "$seconds" 0.0334 "$signal video"
    expect_near "$(stream_seconds "$file" a)" "$seconds" 0.0334 "$signal sound"
    # The whole file decodes.
    ffmpeg -v error -xerror -i "$file" -f null - 2>"$WORK/decode.log" || fail "$signal: $(cat "$WORK/decode.log")"
    expect_no_hidden "$WORK"
done
echo "render stop: ok"
