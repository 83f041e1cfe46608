# The command-line courtesies: --version and --help print and exit 0, a wrong option or
# a wrong pair of options exits 2 with a hint and makes nothing, --windowed opens the
# framed window, and --mute opens no stream on a sound server that is there to take one.
source "$(dirname "$0")/lib.sh"

out=$("$PRISMOTH" --version) || fail "--version exit status $?"
grep -Eq '^prismoth [0-9]+\.[0-9]+\.[0-9]+$' <<<"$out" || fail "--version printed: $out"
"$PRISMOTH" --help | grep -q -- '--windowed' || fail "--help does not list --windowed"

status=0
err=$("$PRISMOTH" --fullscreen 2>&1 >/dev/null) || status=$?
[ "$status" = 2 ] || fail "unknown option exit status $status"
[ "$(wc -l <<<"$err")" = 2 ] && grep -q "unknown option '--fullscreen'" <<<"$err" &&
    grep -q -- "--help" <<<"$err" || fail "unknown option said: $err"

# Live-picture options with a video, and values out of range: refused before anything
# is made. Each asks for a short, small video, so that a wrong acceptance ends soon.
while IFS='|' read -r args said; do
    read -ra argv <<<"$args"
    status=0
    err=$(cd "$WORK" && "$PRISMOTH" --render clip.mp4 "${argv[@]}" 2>&1 >/dev/null) || status=$?
    [ "$status" = 2 ] || fail "$args: exit status $status"
    [ "$(wc -l <<<"$err")" = 2 ] && grep -qF "prismoth: $said" <<<"$err" && grep -q -- "--help" <<<"$err" ||
        fail "$args said: $err"
    [ ! -e "$WORK/clip.mp4" ] || fail "$args made a video"
done <<'CASES'
--mute --seconds 1 --size 64x64 --fps 10|'--mute' is for the live picture; it cannot be used with '--render'
--record --seconds 1 --size 64x64 --fps 10|'--record' is for the live picture; it cannot be used with '--render'
--size 640x8 --seconds 1 --fps 10|'640x8' is not a frame size WIDTHxHEIGHT, each 16 to 8192
--seconds +1 --size 64x64 --fps 10|'+1' is not a length above 0 and at most 86400 seconds
CASES

start_display
start_pulse
launch_prismoth --windowed --mute
wait_framed_window || fail "--windowed opened no framed window"
xprop -id "$WINDOW" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE && fail "framed window kept on top"
wait_picture || fail "nothing drawn in the framed window"
expect_no_stream "--mute still opened a stream"
[ "$(sound_lines)" -eq 0 ] || fail "--mute still spoke of the sound: $(grep -iE 'audio|sound' "$WORK/prismoth.log")"
press Escape
expect_exit_zero Escape
echo "options: ok"
