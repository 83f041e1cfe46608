# A recording is whole however the program ends: Escape, the window's close button,
# SIGINT and SIGTERM finish the file, which decodes to as many frames as the stop line
# says; F1 in the middle carries the recording over into the new window. No sound
# server is running: the music is recorded as rendered all the same. After SIGKILL all
# but the last moments still decode.
source "$(dirname "$0")/lib.sh"
start_display
use_private_pulse_paths

WINDOW_NAME='^Prismoth \(recording\)$'
run=0
for end in Escape close SIGINT SIGTERM; do
    run=$((run + 1))
    (cd "$WORK" && exec env --default-signal=INT "$PRISMOTH" --windowed --record) \
        >"$WORK/prismoth.log" 2>&1 &
    APP_PID=$!
    wait_framed_window || fail "no framed window titled as recording ($end)"
    if [ "$end" = SIGTERM ]; then
        # The new full-screen scene starts the music again, its pre-roll recorded too.
        press F1
        wait_window "$SCREEN_W" "$SCREEN_H" || fail "F1 lost the recording's title"
    fi
    sleep 2
    case $end in
    Escape) press Escape ;;
    close) "$PRISMOTH_SEND_CLOSE" "$WINDOW" || fail "could not send the close request" ;;
    SIGINT) kill -INT "$APP_PID" ;;
    SIGTERM) kill -TERM "$APP_PID" ;;
    esac
    expect_exit_zero "$end while recording"
    expect_whole_recording "$end"
    file=$RECORDING
    [ "$(grep -c 'recording the music to' "$WORK/prismoth.log")" = 1 ] || fail "after $end more than one recording"
    echo "$end: $RECORDING_NAME whole, $RECORDING_FRAMES frames"
    mkdir -p "$WORK/run$run"
    mv "$file" "$WORK/run$run/"
done

# SIGKILL: the file stops where the disk got it. The encoder hands each FLAC frame of
# 4096 samples to the disk as it is made, the writer thread empties its ring at once, and
# the drawing side holds back at most a block behind the ear; all but the last second
# decodes.
launch_prismoth --windowed
WINDOW_NAME='^Prismoth$'
wait_framed_window || fail "no framed window"
sleep 2
before=$(date +%s.%N)
press r
after=$(date +%s.%N)
wait_output 'recording the music to' 30 || fail "R did not start a recording"
sleep 4
kill -KILL "$APP_PID"
killed=$(date +%s.%N)
wait "$APP_PID" 2>/dev/null || true
APP_PID=
file=$(recording_file)
decoded=$(flac_frames "$file")
wall=$(echo "$killed - ($before + $after) / 2" | bc -l)
echo "SIGKILL: $decoded frames decode ($(echo "$decoded / 22050" | bc -l | cut -c1-5) s) after $(echo "$wall" | cut -c1-5) s of recording"
# Up to the last second, and never beyond the clock: the file follows the ear, give or
# take how soon the program saw the key.
awk -v f="$decoded" -v w="$wall" 'BEGIN { s = f / 22050; exit !(s > w - 1 && s < w + 0.15) }' ||
    fail "after SIGKILL $decoded frames decode over $wall s of recording"
# Four seconds from the start: drone 3 begins only with the first block after the
# pre-roll and drone 1 sounds on the right alone until then, and the other drones are
# plucked at random, so only the root is sure to stand clear (a run of 3.3 s had 55 Hz
# 20.7 dB above its neighbours, 110 Hz 3.9 and 82.4 Hz 1.3). The file must decode, ring
# and not clip; the chord itself is the other checks' matter.
"$PRISMOTH_ANALYSE_RECORDING" --min-tones 1 "$file" >"$WORK/analysis" 2>&1 || true
cat "$WORK/analysis"
grep -q '^recording ok$' "$WORK/analysis" || fail "the killed recording does not ring with the drone chord"
echo "record ends: ok"
