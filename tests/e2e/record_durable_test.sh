# A finished recording lasts: its data reach the disk (fsync) before its file is closed,
# and its folder's entry after, so a power cut does not leave a short or empty file under
# its name. Its mode follows the umask, as files a person asks for do. The program runs
# under strace, which logs the calls that make a file last, a file for each thread.
source "$(dirname "$0")/lib.sh"
start_display
use_private_pulse_paths
trace=$WORK/trace
(cd "$WORK" && umask 0002 && exec strace -ff -qq --seccomp-bpf -e trace=openat,fsync,fdatasync,close \
    -o "$trace" "$PRISMOTH") >"$WORK/prismoth.log" 2>&1 &
APP_PID=$!
wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window appeared"
wait_picture || fail "nothing drawn in the full-screen window"
press r
wait_output 'recording the music to prismoth_' 50 || fail "R did not start a recording"
sleep 2
press r
wait_output 'recording stopped;' 50 || fail "the second R did not stop the recording"
press Escape
expect_exit_zero "Escape after a recording"
file=$(recording_file)
mode=$(stat -c %a "$file")
echo "$(basename "$file"): mode $mode under umask 0002"
[ "$mode" = 664 ] || fail "the recording's mode is $mode under umask 0002, not 664"
flac -t -s "$file" || fail "the standard decoder rejects the recording"
# The file opened as descriptor N; then, in the order of one thread's calls, fsync(N),
# close(N), and the folder opened and synced.
fd=$(cat "$trace".* | sed -nE 's/^openat\(AT_FDCWD, "prismoth_[0-9_]+\.flac", .*O_CREAT.*\) = ([0-9]+)$/\1/p' | head -1)
[ -n "$fd" ] || fail "no trace of the recording's file being made"
verdict="no thread synced and closed it"
for thread in "$trace".*; do
    said=$(awk -v fd="$fd" '
        $0 ~ "^fsync\\(" fd "\\)" && !closed { synced = 1 }
        $0 ~ "^close\\(" fd "\\)" && !closed { closed = 1; if (!synced) { print "closed before fsync"; exit } next }
        closed && !dir && /^openat\(AT_FDCWD, "\.", O_RDONLY.*O_DIRECTORY/ { dir = $NF; next }
        dir && $0 ~ "^fsync\\(" dir "\\)" { print "ok"; exit }
        END { if (synced && closed && !dir) print "the folder never synced after" }
    ' "$thread")
    [ "$said" = ok ] && verdict=ok && break
    [ -n "$said" ] && [ "$verdict" != ok ] && [ "$said" != "closed before fsync" ] && verdict=$said
done
echo "the recording's calls: $verdict"
[ "$verdict" = ok ] || fail "the recording was not made to last: $verdict"
echo "record durable: ok"
