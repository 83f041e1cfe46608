# A recording that fills the disk: the file keeps a valid FLAC stream up to its last whole
# frame, with its length in the header, and one line says so; a later R on the full disk
# gives one line and a note on screen, and leaves no file. The working directory is a
# 2 MB tmpfs, nearly filled first so that the recording reaches its end in a few seconds.
source "$(dirname "$0")/lib.sh"
DISK=$WORK/disk
mkdir -p "$DISK"
mount -t tmpfs -o size=2m tmpfs "$DISK" || fail "cannot mount a small tmpfs (this check runs as root)"
trap 'kill "$APP_PID" 2>/dev/null || true; sleep 0.3; umount -l "$DISK" 2>/dev/null || true; cleanup' EXIT
head -c 1800000 /dev/zero >"$DISK/filler"
start_display
use_private_pulse_paths

(cd "$DISK" && exec "$PRISMOTH") >"$WORK/prismoth.log" 2>&1 &
APP_PID=$!
wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window appeared"
wait_picture || fail "nothing drawn in the full-screen window"
press r
wait_output 'recording the music to prismoth_' 50 || fail "R did not start a recording"
wait_output 'cannot write the recording' 150 || fail "no line said the disk was full"
cat "$WORK/prismoth.log"
grep -q 'No space left on device' "$WORK/prismoth.log" || fail "the line does not say the disk is full"
files=("$DISK"/prismoth_*.flac)
[ ${#files[@]} = 1 ] && [ -f "${files[0]}" ] || fail "not one recording: ${files[*]}"
file=${files[0]}
# Its thread has closed it once its header holds the length.
for _ in $(seq 50); do
    [ "$(metaflac --show-total-samples "$file" 2>/dev/null || echo 0)" != 0 ] && break
    sleep 0.1
done
flac -t -s "$file" || fail "the standard decoder rejects the cut recording"
total=$(metaflac --show-total-samples "$file")
decoded=$(flac_frames "$file")
echo "cut recording: $(stat -c %s "$file") bytes, $decoded frames decode, the header says $total"
[ "$decoded" -gt 22050 ] || fail "only $decoded frames reached the disk"
[ "$total" = "$decoded" ] || fail "the header says $total samples, $decoded decode"

# The note of the first R has gone; a second R on the full disk.
sleep 2
lines=$(wc -l <"$WORK/prismoth.log")
press r
# Notes stand at the top left, over black, for a second and a half.
grab_burst after-second-r 2
wait_output 'cannot record to .*No space left on device' 30 || fail "no line said the second R failed"
NOTE=400x50+80+40
shown=$(most_text $NOTE "${BURST[@]}")
[ "$shown" -gt 40 ] || fail "no note on screen after the failed R ($shown text pixels at most)"
sleep 0.5
added=$(($(wc -l <"$WORK/prismoth.log") - lines))
[ "$added" = 1 ] || fail "the failed R gave $added lines: $(tail -n "$added" "$WORK/prismoth.log")"
files=("$DISK"/prismoth_*.flac)
[ ${#files[@]} = 1 ] || fail "the failed R left a file: ${files[*]}"
press Escape
expect_exit_zero "Escape after a full disk"
flac -t -s "$file" || fail "the recording was spoilt at the end of the program"
echo "record full disk: ok"
