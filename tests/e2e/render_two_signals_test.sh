# Two quit signals in quick succession while a video is made, as an impatient Ctrl+C
# twice or a second kill gives them: whatever their timing, the result is a whole video
# under its name (exit 0, its last line says so), or the status of the second signal
# with one line that says what became of the video: removed, where the signal cut the
# finishing short, or complete, where it came just after (or no line of its own, where it
# came after the video's last line). Never a hidden half file.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"

signal_number() { kill -l "$1"; }

# first signal, second signal, seconds between them
cases=(
    "TERM TERM 0"
    "TERM TERM 0.01"
    "INT INT 0.01"
    "INT TERM 0.03"
    "TERM INT 0.1"
)
whole=0
removed=0
complete=0
for c in "${cases[@]}"; do
    read -r first second gap <<<"$c"
    file="$WORK/twice-$first-$second-$gap.mp4"
    # SIGINT at its default, as a terminal gives it.
    env --default-signal=INT "$PRISMOTH" --render "$file" --size 1280x720 --seconds 30 \
        2>"$WORK/stderr.log" &
    pid=$!
    for _ in $(seq 300); do
        [ -n "$(find "$WORK" -maxdepth 1 -name '.twice-*.part' -size +100k)" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null || fail "$c: ended before the signals: $(cat "$WORK/stderr.log")"
    kill -"$first" "$pid"
    sleep "$gap"
    kill -"$second" "$pid" 2>/dev/null || true
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$c: still running 30 s after the signals"
    status=0
    wait "$pid" || status=$?
    last=$(tail -1 "$WORK/stderr.log")
    expect_no_hidden "$WORK"
    if [ "$status" = 0 ]; then
        [[ "$last" =~ ^"prismoth: stopped; wrote $file: "[0-9.]+" s, "[0-9.]+" "[kMG]B$ ]] ||
            fail "$c: exit 0, last line: $last"
        ffmpeg -v error -xerror -i "$file" -f null - 2>"$WORK/decode.log" || fail "$c: $(cat "$WORK/decode.log")"
        whole=$((whole + 1))
    else
        [ "$status" = $((128 + $(signal_number "$second"))) ] ||
            fail "$c: exit status $status: $(cat "$WORK/stderr.log")"
        told=$(grep -c 'stopped again' "$WORK/stderr.log" || true)
        if [ "$told" = 0 ] && [[ "$last" =~ ^"prismoth: stopped; wrote $file: " ]]; then
            # The second signal came after the video was done and said so, during the
            # exit: nothing was left to tell of, and the signal ends the program.
            ffmpeg -v error -xerror -i "$file" -f null - 2>"$WORK/decode.log" || fail "$c: $(cat "$WORK/decode.log")"
            complete=$((complete + 1))
            continue
        fi
        [ "$told" = 1 ] || fail "$c: $(cat "$WORK/stderr.log")"
        if [ -e "$file" ]; then
            [ "$last" = "prismoth: stopped again; $file is complete" ] || fail "$c: killed, last line: $last"
            ffmpeg -v error -xerror -i "$file" -f null - 2>"$WORK/decode.log" || fail "$c: $(cat "$WORK/decode.log")"
            complete=$((complete + 1))
        else
            [ "$last" = "prismoth: stopped again before $file was finished; no video made" ] ||
                fail "$c: no file, last line: $last"
            removed=$((removed + 1))
        fi
    fi
done
echo "render two signals: ok ($whole whole, $removed removed, $complete complete when stopped)"
